/*
 * Runs each scenario block by block through a Rig, which pairs the processor with
 * ReferenceDelayEngine over the same parameter store and play head. Before each block the
 * scenario's automation callback changes parameters, tempo, bypass mode or even the sample rate,
 * and returns the block's length. The same random input is then written into two buffers, each
 * processed in place by its own engine. Samples, meters and tail lengths are compared by their
 * bytes, so NaN payloads and the sign of zero must match as well.
 */
#include "EngineHarness.h"
#include "ReferenceDelayEngine.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

// The processor's engine against the framework-type reference, bit for bit: every output sample,
// both meter levels, the channel count and the tail length after every block, over a table of
// scenarios with automation between blocks.

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Maps nextFloat in [0, 1) linearly onto [low, high).
float uniform (juce::Random& random, float low, float high)
{
    return low + (high - low) * random.nextFloat();
}

// One processor and its shadow, fed the same audio and read the same parameters and play head.
struct Rig
{
    Engine engine;
    // Declared after engine, so it is built from an already constructed processor.
    ReferenceDelayEngine reference { engine.processor };
    TestPlayHead playHead;
    bool bypassedCall = false; // the host calls processBlockBypassed instead of processBlock

    // The play head is attached before any setUp or preparation runs.
    Rig() { engine.processor.setPlayHead (&playHead); }

    // Straight into the value the engine reads, so any float can be tried, in range or not.
    void set (const char* id, float plainValue) { engine.processor.apvts.getRawParameterValue (id)->store (plainValue); }

    // Both get the same arguments, including the unusable rates one scenario passes.
    void prepare (double sampleRate, int blockSize = 512)
    {
        engine.processor.prepareToPlay (sampleRate, blockSize);
        reference.prepareToPlay (sampleRate, blockSize);
    }

    // Sync is on one time in four, bypass one time in eight, the division is 0..11 and the tempo
    // 40 to 240.
    void setRandomly (juce::Random& random)
    {
        set (ParameterIds::time, uniform (random, 1.0f, 2000.0f));
        set (ParameterIds::feedback, uniform (random, 0.0f, 100.0f));
        set (ParameterIds::spread, uniform (random, 0.0f, 100.0f));
        set (ParameterIds::mod, uniform (random, 0.0f, 100.0f));
        set (ParameterIds::wet, uniform (random, 0.0f, 100.0f));
        set (ParameterIds::dry, uniform (random, 0.0f, 100.0f));
        set (ParameterIds::sync, random.nextInt (4) == 0 ? 1.0f : 0.0f);
        set (ParameterIds::division, (float) random.nextInt (12));
        set (ParameterIds::bypass, random.nextInt (8) == 0 ? 1.0f : 0.0f);
        playHead.tempo = uniform (random, 40.0f, 240.0f);
    }
};

// The order matters: the one-parameter scenario indexes its ranges table in parallel with this
// array.
const char* const allParameters[] { ParameterIds::time, ParameterIds::sync, ParameterIds::division,
                                    ParameterIds::feedback, ParameterIds::spread, ParameterIds::mod,
                                    ParameterIds::wet, ParameterIds::dry, ParameterIds::bypass };

// Called before each block with the block's index and its first sample; returns its length.
using Automation = std::function<int (Rig&, juce::Random&, int block, int start)>;

struct Scenario
{
    const char* name;
    double sampleRate;
    int numChannels;
    // Converted to samples by truncation: 60 s at 48 kHz is 2,880,000 samples.
    double seconds;
    std::function<void (Rig&)> setUp;
    Automation beforeBlock;
    // Both shares draw an extra random number only when they are above zero, so scenarios without
    // them use one draw per sample.
    float nonFiniteInputShare = 0.0f; // share of input samples replaced by NaN or an infinity
    float signedZeroInputShare = 0.0f; // share of input samples replaced by +0 or -0
};

// Lets googletest print a scenario by its name.
void PrintTo (const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

float inputSample (juce::Random& random, const Scenario& scenario)
{
    if (scenario.nonFiniteInputShare > 0.0f && random.nextFloat() < scenario.nonFiniteInputShare)
    {
        const float values[] { notANumber, infinity, -infinity };
        return values[random.nextInt (3)];
    }

    if (scenario.signedZeroInputShare > 0.0f && random.nextFloat() < scenario.signedZeroInputShare)
        return random.nextBool() ? -0.0f : 0.0f;

    // Uniform in [-1, 1).
    return random.nextFloat() * 2.0f - 1.0f;
}

// Compares bytes rather than with ==, which treats NaN as unequal to itself and -0 as equal to +0.
int firstDifference (const float* a, const float* b, int length)
{
    for (int i = 0; i < length; ++i)
        if (std::memcmp (a + i, b + i, sizeof (float)) != 0)
            return i;

    return -1;
}

class EngineIdentity : public testing::TestWithParam<Scenario> {};

TEST_P (EngineIdentity, MatchesTheFrameworkTypeEngineBitForBit)
{
    const auto& scenario = GetParam();
    Rig rig;
    // Separate fixed seeds keep runs reproducible, and the automation's draws never shift the
    // audio.
    juce::Random automation (1), audio (2);

    if (scenario.setUp)
        scenario.setUp (rig);

    rig.prepare (scenario.sampleRate);

    const int totalSamples = static_cast<int> (scenario.sampleRate * scenario.seconds);
    // 4096 is the longest block any automation returns; every block reuses the buffers from index
    // 0.
    juce::AudioBuffer<float> fast (scenario.numChannels, 4096), reference (scenario.numChannels, 4096);
    juce::MidiBuffer midi;

    for (int block = 0, start = 0; start < totalSamples; ++block)
    {
        // Clipped so the last block ends exactly at totalSamples. The automation runs before the
        // block, so its changes apply from the block's first sample.
        const int length = std::min (scenario.beforeBlock (rig, automation, block, start), totalSamples - start);

        // Channels outer and samples inner fix the order in which input values are drawn.
        for (int channel = 0; channel < scenario.numChannels; ++channel)
            for (int i = 0; i < length; ++i)
            {
                const float sample = inputSample (audio, scenario);
                fast.setSample (channel, i, sample);
                reference.setSample (channel, i, sample);
            }

        juce::AudioBuffer<float> fastBlock (fast.getArrayOfWritePointers(), scenario.numChannels, 0, length);
        juce::AudioBuffer<float> referenceBlock (reference.getArrayOfWritePointers(), scenario.numChannels, 0, length);
        auto& processor = rig.engine.processor;

        // The reference receives the same flag, so both engines take the same path.
        if (rig.bypassedCall)
            processor.processBlockBypassed (fastBlock, midi);
        else
            processor.processBlock (fastBlock, midi);

        rig.reference.processBlock (referenceBlock, rig.bypassedCall);

        for (int channel = 0; channel < scenario.numChannels; ++channel)
        {
            // Reports the first differing sample as an index into the whole run, start + at.
            const int at = firstDifference (fast.getReadPointer (channel), reference.getReadPointer (channel), length);
            ASSERT_EQ (at, -1) << "block " << block << " (" << length << " samples from " << start << "), channel "
                               << channel << ", sample " << start + at << ": " << fast.getSample (channel, at) << " instead of "
                               << reference.getSample (channel, at);
        }

        const float meters[] { processor.meterLevelLeft.load(), processor.meterLevelRight.load() };
        const float referenceMeters[] { rig.reference.meterLevelLeft, rig.reference.meterLevelRight };
        // Compared after every block because changing settings can change the tail.
        const double tail = processor.getTailLengthSeconds(), referenceTail = rig.reference.getTailLengthSeconds();
        ASSERT_EQ (std::memcmp (meters, referenceMeters, sizeof (meters)), 0)
            << "block " << block << ": " << meters[0] << ", " << meters[1] << " instead of " << referenceMeters[0]
            << ", " << referenceMeters[1];
        ASSERT_EQ (processor.meterChannelCount.load(), rig.reference.meterChannelCount) << "block " << block;
        ASSERT_EQ (std::memcmp (&tail, &referenceTail, sizeof (tail)), 0) << "block " << block;

        start += length;
    }
}

// The benchmark's setting.
void benchSetting (Rig& rig)
{
    rig.set (ParameterIds::time, 500.0f);
    rig.set (ParameterIds::feedback, 50.0f);
    rig.set (ParameterIds::mod, 30.0f);
    rig.set (ParameterIds::spread, 50.0f);
    rig.set (ParameterIds::wet, 40.0f);
    rig.set (ParameterIds::dry, 100.0f);
}

// Reads that overlap the newest writes: random settings with a time of 1 to 6 ms.
int shortDelays (Rig& rig, juce::Random& random, int block, int)
{
    // Every 20 blocks new random settings come in, then the time is forced to 1 to 6 ms with sync
    // off, so the time parameter takes effect.
    if (block % 20 == 0)
    {
        rig.setRandomly (random);
        rig.set (ParameterIds::time, uniform (random, 1.0f, 6.0f));
        rig.set (ParameterIds::sync, 0.0f);
    }

    return 1 + random.nextInt (200);
}

// New random settings every half second, blocks of 1 to 2048 samples.
int randomEveryHalfSecond (Rig& rig, juce::Random& random, double sampleRate, int start, int length)
{
    // 24000 samples at 48 kHz, 22050 at 44.1 kHz.
    const int halfSecond = static_cast<int> (sampleRate / 2.0);

    // New settings come on the first block and on any block that reaches or crosses a half-second
    // mark. For example, start 23000 with length 2000 gives 0 versus 1 at 48 kHz, and the settings
    // apply from 23000.
    if (start / halfSecond != (start + length) / halfSecond || start == 0)
        rig.setRandomly (random);

    return length;
}

INSTANTIATE_TEST_SUITE_P (Scenarios, EngineIdentity, testing::Values (
    Scenario { "bench setting, 60 s in blocks of 256", 48000.0, 2, 60.0, benchSetting,
               [] (Rig&, juce::Random&, int, int) { return 256; } },

    Scenario { "random settings every 0.5 s, random blocks of 1 to 2048", 48000.0, 2, 30.0, nullptr,
               [] (Rig& rig, juce::Random& random, int, int start)
               { return randomEveryHalfSecond (rig, random, 48000.0, start, 1 + random.nextInt (2048)); } },

    Scenario { "random settings every 0.5 s at 44.1 kHz, blocks of 1 or 4096", 44100.0, 2, 20.0, nullptr,
               [] (Rig& rig, juce::Random& random, int, int start)
               { return randomEveryHalfSecond (rig, random, 44100.0, start, random.nextBool() ? 1 : 4096); } },

    Scenario { "random settings every 0.5 s at 96 kHz, mono", 96000.0, 1, 20.0, nullptr,
               [] (Rig& rig, juce::Random& random, int, int start)
               { return randomEveryHalfSecond (rig, random, 96000.0, start, 1 + random.nextInt (1024)); } },

    Scenario { "a new value of one parameter every block, four channels", 44100.0, 4, 10.0, nullptr,
               [] (Rig& rig, juce::Random& random, int block, int)
               {
                   // A random baseline on the first block, then one parameter per block.
                   if (block == 0)
                       rig.setRandomly (random);

                   // Upper bounds line up with allParameters: time 2000, sync 1, division 11, 100
                   // for the percentages, bypass 1. The 0 lower bound lets the time fall below the
                   // 1 ms setRandomly uses.
                   const float ranges[] { 2000.0f, 1.0f, 11.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 1.0f };
                   const int which = random.nextInt (9);
                   rig.set (allParameters[which], uniform (random, 0.0f, ranges[which]));
                   return 1 + random.nextInt (300);
               } },

    // Steps around the smallest change a ramp takes as a new target.
    Scenario { "tiny changes", 48000.0, 2, 5.0, benchSetting,
               [] (Rig& rig, juce::Random& random, int, int)
               {
                   for (const char* id : { ParameterIds::time, ParameterIds::wet, ParameterIds::dry, ParameterIds::mod })
                   {
                       auto& value = *rig.engine.processor.apvts.getRawParameterValue (id);
                       // With a time of 500, step is about 500 × 1.19e-7 × 100 ≈ 0.006, so each
                       // block moves it by at most about 1.8e-4 ms; a value of 0 never moves.
                       const float step = value.load() * std::numeric_limits<float>::epsilon() * 100.0f;
                       value.store (value.load() + step * uniform (random, -0.03f, 0.03f));
                   }

                   return 1 + random.nextInt (64);
               } },

    Scenario { "delays of 1 to 6 ms with modulation up to 100 %", 48000.0, 2, 20.0, nullptr, shortDelays },
    Scenario { "delays of 1 to 6 ms at 96 kHz", 96000.0, 2, 10.0, nullptr, shortDelays },

    // Beyond the parameter's range the line limits the delay to its capacity, where a read wraps
    // round onto the newest sample; the input's infinities show whether it does so identically.
    Scenario { "the longest delays, up to and beyond the line's capacity", 48000.0, 2, 8.0,
               [] (Rig& rig)
               {
                   benchSetting (rig);
                   // 95 % feedback keeps the echoes, and any infinities in them, circulating in
                   // the line.
                   rig.set (ParameterIds::feedback, 95.0f);
               },
               [] (Rig& rig, juce::Random& random, int block, int)
               {
                   if (block % 10 == 0)
                   {
                       // Partly above the 2000 ms that setRandomly uses as its top, so the line's
                       // capacity limit is exercised.
                       rig.set (ParameterIds::time, uniform (random, 1990.0f, 2040.0f));
                       rig.set (ParameterIds::spread, uniform (random, 0.0f, 100.0f));
                       rig.set (ParameterIds::mod, uniform (random, 0.0f, 100.0f));
                   }

                   // About one input sample in 2000 is NaN or an infinity.
                   return 1 + random.nextInt (512);
               }, 0.0005f },

    Scenario { "1 to 2000 ms sweeps and back", 48000.0, 2, 20.0, benchSetting,
               [] (Rig& rig, juce::Random& random, int, int start)
               {
                   // Chosen from the block's start: samples 0 to 1499 ask for 1 ms, 1500 to 2999
                   // for 2000 ms, and so on; a block straddling a boundary keeps its start's
                   // value.
                   rig.set (ParameterIds::time, (start / 1500) % 2 == 0 ? 1.0f : 2000.0f);
                   return 1 + random.nextInt (700);
               } },

    Scenario { "sync with tempo changes and a play head that loses its tempo", 48000.0, 2, 20.0,
               [] (Rig& rig)
               {
                   benchSetting (rig);
                   rig.set (ParameterIds::sync, 1.0f);
               },
               [] (Rig& rig, juce::Random& random, int block, int)
               {
                   // Every 40 blocks there is a new division and tempo, including the extremes 20
                   // and 100000.
                   if (block % 40 == 0)
                   {
                       rig.set (ParameterIds::division, (float) random.nextInt (12));
                       const double tempi[] { 20.0, 60.0, 120.0, 137.0, 180.0, 300.0, 100000.0 };
                       rig.playHead.tempo = tempi[random.nextInt (7)];
                   }

                   // Halfway between, the tempo becomes absent or negative.
                   if (block % 40 == 20)
                       rig.playHead.tempo = random.nextBool() ? juce::Optional<double>() : juce::Optional<double> (-1.0);

                   return 1 + random.nextInt (256);
               } },

    Scenario { "bypass on and off, by parameter and by the host", 48000.0, 2, 20.0, benchSetting,
               [] (Rig& rig, juce::Random& random, int block, int)
               {
                   if (block % 30 == 0)
                   {
                       // The parameter and the host call are chosen independently, so all four
                       // combinations occur; the host's bypassed call comes one time in three.
                       rig.set (ParameterIds::bypass, random.nextBool() ? 1.0f : 0.0f);
                       rig.bypassedCall = random.nextInt (3) == 0;
                       rig.set (ParameterIds::feedback, uniform (random, 0.0f, 100.0f));
                   }

                   return 1 + random.nextInt (512);
               } },

    Scenario { "NaN and infinity in the input", 48000.0, 2, 10.0, nullptr,
               [] (Rig& rig, juce::Random& random, int, int start)
               { return randomEveryHalfSecond (rig, random, 48000.0, start, 1 + random.nextInt (1024)); },
               0.0002f },

    Scenario { "NaN and infinity in the parameters", 48000.0, 2, 10.0, benchSetting,
               [] (Rig& rig, juce::Random& random, int block, int)
               {
                   if (block % 40 == 0)
                       rig.setRandomly (random);

                   // Every fifth block one parameter gets NaN or an infinity, and it stays until
                   // another draw or the 40-block reset replaces it.
                   if (block % 5 == 0)
                   {
                       const float values[] { notANumber, infinity, -infinity };
                       rig.set (allParameters[random.nextInt (9)], values[random.nextInt (3)]);
                   }

                   return 1 + random.nextInt (512);
               } },

    // Silence made of zeros of either sign: the line, the feedback and the levels must carry each
    // zero's sign; now and then a parameter is -0.
    Scenario { "zeros of either sign in the input, -0 in the parameters", 48000.0, 2, 10.0, nullptr,
               [] (Rig& rig, juce::Random& random, int block, int start)
               {
                   // With the signed-zero share at 1, every input sample is +0 or -0, and every
                   // fourth block a parameter becomes -0.
                   const int length = randomEveryHalfSecond (rig, random, 48000.0, start, 1 + random.nextInt (1024));

                   if (block % 4 == 0)
                       rig.set (allParameters[random.nextInt (9)], -0.0f);

                   return length;
               },
               0.0f, 1.0f },

    // Bypassed without feedback, the line takes the input times a send of 0 and the echoes times
    // a gain of 0: zeros whose sign is that of the audio, heard once bypass is off with no dry.
    Scenario { "bypass over no feedback and no dry, 96 kHz mono in blocks of 1000", 96000.0, 1, 5.0,
               [] (Rig& rig)
               {
                   benchSetting (rig);
                   rig.set (ParameterIds::feedback, 0.0f);
                   rig.set (ParameterIds::dry, 0.0f);
               },
               [] (Rig& rig, juce::Random& random, int block, int)
               {
                   if (block % 10 == 0)
                   {
                       // Bypass is on for blocks 0 to 9 and off for 10 to 19, and so on. Each
                       // phase is 10000 samples, about 104 ms at 96 kHz, which is longer than the
                       // 25 to 90 ms delays.
                       rig.set (ParameterIds::bypass, block % 20 == 0 ? 1.0f : 0.0f);
                       rig.set (ParameterIds::time, uniform (random, 25.0f, 90.0f));
                   }

                   return 1000;
               } },

    Scenario { "preparations at unusable sample rates between usable ones", 48000.0, 2, 10.0, benchSetting,
               [] (Rig& rig, juce::Random& random, int block, int)
               {
                   // Three usable rates among eight; the others are NaN, infinity, 1e300, 0 and a
                   // negative rate.
                   const double rates[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                          1.0e300, 0.0, -48000.0, 44100.0, 48000.0, 96000.0 };

                   // Both engines are re-prepared before every block whose index ends in 49 modulo
                   // 50.
                   if (block % 50 == 49)
                       rig.prepare (rates[random.nextInt (8)], 512);

                   return 1 + random.nextInt (512);
               } }),
    [] (const testing::TestParamInfo<Scenario>& scenario)
    {
        std::string name = scenario.param.name;
        // Parameterised test names may hold only letters, digits and underscores; the cast to
        // unsigned char keeps isalnum defined for every char value.
        std::replace_if (name.begin(), name.end(), [] (char c) { return ! std::isalnum ((unsigned char) c); }, '_');
        return name;
    });
} // namespace
