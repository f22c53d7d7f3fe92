#include "DelayKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define SKARVEL_KERNEL_SSE2 1
#else
 #define SKARVEL_KERNEL_SSE2 0
#endif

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
    alignas (16) int oldestTapLeft[SliceValues::capacity];
    alignas (16) int oldestTapRight[SliceValues::capacity];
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
    const int* oldestTaps;
    bool readsAreClear; // for every group of the slice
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

#if SKARVEL_KERNEL_SSE2
// The taps of each sample are four neighbouring floats: one unaligned load per sample and a
// transpose give each tap of all four samples in one register, without going through memory.
void processFourSideBySide (ChannelRun& run, const SliceValues& values, const float* feedbackGains, int start)
{
    auto& channel = run.channel;
    auto& line = channel.line;

    // Loaded one row per sample (its taps, oldest first); transposed, one row per tap.
    const int* oldestTaps = run.oldestTaps + start;
    __m128 value4 = _mm_loadu_ps (line.tapsFrom (oldestTaps[0]));
    __m128 value3 = _mm_loadu_ps (line.tapsFrom (oldestTaps[1]));
    __m128 value2 = _mm_loadu_ps (line.tapsFrom (oldestTaps[2]));
    __m128 value1 = _mm_loadu_ps (line.tapsFrom (oldestTaps[3]));
    _MM_TRANSPOSE4_PS (value4, value3, value2, value1);

    // LagrangeDelayLine::interpolate, four at a time, operation for operation.
    const __m128 delayFrac = _mm_load_ps (run.fractions + start);
    const __m128 d1 = _mm_sub_ps (delayFrac, _mm_set1_ps (1.f));
    const __m128 d2 = _mm_sub_ps (delayFrac, _mm_set1_ps (2.f));
    const __m128 d3 = _mm_sub_ps (delayFrac, _mm_set1_ps (3.f));
    const __m128 minusD1 = _mm_xor_ps (d1, _mm_set1_ps (-0.0f));

    const __m128 c1 = _mm_div_ps (_mm_mul_ps (_mm_mul_ps (minusD1, d2), d3), _mm_set1_ps (6.f));
    const __m128 c2 = _mm_mul_ps (_mm_mul_ps (d2, d3), _mm_set1_ps (0.5f));
    const __m128 c3 = _mm_mul_ps (_mm_mul_ps (minusD1, d3), _mm_set1_ps (0.5f));
    const __m128 c4 = _mm_div_ps (_mm_mul_ps (d1, d2), _mm_set1_ps (6.f));

    const __m128 sum234 = _mm_add_ps (_mm_add_ps (_mm_mul_ps (value2, c2), _mm_mul_ps (value3, c3)), _mm_mul_ps (value4, c4));
    const __m128 delayed = _mm_add_ps (_mm_mul_ps (value1, c1), _mm_mul_ps (delayFrac, sum234));

    // fedBack(), four at a time: a product that is not finite becomes +0.
    const __m128 product = _mm_mul_ps (delayed, _mm_load_ps (feedbackGains + start));
    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), product);
    const __m128 feedbacks = _mm_and_ps (product, _mm_cmple_ps (magnitude, _mm_set1_ps (std::numeric_limits<float>::max())));

    // Each write takes the feedback of the read before it; the first the one carried over.
    const __m128 previousFeedbacks = _mm_move_ss (_mm_shuffle_ps (feedbacks, feedbacks, _MM_SHUFFLE (2, 1, 0, 0)),
                                                  _mm_set_ss (channel.feedbackSample));
    float* samples = channel.samples + start;
    const __m128 inputs = _mm_loadu_ps (samples);
    alignas (16) float writes[groupSize];
    _mm_store_ps (writes, _mm_add_ps (_mm_mul_ps (inputs, _mm_load_ps (values.send + start)), previousFeedbacks));
    line.writeFour (line.writeSlot, writes);
    line.writeSlot = line.slotAfter (line.writeSlot, groupSize);
    channel.feedbackSample = _mm_cvtss_f32 (_mm_shuffle_ps (feedbacks, feedbacks, _MM_SHUFFLE (3, 3, 3, 3)));

    const __m128 outputs = _mm_add_ps (_mm_mul_ps (inputs, _mm_load_ps (values.dry + start)),
                                       _mm_mul_ps (delayed, _mm_load_ps (values.wet + start)));
    _mm_storeu_ps (samples, outputs);

    // The meter's sum stays serial, in sample order.
    const __m128 squares = _mm_mul_ps (outputs, outputs);
    __m128 sum = _mm_set_ss (channel.sumOfSquares);
    sum = _mm_add_ss (sum, squares);
    sum = _mm_add_ss (sum, _mm_shuffle_ps (squares, squares, _MM_SHUFFLE (1, 1, 1, 1)));
    sum = _mm_add_ss (sum, _mm_shuffle_ps (squares, squares, _MM_SHUFFLE (2, 2, 2, 2)));
    sum = _mm_add_ss (sum, _mm_shuffle_ps (squares, squares, _MM_SHUFFLE (3, 3, 3, 3)));
    channel.sumOfSquares = _mm_cvtss_f32 (sum);
}
#else
// The same in plain code, one lane at a time.
void processFourSideBySide (ChannelRun& run, const SliceValues& values, const float* feedbackGains, int start)
{
    auto& channel = run.channel;
    auto& line = channel.line;

    alignas (16) float value1[groupSize], value2[groupSize], value3[groupSize], value4[groupSize];
    alignas (16) float delayed[groupSize], feedbacks[groupSize];

    for (int lane = 0; lane < groupSize; ++lane)
    {
        const float* taps = line.tapsFrom (run.oldestTaps[start + lane]);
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
#endif

// Four samples of one channel from `start`. When every read lies at least four samples back
// without wrapping round onto the four slots written now, the reads see only samples written
// before the group, so all four are done first, side by side; the feedback then links each
// write to the read before it. Otherwise the samples take the serial path.
void processGroup (ChannelRun& run, const SliceValues& values, const float* feedbackGains, int start)
{
    if (run.readsAreClear || run.channel.line.readsMissTheNextFourWrites (run.wholes + start, groupSize))
    {
        processFourSideBySide (run, values, feedbackGains, start);
        return;
    }

    for (int lane = 0; lane < groupSize; ++lane)
        processSample (run, values, feedbackGains, start + lane);
}

#if SKARVEL_KERNEL_SSE2
// LagrangeDelayLine::split, four at a time, select for select.
void splitDelays (const LagrangeDelayLine& line, const float* delays, int* wholes, float* fractions, int count)
{
    const __m128 upperLimit = _mm_set1_ps (static_cast<float> (line.getMaximumDelayInSamples()));
    int i = 0;

    for (; i + groupSize <= count; i += groupSize)
    {
        const __m128 asked = _mm_load_ps (delays + i);
        const __m128 notNegative = _mm_andnot_ps (_mm_cmplt_ps (asked, _mm_setzero_ps()), asked);
        const __m128 aboveLimit = _mm_cmplt_ps (upperLimit, notNegative);
        const __m128 delay = _mm_or_ps (_mm_and_ps (aboveLimit, upperLimit), _mm_andnot_ps (aboveLimit, notNegative));

        const __m128i whole = _mm_cvttps_epi32 (delay);
        const __m128 fraction = _mm_sub_ps (delay, _mm_cvtepi32_ps (whole));
        const __m128 lower = _mm_and_ps (_mm_cmplt_ps (fraction, _mm_set1_ps (2.0f)),
                                         _mm_castsi128_ps (_mm_cmpgt_epi32 (whole, _mm_setzero_si128())));

        // The mask is -1 where the integer part goes down by one.
        _mm_store_si128 (reinterpret_cast<__m128i*> (wholes + i), _mm_add_epi32 (whole, _mm_castps_si128 (lower)));
        _mm_store_ps (fractions + i, _mm_or_ps (_mm_and_ps (lower, _mm_add_ps (fraction, _mm_set1_ps (1.0f))),
                                                _mm_andnot_ps (lower, fraction)));
    }

    line.split (delays + i, wholes + i, fractions + i, count - i);
}
#else
void splitDelays (const LagrangeDelayLine& line, const float* delays, int* wholes, float* fractions, int count)
{
    line.split (delays, wholes, fractions, count);
}
#endif

ChannelRun prepareRun (DelayChannel& channel, const float* delays, int* wholes, float* fractions, int* oldestTaps,
                       int numSamples)
{
    const auto& line = channel.line;
    splitDelays (line, delays, wholes, fractions, numSamples);
    line.oldestTapSlots (wholes, oldestTaps, numSamples);
    const int wholeGroups = numSamples - numSamples % groupSize;
    return { channel, wholes, fractions, oldestTaps, line.readsMissTheNextFourWrites (wholes, wholeGroups) };
}
} // namespace

void processSlice (const SliceValues& values, int numSamples, float samplesPerMs,
                   DelayChannel& left, DelayChannel* right) noexcept
{
    SliceDelays delays;
    computeDelays (values, numSamples, samplesPerMs, delays);

    auto leftRun = prepareRun (left, delays.left, delays.wholeLeft, delays.fractionLeft, delays.oldestTapLeft, numSamples);
    auto rightRun = right != nullptr ? prepareRun (*right, delays.right, delays.wholeRight, delays.fractionRight,
                                                   delays.oldestTapRight, numSamples)
                                     : leftRun;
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
