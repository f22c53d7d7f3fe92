#pragma once

#include "plugin/PluginProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

// A processor driven as a host drives it, with the settings most engine tests start from.
struct Engine
{
    HalvernSkarvelAudioProcessor processor;

    void set (const char* id, float plainValue) { setPlainValue (processor.apvts, id, plainValue); }

    // The output is the delay line alone: full wet, no dry, no feedback, spread or modulation.
    void setLineOnly (float timeMs)
    {
        set (ParameterIds::time, timeMs);
        set (ParameterIds::feedback, 0.0f);
        set (ParameterIds::spread, 0.0f);
        set (ParameterIds::mod, 0.0f);
        set (ParameterIds::wet, 100.0f);
        set (ParameterIds::dry, 0.0f);
    }

    void prepare (double sampleRate, int blockSize = 512) { processor.prepareToPlay (sampleRate, blockSize); }

    juce::AudioBuffer<float> run (juce::AudioBuffer<float> audio, const std::vector<int>& blockSizes = { 512 })
    {
        processInBlocks (processor, audio, blockSizes);
        return audio;
    }
};

// Every sample of every channel the same, reported at the first that is not.
inline void expectSameAudio (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
}
