#include "EngineHarness.h"
#include "ReferenceLfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A rising saw with a long period: between its jumps third-order Lagrange interpolation returns
// it exactly, so the output tells the delay in samples; samples whose taps straddle a jump are skipped.
constexpr int sawPeriod = 4096;
float saw (int i) { return static_cast<float> (i % sawPeriod) / 64.0f; }

class Modulation : public testing::TestWithParam<double> {};

TEST_P (Modulation, FollowsOneSharedSineStartingAtPhaseZero)
{
    const double sampleRate = GetParam();
    const double samplesPerMs = sampleRate / 1000.0;
    Engine engine;
    engine.setLineOnly (20.0f);
    engine.set (ParameterIds::mod, 100.0f);
    engine.prepare (sampleRate);

    const int numSamples = static_cast<int> (sampleRate * 1.5);
    const auto output = engine.run (makeSignal (2, numSamples, saw));

    ReferenceLfo lfo (sampleRate);
    int checked = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double expected = 20.0 * samplesPerMs + 10.0 * samplesPerMs * lfo.next();
        const int newestTap = i - static_cast<int> (std::floor (expected)) + 1;
        const int oldestTap = newestTap - 3;

        // Both channels share the one modulation source.
        ASSERT_EQ (output.getSample (1, i), output.getSample (0, i)) << "sample " << i;

        if (oldestTap < 0 || oldestTap / sawPeriod != (newestTap + 1) / sawPeriod)
            continue;

        const double measured = i - (oldestTap / sawPeriod) * sawPeriod - 64.0 * output.getSample (0, i);
        ASSERT_NEAR (measured, expected, 1.0e-2) << "sample " << i;

        // Against the exact sine, with room for the 128-point table's straight segments (3.1e-4)
        // and for the phase, which can lose up to half a float step below 2 pi at each sample.
        const double exactSine = -std::sin (juce::MathConstants<double>::twoPi * 0.3 * i / sampleRate);
        const double sineTolerance = 3.1e-4 + 2.4e-7 * i;
        ASSERT_NEAR (measured, 20.0 * samplesPerMs + 10.0 * samplesPerMs * exactSine, sineTolerance * 10.0 * samplesPerMs)
            << "sample " << i;
        ++checked;
    }

    EXPECT_GT (checked, numSamples / 2);
}

INSTANTIATE_TEST_SUITE_P (Rates, Modulation, testing::Values (44100.0, 48000.0, 96000.0));

TEST (Modulation, ShortTimeWithFullDepthHoldsTheDelayAtOneSample)
{
    Engine engine;
    engine.setLineOnly (1.0f);
    engine.set (ParameterIds::mod, 100.0f);
    engine.prepare (48000.0);

    const auto input = makeNoise (1, 24000, 21);
    const auto output = engine.run (input);

    ReferenceLfo lfo (48000.0);
    int held = 0;

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        // 48 samples of time and 480 of depth: the sum falls below one sample while the sine is under -47/480.
        const double asked = 48.0 + 480.0 * lfo.next();

        if (asked < 0.9)
        {
            ASSERT_EQ (output.getSample (0, i), input.getSample (0, i - 1)) << "sample " << i;
            ++held;
        }
    }

    EXPECT_GT (held, 10000);
}
} // namespace
