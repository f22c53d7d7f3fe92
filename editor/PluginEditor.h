#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class HalvernSkarvelAudioProcessor;

// The plug-in's window: a fixed 700 x 196 browser view showing the page served
// from memory, bound to eight parameters through relays and attachments, with
// the page's native functions, the save dialog, the preset file chooser and a
// 33 ms timer feeding the meter and announcing state restores.
class HalvernSkarvelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                           private juce::Timer
{
public:
    explicit HalvernSkarvelAudioProcessorEditor (HalvernSkarvelAudioProcessor& processor);
    ~HalvernSkarvelAudioProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // Meter and "presetChanged" (MeterTimer.cpp).
    void timerCallback() override;

    using Arguments  = juce::Array<juce::var>;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    juce::WebBrowserComponent::Options createBrowserOptions();

    // Native functions called by the page (NativeFunctions.cpp).
    void handleSavePreset (const Arguments& args, Completion completion);
    void handleLoadPreset (const Arguments& args, Completion completion);
    void handleGetPresetList (const Arguments& args, Completion completion);
    void handleGetCurrentPreset (const Arguments& args, Completion completion);
    void handleSelectNextPreset (const Arguments& args, Completion completion);
    void handleSelectPreviousPreset (const Arguments& args, Completion completion);
    void handleDeletePreset (const Arguments& args, Completion completion);
    void handleIsFactoryPreset (const Arguments& args, Completion completion);
    static void handleGetPluginVersion (const Arguments& args, Completion completion);
    void handleGetUiLanguage (const Arguments& args, Completion completion);
    void handleSetUiLanguage (const Arguments& args, Completion completion);

    // SavePresetDialog.cpp
    void handleSavePresetWithDialog (const Arguments& args, Completion completion);
    static void onSaveDialogFinished (int result,
                                      juce::Component::SafePointer<HalvernSkarvelAudioProcessorEditor> editor,
                                      juce::AlertWindow* dialog,
                                      Completion completion);

    // PresetFileChooser.cpp
    void handleLoadPresetFromFile (const Arguments& args, Completion completion);
    void onPresetFileChosen (const juce::FileChooser& chooser, const Completion& completion);

    HalvernSkarvelAudioProcessor& processorRef;

    std::unique_ptr<juce::WebSliderRelay> timeRelay;
    std::unique_ptr<juce::WebSliderRelay> feedbackRelay;
    std::unique_ptr<juce::WebSliderRelay> spreadRelay;
    std::unique_ptr<juce::WebSliderRelay> modRelay;
    std::unique_ptr<juce::WebSliderRelay> wetRelay;
    std::unique_ptr<juce::WebSliderRelay> dryRelay;
    std::unique_ptr<juce::WebToggleButtonRelay> syncRelay;
    std::unique_ptr<juce::WebComboBoxRelay> divisionRelay;

    std::unique_ptr<juce::WebBrowserComponent> webView;

    std::unique_ptr<juce::WebSliderParameterAttachment> timeAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> feedbackAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> spreadAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> modAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> wetAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> dryAttachment;
    std::unique_ptr<juce::WebToggleButtonParameterAttachment> syncAttachment;
    std::unique_ptr<juce::WebComboBoxParameterAttachment> divisionAttachment;

    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Component::SafePointer<juce::AlertWindow> saveDialog;
    int lastStateRestoreCounter = 0;
    bool pageLoaded = false;

    // The editor tests drive the page through the browser view and answer the
    // dialogs; nothing of theirs is compiled into the plug-in.
    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvernSkarvelAudioProcessorEditor)
};
