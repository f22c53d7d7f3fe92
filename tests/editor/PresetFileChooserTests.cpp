/*
 * Drives the file chooser that the page's loadPresetFromFile opens, here the framework's own
 * dialog window, and checks the answer the page's promise settles to. A test starts the call under
 * a key, finds the dialog among the desktop's windows, and either picks a file by setting the
 * browser's root and file name and clicking Open, or clicks Cancel. It then polls the page for the
 * answer under that key. TearDown cancels any dialog still open, so each test on the shared page
 * starts without one. Other tests load files from outside the preset folders, names in other
 * scripts, a file that is no preset, a second call made while one is open, and an editor closed
 * with the dialog showing.
 */
#include "EditorHarness.h"
#include "PresetNamesBeyondAscii.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

namespace
{
// The answer whenever no preset is loaded: failure with an empty name.
constexpr const char* loadedNothing = "{\"success\": false, \"name\": \"\"}";

juce::String answerText (const std::optional<juce::var>& answer)
{
    return answer.has_value() ? juce::JSON::toString (*answer, true) : juce::String ("<no answer>");
}

// Without zenity or kdialog the framework shows its own file dialog window.
juce::FileChooserDialogBox* openChooserWindow()
{
    // The dialog is a top-level window, so it is searched among the desktop's components rather
    // than under the editor; the first one found is returned.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
            return box;

    return nullptr;
}

template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& matches = [] (Type&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && matches (*typed))
            return typed;

        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }

    return nullptr;
}

juce::Button* buttonLabelled (juce::Component& box, const juce::String& text)
{
    return findChild<juce::TextButton> (box, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}
} // namespace

class PresetFileChooser : public SharedPage
{
protected:
    void TearDown() override
    {
        // Leave no dialog to the next test.
        if (auto* box = openChooserWindow())
            buttonLabelled (*box, "Cancel")->triggerClick();

        // Waits up to 5 s for the dialog to go, whether or not one was open.
        pumpUntil ([] { return openChooserWindow() == nullptr; }, 5000);
    }

    static void call (const juce::String& key)
    {
        // The call is started without waiting, since its answer only comes once the dialog closes;
        // the settled value is read later under key.
        page().startPromise (key, "import('./js/juce/index.js').then(juce => juce.getNativeFunction('loadPresetFromFile')('ignored'))");
    }

    static juce::FileChooserDialogBox* waitForChooser()
    {
        juce::FileChooserDialogBox* box = nullptr;
        pumpUntil ([&] { return (box = openChooserWindow()) != nullptr; }, 5000);
        return box;
    }

    static void choose (juce::FileChooserDialogBox& box, const juce::File& file)
    {
        auto* browser = findChild<juce::FileBrowserComponent> (box);
        ASSERT_NE (browser, nullptr);
        // Points the browser at the file's folder and names the file, then waits up to 3 s for
        // Open to be enabled before clicking it.
        browser->setRoot (file.getParentDirectory());
        browser->setFileName (file.getFileName());
        auto* open = buttonLabelled (box, "Open");
        ASSERT_NE (open, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return open->isEnabled(); }, 3000));
        open->triggerClick();
    }

    static std::optional<juce::var> answerOf (const juce::String& key, int timeoutMs = 5000)
    {
        std::optional<juce::var> answer;
        // Polls until the promise under key has settled; an empty result means no answer within
        // the timeout.
        pumpUntil ([&] { return (answer = page().settled (key)).has_value(); }, timeoutMs);
        return answer;
    }

    static juce::File outsideFolder()
    {
        // A folder named Elsewhere in the home directory, created if missing, to hold files moved
        // out of the preset folders.
        auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Elsewhere");
        folder.createDirectory();
        return folder;
    }
};

TEST_F (PresetFileChooser, OpensInTheUserFolderForJsonFilesAndCancellingLoadsNothing)
{
    CapturedLog log;
    call ("cancel");
    auto* box = waitForChooser();
    ASSERT_NE (box, nullptr);

    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    // The dialog opens on the user preset folder, is titled "Load Preset" and accepts only .json
    // files.
    EXPECT_EQ (browser->getRoot(), processor().presetManager.getUserPresetsDirectory());
    EXPECT_EQ (box->getName(), "Load Preset");
    EXPECT_TRUE (browser->isFileSuitable (juce::File ("/somewhere/Preset.json")));
    EXPECT_FALSE (browser->isFileSuitable (juce::File ("/somewhere/Preset.txt")));

    auto* cancel = buttonLabelled (*box, "Cancel");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();

    // Cancelling gives the no-load answer and logs nothing from the preset manager.
    EXPECT_EQ (answerText (answerOf ("cancel")), loadedNothing);
    EXPECT_EQ (log.linesStartingWith ("[PresetManager] ").size(), 0);
}

TEST_F (PresetFileChooser, APresetFileFromAnywhereLoadsUnderItsOwnName)
{
    auto& presets = processor().presetManager;
    // A saved preset moved to another folder under a new name, so only its content ties it to
    // "Carried".
    ASSERT_TRUE (presets.savePreset ("Carried"));
    const auto carried = outsideFolder().getChildFile ("Carried Far.json");
    ASSERT_TRUE (presets.getUserPresetsDirectory().getChildFile ("Carried.json").moveFileTo (carried));

    auto& feedback = *processor().apvts.getParameter ("feedback");
    const auto savedFeedback = feedback.getValue();
    // Moves feedback away from the saved value, so the load must bring it back.
    feedback.setValueNotifyingHost (savedFeedback > 0.5f ? 0.1f : 0.9f);

    call ("valid");
    auto* box = waitForChooser();
    ASSERT_NE (box, nullptr);
    choose (*box, carried);

    // The preset takes the file's name, "Carried Far", not the name it was saved under.
    EXPECT_EQ (answerText (answerOf ("valid")), "{\"success\": true, \"name\": \"Carried Far\"}");
    EXPECT_EQ (presets.getCurrentPresetName(), "Carried Far");
    EXPECT_FLOAT_EQ (feedback.getValue(), savedFeedback);
}

TEST_F (PresetFileChooser, AFileNamedInAnyScriptIsAnsweredUnderItsName)
{
    auto& presets = processor().presetManager;

    for (const auto& name : presetNamesBeyondAscii())
    {
        SCOPED_TRACE (name);
        // Each round saves a fresh "Carrier" and moves it out under a name in another script; the
        // answer must carry that name unchanged.
        ASSERT_TRUE (presets.savePreset ("Carrier"));
        const auto file = outsideFolder().getChildFile (name + ".json");
        ASSERT_TRUE (presets.getUserPresetsDirectory().getChildFile ("Carrier.json").moveFileTo (file));

        call ("named");
        auto* box = waitForChooser();
        ASSERT_NE (box, nullptr);
        choose (*box, file);

        const auto answer = answerOf ("named");
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (juce::JSON::toString (*answer, true),
                   "{\"success\": true, \"name\": " + juce::JSON::toString (name, true) + "}");
        EXPECT_EQ (presets.getCurrentPresetName(), name);
    }
}

TEST_F (PresetFileChooser, AFileThatIsNoPresetLoadsNothing)
{
    const auto notAPreset = outsideFolder().getChildFile ("notes.json");
    // A .json file whose text is no JSON at all.
    ASSERT_TRUE (notAPreset.replaceWithText ("these are not the settings you are looking for"));
    const auto currentBefore = processor().presetManager.getCurrentPresetName();

    call ("invalid");
    auto* box = waitForChooser();
    ASSERT_NE (box, nullptr);
    choose (*box, notAPreset);

    EXPECT_EQ (answerText (answerOf ("invalid")), loadedNothing);
    EXPECT_EQ (processor().presetManager.getCurrentPresetName(), currentBefore);
}

TEST_F (PresetFileChooser, ASecondCallReplacesTheFirstWhichIsNeverAnswered)
{
    auto& presets = processor().presetManager;
    ASSERT_TRUE (presets.savePreset ("Second Pick"));

    call ("first");
    auto* firstBox = waitForChooser();
    ASSERT_NE (firstBox, nullptr);
    // The SafePointer turns null once the first dialog is deleted, which is how the test sees the
    // second call close it.
    juce::Component::SafePointer<juce::Component> firstWindow (firstBox);

    call ("second");
    ASSERT_TRUE (pumpUntil ([&] { return firstWindow == nullptr; }, 5000));
    auto* secondBox = waitForChooser();
    ASSERT_NE (secondBox, nullptr);

    choose (*secondBox, presets.getUserPresetsDirectory().getChildFile ("Second Pick.json"));
    EXPECT_EQ (answerText (answerOf ("second")), "{\"success\": true, \"name\": \"Second Pick\"}");

    pumpFor (300);
    // Once the second call is answered, the first promise must stay unsettled, without even a
    // failure answer.
    EXPECT_FALSE (page().settled ("first").has_value());
}

TEST (PresetFileChooserClosing, ClosingTheEditorWhileTheChooserIsOpenRemovesIt)
{
    HalvernSkarvelAudioProcessor processor;
    // Held in a unique_ptr so the editor can be closed while the dialog is open.
    auto view = std::make_unique<OpenEditor> (processor);
    ASSERT_TRUE (view->waitForPage());

    view->startPromise ("open", "import('./js/juce/index.js').then(juce => juce.getNativeFunction('loadPresetFromFile')())");
    ASSERT_TRUE (pumpUntil ([] { return openChooserWindow() != nullptr; }, 5000));

    // Destroying the view closes the editor; within 300 ms the dialog must be gone too.
    view.reset();
    pumpFor (300);
    EXPECT_EQ (openChooserWindow(), nullptr);
}
