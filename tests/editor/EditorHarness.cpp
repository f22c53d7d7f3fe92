/*
 * Test helpers that drive the message loop by hand, open the plug-in's editor in a window as a
 * host does, and talk to its browser page. pumpUntil dispatches pending messages one at a time and
 * sleeps 1 ms when none is waiting, so a test's wait still lets the page's answers arrive.
 * OpenEditor owns the window and the editor and destroys the editor first. evaluate,
 * evaluatePromise and callNative build on one another: a promise's outcome is written as JSON into
 * window.__skvResults under a key, which settled polls. SharedPage keeps one processor and one
 * page for a whole suite.
 */
#include "EditorHarness.h"

#include "support/HostWindow.h"

namespace juce::detail
{
// The framework's own dispatch step (its modal loops are compiled out of plug-ins).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested before the clock, so a condition that already holds returns true
    // even with a zero time-out.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        // When no message was waiting, the loop sleeps 1 ms instead of spinning.
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

void pumpFor (int milliseconds)
{
    // The condition never holds, so this dispatches messages for the whole time given.
    pumpUntil ([] { return false; }, milliseconds);
}

namespace
{
std::unique_ptr<HostWindow> makeHostWindow()
{
    // The window's 700 by 196 matches the editor's fixed size that the window tests check.
    return std::make_unique<HostWindow> (juce::Colours::black, juce::Rectangle<int> { 20, 20, 700, 196 });
}
} // namespace

OpenEditor::OpenEditor (HalvernSkarvelAudioProcessor& processor, bool showNow)
{
    windowInstance = makeHostWindow();
    editorInstance.reset (dynamic_cast<HalvernSkarvelAudioProcessorEditor*> (processor.createEditor()));
    // The window shows the editor without owning it; editorInstance alone deletes it, and true
    // sizes the window to the editor.
    static_cast<HostWindow&> (*windowInstance).setContentNonOwned (editorInstance.get(), true);

    if (showNow)
        show();
}

OpenEditor::OpenEditor (HalvernSkarvelAudioProcessor& processor, InsideHostWindow)
{
    windowInstance = makeHostWindow();
    windowInstance->setVisible (true);

    editorInstance.reset (dynamic_cast<HalvernSkarvelAudioProcessorEditor*> (processor.createEditor()));
    // The editor becomes a native window of its own, parented to the host window's handle, not the
    // window's content.
    editorInstance->addToDesktop (0, windowInstance->getWindowHandle());
    editorInstance->setVisible (true);
}

OpenEditor::~OpenEditor()
{
    close();
}

void OpenEditor::show()
{
    windowInstance->setTopLeftPosition (20, 20);
    windowInstance->setVisible (true);
}

void OpenEditor::close()
{
    // As a host does: the editor goes first, then the window that held it.
    editorInstance.reset();
    // Resetting empty pointers does nothing, so calling close before the destructor is allowed.
    windowInstance.reset();
}

bool OpenEditor::waitForPage (int timeoutMs)
{
    return pumpUntil ([this]
    {
        // The page counts as ready only once its start-up has filled the version label, and each
        // check waits at most 2000 ms within the overall time-out.
        const auto ready = evaluate ("document.readyState === 'complete'"
                                     " && document.getElementById('versionLabel').textContent === 'v1.9.1'", 2000);
        return ready.has_value() && (bool) *ready;
    }, timeoutMs);
}

std::optional<juce::var> OpenEditor::evaluate (const juce::String& script, int timeoutMs)
{
    // Shared with the callback, which may outlive this call on a time-out.
    struct Outcome { bool done = false; std::optional<juce::var> value; };
    auto outcome = std::make_shared<Outcome>();

    EditorTestAccess::webView (*editorInstance).evaluateJavascript (script, [outcome] (juce::WebBrowserComponent::EvaluationResult result)
    {
        // The result is marked done even on a script error, so the wait ends then and the value
        // stays nullopt.
        outcome->done = true;

        if (const auto* value = result.getResult())
            outcome->value = *value;
    });

    pumpUntil ([&] { return outcome->done; }, timeoutMs);
    return outcome->value;
}

void OpenEditor::startPromise (const juce::String& key, const juce::String& promiseExpression)
{
    // The key is JSON-quoted, so "p1" gives window.__skvResults["p1"].
    const auto slot = "window.__skvResults[" + juce::JSON::toString (key) + "]";
    // Deleting the slot first keeps an old result from being read. Starting from Promise.resolve()
    // turns a synchronous throw into a rejection, undefined is stored as null, and the final true
    // gives evaluate a value to return.
    evaluate ("window.__skvResults = window.__skvResults || {};"
              "delete " + slot + ";"
              "Promise.resolve().then(() => (" + promiseExpression + "))"
              ".then(v => { " + slot + " = JSON.stringify({ value: v === undefined ? null : v }); },"
              "      e => { " + slot + " = JSON.stringify({ error: String(e) }); });"
              "true");
}

std::optional<juce::var> OpenEditor::settled (const juce::String& key)
{
    const auto text = evaluate ("(window.__skvResults && window.__skvResults[" + juce::JSON::toString (key) + "]) || ''");

    // An empty string means the promise has not settled yet.
    if (! text.has_value() || text->toString().isEmpty())
        return std::nullopt;

    const auto parsed = juce::JSON::parse (text->toString());

    // A rejection adds a test failure and returns nullopt, so evaluatePromise keeps polling until
    // its time-out.
    if (parsed.hasProperty ("error"))
    {
        ADD_FAILURE() << "page promise failed: " << parsed["error"].toString();
        return std::nullopt;
    }

    return parsed["value"];
}

std::optional<juce::var> OpenEditor::evaluatePromise (const juce::String& promiseExpression, int timeoutMs)
{
    // The counter gives each promise on this page its own key: p1, p2 and so on.
    const auto key = "p" + juce::String (++promiseCounter);
    startPromise (key, promiseExpression);

    std::optional<juce::var> result;
    pumpUntil ([&] { return (result = settled (key)).has_value(); }, timeoutMs);
    return result;
}

std::optional<juce::var> OpenEditor::callNative (const juce::String& name, const juce::String& jsArguments)
{
    // The function name is JSON-quoted, while jsArguments is placed into the call exactly as
    // written.
    return evaluatePromise ("import('./js/juce/index.js').then(juce => juce.getNativeFunction("
                            + juce::JSON::toString (name) + ")(" + jsArguments + "))");
}

std::unique_ptr<HalvernSkarvelAudioProcessor> SharedPage::sharedProcessor;
std::unique_ptr<OpenEditor> SharedPage::sharedView;

void SharedPage::SetUpTestSuite()
{
    sharedProcessor = std::make_unique<HalvernSkarvelAudioProcessor>();
    sharedView = std::make_unique<OpenEditor> (*sharedProcessor);
    ASSERT_TRUE (sharedView->waitForPage());
}

void SharedPage::TearDownTestSuite()
{
    sharedView.reset();
    sharedProcessor.reset();
}
