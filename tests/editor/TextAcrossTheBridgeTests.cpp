/*
 * Sends text in several scripts, and preset names beyond ASCII, between the page and the plug-in
 * through the real browser view, in both directions. Most tests call native functions from the
 * page and compare the JSON answers with what the processor's preset manager reports. Others read
 * the page's DOM, drive its language menu and Save button, or send real pointer and key input
 * through xdotool, with and without a window manager. All tests share one page and processor, so
 * tests that add presets remove them again.
 */
#include "EditorHarness.h"
#include "PresetNamesBeyondAscii.h"
#include "plugin/DisplayLanguage.h"

#include <gtest/gtest.h>

// Text in every language and preset names beyond ASCII travel between the page
// and the plug-in in both directions, through the real browser view.

namespace
{
juce::String json (const std::optional<juce::var>& value)
{
    return value.has_value() ? juce::JSON::toString (*value, true) : juce::String ("<no answer>");
}

// A JSON string literal serves both as a JavaScript argument and as the expected form of a string
// answer.
juce::String quoted (const juce::String& text)
{
    return juce::JSON::toString (text, true);
}

// The dialog test takes the per-language texts from this fixture's "dialog" object.
juce::var pageTexts()
{
    return juce::JSON::parse (juce::File (SKARVEL_SOURCE_DIR "/tests/page/fixtures/texts.json"));
}
} // namespace

class BridgePage : public SharedPage
{
protected:
    static HalvernPresetManager& presets() { return processor().presetManager; }

    // Arguments are raw JavaScript text. The answer comes back as one-line JSON, so a string
    // compares against quoted(...) and a boolean against "true" or "false".
    static juce::String call (const juce::String& name, const juce::String& jsArguments = {})
    {
        return json (page().callNative (name, jsArguments));
    }

    // An evaluation that yields nothing gives an empty var, which compares unequal to any expected
    // text.
    static juce::var pageValue (const juce::String& script) { return page().evaluate (script).value_or (juce::var()); }

    // Builds the array getPresetList should answer from the native list, in its order, joined with
    // ", " to match the one-line JSON form.
    static juce::String listAsTheNativeSideHasIt()
    {
        juce::StringArray quotedNames;
        for (const auto& name : presets().getPresetList())
            quotedNames.add (quoted (name));
        return "[" + quotedNames.joinIntoString (", ") + "]";
    }

    // A snapshot of the processor's state, replayed later with setStateInformation as a host
    // restore.
    static juce::MemoryBlock stateOfProcessor()
    {
        juce::MemoryBlock state;
        processor().getStateInformation (state);
        return state;
    }

    // Reads the atomic uiLanguage and turns it into its code text, such as "fr", the same form the
    // language menu uses.
    static juce::String languageInForce() { return DisplayLanguage::codeOf (processor().uiLanguage.load()); }
};

using TextAcrossTheBridge = BridgePage;

TEST_F (TextAcrossTheBridge, ThePageIsDecodedAsUtf8AndTheLanguageMenuReadsInEveryScript)
{
    EXPECT_EQ (pageValue ("document.characterSet").toString(), "UTF-8");
    EXPECT_EQ (pageValue ("document.contentType").toString(), "text/html");
    // Joining the option labels with "|" lets one comparison check that each script arrived
    // intact.
    EXPECT_EQ (pageValue ("[...document.querySelectorAll('#lang-select option')].map(o => o.textContent).join('|')").toString(),
               utf8 (u8"English|Français|简体中文"));
}

TEST_F (TextAcrossTheBridge, TheTwoSettingsRowsLineUp)
{
    // Line height 1.2 in both controls: the select is held at that height too.
    const auto measured = juce::JSON::parse (pageValue (
        "(() => { const pop = document.getElementById('settings-popover'); const wasHidden = pop.hidden; pop.hidden = false;"
        "  const m = id => { const e = document.getElementById(id);"
        "                    return { height: e.getBoundingClientRect().height, lineHeight: getComputedStyle(e).lineHeight }; };"
        "  const r = JSON.stringify({ select: m('lang-select'), toggle: m('tips-toggle') }); pop.hidden = wasHidden; return r; })()").toString());

    // 13.2px is 1.2 times an 11px font. The script unhides the popover only while measuring, since
    // a hidden element has no box, and then restores it.
    EXPECT_EQ (measured["select"]["lineHeight"].toString(), "13.2px");
    EXPECT_EQ (measured["toggle"]["lineHeight"].toString(), "13.2px");
    // Expected height is 11 × 1.2 + 4 = 17.2 px, within half a pixel, and the toggle must match
    // the select.
    EXPECT_NEAR ((double) measured["select"]["height"], 11 * 1.2 + 4, 0.5);
    EXPECT_NEAR ((double) measured["select"]["height"], (double) measured["toggle"]["height"], 0.5);
}

// Each name must save, become current and be reported as not factory. The list must match the
// native one, and each name must be reached by next from its predecessor and by previous from its
// successor. Each must also load, come back through a host restore, and delete.
TEST_F (TextAcrossTheBridge, EveryNameSavesListsStepsLoadsRestoresAndDeletes)
{
    const auto& names = presetNamesBeyondAscii();

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (call ("savePreset", quoted (name)), "true");
        EXPECT_TRUE (presets().getUserPresetsDirectory().getChildFile (name + ".json").existsAsFile());
        EXPECT_EQ (call ("getCurrentPreset"), quoted (name));
        EXPECT_EQ (call ("isFactoryPreset", quoted (name)), "false");
    }

    EXPECT_EQ (call ("getPresetList"), listAsTheNativeSideHasIt());

    // Stepping forward from each name's predecessor answers the name itself.
    const auto list = presets().getPresetList();
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto index = list.indexOf (name);
        ASSERT_GE (index, 0);
        // Wraps at both ends. For index 0 in a list of 10, before is (0 + 10 − 1) % 10 = 9, the
        // last entry, and after is 1.
        const auto& before = list[(index + list.size() - 1) % list.size()];
        const auto& after  = list[(index + 1) % list.size()];

        ASSERT_EQ (call ("loadPreset", quoted (before)), "true");
        EXPECT_EQ (call ("selectNextPreset"), quoted (name));
        ASSERT_EQ (call ("loadPreset", quoted (after)), "true");
        EXPECT_EQ (call ("selectPreviousPreset"), quoted (name));
        EXPECT_EQ (call ("loadPreset", quoted (name)), "true");
        EXPECT_EQ (call ("getCurrentPreset"), quoted (name));
    }

    // A host restore names the preset on the page's bar.
    juce::String elsewhere;
    // Takes the last listed preset that is not one of the test names, as a different state to
    // switch away to.
    for (const auto& listed : list)
        if (! names.contains (listed))
            elsewhere = listed;
    ASSERT_EQ (call ("loadPreset", quoted (elsewhere)), "true");
    const auto elsewhereState = stateOfProcessor();
    const auto barReads = [] (const juce::String& name)
    {
        // Polls the page's preset bar for up to 5 seconds, so the test tolerates a restore that
        // reaches the page later.
        return pumpUntil ([&] { return pageValue ("document.getElementById('presetName').textContent") == name; }, 5000);
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (call ("loadPreset", quoted (name)), "true");
        const auto state = stateOfProcessor();

        // Restoring the other state first forces the bar to change. A restore of the name's own
        // state alone could pass with no update at all.
        processor().setStateInformation (elsewhereState.getData(), (int) elsewhereState.getSize());
        EXPECT_TRUE (barReads (elsewhere));
        processor().setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (barReads (name));
    }

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (call ("deletePreset", quoted (name)), "true");
        EXPECT_FALSE (presets().getUserPresetsDirectory().getChildFile (name + ".json").exists());
    }
}

// Names that are not presets, and a language code that is not known: isFactoryPreset and
// loadPreset answer false. setUiLanguage answers with the language already in force and leaves it
// unchanged.
TEST_F (TextAcrossTheBridge, NamesAndLanguagesTheLibraryRefusesAreAnswered)
{
    EXPECT_EQ (call ("isFactoryPreset", quoted (utf8 (u8"Café"))), "false");
    EXPECT_EQ (call ("isFactoryPreset", quoted (utf8 (u8"简体"))), "false");
    EXPECT_EQ (call ("loadPreset", quoted (utf8 (u8"简体 missing"))), "false");
    const auto language = languageInForce();
    EXPECT_EQ (call ("setUiLanguage", quoted (utf8 (u8"é"))), quoted (language));
    EXPECT_EQ (call ("getUiLanguage"), quoted (language));
}

TEST_F (TextAcrossTheBridge, AListFarLargerThanThePipeArrivesWhole)
{
    auto folder = presets().getUserPresetsDirectory();
    juce::StringArray made;

    for (int i = 0; i < 3000; ++i)
    {
        // Five-digit padding gives names like "… numéro 00042", so the 3000 long, multi-byte names
        // push the list's JSON past the 128 KiB the ASSERT below demands.
        const auto name = utf8 (u8"简体 préréglage très long numéro ") + juce::String (i).paddedLeft ('0', 5);
        ASSERT_TRUE (folder.getChildFile (name + ".json").replaceWithText (R"({"time":500.0})"));
        made.add (name);
    }

    const auto expected = listAsTheNativeSideHasIt();
    ASSERT_GT (expected.getNumBytesAsUTF8(), (size_t) 128 * 1024);

    EXPECT_EQ (call ("getPresetList"), expected);

    // Removal runs only if no ASSERT above has stopped the test.
    for (const auto& name : made)
        folder.getChildFile (name + ".json").deleteFile();
}

TEST_F (TextAcrossTheBridge, MalformedTextNeitherBreaksNorStallsTheBridge)
{
    // A file name whose bytes are no UTF-8 at all.
    const auto folder = presets().getUserPresetsDirectory();
    // The raw byte path goes through fopen unchanged. If the file cannot be made, the list check
    // still runs.
    const auto path = folder.getFullPathName().toStdString() + "/bad\xff\xfe name.json";
    if (auto* file = std::fopen (path.c_str(), "w"))
    {
        std::fputs (R"({"time":500.0})", file);
        std::fclose (file);
    }

    EXPECT_EQ (call ("getPresetList"), listAsTheNativeSideHasIt());

    // Lone surrogates from the page: the framework's reader refuses such a
    // message, and the bridge goes on answering the next one.
    page().startPromise ("lone", "import('./js/juce/index.js').then(juce => juce.getNativeFunction('savePreset')('\\uDC00 alone'))");
    // The "lone" promise is never read. These two calls prove that the bridge still answers after
    // it.
    EXPECT_EQ (call ("getPluginVersion"), "\"1.9.1\"");
    EXPECT_EQ (call ("getCurrentPreset"), quoted (presets().getCurrentPresetName()));

    std::remove (path.c_str());
}

namespace
{
// Real input through the display server, while the editor's message loop runs
// as it does for a user.
bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess process;
    // Pumps instead of blocking while the tool runs, so the editor's windows take the input as it
    // arrives. A 10-second timeout or a nonzero exit counts as failure.
    return process.start (command, 0)
        && pumpUntil ([&] { return ! process.isRunning(); }, 10000)
        && process.getExitCode() == 0;
}
} // namespace

class SaveDialogInEveryLanguage : public BridgePage
{
protected:
    // Same wait as the dialog tests use, but without starting a call, since here the page's own
    // Save button opens the dialog.
    static juce::AlertWindow* waitForDialog()
    {
        pumpUntil ([] { return EditorTestAccess::saveDialog (editor()) != nullptr; }, 5000);
        return EditorTestAccess::saveDialog (editor());
    }

    static void clickSaveThenTypeAndReturn();

    // Typed at the keyboard, as a user does: the keys go wherever the focus is.
    static void type (juce::AlertWindow& dialog, const juce::String& text)
    {
        // Sends each character with key code 0 and no modifiers, carrying only its text. It
        // reaches the name field only while that field holds focus, which the test checks first.
        for (auto character : text)
            dialog.getPeer()->handleKeyPress (juce::KeyPress (0, juce::ModifierKeys(), character));
    }
};

// Languages rotate with the name index: name 0 in fr, 1 in zh-Hans, 2 in en, 3 in fr again. The
// title and buttons must match the fixture's text for that language, and the typed name must reach
// both the page's bar and a file.
TEST_F (SaveDialogInEveryLanguage, SaveOpensTheDialogInThePagesLanguageAndEveryNameSaves)
{
    const auto texts = pageTexts()["dialog"];
    ASSERT_TRUE (texts.isObject());
    const char* languages[] { "fr", "zh-Hans", "en" };
    const auto& names = presetNamesBeyondAscii();

    for (int i = 0; i < names.size(); ++i)
    {
        const juce::String language (languages[i % 3]);
        const auto& name = names[i];
        SCOPED_TRACE (language + " " + name);

        // Sets the select and dispatches change as a user's pick would. It then waits until the
        // processor reports that language, so the dialog opened next uses it.
        page().evaluate ("(() => { const s = document.getElementById('lang-select');"
                         " s.value = '" + language + "'; s.dispatchEvent(new Event('change')); return true; })()");
        ASSERT_TRUE (pumpUntil ([&] { return languageInForce() == language; }, 3000));

        page().evaluate ("document.getElementById('savePreset').click(), true");
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);

        EXPECT_EQ (dialog->getName(), texts["js.savePresetTitle"].getProperty (language, {}).toString());
        ASSERT_EQ (dialog->getNumButtons(), 2);
        EXPECT_EQ (dialog->getButton (0)->getButtonText(), texts["js.save"].getProperty (language, {}).toString());
        EXPECT_EQ (dialog->getButton (1)->getButtonText(), texts["js.cancel"].getProperty (language, {}).toString());
        EXPECT_TRUE (dialog->getTextEditor ("presetName")->hasKeyboardFocus (false));

        type (*dialog, name);
        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

        EXPECT_TRUE (pumpUntil ([&] { return pageValue ("document.getElementById('presetName').textContent") == name; }, 5000));
        EXPECT_TRUE (presets().getUserPresetsDirectory().getChildFile (name + ".json").existsAsFile());
        // Waits for the dialog to close before deleting the preset and starting the next round.
        pumpUntil ([] { return EditorTestAccess::saveDialog (editor()) == nullptr; }, 5000);
        EXPECT_EQ (call ("deletePreset", quoted (name)), "true");
    }
}


// A real click on the page's Save button leaves the keyboard with the browser
// view; the dialog must take it from there, on every opening.
void SaveDialogInEveryLanguage::clickSaveThenTypeAndReturn()
{
    const auto box = pageValue ("JSON.stringify(document.getElementById('savePreset').getBoundingClientRect())");
    const auto rect = juce::JSON::parse (box.toString());
    ASSERT_TRUE (rect.isObject());
    const auto origin = editor().getScreenPosition();
    // Centre of the button in page coordinates, offset by the editor's screen position. For
    // example, left 100, width 60, top 10 and height 20, with the editor at (300, 200), gives
    // (430, 220).
    const auto x = origin.x + (int) ((double) rect["left"] + (double) rect["width"] / 2);
    const auto y = origin.y + (int) ((double) rect["top"] + (double) rect["height"] / 2);

    // Two openings, because focus must pass to the dialog on each of them, not just the first.
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening);
        // Plain letters: the typing tool remaps keys for other characters, which
        // races with a window manager. Other scripts are typed in the test above.
        const auto typed = "typed at once " + juce::String (opening);

        // As a hand does: the pointer arrives over the button, then presses it.
        ASSERT_TRUE (xdotool ({ "mousemove", juce::String (x), juce::String (y) }));
        pumpFor (100);
        ASSERT_TRUE (xdotool ({ "click", "1" }));
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);
        // A hand starts typing once the window is up on the screen.
        pumpUntil ([&] { return dialog->getPeer() != nullptr && dialog->getPeer()->isFocused(); }, 2000);

        // --delay 40 spaces the keystrokes 40 ms apart; the check below allows 15 seconds for the
        // typed text to show on the bar.
        ASSERT_TRUE (xdotool ({ "type", "--delay", "40", typed }));
        ASSERT_TRUE (xdotool ({ "key", "Return" }));

        EXPECT_TRUE (pumpUntil ([&] { return pageValue ("document.getElementById('presetName').textContent") == typed; }, 15000));
        EXPECT_TRUE (presets().getUserPresetsDirectory().getChildFile (typed + ".json").existsAsFile());
        pumpUntil ([] { return EditorTestAccess::saveDialog (editor()) == nullptr; }, 5000);
        // Deletes through the preset manager directly rather than through the bridge.
        presets().deletePreset (typed);
    }
}

TEST_F (SaveDialogInEveryLanguage, KeysTypedAtOnceFillTheNameWithoutAWindowManager)
{
    clickSaveThenTypeAndReturn();
}

TEST_F (SaveDialogInEveryLanguage, KeysTypedAtOnceFillTheNameUnderAWindowManager)
{
    juce::ChildProcess windowManager;
    // Starts openbox with session management disabled. The ASSERT after the pause catches a
    // manager that exited at once.
    ASSERT_TRUE (windowManager.start (juce::StringArray { "openbox", "--sm-disable" }, 0));
    // Time to take over the display's windows before the first click.
    pumpFor (2000);
    ASSERT_TRUE (windowManager.isRunning());

    clickSaveThenTypeAndReturn();

    // Kills the manager, then pumps for 300 ms so the messages that follow can run before the next
    // test.
    windowManager.kill();
    pumpFor (300);
}
