#include "EngineHarness.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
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

// A host automating a parameter with a value that is not finite. Continuous values and a NaN
// division are not taken (the ramps keep their targets); a switch is on only above 0.5, and an
// infinite division is limited like any other out of range. The output, the meters and the tail
// stay finite, and the output is exactly that of the equivalent finite setting.
struct NonFiniteParameterCase
{
    const char* id;
    float value;
    std::optional<float> playsAs; // none: as if the value had never arrived
};

void PrintTo (const NonFiniteParameterCase& c, std::ostream* out) { *out << c.id << " = " << c.value; }

class NonFiniteParameter : public testing::TestWithParam<NonFiniteParameterCase> {};

TEST_P (NonFiniteParameter, PlaysAsTheEquivalentFiniteSetting)
{
    const auto& [id, value, playsAs] = GetParam();
    TestPlayHead playHead;
    playHead.tempo = 120.0;
    const auto input = makeNoise (2, 4096, 41);

    auto run = [&] (std::optional<float> change)
    {
        Engine engine;
        engine.processor.setPlayHead (&playHead);
        engine.set (ParameterIds::time, 300.0f);
        engine.set (ParameterIds::feedback, 60.0f);
        engine.set (ParameterIds::spread, 40.0f);
        engine.set (ParameterIds::mod, 50.0f);
        engine.set (ParameterIds::wet, 70.0f);
        engine.set (ParameterIds::dry, 80.0f);
        // Synced only where the tempo matters to the case.
        engine.set (ParameterIds::sync, std::string (id) == ParameterIds::division || std::string (id) == ParameterIds::sync ? 1.0f : 0.0f);
        engine.set (ParameterIds::division, 4.0f);
        engine.prepare (48000.0, 512);

        juce::AudioBuffer<float> audio;
        audio.makeCopyOf (input);
        juce::AudioBuffer<float> before (audio.getArrayOfWritePointers(), 2, 0, 1024);
        juce::MidiBuffer midi;
        engine.processor.processBlock (before, midi);

        if (change.has_value())
            engine.processor.apvts.getRawParameterValue (id)->store (*change);

        juce::AudioBuffer<float> after (audio.getArrayOfWritePointers(), 2, 1024, audio.getNumSamples() - 1024);
        engine.processor.processBlock (after, midi);

        EXPECT_TRUE (std::isfinite (engine.processor.meterLevelLeft.load()));
        EXPECT_TRUE (std::isfinite (engine.processor.meterLevelRight.load()));
        EXPECT_TRUE (std::isfinite (engine.processor.getTailLengthSeconds()));
        return audio;
    };

    // The equivalent setting's output is finite, so equal samples are finite too.
    expectSameAudio (run (value), run (playsAs));
}

std::vector<NonFiniteParameterCase> nonFiniteParameterCases()
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<NonFiniteParameterCase> cases;

    for (const char* id : { ParameterIds::time, ParameterIds::feedback, ParameterIds::spread, ParameterIds::mod,
                            ParameterIds::wet, ParameterIds::dry })
        for (const float value : { nan, inf, -inf })
            cases.push_back ({ id, value, std::nullopt });

    cases.push_back ({ ParameterIds::division, nan, std::nullopt });
    cases.push_back ({ ParameterIds::division, inf, 11.0f });
    cases.push_back ({ ParameterIds::division, -inf, 0.0f });

    for (const char* id : { ParameterIds::sync, ParameterIds::bypass })
    {
        cases.push_back ({ id, nan, 0.0f });
        cases.push_back ({ id, inf, 1.0f });
        cases.push_back ({ id, -inf, 0.0f });
    }

    return cases;
}

INSTANTIATE_TEST_SUITE_P (EachParameter, NonFiniteParameter, testing::ValuesIn (nonFiniteParameterCases()));

// The engine goes on with the feedback it had, which the tail query cannot see.
TEST (NumericSafety, NonFiniteFeedbackReportsTheLongestTail)
{
    for (const float value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() })
    {
        Engine engine;
        engine.processor.apvts.getRawParameterValue (ParameterIds::feedback)->store (value);
        EXPECT_EQ (engine.processor.getTailLengthSeconds(), 30.0) << value;
    }
}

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
