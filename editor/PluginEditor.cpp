#include "PluginEditor.h"
#include "../plugin/PluginProcessor.h"

HalvernSkarvelAudioProcessorEditor::HalvernSkarvelAudioProcessorEditor (HalvernSkarvelAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setSize (700, 196);
}

HalvernSkarvelAudioProcessorEditor::~HalvernSkarvelAudioProcessorEditor() = default;

void HalvernSkarvelAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
void HalvernSkarvelAudioProcessorEditor::resized() {}
void HalvernSkarvelAudioProcessorEditor::timerCallback() {}
