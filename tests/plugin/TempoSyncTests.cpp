/*
 * Checks where a single impulse lands when the delay follows host tempo and note division, and
 * that every missing or unusable tempo falls back to the free time of 500 ms. Each case sets up a
 * test play head, or none, prepares at 48 kHz and expects exactly one unit sample at the delay
 * derived from the case's milliseconds, with silence elsewhere.
 */
#include "EngineHarness.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

namespace
{
// No play head at all, a play head that reports no position, or one that reports its position and
// tempo.
enum class Host { withoutPlayHead, withoutPosition, withPosition };

struct SyncCase
{
    const char* name;
    bool sync;
    Host host;
    juce::Optional<double> tempo;
    float division;
    // The delay the case expects, in milliseconds, before rounding to samples.
    double expectedMs;
};

class TempoSync : public testing::TestWithParam<SyncCase> {};

TEST_P (TempoSync, DelaysByTheDivisionAtTheHostTempoOrFallsBackToTheFreeTime)
{
    const auto& sync = GetParam();
    TestPlayHead playHead;
    // Reporting a position is what lets the tempo reach the processor.
    playHead.reportsPosition = sync.host == Host::withPosition;
    playHead.tempo = sync.tempo;

    Engine engine;
    engine.setLineOnly (500.0f);
    engine.set (ParameterIds::sync, sync.sync ? 1.0f : 0.0f);
    engine.set (ParameterIds::division, sync.division);

    if (sync.host != Host::withoutPlayHead)
        engine.processor.setPlayHead (&playHead);

    engine.prepare (48000.0);

    // Rounded to the nearest sample at 48 samples per ms: 250 ms gives 12000, 333.33334 ms gives
    // 16000.
    const auto expectedDelay = static_cast<int> (sync.expectedMs * 48.0 + 0.5);
    // 64 samples past the expected delay show that nothing else follows the echo.
    const auto output = engine.run (makeImpulse (1, expectedDelay + 64));

    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_NEAR (output.getSample (0, i), i == expectedDelay ? 1.0 : 0.0, 1.0e-6) << "sample " << i;
}

// An empty Optional: a position that carries no tempo.
const juce::Optional<double> noTempo;

// Division indices: 0 "1/4", 1 "1/8", 3 "1/4D", 6 "1/4T", 11 "1/16(5)".
INSTANTIATE_TEST_SUITE_P (Hosts, TempoSync, testing::Values (
    SyncCase { "eighthAt120", true, Host::withPosition, 120.0, 1.0f, 250.0 },
    SyncCase { "quarterTripletAt120", true, Host::withPosition, 120.0, 6.0f, 333.33334 },
    SyncCase { "dottedQuarterAt90", true, Host::withPosition, 90.0, 3.0f, 1000.0 },
    SyncCase { "quarterAt20ClampedTo2000", true, Host::withPosition, 20.0, 0.0f, 2000.0 },
    SyncCase { "underOneMsRaisedToOne", true, Host::withPosition, 20000.0, 11.0f, 1.0 },
    SyncCase { "noPlayHead", true, Host::withoutPlayHead, 120.0, 1.0f, 500.0 },
    SyncCase { "noPosition", true, Host::withoutPosition, 120.0, 1.0f, 500.0 },
    SyncCase { "noTempo", true, Host::withPosition, noTempo, 1.0f, 500.0 },
    SyncCase { "tempoZero", true, Host::withPosition, 0.0, 1.0f, 500.0 },
    SyncCase { "tempoNegative", true, Host::withPosition, -120.0, 1.0f, 500.0 },
    SyncCase { "syncOff", false, Host::withPosition, 120.0, 1.0f, 500.0 }),
    [] (const testing::TestParamInfo<SyncCase>& testCase) { return std::string (testCase.param.name); });
} // namespace
