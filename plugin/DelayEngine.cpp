#include "PluginProcessor.h"

// The processor's audio operations: preparation, the per-block delay, tail length.

void HalvernSkarvelAudioProcessor::prepareToPlay (double, int) {}
void HalvernSkarvelAudioProcessor::releaseResources() {}

void HalvernSkarvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processDelayBlock (buffer, false);
}

void HalvernSkarvelAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processDelayBlock (buffer, true);
}

void HalvernSkarvelAudioProcessor::processDelayBlock (juce::AudioBuffer<float>&, bool) {}

float HalvernSkarvelAudioProcessor::getEffectiveDelayTimeMs() { return rawTime->load(); }

double HalvernSkarvelAudioProcessor::getTailLengthSeconds() const { return 0.0; }
