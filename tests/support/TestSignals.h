#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// Test inputs. makeSignal and its short forms put the same signal on every channel.
inline juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, const std::function<float (int)>& sampleAt)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, sampleAt (i));

    return buffer;
}

inline juce::AudioBuffer<float> makeImpulse (int numChannels, int numSamples, int at = 0)
{
    return makeSignal (numChannels, numSamples, [at] (int i) { return i == at ? 1.0f : 0.0f; });
}

inline juce::AudioBuffer<float> makeConstant (int numChannels, int numSamples, float value)
{
    return makeSignal (numChannels, numSamples, [value] (int) { return value; });
}

// White noise in -1..1, different on each channel, the same for a given seed on every run.
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    return buffer;
}
