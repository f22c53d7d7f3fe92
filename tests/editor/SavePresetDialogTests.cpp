/*
 * Drives the editor's save-preset dialog from the page. A script calls the native function
 * savePresetWithDialog, and the test waits for the dialog the editor exposes through
 * EditorTestAccess. It then acts on the dialog through its window or buttons and reads how the
 * page's promise settled, comparing one-line JSON with success and name fields. Cases cover the
 * dialog's texts and English fallbacks, the trimmed and file-name forms of typed names, refused
 * names, a second call while a dialog is open, and closing the editor with the dialog showing.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Renders a settled promise value as one-line JSON text, so answers compare as strings; "<no
// answer>" marks a promise that did not settle within the wait.
juce::String answerText (const std::optional<juce::var>& answer)
{
    return answer.has_value() ? juce::JSON::toString (*answer, true) : juce::String ("<no answer>");
}

// The comparison is on strings, so this text must match the one-line JSON formatter's spacing
// exactly.
constexpr const char* savedNothing = "{\"success\": false, \"name\": \"\"}";

// The name goes through JSON::toString, so quotes or backslashes in it are escaped the same way as
// in the answer.
juce::String savedAs (const juce::String& name)
{
    return "{\"success\": true, \"name\": " + juce::JSON::toString (name) + "}";
}

// Counts AlertWindows among the desktop's top-level components. This shows that a refused second
// call opened no extra window and that closing left none.
int openAlertWindows()
{
    int count = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
            ++count;
    return count;
}
} // namespace

// Every helper waits with a timeout rather than failing on its own, so callers check the returned
// pointer or answer.
class SavePresetDialog : public SharedPage
{
protected:
    static juce::String nativeCall (const juce::String& arguments)
    {
        // The arguments are spliced in as raw JavaScript; an empty string yields a call with no
        // arguments.
        return "import('./js/juce/index.js').then(juce => juce.getNativeFunction('savePresetWithDialog')(" + arguments + "))";
    }

    // Calls "savePresetWithDialog" from the page and waits for its dialog.
    static juce::AlertWindow* open (const juce::String& key, const juce::String& arguments = {})
    {
        // The promise is kept under key so answerOf can fetch it later. A timeout in the wait
        // below makes this return nullptr.
        page().startPromise (key, nativeCall (arguments));
        pumpUntil ([] { return EditorTestAccess::saveDialog (editor()) != nullptr; }, 5000);
        return EditorTestAccess::saveDialog (editor());
    }

    // Delivered through the dialog's window, as a key typed by the user is.
    static void press (juce::AlertWindow& dialog, int keyCode)
    {
        // Without a peer the dialog is not on the desktop and no key could reach it. An ASSERT in
        // a void helper only returns from the helper, so the calling test goes on.
        ASSERT_NE (dialog.getPeer(), nullptr);
        dialog.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    }

    static std::optional<juce::var> answerOf (const juce::String& key)
    {
        std::optional<juce::var> answer;
        // Keeps the last result of settled(key). After 5 seconds the optional may still be empty,
        // which answerText prints as "<no answer>".
        pumpUntil ([&] { return (answer = page().settled (key)).has_value(); }, 5000);
        return answer;
    }

    static void waitUntilClosed()
    {
        // Each case waits here before the next open, because open would otherwise find the old
        // dialog still in place and return it at once.
        pumpUntil ([] { return EditorTestAccess::saveDialog (editor()) == nullptr; }, 5000);
    }

    static juce::File userFile (const juce::String& fileName)
    {
        return processor().presetManager.getUserPresetsDirectory().getChildFile (fileName);
    }
};

// Texts come as positional arguments: title, label, save, cancel. Empty strings and nulls fall
// back to the English defaults, a fifth argument is ignored, and a whitespace-only title is kept
// as is. Non-string values show as text, so 12 becomes "12" and true becomes "1". Escape must
// cancel even with a name typed, answering nothing saved and writing no file.
TEST_F (SavePresetDialog, ShowsThePagesTextsOrTheEnglishDefaults)
{
    struct Case { const char* arguments; const char* title; const char* save; const char* cancel; };

    for (const auto& c : { Case { "", "Save Preset", "Save", "Cancel" },
                           Case { "'', '', '', ''", "Save Preset", "Save", "Cancel" },
                           Case { "null, null, null, null", "Save Preset", "Save", "Cancel" },
                           Case { "'Enregistrer le preset', 'Nom :', 'Enregistrer', 'Annuler', 'extra'",
                                  "Enregistrer le preset", "Enregistrer", "Annuler" },
                           Case { "'   ', 'x', 12, true", "   ", "12", "1" } })
    {
        SCOPED_TRACE (c.arguments);
        auto* dialog = open ("texts", c.arguments);
        ASSERT_NE (dialog, nullptr);

        EXPECT_EQ (dialog->getName(), c.title);
        ASSERT_EQ (dialog->getNumButtons(), 2);
        EXPECT_EQ (dialog->getButton (0)->getButtonText(), c.save);
        EXPECT_EQ (dialog->getButton (1)->getButtonText(), c.cancel);
        // The name editor is found by the id "presetName" and must start empty whatever the
        // arguments are.
        ASSERT_NE (dialog->getTextEditor ("presetName"), nullptr);
        EXPECT_EQ (dialog->getTextEditorContents ("presetName"), "");

        dialog->getTextEditor ("presetName")->setText ("Not saved");
        press (*dialog, juce::KeyPress::escapeKey);
        EXPECT_EQ (answerText (answerOf ("texts")), savedNothing);
        waitUntilClosed();
        EXPECT_FALSE (userFile ("Not saved.json").exists());
    }
}

// Return accepts the dialog. Surrounding spaces and tabs are trimmed, and slash, colon and
// backslash become underscores in both the answer and the file name: "\tLead/Pad:Echo\\2 " gives
// "Lead_Pad_Echo_2". The saved name then becomes the current preset.
TEST_F (SavePresetDialog, ReturnSavesTheTrimmedNameInItsFileNameForm)
{
    struct Case { const char* typed; const char* answeredName; const char* fileName; };

    for (const auto& c : { Case { "  Dusty Tape  ", "Dusty Tape", "Dusty Tape.json" },
                           Case { "\tLead/Pad:Echo\\2 ", "Lead_Pad_Echo_2", "Lead_Pad_Echo_2.json" },
                           Case { "<b>Bold</b>", nullptr, nullptr } })
    {
        SCOPED_TRACE (c.typed);
        auto* dialog = open ("save");
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("presetName")->setText (c.typed);
        press (*dialog, juce::KeyPress::returnKey);

        const auto answer = answerText (answerOf ("save"));
        // Waits before the check below so that the refused case, which leaves through continue, is
        // closed too.
        waitUntilClosed();

        if (c.answeredName == nullptr)
        {
            // A name the library refuses is answered as nothing saved.
            EXPECT_EQ (answer, savedNothing);
            continue;
        }

        EXPECT_EQ (answer, savedAs (c.answeredName));
        EXPECT_TRUE (userFile (c.fileName).existsAsFile());
        EXPECT_EQ (processor().presetManager.getCurrentPresetName(), c.answeredName);
    }
}

TEST_F (SavePresetDialog, EmptyOrFactoryNamesSaveNothing)
{
    // The first *.json in the factory folder serves as a name that may not be overwritten; the
    // ASSERT stops the test if the folder holds none.
    const auto factoryName = processor().presetManager.getFactoryPresetsDirectory()
                                 .findChildFiles (juce::File::findFiles, false, "*.json")
                                 .getFirst().getFileNameWithoutExtension();
    ASSERT_TRUE (factoryName.isNotEmpty());
    // Comparing the count afterwards shows that none of the three attempts wrote a file under any
    // name.
    const auto userFilesBefore = processor().presetManager.getUserPresetsDirectory().getNumberOfChildFiles (juce::File::findFiles);

    for (const auto& typed : { juce::String(), juce::String ("   \t "), factoryName })
    {
        SCOPED_TRACE (typed);
        auto* dialog = open ("refused");
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("presetName")->setText (typed);
        // Uses the Save button rather than Return, so the button's path to the same refusal is
        // covered.
        dialog->getButton (0)->triggerClick();

        EXPECT_EQ (answerText (answerOf ("refused")), savedNothing);
        waitUntilClosed();
    }

    EXPECT_EQ (processor().presetManager.getUserPresetsDirectory().getNumberOfChildFiles (juce::File::findFiles), userFilesBefore);
}

// While a dialog is open, a second call must settle at once as nothing saved. It must not replace
// or retitle the first dialog or open another window. The first call stays pending until its own
// dialog is answered.
TEST_F (SavePresetDialog, ASecondCallWhileOpenIsRefusedAtOnceAndTheFirstWaitsForTheDialog)
{
    auto* dialog = open ("first");
    ASSERT_NE (dialog, nullptr);

    page().startPromise ("second", nativeCall ("'Another title'"));
    EXPECT_EQ (answerText (answerOf ("second")), savedNothing);
    EXPECT_EQ (EditorTestAccess::saveDialog (editor()), dialog);
    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (openAlertWindows(), 1);
    EXPECT_FALSE (page().settled ("first").has_value());

    dialog->getTextEditor ("presetName")->setText ("First Call");
    press (*dialog, juce::KeyPress::returnKey);
    EXPECT_EQ (answerText (answerOf ("first")), savedAs ("First Call"));
    waitUntilClosed();
    EXPECT_EQ (openAlertWindows(), 0);

    // The next dialog starts empty.
    auto* next = open ("next");
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (next->getTextEditorContents ("presetName"), "");
    press (*next, juce::KeyPress::escapeKey);
    EXPECT_EQ (answerText (answerOf ("next")), savedNothing);
    waitUntilClosed();
}

// Uses its own processor and editor rather than the shared page, since the editor is destroyed
// mid-test. The SafePointer turns null once the dialog component is deleted, which is how its
// removal is seen. After reset, pumpFor lets queued messages run before the checks.
TEST (SavePresetDialogClosing, ClosingTheEditorWhileTheDialogIsOpenRemovesItAndSavesNothing)
{
    HalvernSkarvelAudioProcessor processor;
    auto view = std::make_unique<OpenEditor> (processor);
    // The page must be loaded before a script can call into the editor.
    ASSERT_TRUE (view->waitForPage());

    view->startPromise ("open", "import('./js/juce/index.js').then(juce => juce.getNativeFunction('savePresetWithDialog')())");
    ASSERT_TRUE (pumpUntil ([&] { return EditorTestAccess::saveDialog (view->editor()) != nullptr; }, 5000));
    juce::Component::SafePointer<juce::AlertWindow> dialog (EditorTestAccess::saveDialog (view->editor()));
    dialog->getTextEditor ("presetName")->setText ("Left Behind");

    view.reset();
    pumpFor (300);

    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (openAlertWindows(), 0);
    EXPECT_FALSE (processor.presetManager.getUserPresetsDirectory().getChildFile ("Left Behind.json").exists());
}
