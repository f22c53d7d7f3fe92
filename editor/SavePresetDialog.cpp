#include "PluginEditor.h"
#include "NativeAnswers.h"
#include "../plugin/PluginProcessor.h"

// "savePresetWithDialog": one modal name dialog per editor, answered when it closes.

namespace
{
constexpr const char* nameFieldId = "presetName";
constexpr int saveResult = 1;
} // namespace

void HalvernSkarvelAudioProcessorEditor::handleSavePresetWithDialog (const Arguments& args, Completion completion)
{
    if (saveDialog != nullptr)
    {
        // The call that opened the dialog is still waiting for it; this one is not.
        saveDialog->toFront (true);
        saveDialog->grabKeyboardFocus();
        completion (successAndName (false, {}));
        return;
    }

    auto* dialog = new juce::AlertWindow (getArgumentOrDefault (args, 0, "Save Preset"),
                                          getArgumentOrDefault (args, 1, "Enter a name for this preset:"),
                                          juce::MessageBoxIconType::NoIcon,
                                          nullptr);

    dialog->addTextEditor (nameFieldId, {}, {}, false);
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
