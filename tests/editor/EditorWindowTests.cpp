#include "EditorHarness.h"

#include <gtest/gtest.h>

TEST (EditorWindow, ShowsThePageFromTheModuleAtItsFixedSize)
{
    HalvernSkarvelAudioProcessor processor;
    OpenEditor view (processor, false);

    EXPECT_EQ (view.editor().getWidth(), 700);
    EXPECT_EQ (view.editor().getHeight(), 196);
    EXPECT_FALSE (view.editor().isResizable());
    EXPECT_EQ (EditorTestAccess::webView (view.editor()).getBounds(), juce::Rectangle<int> (0, 0, 700, 196));

    // Nothing is requested until the window shows.
    EXPECT_FALSE (EditorTestAccess::pageLoaded (view.editor()));
    view.show();
    EXPECT_TRUE (EditorTestAccess::pageLoaded (view.editor()));

    ASSERT_TRUE (view.waitForPage());
}
