#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One factory preset as built from the constant table: name and parameter id -> normalised value.
struct FactoryPreset
{
    juce::String name;
    std::map<juce::String, float> values;
};

class HalvernPresetManager
{
public:
    HalvernPresetManager (juce::AudioProcessorValueTreeState& tree, const juce::String& pluginName);

    void initializeFactoryPresets (const std::vector<FactoryPreset>& presets);

    juce::AudioProcessorValueTreeState& apvts;
    juce::String pluginName;
    juce::String currentPresetName { "Default" };
    int currentPresetIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE (HalvernPresetManager)
};
