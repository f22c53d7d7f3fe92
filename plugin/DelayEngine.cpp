#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

// The processor's audio operations: preparation, the per-block delay, tail length.

namespace
{
// Room for the longest delay asked of a line: 2000 ms, plus 15 ms spread, plus 10 ms modulation.
constexpr double lineCapacitySeconds = 2.03;
constexpr double parameterRampSeconds = 0.02;
constexpr double meterRampSeconds = 0.01;

constexpr float lfoFrequencyHz = 0.3f;
constexpr size_t lfoTablePoints = 128;

constexpr float switchOnAbove = 0.5f;
constexpr float percentToGain = 100.0f;
constexpr double msPerMinute = 60000.0;
constexpr float shortestSyncedMs = 1.0f;
constexpr float longestSyncedMs = 2000.0f;

// 100 % feedback would never decay; the loop gain stops just short of unity.
constexpr float feedbackCeiling = 0.95f;
constexpr float fullSpreadMs = 15.0f;
constexpr float fullModDepthMs = 10.0f;
// The line is written before it is read, so a delay of 0 would return the input itself.
constexpr float shortestDelaySamples = 1.0f;

constexpr float lowestFeedbackWithTail = 0.01f;
constexpr double tailEndLevel = 0.001;
constexpr double secondsPerRepeat = 2.0;
constexpr double longestTailSeconds = 30.0;

float lfoWaveform (float x)
{
    return std::sin (x);
}

bool isSwitchOn (const std::atomic<float>& raw)
{
    return raw.load() > switchOnAbove;
}

// Written so that a sum that is not a number also ends at one sample.
float atLeastOneSample (float delayInSamples)
{
    return delayInSamples >= shortestDelaySamples ? delayInSamples : shortestDelaySamples;
}

template <typename DelayLine>
float processLineSample (DelayLine& line, float& feedbackSample, float input,
                         float send, float dry, float wet, float feedbackGain, float delayInSamples)
{
    line.pushSample (0, input * send + feedbackSample);
    const float delayed = line.popSample (0, delayInSamples, true);

    // A non-finite sample must not circulate for ever: it cuts this channel's feedback chain.
    const float fedBack = delayed * feedbackGain;
    feedbackSample = std::isfinite (fedBack) ? fedBack : 0.0f;

    return input * dry + delayed * wet;
}

float blockRms (const float* samples, int numSamples)
{
    float sumOfSquares = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        sumOfSquares += samples[i] * samples[i];

    return std::sqrt (sumOfSquares / static_cast<float> (numSamples));
}

template <typename Ramp>
void publishMeterLevel (Ramp& ramp, const float* samples, int numSamples, std::atomic<float>& level)
{
    // A block holding NaN or infinity would leave the ramp non-finite, and with a new
    // target every block it would never reach one again: such a block keeps the old target.
    const float rms = blockRms (samples, numSamples);

    if (std::isfinite (rms))
        ramp.setTargetValue (rms);

    ramp.skip (numSamples);
    level.store (ramp.getCurrentValue());
}
} // namespace

void HalvernSkarvelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    processSpec = { sampleRate,
                    static_cast<juce::uint32> (samplesPerBlock),
                    static_cast<juce::uint32> (getTotalNumOutputChannels()) };

    const auto capacity = static_cast<int> (std::ceil (sampleRate * lineCapacitySeconds));
    delayLineLeft.setMaximumDelayInSamples (capacity);
    delayLineRight.setMaximumDelayInSamples (capacity);

    auto lineSpec = processSpec;
    lineSpec.numChannels = 1;
    delayLineLeft.prepare (lineSpec);
    delayLineRight.prepare (lineSpec);
    delayLineLeft.reset();
    delayLineRight.reset();

    lfo.prepare (processSpec);
    lfo.setFrequency (lfoFrequencyHz, true);
    lfo.initialise (lfoWaveform, lfoTablePoints);

    const auto rampSamples = static_cast<int> (sampleRate * parameterRampSeconds);

    for (auto* ramp : { &smoothedTime, &smoothedFeedback, &smoothedSpread, &smoothedMod,
                        &smoothedWet, &smoothedDry, &smoothedSend })
        ramp->reset (rampSamples);

    firstBlock = true;

    const auto meterRampSamples = static_cast<int> (std::floor (sampleRate * meterRampSeconds));
    smoothedMeterLeft.reset (meterRampSamples);
    smoothedMeterRight.reset (meterRampSamples);

    feedbackSampleLeft = 0.0f;
    feedbackSampleRight = 0.0f;
}

// The lines keep their storage until the next preparation or destruction.
void HalvernSkarvelAudioProcessor::releaseResources() {}

void HalvernSkarvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processDelayBlock (buffer, false);
}

void HalvernSkarvelAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processDelayBlock (buffer, true);
}

float HalvernSkarvelAudioProcessor::getEffectiveDelayTimeMs()
{
    const float freeTime = rawTime->load();

    if (! isSwitchOn (*rawSync))
        return freeTime;

    auto* hostPlayHead = getPlayHead();

    if (hostPlayHead == nullptr)
        return freeTime;

    const auto position = hostPlayHead->getPosition();

    if (! position.hasValue())
        return freeTime;

    const auto tempo = position->getBpm();

    if (! tempo.hasValue() || ! (*tempo > 0.0))
        return freeTime;

    const auto lastDivision = static_cast<int> (subdivisionFactors.size()) - 1;
    const auto division = juce::jlimit (0, lastDivision, static_cast<int> (rawDivision->load()));
    const auto syncedMs = static_cast<float> (static_cast<double> (subdivisionFactors[(size_t) division])
                                              * (msPerMinute / *tempo));

    return syncedMs < shortestSyncedMs ? shortestSyncedMs : std::min (syncedMs, longestSyncedMs);
}

void HalvernSkarvelAudioProcessor::processDelayBlock (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples == 0 || numChannels == 0)
        return;

    // Audio that arrives before a usable preparation goes back untouched: the lines have no
    // storage and the modulation no waveform yet, and a rate of 0 would stall the oscillator.
    if (! lfo.isInitialised() || ! (processSpec.sampleRate > 0.0))
        return;

    const float timeTarget = getEffectiveDelayTimeMs();

    // Bypass keeps the dry path at unity and stops new input entering the lines, so echoes
    // already in flight ring out at the wet level.
    const bool bypassOn = bypassed || isSwitchOn (*rawBypass);
    const float dryTarget = bypassOn ? 1.0f : rawDry->load() / percentToGain;
    const float sendTarget = bypassOn ? 0.0f : 1.0f;

    const auto setRamp = [snap = firstBlock] (auto& ramp, float value)
    {
        if (snap)
            ramp.setCurrentAndTargetValue (value);
        else
            ramp.setTargetValue (value);
    };

    setRamp (smoothedTime, timeTarget);
    setRamp (smoothedFeedback, rawFeedback->load() / percentToGain);
    setRamp (smoothedSpread, rawSpread->load() / percentToGain);
    setRamp (smoothedMod, rawMod->load() / percentToGain);
    setRamp (smoothedWet, rawWet->load() / percentToGain);
    setRamp (smoothedDry, dryTarget);
    setRamp (smoothedSend, sendTarget);
    firstBlock = false;

    const float samplesPerMs = static_cast<float> (processSpec.sampleRate) / 1000.0f;

    float* left = buffer.getWritePointer (0);
    float* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float time = smoothedTime.getNextValue();
        const float feedback = smoothedFeedback.getNextValue();
        const float spread = smoothedSpread.getNextValue();
        const float mod = smoothedMod.getNextValue();
        const float wet = smoothedWet.getNextValue();
        const float dry = smoothedDry.getNextValue();
        const float send = smoothedSend.getNextValue();

        const float feedbackGain = feedback < 0.0f ? 0.0f : std::min (feedback, feedbackCeiling);

        const float baseDelay = time * samplesPerMs;
        const float spreadOffset = spread * fullSpreadMs * samplesPerMs;
        const float modOffset = mod * fullModDepthMs * samplesPerMs * lfo.processSample (0.0f);

        const float delayLeft = atLeastOneSample (modOffset + baseDelay);
        const float delayRight = atLeastOneSample ((spreadOffset + baseDelay) + modOffset);

        left[i] = processLineSample (delayLineLeft, feedbackSampleLeft, left[i],
                                     send, dry, wet, feedbackGain, delayLeft);

        if (right != nullptr)
            right[i] = processLineSample (delayLineRight, feedbackSampleRight, right[i],
                                          send, dry, wet, feedbackGain, delayRight);
    }

    publishMeterLevel (smoothedMeterLeft, left, numSamples, meterLevelLeft);

    if (right != nullptr)
        publishMeterLevel (smoothedMeterRight, right, numSamples, meterLevelRight);
    else
        meterLevelRight.store (0.0f);

    meterChannelCount.store (right != nullptr ? 2 : 1);
}

double HalvernSkarvelAudioProcessor::getTailLengthSeconds() const
{
    float feedback = rawFeedback->load() / percentToGain;

    if (feedback < 0.0f)
        return 0.0;

    feedback = std::min (feedback, feedbackCeiling);

    if (feedback < lowestFeedbackWithTail)
        return 0.0;

    // Repeats until an echo has fallen to the end level, each counted at about the longest
    // delay time, so the tail does not depend on the time setting.
    const double seconds = secondsPerRepeat * std::log (tailEndLevel) / std::log (static_cast<double> (feedback));
    return std::min (seconds, longestTailSeconds);
}
