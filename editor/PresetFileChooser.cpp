#include "PluginEditor.h"
#include "NativeAnswers.h"
#include "../plugin/PluginProcessor.h"

// "loadPresetFromFile": the system's file dialog, answered when it closes. The
// editor owns the chooser, so a chooser replaced or destroyed while open never
// calls back and its call stays unanswered.

void HalvernSkarvelAudioProcessorEditor::handleLoadPresetFromFile (const Arguments&, Completion completion)
{
    auto chooser = std::make_unique<juce::FileChooser> ("Load Preset",
                                                        processorRef.presetManager.getUserPresetsDirectory(),
                                                        "*.json");
    auto& launched = *chooser;

    // The previous chooser is deleted only once the new one has taken its place.
    std::swap (fileChooser, chooser);
    chooser.reset();

    launched.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this, completion] (const juce::FileChooser& chosen)
                          {
                              onPresetFileChosen (chosen, completion);
                          });
}

void HalvernSkarvelAudioProcessorEditor::onPresetFileChosen (const juce::FileChooser& chooser, const Completion& completion)
{
    const auto results = chooser.getResults();

    if (results.isEmpty())
    {
        completion (successAndName (false, {}));
        return;
    }

    const auto& file = results.getReference (0);
    const auto loaded = processorRef.presetManager.loadPresetFromFile (file);
    completion (successAndName (loaded, loaded ? file.getFileNameWithoutExtension() : juce::String()));
}
