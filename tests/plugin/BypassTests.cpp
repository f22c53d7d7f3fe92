#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// Bypass reaches the engine either through the "bypass" parameter, as the VST3 client does it,
// or through a direct call of processBlockBypassed.
enum class BypassRoute { parameter, bypassedCall };

class Bypass : public testing::TestWithParam<BypassRoute>
{
protected:
    void runBlock (juce::AudioBuffer<float>& audio, int start, int length, bool bypassed)
    {
        if (GetParam() == BypassRoute::parameter)
            engine.set (ParameterIds::bypass, bypassed ? 1.0f : 0.0f);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);

        if (bypassed && GetParam() == BypassRoute::bypassedCall)
            engine.processor.processBlockBypassed (block, midi);
        else
            engine.processor.processBlock (block, midi);
    }

    Engine engine;
};

TEST_P (Bypass, FromTheFirstBlockPassesTheDryAtUnityAndLetsNothingIntoTheLines)
{
    engine.set (ParameterIds::time, 10.0f);
    engine.set (ParameterIds::feedback, 50.0f);
    engine.set (ParameterIds::wet, 100.0f);
    engine.set (ParameterIds::dry, 30.0f);
    engine.prepare (48000.0);

    auto audio = makeImpulse (2, 3000);

    for (int start = 0; start < audio.getNumSamples(); start += 500)
        runBlock (audio, start, 500, true);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_NEAR (audio.getSample (channel, i), i == 0 ? 1.0 : 0.0, 1.0e-7) << "sample " << i;
}

// Delay 480 samples, so one pass takes 481; feedback and wet 50 %; dry 0 while not bypassed.
// Impulses: at 0 before bypass; at 579, halfway through the glide into bypass (dry and send both
// at 0.5); at 2000, fully bypassed (dry 1, send 0); at 3479, halfway through the glide back.
TEST_P (Bypass, LetsEchoesInFlightRingOutWhileBothGainsGlideOverTwentyMilliseconds)
{
    engine.set (ParameterIds::time, 10.0f);
    engine.set (ParameterIds::feedback, 50.0f);
    engine.set (ParameterIds::wet, 50.0f);
    engine.set (ParameterIds::dry, 0.0f);
    engine.prepare (48000.0);

    auto audio = makeSignal (1, 7000, [] (int i) { return i == 0 || i == 579 || i == 2000 || i == 3479 ? 1.0f : 0.0f; });

    runBlock (audio, 0, 100, false);
    for (int start = 100; start < 3000; start += 290)
        runBlock (audio, start, 290, true);
    runBlock (audio, 3000, 4000, false);

    std::map<int, double> expected;
    auto addEchoes = [&expected] (int at, double entering)
    {
        for (int pass = 1; at + 481 * pass - 1 < 7000; ++pass)
            expected[at + 481 * pass - 1] += 0.5 * entering * std::pow (0.5, pass - 1);
    };

    addEchoes (0, 1.0);
    expected[579] += 0.5;
    addEchoes (579, 0.5);
    expected[2000] += 1.0;
    expected[3479] += 0.5;
    addEchoes (3479, 0.5);

    // The glides add their step (1/960) in single precision, so mid-glide values may drift slightly.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_NEAR (audio.getSample (0, i), expected.count (i) ? expected.at (i) : 0.0, 1.0e-4) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Routes, Bypass, testing::Values (BypassRoute::parameter, BypassRoute::bypassedCall),
                          [] (const testing::TestParamInfo<BypassRoute>& testCase)
                          { return std::string (testCase.param == BypassRoute::parameter ? "parameter" : "bypassedCall"); });
} // namespace
