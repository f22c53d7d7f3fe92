/*
 * Builds the editor, whose only child is a browser view that fills the fixed-size window and shows
 * the page served by the resource provider. Each parameter gets a relay, whose options are merged
 * into the browser's, and an attachment that binds the relay to the processor's parameter. The
 * page's native functions are routed to handler methods on this editor. A timer feeds the meter,
 * and the page is requested the first time the editor shows.
 */
#include "PluginEditor.h"
#include "ResourceProvider.h"
#include "WebViewDataFolder.h"
#include "../plugin/PluginProcessor.h"

namespace
{
// With setResizable (false, false) below, the window stays at exactly this size.
constexpr int editorWidth  = 700;
constexpr int editorHeight = 196;
// About thirty meter updates per second.
constexpr int meterTimerPeriodMs = 33;

template <typename Attachment, typename Relay>
std::unique_ptr<Attachment> attach (juce::AudioProcessorValueTreeState& apvts, const char* parameterId, Relay& relay)
{
    // The final nullptr gives the attachment no undo manager, so changes made from the page are
    // not recorded for undo.
    return std::make_unique<Attachment> (*apvts.getParameter (parameterId), relay, nullptr);
}
} // namespace

HalvernSkarvelAudioProcessorEditor::HalvernSkarvelAudioProcessorEditor (HalvernSkarvelAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    // The relay names are the state names the page's controls look up.
    timeRelay     = std::make_unique<juce::WebSliderRelay> (ParameterIds::time);
    feedbackRelay = std::make_unique<juce::WebSliderRelay> (ParameterIds::feedback);
    spreadRelay   = std::make_unique<juce::WebSliderRelay> (ParameterIds::spread);
    modRelay      = std::make_unique<juce::WebSliderRelay> (ParameterIds::mod);
    wetRelay      = std::make_unique<juce::WebSliderRelay> (ParameterIds::wet);
    dryRelay      = std::make_unique<juce::WebSliderRelay> (ParameterIds::dry);
    syncRelay     = std::make_unique<juce::WebToggleButtonRelay> (ParameterIds::sync);
    divisionRelay = std::make_unique<juce::WebComboBoxRelay> (ParameterIds::division);

    // Built only after every relay exists, because createBrowserOptions dereferences each one.
    webView = std::make_unique<juce::WebBrowserComponent> (createBrowserOptions());

    auto& apvts = processorRef.apvts;
    timeAttachment     = attach<juce::WebSliderParameterAttachment> (apvts, ParameterIds::time, *timeRelay);
    feedbackAttachment = attach<juce::WebSliderParameterAttachment> (apvts, ParameterIds::feedback, *feedbackRelay);
    spreadAttachment   = attach<juce::WebSliderParameterAttachment> (apvts, ParameterIds::spread, *spreadRelay);
    modAttachment      = attach<juce::WebSliderParameterAttachment> (apvts, ParameterIds::mod, *modRelay);
    wetAttachment      = attach<juce::WebSliderParameterAttachment> (apvts, ParameterIds::wet, *wetRelay);
    dryAttachment      = attach<juce::WebSliderParameterAttachment> (apvts, ParameterIds::dry, *dryRelay);
    syncAttachment     = attach<juce::WebToggleButtonParameterAttachment> (apvts, ParameterIds::sync, *syncRelay);
    divisionAttachment = attach<juce::WebComboBoxParameterAttachment> (apvts, ParameterIds::division, *divisionRelay);

    addAndMakeVisible (*webView);
    // setSize triggers resized, which gives the browser view the whole area.
    setSize (editorWidth, editorHeight);
    setResizable (false, false);

    // Restores from before this editor existed are not news to its page.
    lastStateRestoreCounter = processorRef.stateRestoreCounter.load();
    // Started last, so the first tick already compares against the counter stored just above and
    // finds nothing new.
    startTimer (meterTimerPeriodMs);
}

HalvernSkarvelAudioProcessorEditor::~HalvernSkarvelAudioProcessorEditor()
{
    // Stopped first, so that no tick reaches the browser view while the editor is being torn down.
    stopTimer();

    // The dialog's callback runs later, finds this editor gone and answers nothing.
    if (saveDialog != nullptr)
        saveDialog->exitModalState (0);

    // Members go in reverse order: the chooser (with any pending completion),
    // the attachments, the browser view, then the relays it was built from.
}

juce::WebBrowserComponent::Options HalvernSkarvelAudioProcessorEditor::createBrowserOptions()
{
    using Options = juce::WebBrowserComponent::Options;

    // On Windows the WebView2 user data goes to a named folder in the temporary directory; native
    // integration is what lets the page call native functions and reach the relays.
    auto options = Options{}
                  #if JUCE_WINDOWS
                   .withBackend (Options::Backend::webview2)
                   .withWinWebView2Options (Options::WinWebView2{}
                                                .withUserDataFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                                         .getChildFile (webViewDataFolderName)))
                  #endif
                   .withNativeIntegrationEnabled()
                   .withResourceProvider ([] (const juce::String& path) { return PageFiles::getResource (path); })
                   .withOptionsFrom (*timeRelay)
                   .withOptionsFrom (*feedbackRelay)
                   .withOptionsFrom (*spreadRelay)
                   .withOptionsFrom (*modRelay)
                   .withOptionsFrom (*wetRelay)
                   .withOptionsFrom (*dryRelay)
                   .withOptionsFrom (*syncRelay)
                   .withOptionsFrom (*divisionRelay);

    // Wraps a handler method in a lambda that holds this editor and moves the completion through
    // to the handler.
    const auto bind = [this] (void (HalvernSkarvelAudioProcessorEditor::*handler) (const Arguments&, Completion))
    {
        return [this, handler] (const Arguments& args, Completion completion)
        {
            (this->*handler) (args, std::move (completion));
        };
    };

    // Each name here is the name the page calls; it must match the script's call exactly or that
    // call finds nothing to run.
    return options.withNativeFunction ("savePreset",           bind (&HalvernSkarvelAudioProcessorEditor::handleSavePreset))
                  .withNativeFunction ("savePresetWithDialog", bind (&HalvernSkarvelAudioProcessorEditor::handleSavePresetWithDialog))
                  .withNativeFunction ("loadPreset",           bind (&HalvernSkarvelAudioProcessorEditor::handleLoadPreset))
                  .withNativeFunction ("loadPresetFromFile",   bind (&HalvernSkarvelAudioProcessorEditor::handleLoadPresetFromFile))
                  .withNativeFunction ("getPresetList",        bind (&HalvernSkarvelAudioProcessorEditor::handleGetPresetList))
                  .withNativeFunction ("getCurrentPreset",     bind (&HalvernSkarvelAudioProcessorEditor::handleGetCurrentPreset))
                  .withNativeFunction ("selectNextPreset",     bind (&HalvernSkarvelAudioProcessorEditor::handleSelectNextPreset))
                  .withNativeFunction ("selectPreviousPreset", bind (&HalvernSkarvelAudioProcessorEditor::handleSelectPreviousPreset))
                  .withNativeFunction ("deletePreset",         bind (&HalvernSkarvelAudioProcessorEditor::handleDeletePreset))
                  .withNativeFunction ("isFactoryPreset",      bind (&HalvernSkarvelAudioProcessorEditor::handleIsFactoryPreset))
                  .withNativeFunction ("getPluginVersion",     &HalvernSkarvelAudioProcessorEditor::handleGetPluginVersion)
                  .withNativeFunction ("getUiLanguage",        bind (&HalvernSkarvelAudioProcessorEditor::handleGetUiLanguage))
                  .withNativeFunction ("setUiLanguage",        bind (&HalvernSkarvelAudioProcessorEditor::handleSetUiLanguage));
}

void HalvernSkarvelAudioProcessorEditor::parentHierarchyChanged()
{
    // The page is requested once, when the window first shows; the browser
    // component itself reloads it after the view has been hidden.
    if (! isShowing() || webView == nullptr || pageLoaded)
        return;

    // The provider's root URL makes the browser ask PageFiles for the page and for every file it
    // loads.
    webView->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
    // Set only once the request is made, so a call made before the editor shows still loads later.
    pageLoaded = true;
}

void HalvernSkarvelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Opaque black behind the view, the colour shown before the page has drawn.
    g.fillAll (juce::Colour (0xff000000));
}

void HalvernSkarvelAudioProcessorEditor::resized()
{
    // Kept in step with the editor's bounds so that the page always covers the whole window.
    webView->setBounds (0, 0, getWidth(), getHeight());
}
