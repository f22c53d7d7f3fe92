// Hosts should never send more samples than they prepared for, and some do.
// The bundle in the framework's hosting must then sound exactly as it does
// when prepared for the longer block.

#include "HostedBundle.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blocksSent = 3;

juce::AudioBuffer<float> noise (int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    return buffer;
}

// The output for a few blocks of noise with the shortest delay time, so that
// echoes cross the boundaries of any pieces a block is cut into.
std::vector<juce::AudioBuffer<float>> outputOf (juce::AudioPluginInstance& plugin, int preparedSize, int blockSize)
{
    plugin.prepareToPlay (sampleRate, preparedSize);
    plugin.getParameters()[0]->setValue (0.0f);

    std::vector<juce::AudioBuffer<float>> output;
    juce::MidiBuffer midi;

    for (int block = 0; block < blocksSent; ++block)
    {
        auto buffer = noise (blockSize, block + 1);
        plugin.processBlock (buffer, midi);
        output.push_back (std::move (buffer));
    }

    plugin.releaseResources();
    return output;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}
} // namespace

TEST (OversizedBlock, SoundsAsWhenPreparedForTheLongerBlock)
{
    struct Row
    {
        int preparedSize;
        int blockSize;
    };

    for (const auto row : { Row { 0, 512 }, Row { 1, 512 }, Row { 64, 512 }, Row { 64, 4096 }, Row { 1000, 4096 } })
    {
        SCOPED_TRACE ("prepared for " + std::to_string (row.preparedSize) + ", sent " + std::to_string (row.blockSize));

        auto reference = hostedBundle (sampleRate, 512);
        auto subject = hostedBundle (sampleRate, 512);
        ASSERT_NE (reference, nullptr);
        ASSERT_NE (subject, nullptr);

        const auto expected = outputOf (*reference, row.blockSize, row.blockSize);
        const auto actual = outputOf (*subject, row.preparedSize, row.blockSize);

        for (size_t block = 0; block < expected.size(); ++block)
        {
            SCOPED_TRACE (block);
            ASSERT_EQ (actual[block].getNumSamples(), row.blockSize);
            EXPECT_LT (largestDifference (actual[block], expected[block]), 1.0e-6f);
            EXPECT_GT (actual[block].getMagnitude (0, row.blockSize), 0.1f) << "no output to compare";
        }
    }
}
