#include "ModulationOscillator.h"
#include "Lanes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace skarvel
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The framework's table lookup for a group of inputs: limited to -pi..pi, scaled onto the points,
// and interpolated linearly between the point below and the one above. The phase moves slowly, so
// the group nearly always shares its two points, which are then read once.
lanes::Floats lookUpGroup (const float* table, float tableScaler, float tableOffset, const lanes::Floats& x) noexcept
{
    using namespace lanes;
    const auto lowest = broadcast (-pi), highest = broadcast (pi);
    // juce::jlimit (-pi, pi, x), comparison for comparison.
    const auto limited = select (x < lowest, lowest, select (highest < x, highest, x));
    const auto index = tableScaler * limited + tableOffset;
    // Never negative, so this is the cast to unsigned.
    const auto below = truncate (index);
    const auto fraction = index - toFloats (below);

    if (allEqual (below))
    {
        const auto x0 = table[below[0]], x1 = table[below[0] + 1];
        return broadcast (x0) + fraction * (broadcast (x1) - broadcast (x0));
    }

    alignas (32) float x0[width], x1[width];

    for (int lane = 0; lane < width; ++lane)
    {
        x0[lane] = table[below[lane]];
        x1[lane] = table[below[lane] + 1];
    }

    return load (x0) + fraction * (load (x1) - load (x0));
}
} // namespace

void ModulationOscillator::prepare (double newSampleRate) noexcept
{
    sampleRate = static_cast<float> (newSampleRate);
    stepping.phase = 0.0f;
    updateIncrement();
}

void ModulationOscillator::setFrequency (float newFrequencyHz) noexcept
{
    frequency = newFrequencyHz;
    updateIncrement();
}

void ModulationOscillator::updateIncrement() noexcept
{
    stepping.increment = twoPi * frequency / sampleRate;
    // The step within a binade follows from the increment: look for it again.
    stepping.binadeBottom = stepping.binadeTop = stepping.uniformStep = 0.0f;
}

// The table as the framework builds it: points spread evenly over -pi..pi, one guard point equal
// to the last, and the scaling that maps an input onto the points.
void ModulationOscillator::initialise (Waveform waveform, size_t numPoints)
{
    const float minInput = -pi, maxInput = pi;
    const auto lastPoint = static_cast<float> (numPoints - 1);

    tableScaler = lastPoint / (maxInput - minInput);
    tableOffset = -minInput * tableScaler;
    table.resize (numPoints + 1);

    for (size_t i = 0; i < numPoints; ++i)
        table[i] = waveform (juce::jlimit (minInput, maxInput,
                                           juce::jmap (static_cast<float> (i), 0.0f, lastPoint, minInput, maxInput)));

    table[numPoints] = table[numPoints - 1];
}

// The framework's step; returns the phase before it, which is the one read.
float ModulationOscillator::Stepping::stepOnce() noexcept
{
    const float last = phase;
    float next = last + increment;

    while (next >= twoPi)
        next -= twoPi;

    phase = next;
    return last;
}

// Within one binade the floats are evenly spaced, so phase + increment always rounds to phase
// plus the same whole number of spacings, unless the increment is exactly half-way between two
// (then the rounding to even depends on the phase). A group of steps are then exact multiples.
void ModulationOscillator::Stepping::findBinade() noexcept
{
    if (! (phase > 0.0f))
    {
        binadeBottom = binadeTop = uniformStep = 0.0f;
        return;
    }

    int exponent = 0;
    std::frexp (phase, &exponent);
    binadeBottom = std::ldexp (1.0f, exponent - 1);
    binadeTop = std::ldexp (1.0f, exponent);

    const float spacing = std::ldexp (1.0f, exponent - std::numeric_limits<float>::digits);
    const float spacings = increment / spacing; // exact: a power-of-two scaling
    const bool halfWay = juce::exactlyEqual (spacings - std::floor (spacings), 0.5f);
    uniformStep = halfWay ? 0.0f : std::nearbyint (spacings) * spacing;
}

bool ModulationOscillator::Stepping::nextStepsStayInBinade (int steps) noexcept
{
    if (! (phase >= binadeBottom && phase < binadeTop))
        findBinade();

    // Neither a wrap nor the next binade within these steps: the framework steps those one by one.
    return uniformStep > 0.0f && phase + static_cast<float> (steps) * uniformStep < std::min (binadeTop, twoPi);
}

SKARVEL_LANES_LOOP
void ModulationOscillator::fill (float* values, int numSamples) noexcept
{
    using namespace lanes;
    const auto stepCounts = toFloats (laneNumbers());
    const float* points = table.data();
    auto steps = stepping;

    for (int i = 0; i < numSamples; i += width)
    {
        const int count = std::min (width, numSamples - i);
        Floats phases;

        if (count == width && steps.nextStepsStayInBinade (width))
        {
            phases = broadcast (steps.phase) + stepCounts * steps.uniformStep;
            steps.phase = steps.phase + static_cast<float> (width) * steps.uniformStep;
        }
        else
        {
            // One framework step at a time; lanes past the end of the block stay at phase 0.
            alignas (32) float stepped[width] {};

            for (int lane = 0; lane < count; ++lane)
                stepped[lane] = steps.stepOnce();

            phases = load (stepped);
        }

        // The framework adds the oscillator's input, 0, which turns a -0 into +0.
        const auto group = 0.0f + lookUpGroup (points, tableScaler, tableOffset, phases - pi);

        if (count == width)
        {
            store (values + i, group);
        }
        else
        {
            alignas (32) float last[width];
            store (last, group);
            std::copy (last, last + count, values + i);
        }
    }

    stepping = steps;
}
} // namespace skarvel
