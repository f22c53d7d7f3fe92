/*
 * Checks the editor's window: its fixed 700 by 196 size with no resize corner, a page requested
 * only once the window shows, a fresh page load on every reopening, and a processor that stays
 * usable after closing with native calls still running.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <iostream>

TEST (EditorWindow, RequestsThePageOnceItShowsAtItsFixedSize)
{
    HalvernSkarvelAudioProcessor processor;
    // Left hidden, so the page request can be observed before and after show().
    OpenEditor view (processor, false);
    auto& editor = view.editor();

    EXPECT_EQ (editor.getWidth(), 700);
    EXPECT_EQ (editor.getHeight(), 196);
    EXPECT_FALSE (editor.isResizable());
    for (auto* child : editor.getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr) << "resize corner shown";
    EXPECT_EQ (EditorTestAccess::webView (editor).getBounds(), juce::Rectangle<int> (0, 0, 700, 196));

    // A hierarchy change before the window shows requests nothing.
    editor.parentHierarchyChanged();
    EXPECT_FALSE (EditorTestAccess::pageLoaded (editor));

    view.show();
    // Showing the window requests the page at once, before any message is pumped.
    EXPECT_TRUE (EditorTestAccess::pageLoaded (editor));
    ASSERT_TRUE (view.waitForPage());
}

TEST (EditorWindow, EveryReopeningBuildsAFreshEditorThatLoadsThePage)
{
    HalvernSkarvelAudioProcessor processor;

    for (int opening = 1; opening <= 5; ++opening)
    {
        SCOPED_TRACE (opening);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        OpenEditor view (processor);
        ASSERT_TRUE (view.waitForPage());
        // The time printed for each opening shows how long the page takes to become ready.
        std::cout << "editor opening " << opening << ": page ready after "
                  << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started) << " ms" << std::endl;

        EXPECT_EQ (view.editor().getBounds().getWidth(), 700);
        EXPECT_EQ (view.editor().getBounds().getHeight(), 196);
    }
}

TEST (EditorWindow, ClosingWithNativeCallsInFlightIsHarmless)
{
    HalvernSkarvelAudioProcessor processor;
    auto view = std::make_unique<OpenEditor> (processor);
    ASSERT_TRUE (view->waitForPage());

    view->startPromise ("burst", "import('./js/juce/index.js').then(juce => Promise.all("
                                 "  Array.from({ length: 50 }, (_, i) => juce.getNativeFunction(i % 2 ? 'getPresetList' : 'savePreset')('Burst ' + i))))");
    // Five milliseconds let some calls reach the native side, so the editor closes with calls
    // still in flight.
    pumpFor (5);
    view.reset();
    pumpFor (500);

    // The processor is untouched by the editor's going and can open another.
    OpenEditor next (processor);
    ASSERT_TRUE (next.waitForPage());
    // The native version should match the version label that waitForPage checks.
    EXPECT_EQ (next.callNative ("getPluginVersion").value_or (juce::var()), juce::var ("1.9.1"));
}
