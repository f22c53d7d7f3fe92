/*
 * Implements the functions the page calls by name through the browser view. The preset functions
 * forward to the processor's preset manager, and the version and language functions read a build
 * constant or the processor's shared language value. Each handler passes a single value to its
 * completion: a boolean for an action, or a name, a list or a code for a query. The two shared
 * helpers build the argument fallback and the answer object that holds a success flag and a name.
 */
#include "PluginEditor.h"
#include "NativeAnswers.h"
#include "../plugin/DisplayLanguage.h"
#include "../plugin/PluginProcessor.h"

// The page's native functions: each answers exactly once, and all but the
// dialog and the file chooser answer before returning.

namespace
{
// Fixed when the plug-in is built, so every call gives the same text.
constexpr const char* pluginVersion = JucePlugin_VersionString;

// Text of the first argument, or nothing when none was passed: a missing
// argument is not the same as an empty or null one.
std::optional<juce::String> firstArgumentText (const juce::Array<juce::var>& args)
{
    if (args.isEmpty())
        return std::nullopt;

    return args.getReference (0).toString();
}
} // namespace

juce::String getArgumentOrDefault (const juce::Array<juce::var>& args, int index, const juce::String& fallback)
{
    // isPositiveAndBelow rejects a negative index and one past the end: with two arguments, index
    // 2 gives the fallback.
    if (juce::isPositiveAndBelow (index, args.size()))
        if (auto text = args.getReference (index).toString(); text.isNotEmpty())
            return text;

    return fallback;
}

juce::var successAndName (bool success, const juce::String& name)
{
    // The var takes over the reference-counted object, and the properties are set so that success
    // comes before name.
    auto* answer = new juce::DynamicObject();
    answer->setProperty ("success", success);
    answer->setProperty ("name", name);
    return juce::var (answer);
}

void HalvernSkarvelAudioProcessorEditor::handleSavePreset (const Arguments& args, Completion completion)
{
    const auto name = firstArgumentText (args);
    // Unlike load and delete, an empty name is passed on, and savePreset's own result decides the
    // answer.
    completion (name.has_value() && processorRef.presetManager.savePreset (*name));
}

void HalvernSkarvelAudioProcessorEditor::handleLoadPreset (const Arguments& args, Completion completion)
{
    const auto name = firstArgumentText (args);
    // The checks short-circuit: a missing or empty name answers false without the preset manager
    // being asked.
    completion (name.has_value() && name->isNotEmpty() && processorRef.presetManager.loadPreset (*name));
}

void HalvernSkarvelAudioProcessorEditor::handleGetPresetList (const Arguments&, Completion completion)
{
    juce::Array<juce::var> names;

    // The names are copied into vars because the completion takes a single var, here an array.
    for (const auto& name : processorRef.presetManager.getPresetList())
        names.add (name);

    completion (juce::var (std::move (names)));
}

void HalvernSkarvelAudioProcessorEditor::handleGetCurrentPreset (const Arguments&, Completion completion)
{
    completion (processorRef.presetManager.getCurrentPresetName());
}

void HalvernSkarvelAudioProcessorEditor::handleSelectNextPreset (const Arguments&, Completion completion)
{
    // The answer is whatever the manager returns, passed through unchanged.
    completion (processorRef.presetManager.selectNextPreset());
}

void HalvernSkarvelAudioProcessorEditor::handleSelectPreviousPreset (const Arguments&, Completion completion)
{
    completion (processorRef.presetManager.selectPreviousPreset());
}

void HalvernSkarvelAudioProcessorEditor::handleDeletePreset (const Arguments& args, Completion completion)
{
    const auto name = firstArgumentText (args);
    completion (name.has_value() && name->isNotEmpty() && processorRef.presetManager.deletePreset (*name));
}

void HalvernSkarvelAudioProcessorEditor::handleIsFactoryPreset (const Arguments& args, Completion completion)
{
    const auto name = firstArgumentText (args);
    completion (name.has_value() && processorRef.presetManager.isFactoryPreset (*name));
}

void HalvernSkarvelAudioProcessorEditor::handleGetPluginVersion (const Arguments&, Completion completion)
{
    completion (pluginVersion);
}

void HalvernSkarvelAudioProcessorEditor::handleGetUiLanguage (const Arguments&, Completion completion)
{
    // The stored language value is turned back into the code the page uses.
    completion (DisplayLanguage::codeOf (processorRef.uiLanguage.load()));
}

void HalvernSkarvelAudioProcessorEditor::handleSetUiLanguage (const Arguments& args, Completion completion)
{
    // A missing argument leaves the language as it was; an empty one still reaches fromCode.
    if (const auto code = firstArgumentText (args))
        processorRef.uiLanguage.store (DisplayLanguage::fromCode (*code));

    // Read back after the store, so the page learns which language is in effect instead of an echo
    // of its own request.
    completion (DisplayLanguage::codeOf (processorRef.uiLanguage.load()));
}
