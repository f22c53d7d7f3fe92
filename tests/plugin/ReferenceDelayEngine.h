#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

// The delay engine written plainly with the framework's own DelayLine, Oscillator and
// SmoothedValue, sample by sample. It reads the parameters and the play head of the processor it
// shadows, so both see the same automation; the processor's engine must match it bit for bit.
class ReferenceDelayEngine
{
public:
    explicit ReferenceDelayEngine (HalvernSkarvelAudioProcessor& processorToShadow);

    void prepareToPlay (double sampleRate, int samplesPerBlock);
    void processBlock (juce::AudioBuffer<float>& buffer, bool bypassed);
    double getTailLengthSeconds() const;

    float meterLevelLeft = 0.0f;
    float meterLevelRight = 0.0f;
    int meterChannelCount = 2;

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    float effectiveDelayTimeMs() const;
    static void setRamp (Ramp& ramp, float value, bool snap);

    HalvernSkarvelAudioProcessor& processor;

    juce::dsp::ProcessSpec processSpec {};
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> delayLineLeft, delayLineRight;
    juce::dsp::Oscillator<float> lfo;
    Ramp smoothedTime { 500.0f }, smoothedFeedback { 0.3f }, smoothedSpread { 0.0f }, smoothedMod { 0.0f },
         smoothedWet { 0.3f }, smoothedDry { 1.0f }, smoothedSend { 1.0f };
    bool firstBlock = true;
    float feedbackSampleLeft = 0.0f, feedbackSampleRight = 0.0f;
    Ramp smoothedMeterLeft { 0.0f }, smoothedMeterRight { 0.0f };

    std::atomic<float>& rawTime;
    std::atomic<float>& rawSync;
    std::atomic<float>& rawDivision;
    std::atomic<float>& rawFeedback;
    std::atomic<float>& rawSpread;
    std::atomic<float>& rawMod;
    std::atomic<float>& rawWet;
    std::atomic<float>& rawDry;
    std::atomic<float>& rawBypass;
};
