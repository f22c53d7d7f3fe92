// The editor inside a host's window, as a plug-in host shows it. Hosts "close"
// a plug-in window by unmapping their own window while the editor's stays
// attached: the editor must then count as hidden (no scripts, the page
// unloaded, its processes asleep, then ended), and come back as it would open
// afresh, reporting a restore, once it shows again.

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

// The helper and the engine's processes this editor started that are still running.
int startedProcessesRunning (const std::set<int>& before)
{
    int running = 0;

    for (auto pid : process_tree::descendantsOf (getpid()))
        if (before.count (pid) == 0 && process_tree::runningNotZombie (pid))
            ++running;

    return running;
}

double millisecondsSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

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

TEST (HiddenHostWindow, EndsItsEngineOutOfSightAndComesBackWithWhatChangedMeanwhile)
{
    HalvernSkarvelAudioProcessor processor;
    const auto before = process_tree::descendantsOf (getpid());
    OpenEditor view (processor, OpenEditor::InsideHostWindow{});
    ASSERT_TRUE (view.waitForPage());
    auto& editor = view.editor();
    EXPECT_GE (startedProcessesRunning (before), 3) << "a helper, the engine's web process and its network process";
    const auto counted = EditorTestAccess::lastStateRestoreCounter (editor);

    view.window().setVisible (false);
    const auto hiddenAt = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (pumpUntil ([&] { return startedProcessesRunning (before) == 0; }, 15000))
        << startedProcessesRunning (before) << " processes still run 15 s after the view was hidden";
    std::cout << "hidden editor: its processes ended " << juce::roundToInt (millisecondsSince (hiddenAt))
              << " ms after the host hid it" << std::endl;

    // Meanwhile the host restores a state (another preset, in French) and then moves a parameter.
    HalvernSkarvelAudioProcessor other;
    other.presetManager.setCurrentPresetName ("Meanwhile");
    other.uiLanguage = 1;
    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    auto& feedback = *processor.apvts.getParameter ("feedback");
    feedback.setValueNotifyingHost (0.8f);
    pumpFor (1000);
    EXPECT_EQ (startedProcessesRunning (before), 0) << "processes run while the view is hidden";

    const auto shownAt = juce::Time::getMillisecondCounterHiRes();
    view.window().setVisible (true);
    ASSERT_TRUE (view.waitForPage());
    std::cout << "shown again: page ready " << juce::roundToInt (millisecondsSince (shownAt)) << " ms after the host showed it" << std::endl;

    const auto pageShows = [&] (const juce::String& expression)
    {
        return pumpUntil ([&]
        {
            const auto value = view.evaluatePromise ("import('./js/juce/index.js').then(juce => " + expression + ")");
            return value.has_value() && (bool) *value;
        }, 5000);
    };

    EXPECT_TRUE (pageShows ("document.documentElement.lang === 'fr'"));
    EXPECT_TRUE (pageShows ("document.getElementById('presetName').textContent === 'Meanwhile'"));
    EXPECT_TRUE (pageShows ("Math.abs(juce.getSliderState('feedback').getScaledValue() - "
                            + juce::String (feedback.convertFrom0to1 (0.8f)) + ") < 1e-3"));

    // One restore while hidden: one "presetChanged" once shown.
    pumpFor (300);
    EXPECT_EQ (EditorTestAccess::lastStateRestoreCounter (editor), counted + 1);
}

TEST (HiddenHostWindow, FiftyHideAndShowCyclesLeaveNothingBehindAndEveryPageComesBack)
{
    HalvernSkarvelAudioProcessor processor;
    const auto before = process_tree::descendantsOf (getpid());
    OpenEditor view (processor, OpenEditor::InsideHostWindow{});
    ASSERT_TRUE (view.waitForPage());
    const auto descriptors = process_tree::openDescriptors();
    const auto childrenBefore = process_tree::childrenOf (getpid()).size();

    // Every fifth cycle hides the view long enough for its engine to end; the others are quick toggles.
    for (int cycle = 1; cycle <= 50; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));
        view.window().setVisible (false);
        pumpFor (cycle % 5 == 0 ? 4500 : 300);
        view.window().setVisible (true);
        ASSERT_TRUE (view.waitForPage()) << "the page did not come back";
        ASSERT_LE (startedProcessesRunning (before), 3) << "processes of an earlier engine are left";
    }

    const auto descriptorsAfter = process_tree::openDescriptors();
    std::cout << "50 hide and show cycles: " << descriptors << " descriptors before, " << descriptorsAfter << " after" << std::endl;
    EXPECT_LE (descriptorsAfter, descriptors + 2);

    view.window().setVisible (false);
    EXPECT_TRUE (pumpUntil ([&] { return startedProcessesRunning (before) == 0; }, 15000));
    EXPECT_TRUE (pumpUntil ([&] { return process_tree::childrenOf (getpid()).size() < childrenBefore; }, 5000))
        << "the last engine's helper is left, a zombie or running";
}
