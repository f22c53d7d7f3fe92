#include "DelayKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Every float operation below is the one the framework-type engine performs, in the same order;
// this file is built without floating-point contraction, which would fuse them differently.

namespace skarvel
{
namespace
{
constexpr float fullSpreadMs = 15.0f;
constexpr float fullModDepthMs = 10.0f;
// The line is written before it is read, so a delay of 0 would return the input itself.
constexpr float shortestDelaySamples = 1.0f;

// Four successive samples go through a line side by side whenever their reads allow it.
constexpr int groupSize = 4;

// Written so that a sum that is not a number also ends at one sample.
float atLeastOneSample (float delayInSamples)
{
    return delayInSamples >= shortestDelaySamples ? delayInSamples : shortestDelaySamples;
}

// A non-finite sample must not circulate for ever: it cuts this channel's feedback chain.
// (The comparison is std::isfinite in a form the vectoriser takes.)
float fedBack (float delayed, float feedbackGain)
{
    const float product = delayed * feedbackGain;
    return std::abs (product) <= std::numeric_limits<float>::max() ? product : 0.0f;
}

// Each sample's delays in samples (split as the line reads them) and feedback gain.
struct SliceDelays
{
    alignas (16) float feedbackGain[SliceValues::capacity];
    alignas (16) float left[SliceValues::capacity];
    alignas (16) float right[SliceValues::capacity];
    alignas (16) int wholeLeft[SliceValues::capacity];
    alignas (16) int wholeRight[SliceValues::capacity];
    alignas (16) float fractionLeft[SliceValues::capacity];
    alignas (16) float fractionRight[SliceValues::capacity];
};

void computeDelays (const SliceValues& values, int numSamples, float samplesPerMs, SliceDelays& delays)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float feedback = values.feedback[i];
        const float baseDelay = values.time[i] * samplesPerMs;
        const float spreadOffset = values.spread[i] * fullSpreadMs * samplesPerMs;
        const float modOffset = values.mod[i] * fullModDepthMs * samplesPerMs * values.lfo[i];

        delays.feedbackGain[i] = feedback < 0.0f ? 0.0f : std::min (feedback, feedbackCeiling);
        delays.left[i] = atLeastOneSample (modOffset + baseDelay);
        delays.right[i] = atLeastOneSample ((spreadOffset + baseDelay) + modOffset);
    }
}

// One channel: its line, feedback sample, audio and meter sum, and its delays in the slice.
struct ChannelRun
{
    DelayChannel& channel;
    const int* wholes;
    const float* fractions;
};

// One sample of one channel in the framework's order: write, read, feed back.
void processSample (ChannelRun& run, const SliceValues& values, const float* feedbackGains, int i)
{
    auto& channel = run.channel;
    auto& line = channel.line;
    const float input = channel.samples[i];

    line.write (line.writeSlot, input * values.send[i] + channel.feedbackSample);
    const float delayed = line.read (line.writeSlot, { run.wholes[i], run.fractions[i] });
    line.writeSlot = line.slotAfter (line.writeSlot, 1);

    channel.feedbackSample = fedBack (delayed, feedbackGains[i]);

    const float output = input * values.dry[i] + delayed * values.wet[i];
    channel.samples[i] = output;
    channel.sumOfSquares += output * output;
}

// Four samples of one channel from `start`. When every read lies at least four samples back
// without wrapping round onto the four slots written now, the reads see only samples written
// before the group, so all four are done first, side by side; the feedback then links each
// write to the read before it. Otherwise the samples take the serial path.
void processGroup (ChannelRun& run, const SliceValues& values, const float* feedbackGains, int start)
{
    auto& channel = run.channel;
    auto& line = channel.line;
    const int* wholes = run.wholes + start;

    if (! (line.readsMissTheNextFourWrites (wholes[0]) && line.readsMissTheNextFourWrites (wholes[1])
           && line.readsMissTheNextFourWrites (wholes[2]) && line.readsMissTheNextFourWrites (wholes[3])))
    {
        for (int lane = 0; lane < groupSize; ++lane)
            processSample (run, values, feedbackGains, start + lane);

        return;
    }

    alignas (16) float value1[groupSize], value2[groupSize], value3[groupSize], value4[groupSize];
    alignas (16) float delayed[groupSize], feedbacks[groupSize];

    for (int lane = 0; lane < groupSize; ++lane)
    {
        const float* taps = line.tapsFrom (line.oldestTapSlot (line.slotAfter (line.writeSlot, lane), wholes[lane]));
        value4[lane] = taps[0];
        value3[lane] = taps[1];
        value2[lane] = taps[2];
        value1[lane] = taps[3];
    }

    for (int lane = 0; lane < groupSize; ++lane)
    {
        delayed[lane] = LagrangeDelayLine::interpolate (value1[lane], value2[lane], value3[lane], value4[lane],
                                                        run.fractions[start + lane]);
        feedbacks[lane] = fedBack (delayed[lane], feedbackGains[start + lane]);
    }

    float* samples = channel.samples + start;
    float previousFeedback = channel.feedbackSample;

    for (int lane = 0; lane < groupSize; ++lane)
    {
        line.write (line.slotAfter (line.writeSlot, lane), samples[lane] * values.send[start + lane] + previousFeedback);
        previousFeedback = feedbacks[lane];
    }

    channel.feedbackSample = previousFeedback;
    line.writeSlot = line.slotAfter (line.writeSlot, groupSize);

    for (int lane = 0; lane < groupSize; ++lane)
        samples[lane] = samples[lane] * values.dry[start + lane] + delayed[lane] * values.wet[start + lane];

    // The meter's sum stays serial, in sample order.
    for (int lane = 0; lane < groupSize; ++lane)
        channel.sumOfSquares += samples[lane] * samples[lane];
}
} // namespace

void processSlice (const SliceValues& values, int numSamples, float samplesPerMs,
                   DelayChannel& left, DelayChannel* right) noexcept
{
    SliceDelays delays;
    computeDelays (values, numSamples, samplesPerMs, delays);
    left.line.split (delays.left, delays.wholeLeft, delays.fractionLeft, numSamples);

    if (right != nullptr)
        right->line.split (delays.right, delays.wholeRight, delays.fractionRight, numSamples);

    ChannelRun leftRun { left, delays.wholeLeft, delays.fractionLeft };
    ChannelRun rightRun { right != nullptr ? *right : left, delays.wholeRight, delays.fractionRight };
    int start = 0;

    // Both channels in one loop, so that their serial meter sums overlap.
    for (; start + groupSize <= numSamples; start += groupSize)
    {
        processGroup (leftRun, values, delays.feedbackGain, start);

        if (right != nullptr)
            processGroup (rightRun, values, delays.feedbackGain, start);
    }

    for (; start < numSamples; ++start)
    {
        processSample (leftRun, values, delays.feedbackGain, start);

        if (right != nullptr)
            processSample (rightRun, values, delays.feedbackGain, start);
    }
}
} // namespace skarvel
