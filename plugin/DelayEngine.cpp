#include "PluginProcessor.h"
#include "dsp/DelayKernel.h"

#include <algorithm>
#include <cmath>

// The processor's audio operations: preparation, the per-block delay, tail length.

namespace
{
// Room for the longest delay asked of a line: 2000 ms, plus 15 ms spread, plus 10 ms modulation.
constexpr double lineCapacitySeconds = 2.03;
// Delays are worked out in float, which counts whole samples exactly up to 2^24: a rate whose
// line would be longer (about 8.26 MHz) is not one the engine can run at.
constexpr double longestLineSamples = 16777216.0;
constexpr double parameterRampSeconds = 0.02;
constexpr double meterRampSeconds = 0.01;

constexpr float lfoFrequencyHz = 0.3f;
constexpr size_t lfoTablePoints = 128;

constexpr float switchOnAbove = 0.5f;
constexpr float percentToGain = 100.0f;
constexpr double msPerMinute = 60000.0;
constexpr float shortestSyncedMs = 1.0f;
constexpr float longestSyncedMs = 2000.0f;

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

// Not a number, infinite, 0 or below, or too high: every cast to whole samples would be
// meaningless (or undefined), so the engine is not prepared and blocks pass through.
bool isUsableSampleRate (double sampleRate)
{
    return sampleRate > 0.0 && sampleRate * lineCapacitySeconds <= longestLineSamples;
}

using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// A non-finite plain value (a host automating with NaN) would leave the ramp, and with it every
// output sample, not a number for ever: such a value is not taken, the ramp keeps its target.
void setRamp (Ramp& ramp, float value, bool snap)
{
    if (! std::isfinite (value))
        return;

    if (snap)
        ramp.setCurrentAndTargetValue (value);
    else
        ramp.setTargetValue (value);
}

// A ramp at rest gives its target for the whole block; one that moves gives each sample's value.
void fillRamp (Ramp& ramp, float* values, int numSamples)
{
    if (! ramp.isSmoothing())
    {
        std::fill (values, values + numSamples, ramp.getTargetValue());
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        values[i] = ramp.getNextValue();
}

void publishMeterLevel (Ramp& ramp, float sumOfSquares, int numSamples, std::atomic<float>& level)
{
    // A block holding NaN or infinity would leave the ramp non-finite, and with a new
    // target every block it would never reach one again: such a block keeps the old target.
    const float rms = std::sqrt (sumOfSquares / static_cast<float> (numSamples));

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

    if (! isUsableSampleRate (sampleRate))
        return;

    const auto capacity = static_cast<int> (std::ceil (sampleRate * lineCapacitySeconds));
    delayLineLeft.setMaximumDelayInSamples (capacity);
    delayLineRight.setMaximumDelayInSamples (capacity);
    delayLineLeft.reset();
    delayLineRight.reset();

    lfo.prepare (processSpec.sampleRate);
    lfo.setFrequency (lfoFrequencyHz);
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

    const float division = rawDivision->load();

    // Not a number: no division to look up, so no new target (the time ramp keeps its own).
    if (std::isnan (division))
        return division;

    // Limited before it becomes an index, which also keeps an infinite value from the cast.
    const auto lastDivision = static_cast<float> (subdivisionFactors.size() - 1);
    const auto index = static_cast<size_t> (juce::jlimit (0.0f, lastDivision, division));
    const auto syncedMs = static_cast<float> (static_cast<double> (subdivisionFactors[index])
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
    if (! lfo.isInitialised() || ! isUsableSampleRate (processSpec.sampleRate))
        return;

    const float timeTarget = getEffectiveDelayTimeMs();

    // Bypass keeps the dry path at unity and stops new input entering the lines, so echoes
    // already in flight ring out at the wet level.
    const bool bypassOn = bypassed || isSwitchOn (*rawBypass);
    const float dryTarget = bypassOn ? 1.0f : rawDry->load() / percentToGain;
    const float sendTarget = bypassOn ? 0.0f : 1.0f;

    setRamp (smoothedTime, timeTarget, firstBlock);
    setRamp (smoothedFeedback, rawFeedback->load() / percentToGain, firstBlock);
    setRamp (smoothedSpread, rawSpread->load() / percentToGain, firstBlock);
    setRamp (smoothedMod, rawMod->load() / percentToGain, firstBlock);
    setRamp (smoothedWet, rawWet->load() / percentToGain, firstBlock);
    setRamp (smoothedDry, dryTarget, firstBlock);
    setRamp (smoothedSend, sendTarget, firstBlock);
    firstBlock = false;

    const float samplesPerMs = static_cast<float> (processSpec.sampleRate) / 1000.0f;

    skarvel::DelayChannel left { delayLineLeft, feedbackSampleLeft, buffer.getWritePointer (0) };
    skarvel::DelayChannel right { delayLineRight, feedbackSampleRight, numChannels >= 2 ? buffer.getWritePointer (1) : nullptr };
    auto* rightOrNone = right.samples != nullptr ? &right : nullptr;

    // The block runs in slices: each gets its ramp and modulation values first, then its audio.
    skarvel::SliceValues values;
    bool rampsAtRestFilled = false;

    for (int start = 0; start < numSamples; start += skarvel::SliceValues::capacity)
    {
        const int length = std::min (skarvel::SliceValues::capacity, numSamples - start);
        const bool rampsMove = smoothedTime.isSmoothing() || smoothedFeedback.isSmoothing() || smoothedSpread.isSmoothing()
                            || smoothedMod.isSmoothing() || smoothedWet.isSmoothing() || smoothedDry.isSmoothing()
                            || smoothedSend.isSmoothing();

        // Ramps at rest give the same values to every slice, so they are filled once.
        if (rampsMove || ! rampsAtRestFilled)
        {
            const int count = rampsMove ? length : skarvel::SliceValues::capacity;
            fillRamp (smoothedTime, values.time, count);
            fillRamp (smoothedFeedback, values.feedback, count);
            fillRamp (smoothedSpread, values.spread, count);
            fillRamp (smoothedMod, values.mod, count);
            fillRamp (smoothedWet, values.wet, count);
            fillRamp (smoothedDry, values.dry, count);
            fillRamp (smoothedSend, values.send, count);
            rampsAtRestFilled = ! rampsMove;
        }

        lfo.fill (values.lfo, length);
        skarvel::processSlice (values, length, samplesPerMs, left, rightOrNone);

        left.samples += length;

        if (rightOrNone != nullptr)
            right.samples += length;
    }

    publishMeterLevel (smoothedMeterLeft, left.sumOfSquares, numSamples, meterLevelLeft);

    if (rightOrNone != nullptr)
        publishMeterLevel (smoothedMeterRight, right.sumOfSquares, numSamples, meterLevelRight);
    else
        meterLevelRight.store (0.0f);

    meterChannelCount.store (rightOrNone != nullptr ? 2 : 1);
}

double HalvernSkarvelAudioProcessor::getTailLengthSeconds() const
{
    float feedback = rawFeedback->load() / percentToGain;

    // The engine keeps the feedback it had, which this query cannot see: the longest tail is
    // the one that never cuts its echoes short.
    if (! std::isfinite (feedback))
        return longestTailSeconds;

    if (feedback < 0.0f)
        return 0.0;

    feedback = std::min (feedback, skarvel::feedbackCeiling);

    if (feedback < lowestFeedbackWithTail)
        return 0.0;

    // Repeats until an echo has fallen to the end level, each counted at about the longest
    // delay time, so the tail does not depend on the time setting.
    const double seconds = secondsPerRepeat * std::log (tailEndLevel) / std::log (static_cast<double> (feedback));
    return std::min (seconds, longestTailSeconds);
}
