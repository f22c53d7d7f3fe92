#include "DelayKernel.h"
#include "LagrangeDelayLineGroups.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Every float operation below is the one the framework-type engine performs, in the same order,
// a group of samples side by side where that cannot change a result; this file is built without
// floating-point contraction, which would fuse them differently.

namespace skarvel
{
namespace
{
using namespace lanes;

constexpr float fullSpreadMs = 15.0f;
constexpr float fullModDepthMs = 10.0f;
// The line is written before it is read, so a delay of 0 would return the input itself.
constexpr float shortestDelaySamples = 1.0f;

constexpr int groupSize = width;

// What a group of successive samples reads from the slice's values.
struct GroupValues
{
    Floats time, feedback, spread, mod, lfo;
};

GroupValues groupValuesAt (const SliceValues& values, int start)
{
    return { load (values.time + start), load (values.feedback + start), load (values.spread + start),
             load (values.mod + start), load (values.lfo + start) };
}

// The last samples of a slice that is no whole number of groups, padded to a group.
Floats loadPadded (const float* values, int count)
{
    alignas (32) float padded[groupSize] {};
    std::copy (values, values + count, padded);
    return load (padded);
}

GroupValues groupValuesOfTail (const SliceValues& values, int start, int count)
{
    return { loadPadded (values.time + start, count), loadPadded (values.feedback + start, count),
             loadPadded (values.spread + start, count), loadPadded (values.mod + start, count),
             loadPadded (values.lfo + start, count) };
}

// Each sample's delay in samples on both channels, and its feedback gain.
struct GroupDelays
{
    Floats left, right, feedbackGain;
};

GroupDelays delaysOf (const GroupValues& group, float samplesPerMs)
{
    const auto zero = broadcast (0.0f);
    const auto ceiling = broadcast (feedbackCeiling);
    const auto oneSample = broadcast (shortestDelaySamples);
    // Written so that a sum that is not a number also ends at one sample.
    const auto atLeastOneSample = [&] (const Floats& delay) { return select (delay >= oneSample, delay, oneSample); };

    const auto baseDelay = group.time * samplesPerMs;
    const auto spreadOffset = group.spread * fullSpreadMs * samplesPerMs;
    const auto modOffset = group.mod * fullModDepthMs * samplesPerMs * group.lfo;
    // std::min (feedback, ceiling), then nothing below 0.
    const auto limited = select (ceiling < group.feedback, ceiling, group.feedback);

    return { atLeastOneSample (modOffset + baseDelay),
             atLeastOneSample ((spreadOffset + baseDelay) + modOffset),
             select (group.feedback < zero, zero, limited) };
}

// One channel's state while a slice runs, held apart from the caller's fields so that it stays in
// registers while samples are stored.
struct ChannelRun
{
    LagrangeDelayLine& line;
    float* samples;
    float feedbackSample;
    float sumOfSquares;
};

// A non-finite sample must not circulate for ever: it cuts this channel's feedback chain.
float fedBack (float delayed, float feedbackGain)
{
    const float product = delayed * feedbackGain;
    return std::abs (product) <= std::numeric_limits<float>::max() ? product : 0.0f;
}

Floats fedBack (const Floats& delayed, const Floats& feedbackGain)
{
    const auto product = delayed * feedbackGain;
    return select (abs (product) <= broadcast (std::numeric_limits<float>::max()), product, broadcast (0.0f));
}

// `count` samples of one channel from `start`, one at a time in the framework's order: write,
// read, feed back. For reads that reach into the samples being written. Returns the squares of
// the outputs (0 past `count`).
Floats processOneByOne (ChannelRun& channel, const SliceValues& values, int start, int count,
                        const LagrangeDelayLine::Splits& splits, const Floats& feedbackGains)
{
    alignas (32) int wholes[groupSize];
    alignas (32) float fractions[groupSize], gains[groupSize], squares[groupSize] {};
    store (wholes, splits.whole);
    store (fractions, splits.fraction);
    store (gains, feedbackGains);

    for (int lane = 0; lane < count; ++lane)
    {
        const int i = start + lane;
        const float input = channel.samples[i];
        const float delayed = channel.line.writeThenRead (input * values.send[i] + channel.feedbackSample,
                                                          { wholes[lane], fractions[lane] });
        channel.feedbackSample = fedBack (delayed, gains[lane]);

        const float output = input * values.dry[i] + delayed * values.wet[i];
        channel.samples[i] = output;
        squares[lane] = output * output;
    }

    return load (squares);
}

// A group of samples of one channel from `start`, returning the squares of its outputs. When
// every read lies before the group's writes, the reads are done first, side by side; the
// feedback then links each write to the read before it.
Floats processGroup (ChannelRun& channel, const SliceValues& values, int start, const Floats& delays,
                     const Floats& feedbackGains)
{
    auto& line = channel.line;
    const bool withoutLimits = line.holdsWithoutLimits (delays);
    const auto splits = withoutLimits ? LagrangeDelayLine::splitWithoutLimits (delays) : line.split (delays);

    if (! withoutLimits && ! line.nextReadsPrecedeTheirWrites (splits.whole))
        return processOneByOne (channel, values, start, groupSize, splits, feedbackGains);

    const auto delayed = line.readNext (splits);
    const auto feedbacks = fedBack (delayed, feedbackGains);

    // Each write takes the feedback of the read before it; the first the one carried over.
    float* samples = channel.samples + start;
    const auto inputs = load (samples);
    line.writeNext (inputs * load (values.send + start) + shiftedIn (channel.feedbackSample, feedbacks));
    channel.feedbackSample = feedbacks[groupSize - 1];

    const auto outputs = inputs * load (values.dry + start) + delayed * load (values.wet + start);
    store (samples, outputs);
    return outputs * outputs;
}

// The meter's sums stay serial, in sample order.
void addInSampleOrder (float& sum, const Floats& squares, int count = groupSize)
{
    for (int lane = 0; lane < count; ++lane)
        sum += squares[lane];
}

// Both channels' sums at once: each sample's two squares side by side, added as one pair.
void addInSampleOrder (float& leftSum, float& rightSum, const Floats& left, const Floats& right)
{
#if defined(__GNUC__)
    using Pair = float __attribute__ ((vector_size (2 * sizeof (float))));
    alignas (32) float pairs[2 * groupSize];
    Floats firstHalf, secondHalf;
    interleave (left, right, firstHalf, secondHalf);
    store (pairs, firstHalf);
    store (pairs + groupSize, secondHalf);

    Pair sums { leftSum, rightSum };

    for (int lane = 0; lane < groupSize; ++lane)
    {
        Pair squares;
        std::memcpy (&squares, pairs + 2 * lane, sizeof (squares));
        sums += squares;
    }

    leftSum = sums[0];
    rightSum = sums[1];
#else
    addInSampleOrder (leftSum, left);
    addInSampleOrder (rightSum, right);
#endif
}
} // namespace

SKARVEL_LANES_LOOP
void processSlice (const SliceValues& values, int numSamples, float samplesPerMs,
                   DelayChannel& left, DelayChannel* right) noexcept
{
    ChannelRun leftRun { left.line, left.samples, left.feedbackSample, left.sumOfSquares };
    const bool stereo = right != nullptr;
    ChannelRun rightRun = stereo ? ChannelRun { right->line, right->samples, right->feedbackSample, right->sumOfSquares }
                                 : leftRun;
    int start = 0;

    // Both channels in one loop, so that their meter sums go together.
    for (; start + groupSize <= numSamples; start += groupSize)
    {
        const auto delays = delaysOf (groupValuesAt (values, start), samplesPerMs);
        const auto leftSquares = processGroup (leftRun, values, start, delays.left, delays.feedbackGain);

        if (stereo)
            addInSampleOrder (leftRun.sumOfSquares, rightRun.sumOfSquares, leftSquares,
                              processGroup (rightRun, values, start, delays.right, delays.feedbackGain));
        else
            addInSampleOrder (leftRun.sumOfSquares, leftSquares);
    }

    if (const int rest = numSamples - start; rest > 0)
    {
        const auto delays = delaysOf (groupValuesOfTail (values, start, rest), samplesPerMs);
        addInSampleOrder (leftRun.sumOfSquares,
                          processOneByOne (leftRun, values, start, rest, left.line.split (delays.left), delays.feedbackGain),
                          rest);

        if (stereo)
            addInSampleOrder (rightRun.sumOfSquares,
                              processOneByOne (rightRun, values, start, rest, right->line.split (delays.right),
                                               delays.feedbackGain),
                              rest);
    }

    left.feedbackSample = leftRun.feedbackSample;
    left.sumOfSquares = leftRun.sumOfSquares;

    if (stereo)
    {
        right->feedbackSample = rightRun.feedbackSample;
        right->sumOfSquares = rightRun.sumOfSquares;
    }
}
} // namespace skarvel
