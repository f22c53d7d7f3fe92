#include "TempHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // No test may touch the real home folder: every processor writes its
    // factory presets under HOME.
    ScopedTempHome home;

    // The framework's message services must exist for processors, timers and editors.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
