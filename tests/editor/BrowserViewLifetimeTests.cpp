// The browser view's helper process over an editor's life: opening does not
// wait for it, and closing leaves no process and no helper file behind,
// whenever the editor is closed.

#include "EditorHarness.h"
#include "support/ProcessTree.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct Started
{
    std::set<int> helpers, engines;
};

// Processes started since `before`: the helper, and the browser engine's processes under it.
Started startedSince (const std::set<int>& before)
{
    Started started;

    for (auto child : process_tree::childrenOf (getpid()))
        if (before.count (child) == 0)
            started.helpers.insert (child);

    for (auto helper : started.helpers)
        for (auto engine : process_tree::childrenOf (helper))
            started.engines.insert (engine);

    return started;
}

int helperFiles()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNumberOfChildFiles (juce::File::findFiles, "*_juce_linux_subprocess*");
}
} // namespace

TEST (BrowserViewLifetime, OpeningReturnsBeforeTheHelperAnswersAndWhatIsSentMeanwhileArrives)
{
    HalvernSkarvelAudioProcessor processor;
    OpenEditor view (processor);
    auto& webView = EditorTestAccess::webView (view.editor());

    // No message has been dispatched yet: had the editor waited for the helper,
    // its window would already be embedded in the view.
    EXPECT_EQ (webView.getNumChildComponents(), 0);

    std::optional<juce::var> early;
    webView.evaluateJavascript ("6 * 7", [&early] (juce::WebBrowserComponent::EvaluationResult result)
    {
        early = result.getResult() != nullptr ? *result.getResult() : juce::var ("error");
    });

    ASSERT_TRUE (view.waitForPage());
    EXPECT_EQ (webView.getNumChildComponents(), 1);
    EXPECT_TRUE (webView.getChildComponent (0)->isVisible());
    EXPECT_EQ (webView.getChildComponent (0)->getBounds(), webView.getLocalBounds());
    ASSERT_TRUE (pumpUntil ([&] { return early.has_value(); }));
    EXPECT_EQ (*early, juce::var (42));
}

TEST (BrowserViewLifetime, ClosingLeavesNoProcessOrHelperFileBehind)
{
    struct Case { const char* when; int pageWaitMs; };
    const Case cases[] {
        { "right after opening, before the helper answered", 0 },
        { "while the page loads",                           300 },
        { "with the page ready",                            -1 },
    };

    HalvernSkarvelAudioProcessor processor;
    const auto filesBefore = helperFiles();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);
        const auto before = process_tree::childrenOf (getpid());
        Started started;

        {
            OpenEditor view (processor);

            if (c.pageWaitMs < 0)
                ASSERT_TRUE (view.waitForPage());
            else
                pumpFor (c.pageWaitMs);

            started = startedSince (before);
            ASSERT_EQ (started.helpers.size(), 1u) << "one helper process per editor";
        }

        EXPECT_TRUE (pumpUntil ([&]
        {
            // A helper is ours to reap: as long as it is listed, even as a zombie, it is left behind.
            for (auto pid : started.helpers)
                if (process_tree::runningOrZombie (pid))
                    return false;

            // The engine's processes are the helper's children; once they have ended, reaping them is not ours.
            for (auto pid : started.engines)
                if (process_tree::runningNotZombie (pid))
                    return false;

            return true;
        }, 15000)) << "a helper (running or unreaped) or an engine process is still there after closing";

        // The helper's file goes once the helper has been reaped, on a timer.
        EXPECT_TRUE (pumpUntil ([&] { return helperFiles() == filesBefore; }, 5000)) << helperFiles() << " helper files";
    }
}
