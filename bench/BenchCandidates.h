#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

// One thing to measure, driven as a host drives a plug-in: prepared once, then fed blocks in place.
class BenchCandidate
{
public:
    virtual ~BenchCandidate() = default;

    virtual std::string name() const = 0;
    virtual void prepare (double sampleRate, int blockSize, int numChannels) = 0;
    virtual void process (juce::AudioBuffer<float>& block) = 0;
};

// The settings a delay typically runs with, shared by every candidate that has them.
struct DelaySettings
{
    float timeMs = 500.0f;
    float feedbackPercent = 50.0f;
    float modPercent = 30.0f;
    float spreadPercent = 50.0f;
    float wetPercent = 40.0f;
    float dryPercent = 100.0f;
    bool sync = false; // "1/8" at the bench's play head tempo
};

std::unique_ptr<BenchCandidate> makeSkarvel (const DelaySettings& settings);
std::unique_ptr<BenchCandidate> makeReferenceDelay (const DelaySettings& settings);
std::unique_ptr<BenchCandidate> makePassThrough();
