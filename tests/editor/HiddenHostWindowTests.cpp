// The editor inside a host's window, as a plug-in host shows it. Hosts "close"
// a plug-in window by unmapping their own window while the editor's stays
// attached: the editor must then count as hidden (no scripts, the page
// unloaded, its processes asleep) and report a restore once it shows again.

#include "EditorHarness.h"
#include "support/ProcessTree.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
// The share of one core that the processes started by this editor use while the host runs its loop.
double cpuShareOfStartedProcesses (const std::set<int>& before, int milliseconds)
{
    return process_tree::usageOfProcessesStartedSince (before, milliseconds, [] (int ms) { pumpFor (ms); }).cpuShare;
}

void restoreSavedState (HalvernSkarvelAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

} // namespace

TEST (HiddenHostWindow, UnloadsThePageSleepsAndReportsARestoreOnceShownAgain)
{
    HalvernSkarvelAudioProcessor processor;
    const auto before = process_tree::descendantsOf (getpid());
    OpenEditor view (processor, OpenEditor::InsideHostWindow{});
    ASSERT_TRUE (view.waitForPage());

    auto& editor = view.editor();
    auto& webView = EditorTestAccess::webView (editor);
    ASSERT_TRUE (webView.isShowing());
    ASSERT_EQ (view.evaluate ("window.__fromBeforeHiding = true; true"), juce::var (true));
    const auto counted = EditorTestAccess::lastStateRestoreCounter (editor);

    // The host unmaps its own window; the editor's window stays mapped inside it.
    view.window().setVisible (false);
    EXPECT_FALSE (editor.isShowing());
    EXPECT_FALSE (webView.isShowing());

    pumpFor (1000);
    EXPECT_FALSE (view.evaluate ("true", 1000).has_value()) << "a script still reaches the hidden view's page";

    // Once the engine has let the old page go (its collector runs for a moment), the
    // processes sleep: shown, they use 6 to 10 % of a core here; asleep, a clock tick now and then.
    pumpFor (2000);
    const auto hiddenCpu = cpuShareOfStartedProcesses (before, 4000);
    std::cout << "hidden editor: helper and browser engine use " << juce::String (hiddenCpu * 100.0, 2) << " % of a core" << std::endl;
    EXPECT_LT (hiddenCpu, 0.04) << "the hidden editor's processes keep working";

    restoreSavedState (processor);
    pumpFor (300);
    EXPECT_EQ (EditorTestAccess::lastStateRestoreCounter (editor), counted) << "a restore was reported while hidden";

    view.window().setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return EditorTestAccess::lastStateRestoreCounter (editor) == counted + 1; }, 1000));

    // The page comes back anew: what the old one held went with it.
    ASSERT_TRUE (view.waitForPage());
    EXPECT_EQ (view.evaluate ("window.__fromBeforeHiding === undefined"), juce::var (true));
    pumpFor (300);
    EXPECT_EQ (EditorTestAccess::lastStateRestoreCounter (editor), counted + 1);
}
