/*
 * Checks two things the editor sends its page: the meter level, pushed to a page function the test
 * swaps for a recorder, and the "presetChanged" event, counted by a listener the test adds. Each
 * test opens its own processor and editor and waits for the page. It then changes the processor's
 * meter fields or state and pumps the message loop until the page or the editor shows the expected
 * value, or a timeout passes. The restore counter the editor last took in is compared with the
 * processor's own counter to tell which restores the editor has already seen.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Hands a saved block back to the processor, as a host does when it restores a session.
void restoreState (HalvernSkarvelAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

juce::MemoryBlock savedState (HalvernSkarvelAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Resets the page's count and adds a listener that raises it on each "presetChanged" event; the
// trailing true gives the evaluation a plain value to return.
constexpr const char* countEvents =
    "window.__presetChanged = 0;"
    "window.__JUCE__.backend.addEventListener('presetChanged', () => { window.__presetChanged += 1; });"
    "true";
} // namespace

TEST (MeterTimer, SendsTheLevelToThePagesMeter)
{
    HalvernSkarvelAudioProcessor processor;
    OpenEditor view (processor);
    ASSERT_TRUE (view.waitForPage());

    // Replaces the page's updateLEDMeter with a recorder, so every level the editor sends lands in
    // window.__levels in order.
    view.evaluate ("window.__levels = []; window.updateLEDMeter = level => window.__levels.push(level); true");

    // Sets the meter fields and waits up to 3 s for the last recorded level to come within 1e-9 of
    // the expected one; -1 stands for nothing recorded yet and matches no expected value.
    const auto showsLevel = [&] (float left, float right, int channels, double expected)
    {
        processor.meterLevelLeft = left;
        processor.meterLevelRight = right;
        processor.meterChannelCount = channels;
        return pumpUntil ([&]
        {
            const auto last = view.evaluate ("window.__levels.length > 0 ? window.__levels[window.__levels.length - 1] : -1");
            return last.has_value() && std::abs ((double) *last - expected) < 1e-9;
        }, 3000);
    };

    // Two channels send the mean, (0.25 + 0.5) / 2 = 0.375; one channel sends the left level
    // alone, 0.25.
    EXPECT_TRUE (showsLevel (0.25f, 0.5f, 2, 0.375));
    EXPECT_TRUE (showsLevel (0.25f, 0.5f, 1, 0.25));
    // Above full scale the level is held to 1, and it is sent with four decimals, so 0.123456
    // arrives as 0.1235.
    EXPECT_TRUE (showsLevel (2.0f, 2.0f, 2, 1.0));
    EXPECT_TRUE (showsLevel (0.123456f, 0.123456f, 2, 0.1235));
    // A return to silence is still sent: the last recorded value must turn from 0.1235 to 0.
    EXPECT_TRUE (showsLevel (0.0f, 0.0f, 2, 0.0));
}

TEST (PresetChangedEvent, OnceForSeveralRestoresAndNoneForEarlierOnesOrPresetOperations)
{
    HalvernSkarvelAudioProcessor processor;
    // Two restores happen before any editor exists.
    const auto state = savedState (processor);
    restoreState (processor, state);
    restoreState (processor, state);

    // The first ticks come before the page listens, so the editor's own count
    // is what shows that the earlier restores are not news to it.
    OpenEditor view (processor);
    // Straight after construction the editor's counter already equals the processor's, so its
    // first tick has nothing to announce.
    EXPECT_EQ (EditorTestAccess::lastStateRestoreCounter (view.editor()), processor.stateRestoreCounter.load());
    ASSERT_TRUE (view.waitForPage());
    view.evaluate (countEvents);
    pumpFor (300);
    EXPECT_EQ ((int) view.evaluate ("window.__presetChanged").value_or (-1), 0);

    // Several restores between two ticks, one of them with unusable data.
    restoreState (processor, state);
    // Unusable data sits between two good restores; the whole burst must still yield exactly one
    // event.
    const char garbage[] = "not a saved state";
    processor.setStateInformation (garbage, (int) sizeof (garbage));
    restoreState (processor, state);

    EXPECT_TRUE (pumpUntil ([&] { return (int) view.evaluate ("window.__presetChanged").value_or (-1) == 1; }, 3000));
    // Another 300 ms shows that no second event follows the first.
    pumpFor (300);
    EXPECT_EQ ((int) view.evaluate ("window.__presetChanged").value_or (-1), 1);

    // Preset operations from the page announce nothing.
    const auto name = processor.presetManager.getPresetList()[0];
    // Both calls must answer true, so an absent event cannot come from a failed call.
    EXPECT_EQ (view.callNative ("loadPreset", juce::JSON::toString (name)).value_or (juce::var()), juce::var (true));
    EXPECT_EQ (view.callNative ("savePreset", "'Announced'").value_or (juce::var()), juce::var (true));
    pumpFor (300);
    EXPECT_EQ ((int) view.evaluate ("window.__presetChanged").value_or (-1), 1);
}

TEST (PresetChangedEvent, HeldBackWhileTheViewIsHiddenAndSentOnceItShows)
{
    HalvernSkarvelAudioProcessor processor;
    OpenEditor view (processor);
    ASSERT_TRUE (view.waitForPage());
    auto& editor = view.editor();
    const auto counted = EditorTestAccess::lastStateRestoreCounter (editor);

    view.window().setVisible (false);
    ASSERT_FALSE (EditorTestAccess::webView (editor).isShowing());

    const auto state = savedState (processor);
    restoreState (processor, state);
    pumpFor (300);
    // After 300 ms hidden, the editor still has not taken in the restore.
    EXPECT_EQ (EditorTestAccess::lastStateRestoreCounter (editor), counted);

    view.window().setVisible (true);
    // Once shown, the editor catches up with the processor within 1 s, by exactly one restore,
    // with its page loaded.
    EXPECT_TRUE (pumpUntil ([&] { return EditorTestAccess::lastStateRestoreCounter (editor) == processor.stateRestoreCounter.load(); }, 1000));
    EXPECT_EQ (EditorTestAccess::lastStateRestoreCounter (editor), counted + 1);
    EXPECT_TRUE (EditorTestAccess::pageLoaded (editor));
}
