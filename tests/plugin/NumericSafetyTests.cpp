#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
class NonFiniteInput : public testing::TestWithParam<float> {};

// Delay 48 samples (one pass 49), feedback 50 %, wet only. An impulse at 0 starts a chain of
// echoes; the bad sample at 100 reaches the output directly (dry 0 times it is not a number) and
// through the four interpolation taps at 147 to 150, then never again, while the chain goes on.
TEST_P (NonFiniteInput, CutsOnlyItsOwnPassAndLeavesTheOutputCleanAfterIt)
{
    Engine engine;
    engine.setLineOnly (1.0f);
    engine.set (ParameterIds::feedback, 50.0f);
    engine.prepare (48000.0);

    auto input = makeImpulse (2, 48000);
    input.setSample (0, 100, GetParam());
    const auto output = engine.run (input);

    const std::set<int> notFinite { 100, 147, 148, 149, 150 };

    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        const float left = output.getSample (0, i);

        if (notFinite.count (i) != 0)
        {
            ASSERT_FALSE (std::isfinite (left)) << "sample " << i;
            continue;
        }

        const bool isEcho = (i + 1) % 49 == 0;
        const double expected = isEcho ? std::pow (0.5, (i + 1) / 49 - 1) : 0.0;
        ASSERT_NEAR (left, expected, 1.0e-6) << "sample " << i;
        ASSERT_NEAR (output.getSample (1, i), expected, 1.0e-6) << "right, sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Values, NonFiniteInput, testing::Values (std::numeric_limits<float>::quiet_NaN(),
                                                                   std::numeric_limits<float>::infinity(),
                                                                   -std::numeric_limits<float>::infinity()));

// At the 0.95 ceiling an echo passes through the subnormal range after about 1700 passes of
// 49 samples; the engine flushes instead, whatever mode the caller's thread is in.
TEST (NumericSafety, LongDecayAtFullFeedbackLeavesNoSubnormals)
{
    Engine engine;
    engine.setLineOnly (1.0f);
    engine.set (ParameterIds::feedback, 100.0f);
    engine.prepare (48000.0);

    const auto output = engine.run (makeImpulse (2, 48000 * 3));

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const float sample = output.getSample (channel, i);
            ASSERT_TRUE (std::isfinite (sample)) << "sample " << i;
            ASSERT_NE (std::fpclassify (sample), FP_SUBNORMAL) << "sample " << i;
        }

    // The chain has died out completely well before the end.
    for (int i = output.getNumSamples() - 4800; i < output.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), 0.0f) << "sample " << i;
}
} // namespace
