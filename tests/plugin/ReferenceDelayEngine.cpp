/*
 * Shadows a processor's delay with a sample-by-sample stereo delay built from the framework's
 * DelayLine, Oscillator and SmoothedValue, reading the same atomic parameter values and play head.
 * prepareToPlay must run first. It sizes both delay lines, builds the LFO table and resets every
 * ramp, and processBlock does nothing until it has succeeded at a usable rate. In each block,
 * processBlock retargets seven ramps once, runs every sample of each channel through runLine with
 * that channel's own feedback sample, and then publishes smoothed RMS meters. getTailLengthSeconds
 * derives the ring-out time from the feedback parameter alone.
 */
#include "ReferenceDelayEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
std::atomic<float>& raw (HalvernSkarvelAudioProcessor& processor, const char* id)
{
    return *processor.apvts.getRawParameterValue (id);
}

bool usableSampleRate (double sampleRate)
{
    // Keeps the delay-line capacity that prepareToPlay computes, ceil (sampleRate * 2.03), at or
    // below 16777216 samples; a zero, negative or NaN rate fails the first comparison.
    return sampleRate > 0.0 && sampleRate * 2.03 <= 16777216.0;
}

float lfoWaveform (float x)
{
    return std::sin (x);
}

float atLeastOneSample (float delay)
{
    return delay >= 1.0f ? delay : 1.0f;
}

// Handles one sample of one channel: the line receives the sent input plus the feedback taken on
// the previous call, so feedback lags by one sample.
float runLine (juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>& line,
               float& feedbackSample, float input, float send, float dry, float wet, float feedbackGain, float delay)
{
    line.pushSample (0, input * send + feedbackSample);
    // Passing true advances the read pointer, so each call consumes exactly one sample of the
    // line.
    const float delayed = line.popSample (0, delay, true);
    const float fedBack = delayed * feedbackGain;
    // A non-finite feedback value is replaced by zero so it does not keep circulating through the
    // line.
    feedbackSample = std::isfinite (fedBack) ? fedBack : 0.0f;
    return input * dry + delayed * wet;
}

// The block's RMS sets the meter ramp's target, and a non-finite RMS leaves the previous target.
// skip (n) then advances the ramp by the block length, so with 10 ms ramps at 48 kHz a 480-sample
// block reaches the target within one block. n is never zero here because processBlock returns
// early on empty buffers.
float publishMeter (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& ramp, const float* samples, int n)
{
    float sumOfSquares = 0.0f;

    for (int i = 0; i < n; ++i)
        sumOfSquares += samples[i] * samples[i];

    const float rms = std::sqrt (sumOfSquares / static_cast<float> (n));

    if (std::isfinite (rms))
        ramp.setTargetValue (rms);

    ramp.skip (n);
    return ramp.getCurrentValue();
}
} // namespace

// Binds each raw parameter once; these references point into the shadowed processor's parameter
// tree, which must outlive this engine.
ReferenceDelayEngine::ReferenceDelayEngine (HalvernSkarvelAudioProcessor& processorToShadow)
    : processor (processorToShadow),
      rawTime (raw (processor, ParameterIds::time)),
      rawSync (raw (processor, ParameterIds::sync)),
      rawDivision (raw (processor, ParameterIds::division)),
      rawFeedback (raw (processor, ParameterIds::feedback)),
      rawSpread (raw (processor, ParameterIds::spread)),
      rawMod (raw (processor, ParameterIds::mod)),
      rawWet (raw (processor, ParameterIds::wet)),
      rawDry (raw (processor, ParameterIds::dry)),
      rawBypass (raw (processor, ParameterIds::bypass))
{
}

void ReferenceDelayEngine::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Stored before the rate check, so processBlock can reject an unusable rate through
    // processSpec.sampleRate.
    processSpec = { sampleRate, static_cast<juce::uint32> (samplesPerBlock),
                    static_cast<juce::uint32> (processor.getTotalNumOutputChannels()) };

    if (! usableSampleRate (sampleRate))
        return;

    // At 48 kHz this is ceil (97440.0) = 97440 samples.
    const auto capacity = static_cast<int> (std::ceil (sampleRate * 2.03));
    delayLineLeft.setMaximumDelayInSamples (capacity);
    delayLineRight.setMaximumDelayInSamples (capacity);

    auto lineSpec = processSpec;
    // Each line carries a single channel, left or right.
    lineSpec.numChannels = 1;
    delayLineLeft.prepare (lineSpec);
    delayLineRight.prepare (lineSpec);
    delayLineLeft.reset();
    delayLineRight.reset();

    lfo.prepare (processSpec);
    // true applies the frequency at once instead of ramping toward it.
    lfo.setFrequency (0.3f, true);
    // A 128-point lookup table of the sine; ReferenceLfo reproduces the same interpolation.
    lfo.initialise (lfoWaveform, 128);

    for (auto* ramp : { &smoothedTime, &smoothedFeedback, &smoothedSpread, &smoothedMod,
                        &smoothedWet, &smoothedDry, &smoothedSend })
        ramp->reset (static_cast<int> (sampleRate * 0.02));

    // Makes the next block snap every ramp to its target instead of gliding from the construction
    // defaults or from earlier values.
    firstBlock = true;
    smoothedMeterLeft.reset (static_cast<int> (std::floor (sampleRate * 0.01)));
    smoothedMeterRight.reset (static_cast<int> (std::floor (sampleRate * 0.01)));
    feedbackSampleLeft = 0.0f;
    feedbackSampleRight = 0.0f;
}

float ReferenceDelayEngine::effectiveDelayTimeMs() const
{
    const float freeTime = rawTime.load();
    auto* playHead = processor.getPlayHead();

    // The free time is used unless sync is on, a play head exists and that play head reports a
    // positive tempo.
    if (! (rawSync.load() > 0.5f) || playHead == nullptr)
        return freeTime;

    const auto position = playHead->getPosition();

    if (! position.hasValue() || ! position->getBpm().hasValue() || ! (*position->getBpm() > 0.0))
        return freeTime;

    const float division = rawDivision.load();

    // A NaN division is passed on as it is; setRamp drops non-finite values, so the time ramp
    // keeps its previous target.
    if (std::isnan (division))
        return division;

    // Clamped to 0..11 and then truncated, so a division of 3.7 selects entry 3.
    const auto index = static_cast<size_t> (juce::jlimit (0.0f, 11.0f, division));
    // The factor times one beat in milliseconds: at 120 BPM a beat lasts 500 ms, so a factor of
    // 0.5 would give 250 ms before the clamp to 1..2000.
    const auto ms = static_cast<float> (static_cast<double> (subdivisionFactors[index]) * (60000.0 / *position->getBpm()));
    return ms < 1.0f ? 1.0f : std::min (ms, 2000.0f);
}

void ReferenceDelayEngine::setRamp (Ramp& ramp, float value, bool snap)
{
    // Non-finite values are dropped, so the ramp carries on toward its earlier target.
    if (! std::isfinite (value))
        return;

    if (snap)
        ramp.setCurrentAndTargetValue (value);
    else
        ramp.setTargetValue (value);
}

void ReferenceDelayEngine::processBlock (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // The buffer is left untouched, with not even the dry mix applied, when prepareToPlay never
    // completed at a usable rate, because the LFO table exists only after that.
    if (n == 0 || buffer.getNumChannels() == 0 || ! lfo.isInitialised() || ! usableSampleRate (processSpec.sampleRate))
        return;

    // Bypass leaves wet as it is but ramps send to 0 and dry to 1. The line then stops taking new
    // input, while the tail already in it keeps playing out through the feedback.
    const bool bypassOn = bypassed || rawBypass.load() > 0.5f;
    setRamp (smoothedTime, effectiveDelayTimeMs(), firstBlock);
    setRamp (smoothedFeedback, rawFeedback.load() / 100.0f, firstBlock);
    setRamp (smoothedSpread, rawSpread.load() / 100.0f, firstBlock);
    setRamp (smoothedMod, rawMod.load() / 100.0f, firstBlock);
    setRamp (smoothedWet, rawWet.load() / 100.0f, firstBlock);
    setRamp (smoothedDry, bypassOn ? 1.0f : rawDry.load() / 100.0f, firstBlock);
    setRamp (smoothedSend, bypassOn ? 0.0f : 1.0f, firstBlock);
    firstBlock = false;

    const float samplesPerMs = static_cast<float> (processSpec.sampleRate) / 1000.0f;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < n; ++i)
    {
        const float time = smoothedTime.getNextValue();
        const float feedback = smoothedFeedback.getNextValue();
        const float spread = smoothedSpread.getNextValue();
        const float mod = smoothedMod.getNextValue();
        const float wet = smoothedWet.getNextValue();
        const float dry = smoothedDry.getNextValue();
        const float send = smoothedSend.getNextValue();

        // The feedback gain is clamped to 0..0.95.
        const float gain = feedback < 0.0f ? 0.0f : std::min (feedback, 0.95f);
        // 500 ms at 48 kHz gives 24000 samples.
        const float base = time * samplesPerMs;
        const float spreadOffset = spread * 15.0f * samplesPerMs;
        // The LFO advances once per sample, and both channels share its value; mod swings the
        // delay by up to mod times 10 ms either way.
        const float modOffset = mod * 10.0f * samplesPerMs * lfo.processSample (0.0f);

        left[i] = runLine (delayLineLeft, feedbackSampleLeft, left[i], send, dry, wet, gain,
                           atLeastOneSample (modOffset + base));

        if (right != nullptr)
            right[i] = runLine (delayLineRight, feedbackSampleRight, right[i], send, dry, wet, gain,
                                atLeastOneSample ((spreadOffset + base) + modOffset));
    }

    // The meters measure the processed output; a mono buffer reports 0 for the right meter and a
    // channel count of 1.
    meterLevelLeft = publishMeter (smoothedMeterLeft, left, n);
    meterLevelRight = right != nullptr ? publishMeter (smoothedMeterRight, right, n) : 0.0f;
    meterChannelCount = right != nullptr ? 2 : 1;
}

double ReferenceDelayEngine::getTailLengthSeconds() const
{
    const float feedback = rawFeedback.load() / 100.0f;

    // A non-finite feedback value reports the 30-second cap.
    if (! std::isfinite (feedback))
        return 30.0;

    // Feedback below 1% is reported as no tail at all.
    if (feedback < 0.0f || std::min (feedback, 0.95f) < 0.01f)
        return 0.0;

    // The number of repeats needed for the gain to fall to 0.001, times 2 seconds each, capped at
    // 30. Feedback of 30% gives 2 * ln 0.001 / ln 0.3 ≈ 2 * 5.74 ≈ 11.5 s, while 95% gives about
    // 269 s and hits the cap.
    return std::min (2.0 * std::log (0.001) / std::log (static_cast<double> (std::min (feedback, 0.95f))), 30.0);
}
