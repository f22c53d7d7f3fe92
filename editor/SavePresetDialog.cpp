#include "PluginEditor.h"
#include "NativeAnswers.h"
#include "../plugin/PluginProcessor.h"

// "savePresetWithDialog": one modal name dialog per editor, answered when it closes.

namespace
{
constexpr const char* nameFieldId = "presetName";
constexpr int saveResult = 1;

// The keyboard stays with the page's browser process until the display server
// has mapped the dialog's window, and the framework only moves it there once
// the window is viewable: ask again until the name field really has it.
void focusNameField (juce::Component::SafePointer<juce::AlertWindow> dialog, int attemptsLeft)
{
    auto* field = dialog != nullptr ? dialog->getTextEditor (nameFieldId) : nullptr;

    if (field == nullptr)
        return;

    field->grabKeyboardFocus();

    if (field->hasKeyboardFocus (false) || attemptsLeft <= 0)
        return;

    juce::Timer::callAfterDelay (20, [dialog, attemptsLeft] { focusNameField (dialog, attemptsLeft - 1); });
}
} // namespace

void HalvernSkarvelAudioProcessorEditor::handleSavePresetWithDialog (const Arguments& args, Completion completion)
{
    if (saveDialog != nullptr)
    {
        // The call that opened the dialog is still waiting for it; this one is not.
        saveDialog->toFront (true);
        focusNameField (saveDialog, 100);
        completion (successAndName (false, {}));
        return;
    }

    auto* dialog = new juce::AlertWindow (getArgumentOrDefault (args, 0, "Save Preset"),
                                          getArgumentOrDefault (args, 1, "Enter a name for this preset:"),
                                          juce::MessageBoxIconType::NoIcon,
                                          nullptr);

    dialog->addTextEditor (nameFieldId, {}, {}, false);
    // The buttons come first in the framework's focus order; whenever the window
    // gains the keyboard, the name field must be the one that takes it.
    dialog->getTextEditor (nameFieldId)->setExplicitFocusOrder (1);
    dialog->addButton (getArgumentOrDefault (args, 2, "Save"), saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (getArgumentOrDefault (args, 3, "Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    saveDialog = dialog;

    juce::Component::SafePointer<HalvernSkarvelAudioProcessorEditor> editor (this);
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create ([editor, dialog, completion] (int result)
                             {
                                 onSaveDialogFinished (result, editor, dialog, completion);
                             }),
                             true);

    focusNameField (dialog, 100);
}

void HalvernSkarvelAudioProcessorEditor::onSaveDialogFinished (int result,
                                                               juce::Component::SafePointer<HalvernSkarvelAudioProcessorEditor> editor,
                                                               juce::AlertWindow* dialog,
                                                               Completion completion)
{
    // The editor's page went with the editor: nobody is left to answer.
    if (editor == nullptr)
        return;

    if (result != saveResult)
    {
        completion (successAndName (false, {}));
        return;
    }

    const auto name = dialog->getTextEditorContents (nameFieldId).trim();
    auto& presets = editor->processorRef.presetManager;
    const auto saved = name.isNotEmpty() && presets.savePreset (name);

    completion (successAndName (saved, saved ? presets.getCurrentPresetName() : juce::String()));
}
