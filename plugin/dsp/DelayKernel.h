#pragma once

#include "LagrangeDelayLine.h"

namespace skarvel
{
// 100 % feedback would never decay; the loop gain stops just short of unity.
inline constexpr float feedbackCeiling = 0.95f;

// The per-sample values of one stretch of a block, in sample order: the seven ramps and the
// modulation source.
struct SliceValues
{
    static constexpr int capacity = 64;

    alignas (16) float time[capacity];
    alignas (16) float feedback[capacity];
    alignas (16) float spread[capacity];
    alignas (16) float mod[capacity];
    alignas (16) float wet[capacity];
    alignas (16) float dry[capacity];
    alignas (16) float send[capacity];
    alignas (16) float lfo[capacity];
};

// One channel's line, feedback sample and audio, and the sum of squares of its output so far.
struct DelayChannel
{
    LagrangeDelayLine& line;
    float& feedbackSample;
    float* samples;
    float sumOfSquares = 0.0f;
};

// Runs numSamples (at most SliceValues::capacity) samples of both channels in place, the right
// one only when given, adding each output's square to its channel's sum in sample order.
void processSlice (const SliceValues& values, int numSamples, float samplesPerMs,
                   DelayChannel& left, DelayChannel* right) noexcept;
} // namespace skarvel
