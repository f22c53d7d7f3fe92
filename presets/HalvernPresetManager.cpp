#include "HalvernPresetManager.h"

HalvernPresetManager::HalvernPresetManager (juce::AudioProcessorValueTreeState& tree, const juce::String& name)
    : apvts (tree), pluginName (name)
{
}

void HalvernPresetManager::initializeFactoryPresets (const std::vector<FactoryPreset>&) {}
