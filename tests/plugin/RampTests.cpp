#include "EngineHarness.h"
#include "ReferenceLfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
// The new value is set before the block that starts here.
constexpr int changeAt = 1024;
constexpr int totalSamples = changeAt + 1200;

// Where a ramp stands at sample n when its new target arrives with the block at changeAt.
struct Glide
{
    double from, to;
    int length;

    double at (int n) const
    {
        if (n < changeAt)
            return from;

        const int steps = std::min (n - changeAt + 1, length);
        return from + (to - from) * steps / length;
    }
};

// A rising line: third-order Lagrange interpolation returns it exactly, so the output tells the
// delay in samples.
float risingLine (int i) { return static_cast<float> (i) / 1024.0f; }

double delayRead (const juce::AudioBuffer<float>& output, int channel, int i)
{
    return i - 1024.0 * output.getSample (channel, i);
}

std::vector<double> referenceLfoValues (double sampleRate)
{
    ReferenceLfo lfo (sampleRate);
    std::vector<double> values (totalSamples);

    for (auto& value : values)
        value = lfo.next();

    return values;
}

// Tolerances stay well under one step of each glide: the ramps add their step in single
// precision, which can drift by up to about one float step per sample before the last one lands.
struct RampCase
{
    const char* name;
    double sampleRate;
    int rampLength;
    const char* id;
    float fromPlain, toPlain;
    double fromRamp, toRamp; // the same values in the ramp's own unit
    std::function<void (Engine&)> setUp;
    std::function<float (int)> input;
    std::function<bool (int)> isReadable;
    // The ramped quantity read back from the output at a sample, and what the glide predicts there.
    std::function<double (const juce::AudioBuffer<float>&, int)> measure;
    std::function<double (const Glide&, int)> predict;
    double tolerance;
};

bool everySample (int) { return true; }
float unitInput (int) { return 1.0f; }

std::vector<RampCase> rampCases()
{
    const auto lfo = referenceLfoValues (48000.0);
    const auto readLeftDelay = [] (const juce::AudioBuffer<float>& out, int i) { return delayRead (out, 0, i); };
    const auto readLeft = [] (const juce::AudioBuffer<float>& out, int i) { return (double) out.getSample (0, i); };

    return {
        { "time", 48000.0, 960, ParameterIds::time, 10.0f, 12.0f, 10.0, 12.0,
          [] (Engine& e) { e.setLineOnly (10.0f); }, risingLine, everySample, readLeftDelay,
          [] (const Glide& g, int i) { return g.at (i) * 48.0; }, 3.0e-2 },

        { "feedback", 48000.0, 960, ParameterIds::feedback, 20.0f, 90.0f, 0.2, 0.9,
          [] (Engine& e) { e.setLineOnly (1.0f); },
          [] (int i) { return i == 0 ? 1.0f : 0.0f; },
          // One pass takes 49 samples; each echo is the one before times the gain at that moment.
          [] (int i) { return (i + 1) % 49 == 0; },
          [] (const juce::AudioBuffer<float>& out, int i) { return (double) out.getSample (0, i + 49) / out.getSample (0, i); },
          [] (const Glide& g, int i) { return g.at (i); }, 1.0e-4 },

        { "spread", 48000.0, 960, ParameterIds::spread, 0.0f, 100.0f, 0.0, 1.0,
          [] (Engine& e) { e.setLineOnly (10.0f); }, risingLine, everySample,
          [] (const juce::AudioBuffer<float>& out, int i) { return delayRead (out, 1, i); },
          [] (const Glide& g, int i) { return 480.0 + g.at (i) * 720.0; }, 5.0e-2 },

        { "mod", 48000.0, 960, ParameterIds::mod, 0.0f, 100.0f, 0.0, 1.0,
          [] (Engine& e) { e.setLineOnly (20.0f); }, risingLine, everySample, readLeftDelay,
          [lfo] (const Glide& g, int i) { return 960.0 + g.at (i) * 480.0 * lfo[(size_t) i]; }, 5.0e-2 },

        { "wet", 48000.0, 960, ParameterIds::wet, 80.0f, 10.0f, 0.8, 0.1,
          [] (Engine& e) { e.setLineOnly (1.0f); }, unitInput, everySample, readLeft,
          [] (const Glide& g, int i) { return g.at (i); }, 1.0e-4 },

        { "dry", 48000.0, 960, ParameterIds::dry, 100.0f, 0.0f, 1.0, 0.0,
          [] (Engine& e) { e.setLineOnly (1.0f); e.set (ParameterIds::wet, 0.0f); }, unitInput, everySample, readLeft,
          [] (const Glide& g, int i) { return g.at (i); }, 1.0e-4 },

        { "dryAt44k1", 44100.0, 882, ParameterIds::dry, 100.0f, 0.0f, 1.0, 0.0,
          [] (Engine& e) { e.setLineOnly (1.0f); e.set (ParameterIds::wet, 0.0f); }, unitInput, everySample, readLeft,
          [] (const Glide& g, int i) { return g.at (i); }, 1.0e-4 },

        // Bypass takes the send from 1 to 0; with the dry path at unity either way, the wet part
        // of the output shows the send as it stood one delay (48 samples) earlier.
        { "send", 48000.0, 960, ParameterIds::bypass, 0.0f, 1.0f, 1.0, 0.0,
          [] (Engine& e) { e.setLineOnly (1.0f); e.set (ParameterIds::dry, 100.0f); }, unitInput, everySample,
          [] (const juce::AudioBuffer<float>& out, int i) { return out.getSample (0, i) - 1.0; },
          [] (const Glide& g, int i) { return g.at (i - 48); }, 1.0e-4 },
    };
}

class ParameterRamp : public testing::TestWithParam<RampCase> {};

TEST_P (ParameterRamp, FirstBlockAppliesTheValueAndALaterChangeGlidesOverTheRampLength)
{
    const auto& ramp = GetParam();
    Engine engine;
    ramp.setUp (engine);
    engine.set (ramp.id, ramp.fromPlain);
    engine.prepare (ramp.sampleRate);

    auto audio = makeSignal (2, totalSamples, ramp.input);
    juce::AudioBuffer<float> before (audio.getArrayOfWritePointers(), 2, 0, changeAt);
    juce::AudioBuffer<float> after (audio.getArrayOfWritePointers(), 2, changeAt, totalSamples - changeAt);

    processInBlocks (engine.processor, before, { 256 });
    engine.set (ramp.id, ramp.toPlain);
    processInBlocks (engine.processor, after, { 256 });

    const Glide glide { ramp.fromRamp, ramp.toRamp, ramp.rampLength };
    int checked = 0;

    for (int i = changeAt - 64; i < changeAt + ramp.rampLength + 64; ++i)
    {
        if (! ramp.isReadable (i))
            continue;

        ASSERT_NEAR (ramp.measure (audio, i), ramp.predict (glide, i), ramp.tolerance) << "sample " << i;
        ++checked;
    }

    EXPECT_GT (checked, 20);
}

INSTANTIATE_TEST_SUITE_P (SevenRamps, ParameterRamp, testing::ValuesIn (rampCases()),
                          [] (const testing::TestParamInfo<RampCase>& testCase) { return std::string (testCase.param.name); });

// Every value differs from the ramps' starting values, so any glide in the first block would show.
TEST (ParameterRamps, FirstBlockAfterPreparationStartsAtEveryValue)
{
    Engine engine;
    engine.set (ParameterIds::time, 10.0f);
    engine.set (ParameterIds::feedback, 50.0f);
    engine.set (ParameterIds::spread, 100.0f);
    engine.set (ParameterIds::wet, 80.0f);
    engine.set (ParameterIds::dry, 20.0f);
    engine.prepare (48000.0);

    const auto output = engine.run (makeImpulse (2, 2600));

    // Left: 480 samples, right: 480 + 720; the second echo comes one pass (delay + 1) later.
    const std::map<int, double> left { { 0, 0.2 }, { 480, 0.8 }, { 961, 0.4 }, { 1442, 0.2 }, { 1923, 0.1 }, { 2404, 0.05 } };
    const std::map<int, double> right { { 0, 0.2 }, { 1200, 0.8 }, { 2401, 0.4 } };

    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        ASSERT_NEAR (output.getSample (0, i), left.count (i) ? left.at (i) : 0.0, 1.0e-6) << "sample " << i;
        ASSERT_NEAR (output.getSample (1, i), right.count (i) ? right.at (i) : 0.0, 1.0e-6) << "sample " << i;
    }
}
} // namespace
