#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace
{
struct TailCase
{
    float feedbackPercent;
    double expectedSeconds;
};

class TailLength : public testing::TestWithParam<TailCase> {};

// Two seconds per repeat until an echo has fallen to 0.001 (-60 dB), at most 30 s; the time
// setting does not enter it.
TEST_P (TailLength, FollowsTheFeedbackAlone)
{
    const auto [feedbackPercent, expectedSeconds] = GetParam();

    for (const float timeMs : { 1.0f, 500.0f, 2000.0f })
    {
        Engine engine;
        engine.set (ParameterIds::feedback, feedbackPercent);
        engine.set (ParameterIds::time, timeMs);

        EXPECT_NEAR (engine.processor.getTailLengthSeconds(), expectedSeconds, 1.0e-4) << "time " << timeMs;
    }
}

// 0.9 % is the largest setting below 1 % that the parameter's 0.1 steps allow.
INSTANTIATE_TEST_SUITE_P (Feedback, TailLength, testing::Values (
    TailCase { 0.0f, 0.0 },
    TailCase { 0.9f, 0.0 },
    TailCase { 1.0f, 3.0 },
    TailCase { 30.0f, 11.47494 },
    TailCase { 50.0f, 19.93157 },
    TailCase { 63.1f, 30.0 },
    TailCase { 100.0f, 30.0 }));
} // namespace
