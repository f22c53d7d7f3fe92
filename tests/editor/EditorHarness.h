#pragma once

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <optional>

// Runs the message loop until the condition holds or the time is up.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000);
void pumpFor (int milliseconds);

// The editor's insides that the tests drive: the browser view, the dialogs and
// the timer's count. A friend of the editor; compiled into the tests only.
struct EditorTestAccess
{
    static juce::WebBrowserComponent& webView (HalvernSkarvelAudioProcessorEditor& e) { return *e.webView; }
    static juce::AlertWindow* saveDialog (HalvernSkarvelAudioProcessorEditor& e) { return e.saveDialog.getComponent(); }
    static juce::FileChooser* fileChooser (HalvernSkarvelAudioProcessorEditor& e) { return e.fileChooser.get(); }
    static int lastStateRestoreCounter (HalvernSkarvelAudioProcessorEditor& e) { return e.lastStateRestoreCounter; }
    static bool pageLoaded (HalvernSkarvelAudioProcessorEditor& e) { return e.pageLoaded; }
};

// A processor with its editor in a real top-level window, as a host shows it.
class OpenEditor
{
public:
    explicit OpenEditor (HalvernSkarvelAudioProcessor& processor, bool show = true);

    // As a plug-in host shows it: the editor's own window inside the host's window,
    // which the host maps and unmaps (window()) without the editor knowing.
    struct InsideHostWindow {};
    OpenEditor (HalvernSkarvelAudioProcessor& processor, InsideHostWindow);

    ~OpenEditor();

    HalvernSkarvelAudioProcessorEditor& editor() { return *editorInstance; }
    juce::Component& window() { return *windowInstance; }
    void show();
    void close();

    // Waits until the page has run its start-up and the native side answered it.
    bool waitForPage (int timeoutMs = 20000);

    // Evaluates a script and returns its value (nullopt on a script error or time-out).
    std::optional<juce::var> evaluate (const juce::String& script, int timeoutMs = 10000);

    // Runs a script whose value is a promise and returns what it resolves to,
    // via window: the framework cannot await a page promise itself.
    std::optional<juce::var> evaluatePromise (const juce::String& promiseExpression, int timeoutMs = 10000);

    // Starts a promise and leaves it running; its outcome is read later with settled().
    void startPromise (const juce::String& key, const juce::String& promiseExpression);
    std::optional<juce::var> settled (const juce::String& key);

    // Calls a native function from the page with a JavaScript argument list, e.g. "'a', 12".
    std::optional<juce::var> callNative (const juce::String& name, const juce::String& jsArguments = {});

private:
    std::unique_ptr<juce::Component> windowInstance;
    std::unique_ptr<HalvernSkarvelAudioProcessorEditor> editorInstance;
    int promiseCounter = 0;
};

// One processor and its open editor shared by the tests of a suite, since
// every opening starts the browser view anew.
class SharedPage : public testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static HalvernSkarvelAudioProcessor& processor() { return *sharedProcessor; }
    static OpenEditor& page() { return *sharedView; }
    static HalvernSkarvelAudioProcessorEditor& editor() { return sharedView->editor(); }

private:
    static std::unique_ptr<HalvernSkarvelAudioProcessor> sharedProcessor;
    static std::unique_ptr<OpenEditor> sharedView;
};
