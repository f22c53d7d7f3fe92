/*
 * Tests the delay processor's audible behaviour through the Engine harness, one fresh engine per
 * test. Most tests set parameters, prepare and then run a buffer in blocks. Some compare the
 * output with an analytic expectation: a Lagrange-weighted impulse for the timing tests and a
 * geometric echo train for the feedback tests. The rest compare it exactly with a second run, one
 * that uses other block sizes, no empty blocks, a stereo buffer or a never-used engine. Parameters
 * set after prepare take effect from the next block processed.
 */
#include "EngineHarness.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Third-order Lagrange fractional delay: an impulse delayed by d comes out spread over the four
// taps around d, each weighted by its basis polynomial evaluated at d.
double lagrangeWeight (double delay, int tap)
{
    // The four taps straddle the delay. For 445.41, floor gives 445, so the taps are 444..447. The
    // clamp to 0 keeps a delay under one sample off negative taps: 0.5 uses taps 0..3.
    const int firstTap = std::max (0, static_cast<int> (std::floor (delay)) - 1);

    // Zero outside the four taps, so expectLagrangeImpulse can also demand silence before and
    // after the echo.
    if (tap < firstTap || tap > firstTap + 3)
        return 0.0;

    double weight = 1.0;

    // At a whole delay such as 48 (taps 47..50), tap 48's factors are all 1, while every other tap
    // gets the factor (48 - 48) = 0, so the expectation is a plain unit impulse at 48.
    for (int other = firstTap; other <= firstTap + 3; ++other)
        if (other != tap)
            weight *= (delay - other) / (tap - other);

    return weight;
}

// The delay the float engine asks of its line can differ from the exact one by half a float
// step of the delay, which moves the tap weights by at most about twice that.
double weightTolerance (double delay)
{
    // Examples: 1 ms at 48 kHz (48 samples) allows about 1.6e-5, and 2000 ms at 48 kHz (96000
    // samples) about 0.0115.
    return 1.0e-5 + 1.2e-7 * delay;
}

// The expected values are those of a unit impulse entering at sample 0. Since every sample is
// compared, anything outside the four taps fails too.
void expectLagrangeImpulse (const juce::AudioBuffer<float>& output, int channel, double delay)
{
    const double tolerance = weightTolerance (delay);

    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_NEAR (output.getSample (channel, i), lagrangeWeight (delay, i), tolerance)
            << "channel " << channel << ", sample " << i << ", delay " << delay;
}

struct TimingCase
{
    double sampleRate;
    float timeMs;
    // Percent of the spread range; from the test below, each percent adds 0.15 ms to the right
    // channel only.
    float spreadPercent;
};

class ImpulseTiming : public testing::TestWithParam<TimingCase> {};

TEST_P (ImpulseTiming, ComesBackAfterTheDelayWithTheRightChannelLaterBySpread)
{
    const auto [sampleRate, timeMs, spreadPercent] = GetParam();
    Engine engine;
    engine.setLineOnly (timeMs);
    engine.set (ParameterIds::spread, spreadPercent);
    engine.prepare (sampleRate);

    // 10.1 ms at 48 kHz gives 484.8 samples, deliberately between samples.
    const double leftDelay = timeMs * sampleRate / 1000.0;
    // 500 ms with 100 % at 44.1 kHz gives 22050 samples left and 22050 + 661.5 = 22711.5 right.
    const double rightDelay = leftDelay + spreadPercent / 100.0 * 15.0 * sampleRate / 1000.0;
    // Truncating the later delay and adding 16 keeps its last tap (floor + 2) inside the buffer:
    // 22711.5 gives 22727 samples, the tail checked as silence.
    const auto output = engine.run (makeImpulse (2, static_cast<int> (rightDelay) + 16));

    expectLagrangeImpulse (output, 0, leftDelay);
    expectLagrangeImpulse (output, 1, rightDelay);
}

// 10.1 ms falls between samples at every rate (445.41, 484.8, 969.6); 15 ms of spread does at 44.1 kHz.
INSTANTIATE_TEST_SUITE_P (Rates, ImpulseTiming, testing::Values (
    TimingCase { 44100.0, 1.0f, 0.0f },
    TimingCase { 44100.0, 10.1f, 0.0f },
    TimingCase { 44100.0, 500.0f, 100.0f },
    TimingCase { 44100.0, 2000.0f, 50.0f },
    TimingCase { 48000.0, 1.0f, 0.0f },
    TimingCase { 48000.0, 10.1f, 0.0f },
    TimingCase { 48000.0, 500.0f, 100.0f },
    TimingCase { 48000.0, 2000.0f, 100.0f },
    TimingCase { 96000.0, 10.1f, 100.0f },
    TimingCase { 96000.0, 500.0f, 0.0f },
    TimingCase { 96000.0, 2000.0f, 100.0f }));

struct FeedbackCase
{
    float feedbackPercent;
    // Level of each echo relative to the one before it.
    double gainPerPass;
};

class FeedbackRepeats : public testing::TestWithParam<FeedbackCase> {};

TEST_P (FeedbackRepeats, DecayByTheFeedbackGainAndStayInTheirChannel)
{
    const auto [feedbackPercent, gainPerPass] = GetParam();
    Engine engine;
    engine.setLineOnly (1.0f);
    engine.set (ParameterIds::feedback, feedbackPercent);
    engine.prepare (48000.0);

    auto input = makeImpulse (2, 2000);
    // Only the left channel carries the impulse, so any signal on the right could only come from
    // feedback crossing channels.
    input.clear (1, 0, input.getNumSamples());
    const auto output = engine.run (input);

    // The line's output feeds the next sample's input, so one pass takes the delay plus one sample.
    const int delay = 48;
    // 1 ms at 48 kHz is 48 samples, so echoes are 49 samples apart.
    const int period = delay + 1;

    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        // Echoes land where i + 1 is a multiple of 49: i = 48, 97, 146 and so on.
        const bool isEcho = (i + 1) % period == 0;
        // Echo k at i = 49k - 1 has gain^(k - 1); with 50 %, i = 97 expects 0.5 and i = 146
        // expects 0.25.
        const double expected = isEcho ? std::pow (gainPerPass, (i + 1) / period - 1) : 0.0;
        ASSERT_NEAR (output.getSample (0, i), expected, 1.0e-5) << "sample " << i;
        // Exact zero: the right line receives nothing from the left, however many passes.
        ASSERT_EQ (output.getSample (1, i), 0.0f) << "sample " << i;
    }
}

// The 100 % case expects 0.95 per pass, the same as 95 %, so the engine must cap feedback there.
INSTANTIATE_TEST_SUITE_P (Gains, FeedbackRepeats, testing::Values (
    FeedbackCase { 50.0f, 0.5 },
    FeedbackCase { 95.0f, 0.95 },
    FeedbackCase { 100.0f, 0.95 }));

TEST (DelayEngine, MonoBlockRunsTheLeftLineAndIgnoresSpread)
{
    Engine engine;
    engine.setLineOnly (10.0f);
    engine.set (ParameterIds::spread, 100.0f);
    engine.prepare (48000.0);

    const auto output = engine.run (makeImpulse (1, 1400));

    // 10 ms at 48 kHz is exactly 480 samples: a unit impulse at 480, with the spread having no
    // effect on a single channel.
    expectLagrangeImpulse (output, 0, 480.0);
}

TEST (DelayEngine, ChannelsFromTwoOnAreLeftUntouched)
{
    // Both engines get identical settings and preparation, so a difference in the first two
    // channels could only come from the extra channels.
    auto setUp = [] (Engine& engine)
    {
        engine.set (ParameterIds::time, 3.0f);
        engine.set (ParameterIds::feedback, 70.0f);
        engine.set (ParameterIds::spread, 40.0f);
        engine.set (ParameterIds::mod, 60.0f);
        engine.prepare (48000.0);
    };

    Engine fourChannels, twoChannels;
    setUp (fourChannels);
    setUp (twoChannels);

    const auto input = makeNoise (4, 4000, 7);
    const auto output = fourChannels.run (input);

    // The stereo input is the first two channels of the same noise.
    juce::AudioBuffer<float> stereoInput (2, input.getNumSamples());
    stereoInput.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    stereoInput.copyFrom (1, 0, input, 1, 0, input.getNumSamples());
    const auto stereoOutput = twoChannels.run (stereoInput);

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        ASSERT_EQ (output.getSample (0, i), stereoOutput.getSample (0, i)) << "sample " << i;
        ASSERT_EQ (output.getSample (1, i), stereoOutput.getSample (1, i)) << "sample " << i;
        // Channels 2 and 3 must come back bit for bit as they went in.
        ASSERT_EQ (output.getSample (2, i), input.getSample (2, i)) << "sample " << i;
        ASSERT_EQ (output.getSample (3, i), input.getSample (3, i)) << "sample " << i;
    }

    // Only the two processed channels count for the meters.
    EXPECT_EQ (fourChannels.processor.meterChannelCount.load(), 2);
}

// Sync, spread, modulation and feedback all on: only the cut into blocks differs.
TEST (DelayEngine, OutputDoesNotDependOnTheBlockSizes)
{
    TestPlayHead playHead;
    // With sync on, this tempo and division 7 set the delay time.
    playHead.tempo = 137.0;

    auto setUp = [&playHead] (Engine& engine)
    {
        engine.processor.setPlayHead (&playHead);
        engine.set (ParameterIds::sync, 1.0f);
        engine.set (ParameterIds::division, 7.0f);
        engine.set (ParameterIds::feedback, 80.0f);
        engine.set (ParameterIds::spread, 65.0f);
        engine.set (ParameterIds::mod, 100.0f);
        engine.set (ParameterIds::wet, 45.0f);
        engine.set (ParameterIds::dry, 70.0f);
        // Prepared for 512-sample blocks, although the runs below use 4096 and one block of the
        // whole buffer.
        engine.prepare (48000.0, 512);
    };

    const auto input = makeNoise (2, 48000 * 3, 11);

    Engine oneBlock;
    setUp (oneBlock);
    // The reference takes all 144000 samples in a single block.
    const auto reference = oneBlock.run (input, { input.getNumSamples() });

    Engine manyBlocks;
    setUp (manyBlocks);
    // The sizes include 1 and sizes just under, at and over the prepared 512, as well as 4096.
    const auto output = manyBlocks.run (input, { 1, 7, 64, 511, 512, 513, 4096, 3, 1000, 2 });

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (channel, i), reference.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
}

TEST (DelayEngine, EmptyBlocksChangeNothing)
{
    const auto input = makeNoise (2, 3000, 5);

    // Both runs take the same steps and differ only in whether the empty calls happen.
    auto runWithEmptyBlocks = [&input] (bool withEmptyBlocks)
    {
        Engine engine;
        engine.set (ParameterIds::mod, 50.0f);
        engine.set (ParameterIds::feedback, 60.0f);
        engine.prepare (48000.0);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> noSamples (2, 0);
        // One buffer has no samples, the other no channels; the second goes through the host's
        // bypassed path.
        juce::AudioBuffer<float> noChannels (0, 256);

        auto emptyBlocks = [&]
        {
            if (withEmptyBlocks)
            {
                engine.processor.processBlock (noSamples, midi);
                engine.processor.processBlockBypassed (noChannels, midi);
            }
        };

        // Before the first block, so that one that consumed the first-block snap would glide.
        emptyBlocks();
        engine.set (ParameterIds::time, 2.0f);
        engine.set (ParameterIds::dry, 35.0f);

        juce::AudioBuffer<float> output (2, input.getNumSamples());
        output.makeCopyOf (input);
        // Views over the first 1500 samples of output, processed in place; the second view starts
        // at 1500.
        juce::AudioBuffer<float> first (output.getArrayOfWritePointers(), 2, 0, 1500);
        engine.processor.processBlock (first, midi);

        // The meters after the first block; empty blocks must leave them and the channel count as
        // they were.
        const float left = engine.processor.meterLevelLeft.load();
        const float right = engine.processor.meterLevelRight.load();
        emptyBlocks();
        EXPECT_EQ (engine.processor.meterLevelLeft.load(), left);
        EXPECT_EQ (engine.processor.meterLevelRight.load(), right);
        EXPECT_EQ (engine.processor.meterChannelCount.load(), 2);

        // A time change between the blocks starts a glide, which must come out the same with or
        // without the empty calls.
        engine.set (ParameterIds::time, 5.0f);
        juce::AudioBuffer<float> second (output.getArrayOfWritePointers(), 2, 1500, 1500);
        engine.processor.processBlock (second, midi);
        return output;
    };

    const auto reference = runWithEmptyBlocks (false);
    const auto output = runWithEmptyBlocks (true);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (channel, i), reference.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
}

TEST (DelayEngine, AudioBeforeAnyPreparationPassesThroughUntouched)
{
    // No prepareToPlay at all before processing.
    Engine engine;
    const auto input = makeNoise (2, 512, 3);
    const auto output = engine.run (input);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i));

    // The meter keeps its initial 0, yet the channel count is still reported.
    EXPECT_EQ (engine.processor.meterLevelLeft.load(), 0.0f);
    EXPECT_EQ (engine.processor.meterChannelCount.load(), 2);
}

// A preparation without a usable rate would give the modulation an infinite step, and casting
// such a rate to whole samples is undefined. A later usable preparation starts afresh.
class UnusableSampleRate : public testing::TestWithParam<double> {};

TEST_P (UnusableSampleRate, LetsAudioPassUntouchedUntilAUsablePreparation)
{
    // fresh is the expectation for engine once it has been re-prepared.
    Engine engine, fresh;
    engine.set (ParameterIds::feedback, 60.0f);
    fresh.set (ParameterIds::feedback, 60.0f);
    engine.prepare (48000.0);
    // A run at a usable rate first fills the lines and meters, so the unusable preparation has
    // state to leave alone.
    engine.run (makeNoise (2, 3000, 3));
    const float meterLevel = engine.processor.meterLevelLeft.load();

    engine.prepare (GetParam());
    const auto input = makeNoise (2, 512, 4);
    expectSameAudio (engine.run (input), input);
    // An unusable preparation must leave the meter where the earlier run put it.
    EXPECT_EQ (engine.processor.meterLevelLeft.load(), meterLevel);

    engine.prepare (48000.0);
    fresh.prepare (48000.0);
    // The usable re-preparation must erase everything before it and match an engine that never
    // ran.
    expectSameAudio (engine.run (input), fresh.run (input));
}

// 8.3 MHz is the first round rate whose line would hold more samples than a float counts exactly.
INSTANTIATE_TEST_SUITE_P (Rates, UnusableSampleRate, testing::Values (
    0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), 1.0e300, std::numeric_limits<double>::max(), 8.3e6));

TEST (DelayEngine, EachPreparationStartsTheEngineAfresh)
{
    Engine engine;
    engine.set (ParameterIds::time, 20.0f);
    engine.set (ParameterIds::feedback, 90.0f);
    engine.set (ParameterIds::mod, 100.0f);
    engine.set (ParameterIds::spread, 30.0f);
    engine.prepare (48000.0);
    const auto input = makeNoise (2, 20000, 9);
    const auto first = engine.run (input);

    // A glide in progress, full lines and a moved modulation phase must all be cleared.
    engine.set (ParameterIds::time, 700.0f);
    engine.run (makeNoise (2, 300, 10));
    // Time goes back to 20 ms before preparing, so the prepared settings equal those of the first
    // run.
    engine.set (ParameterIds::time, 20.0f);
    engine.prepare (48000.0);
    const auto second = engine.run (input);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (second.getSample (channel, i), first.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
}
} // namespace
