#include "ChildJob.h"
#include "TempHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // A test's child process does its one job, in the home the test gave it.
    if (const auto job = ChildJob::named (argc, argv))
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return job();
    }

    testing::InitGoogleTest (&argc, argv);

    // No test may touch the real home folder: every processor writes its
    // factory presets under HOME.
    ScopedTempHome home;

    // The framework's message services must exist for processors, timers and editors.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
