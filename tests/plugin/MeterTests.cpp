/*
 * Checks the processor's level meters by driving an Engine from the harness with wet at 0 and dry
 * at 100, so the output equals the input and its RMS can be computed independently. Long blocks
 * must publish each block's own RMS per channel. Short 48-sample blocks must move the published
 * level along a 480-sample ramp toward each block's RMS. A mono block must report one channel and
 * a right level of zero, and a block holding NaN or infinity must never leave either level
 * non-finite. Every test reads the meter atomics right after the processBlock or run call it
 * checks.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Square root of the mean square over samples start to start + length - 1 of one channel, summed
// in double; a length of 0 gives 0 / 0 and so NaN.
double rmsOf (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    double sum = 0.0;

    for (int i = start; i < start + length; ++i)
        sum += audio.getSample (channel, i) * (double) audio.getSample (channel, i);

    return std::sqrt (sum / length);
}

// Dry only, so the output is the input and its level is known.
void setDryOnly (Engine& engine)
{
    engine.set (ParameterIds::wet, 0.0f);
    engine.set (ParameterIds::dry, 100.0f);
}

struct LongBlockCase
{
    double sampleRate;
    int blockSize;
};

class MeterLongBlocks : public testing::TestWithParam<LongBlockCase> {};

// Each case's block is at least 10 ms long, so the meter must land on the block's own RMS at every
// block rather than ramp toward it.
TEST_P (MeterLongBlocks, PublishEachBlocksRmsExactly)
{
    const auto [sampleRate, blockSize] = GetParam();
    Engine engine;
    setDryOnly (engine);
    engine.prepare (sampleRate, blockSize);

    // The right channel is scaled to a quarter, so swapped or shared meter channels would show up
    // as a level four times off.
    auto audio = makeNoise (2, blockSize * 4, 17);
    audio.applyGain (1, 0, audio.getNumSamples(), 0.25f);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The block points into audio at offset start without copying, so processing happens in
        // place; with the output equal to the input, rmsOf can read the processed samples back
        // from audio.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, blockSize);
        engine.processor.processBlock (block, midi);

        EXPECT_NEAR (engine.processor.meterLevelLeft.load(), rmsOf (audio, 0, start, blockSize), 1.0e-5);
        EXPECT_NEAR (engine.processor.meterLevelRight.load(), rmsOf (audio, 1, start, blockSize), 1.0e-5);
        EXPECT_EQ (engine.processor.meterChannelCount.load(), 2);
    }
}

// 10 ms is 441, 480 and 960 samples at these rates.
INSTANTIATE_TEST_SUITE_P (Rates, MeterLongBlocks, testing::Values (
    LongBlockCase { 44100.0, 441 },
    LongBlockCase { 48000.0, 480 },
    LongBlockCase { 48000.0, 1024 },
    LongBlockCase { 96000.0, 960 }));

TEST (Meter, ShortBlocksMoveTheLevelAlongATenMillisecondRamp)
{
    Engine engine;
    setDryOnly (engine);
    engine.prepare (48000.0, 48);

    // A constant block's RMS is its value, so each call sets the ramp target to value; the lambda
    // returns the left level after one 48-sample block.
    auto levelAfterBlockOf = [&engine] (float value)
    {
        auto block = makeConstant (2, 48, value);
        juce::MidiBuffer midi;
        engine.processor.processBlock (block, midi);
        return engine.processor.meterLevelLeft.load();
    };

    // A 48-sample block is a tenth of the 480-sample ramp.
    EXPECT_NEAR (levelAfterBlockOf (0.5f), 0.05, 1.0e-6);
    EXPECT_NEAR (levelAfterBlockOf (0.5f), 0.10, 1.0e-6);
    EXPECT_NEAR (levelAfterBlockOf (0.5f), 0.15, 1.0e-6);

    // A new target restarts the ramp from where the level stands.
    EXPECT_NEAR (levelAfterBlockOf (0.25f), 0.16, 1.0e-6);

    // The 0.16 after the first 0.25 block is 0.15 plus a tenth of 0.10. These eight blocks and the
    // next call make ten tenths, so the level reaches 0.25 exactly there, and the following call
    // shows it holds without overshoot.
    for (int block = 2; block < 10; ++block)
        levelAfterBlockOf (0.25f);

    EXPECT_NEAR (levelAfterBlockOf (0.25f), 0.25, 1.0e-6);
    EXPECT_NEAR (levelAfterBlockOf (0.25f), 0.25, 1.0e-6);
}

TEST (Meter, MonoBlockReportsOneChannelAndNoRightLevel)
{
    Engine engine;
    setDryOnly (engine);
    engine.prepare (48000.0, 512);

    // A stereo block first makes the right level nonzero, so its later zero shows a reset rather
    // than the initial value.
    engine.run (makeConstant (2, 512, 0.5f));
    ASSERT_GT (engine.processor.meterLevelRight.load(), 0.0f);

    engine.run (makeConstant (1, 512, 0.25f));

    // 512 samples is longer than the 480-sample ramp, so the left level lands on 0.25 within the
    // mono block.
    EXPECT_NEAR (engine.processor.meterLevelLeft.load(), 0.25, 1.0e-6);
    EXPECT_EQ (engine.processor.meterLevelRight.load(), 0.0f);
    EXPECT_EQ (engine.processor.meterChannelCount.load(), 1);
}

// Left alone, a block holding NaN would leave the ramp at NaN, and with a new target in every
// short block it would never land again.
TEST (Meter, StaysFiniteAfterABlockWithANonFiniteSample)
{
    Engine engine;
    setDryOnly (engine);
    engine.prepare (48000.0, 64);

    // Forty 64-sample blocks, with NaN on the left and infinity on the right at sample 330 in
    // block 5. That leaves 34 clean blocks, over 2000 samples, for the level to settle back near
    // the noise RMS by the end.
    auto audio = makeNoise (2, 64 * 40, 23);
    audio.setSample (0, 64 * 5 + 10, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 64 * 5 + 10, std::numeric_limits<float>::infinity());
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += 64)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, 64);
        engine.processor.processBlock (block, midi);

        ASSERT_TRUE (std::isfinite (engine.processor.meterLevelLeft.load())) << "block at " << start;
        ASSERT_TRUE (std::isfinite (engine.processor.meterLevelRight.load())) << "block at " << start;
    }

    // Noise in -1..1 has an RMS of about 0.577.
    EXPECT_NEAR (engine.processor.meterLevelLeft.load(), 0.577, 0.1);
}
} // namespace
