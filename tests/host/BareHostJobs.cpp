// A bare host in a process of its own, for what a test cannot do to itself:
// be killed with the editor open, unload the module and live on, or meet a
// display of its own (with or without a window manager). These are the host
// tests' child jobs:
//
//   bare-host-opens-the-editor, bare-host-shows-the-page,
//   bare-host-shows-the-page-opened-on-a-thread
//       Open the editor and keep dispatching until killed. The last two tell
//       the test "page on screen" once the page shows; the last creates and
//       attaches the view on a thread that ends at once, as some hosts do.
//   bare-host-makes-a-view-without-a-display
//       With no X display (a scripting host), make an instance and its view
//       and keep them a while; tell the test how many processes it started.
//       What anything started prints on its error output reaches the test too.
//   bare-host-with-a-stopped-helper
//       Open two editors, stop the first one's helper (SIGSTOP) and dispatch
//       until the pipe to it is full; then close that editor, close the other,
//       release both instances and unload the module, telling the test after
//       each step.
//   bare-host-unloads-after-editors, bare-host-unloads-after-probes
//       A hundred rounds, each of which loads the module, creates an instance
//       and its view, and either opens the editor until its helper runs or
//       releases the view at once, as a scanner's probe; then releases
//       everything and unloads the module. Live on a moment after the last
//       round.
//   bare-host-hides-and-closes-the-editor-window
//       With the page on screen, hide and show the host's window a hundred
//       times with the editor's window focused, then close it through the
//       window manager: says "hidden <n>" at each hiding and "closed" once
//       the view is removed.
//   bare-host-attaches-shows-and-closes
//       Attach the editor to a window not yet shown, show it until the page
//       appears, close it. Exits with 3 when the page never showed.
//   bare-host-opens-once-and-unloads
//       Open the editor until its helper runs, close it, unload the module,
//       say "unloaded" and live on five seconds without reaping anything.
//   bare-host-opens-the-editor-again-and-again
//       A hundred openings in one window, each closed once its page shows:
//       says "shown after <ms>" for each, or "not shown" after 30 s.

#include "BareHost.h"
#include "HostDisplay.h"
#include "support/ChildJob.h"
#include "support/ProcessTree.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

using namespace Steinberg;

namespace
{
bool helperRunning()
{
    return ! process_tree::childrenOf (getpid()).empty();
}

// An instance and its editor's view, as a host has them before it shows the editor.
struct EditorView
{
    explicit EditorView (IPluginFactory& factory)
        : instance (factory),
          view (instance.ok ? instance.controller->createView (Vst::ViewType::kEditor) : nullptr) {}

    ~EditorView()
    {
        if (view != nullptr)
            view->release();
    }

    // Lends the view the host's frame and run loop, then embeds it in the window.
    bool attach (bare_host::HostFrame& frame, HostWindow& window)
    {
        view->setFrame (&frame);
        return view->attached (window.getWindowHandle(), kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    // Closes the editor as a host closes a plug-in window; the instance stays.
    void close()
    {
        view->removed();
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
    }

    bare_host::Instance instance;
    IPlugView* view;
};

// A host window the user can close: the host then removes the view.
struct ClosableHostWindow : HostWindow
{
    void closeButtonPressed() override { closeRequested = true; }
    bool closeRequested = false;
};

// Whether the page shows in the host's window within the time, as screenshots
// see it. They are taken on another thread: the host's own keeps running the
// plug-in's messages meanwhile, as a real host's does (on a busy machine a
// screenshot takes seconds, and the page loads only while they run).
bool pageShowsIn (HostWindow& window, int withinMs)
{
    const auto area = window.getScreenBounds().withSize (700, 196);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) withinMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        pumpFor (100);
        auto shot = std::async (std::launch::async, [area] { return screenshotOf (area); });

        while (shot.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
            pumpFor (20);

        if (const auto image = shot.get(); image.has_value() && paperShare (*image) >= 0.5f)
            return true;
    }

    return false;
}

bool pumpUntil (const std::function<bool()>& condition, int withinMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) withinMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpFor (20);
    }

    return true;
}

enum class Opening { onThisThread, onAThreadThatEnds };

int keepOpen (bool untilThePageShows, Opening opening = Opening::onThisThread)
{
    bare_host::Module module;
    if (! module.ok)
        return 2;

    HostWindow window;
    window.setVisible (true);

    bare_host::HostFrame frame;
    std::unique_ptr<EditorView> editor;
    bool attached = false;

    const auto open = [&]
    {
        editor = std::make_unique<EditorView> (*module.factory);
        attached = editor->view != nullptr && editor->attach (frame, window);
    };

    if (opening == Opening::onAThreadThatEnds)
        std::thread (open).join();
    else
        open();

    if (! attached)
        return 2;

    if (untilThePageShows)
    {
        while (! pageShowsIn (window, 60000))
        {}

        tellTheTest ("page on screen");
    }

    for (;;)
        pumpFor (1000);
}

int unloadRounds (int rounds, bool openEditor)
{
    HostWindow window;
    window.setVisible (true);
    pumpFor (100);

    for (int round = 1; round <= rounds; ++round)
    {
        bare_host::Module module;
        if (! module.ok)
            return 2;

        EditorView editor (*module.factory);
        if (editor.view == nullptr)
            return 2;

        if (openEditor)
        {
            bare_host::HostFrame frame;
            if (! editor.attach (frame, window))
                return 2;

            // Closed as soon as its helper is up, while the host lends its run loop.
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            while (! helperRunning() && juce::Time::getMillisecondCounter() < end)
                pumpFor (10);

            pumpFor (50);
            editor.view->removed();
            editor.view->setFrame (nullptr);
        }
    }

    // A host lives on after the unload: whatever the module left running would fault now.
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    pumpFor (200);
    return 0;
}

// A host that keeps dispatching while one helper is stopped: every step must return.
int withAStoppedHelper()
{
    auto module = std::make_unique<bare_host::Module>();
    if (! module->ok)
        return 2;

    bare_host::HostFrame frame;
    HostWindow windows[2];
    std::unique_ptr<EditorView> editors[2];
    int helpers[2] {};

    for (int i = 0; i < 2; ++i)
    {
        windows[i].setBounds (40, 40 + 240 * i, 700, 196);
        windows[i].setVisible (true);

        const auto before = process_tree::childrenOf (getpid());
        editors[i] = std::make_unique<EditorView> (*module->factory);
        if (editors[i]->view == nullptr || ! editors[i]->attach (frame, windows[i]))
            return 2;

        for (auto child : process_tree::childrenOf (getpid()))
            if (before.count (child) == 0)
                helpers[i] = child;

        if (helpers[i] == 0)
            return 2;
    }

    // Both engines up (a helper, its web and its network process), and their pages loading.
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while ((process_tree::treeOf (helpers[0]).size() < 3 || process_tree::treeOf (helpers[1]).size() < 3)
           && juce::Time::getMillisecondCounter() < end)
        pumpFor (50);

    pumpFor (2000);
    kill (helpers[0], SIGSTOP);
    const auto residentAtStop = process_tree::residentKiB();
    tellTheTest ("stopped");

    // The editor's meter sends its script thirty times a second: the pipe is full within fifteen.
    pumpFor (20000);
    tellTheTest ("pipe full; host resident " + std::to_string (residentAtStop) + " KiB when stopped, "
                 + std::to_string (process_tree::residentKiB()) + " KiB now");

    const std::pair<const char*, std::function<void()>> steps[] {
        { "closed the stopped helper's editor", [&] { editors[0]->close(); } },
        { "closed the other editor",            [&] { editors[1]->close(); } },
        { "released the instances",             [&] { editors[0].reset(); editors[1].reset(); } },
        { "unloaded the module",                [&] { module.reset(); } },
    };

    for (const auto& [done, step] : steps)
    {
        step();
        tellTheTest (done);

        if (module != nullptr)
            pumpFor (200);
    }

    return 0;
}

int viewWithoutADisplay()
{
    dup2 (STDOUT_FILENO, STDERR_FILENO);

    bare_host::Module module;
    if (! module.ok)
        return 2;

    EditorView editor (*module.factory);
    if (editor.view == nullptr)
        return 2;

    pumpFor (3000);
    tellTheTest ("processes running: " + std::to_string (process_tree::childrenOf (getpid()).size()));
    return 0;
}

int hideAndClose()
{
    bare_host::Module module;
    if (! module.ok)
        return 2;

    bare_host::HostFrame frame;
    EditorView editor (*module.factory);
    if (editor.view == nullptr)
        return 2;

    ClosableHostWindow window;
    window.setVisible (true);

    if (! editor.attach (frame, window) || ! pageShowsIn (window, 30000))
        return 3;

    for (int round = 0; round < 100; ++round)
    {
        if (! pumpUntil ([&] { return focusEditorIn (window); }, 10000))
            return 4;

        pumpFor (100);
        window.setVisible (false);
        tellTheTest ("hidden " + std::to_string (round + 1));
        pumpFor (150);
        window.setVisible (true);
        pumpFor (150);
    }

    if (! pumpUntil ([&] { return focusEditorIn (window); }, 10000))
        return 4;

    closeThroughWindowManager (window);

    if (! pumpUntil ([&] { return window.closeRequested; }, 10000))
        return 5;

    editor.view->removed();
    editor.view->setFrame (nullptr);
    window.setVisible (false);
    pumpFor (500);
    tellTheTest ("closed");
    return 0;
}

int attachShowAndClose()
{
    bare_host::Module module;
    if (! module.ok)
        return 2;

    bare_host::HostFrame frame;
    EditorView editor (*module.factory);
    if (editor.view == nullptr)
        return 2;

    HostWindow window;

    if (! editor.attach (frame, window))
        return 2;

    window.setVisible (true);
    const auto shown = pageShowsIn (window, 30000);

    editor.view->removed();
    editor.view->setFrame (nullptr);
    window.setVisible (false);
    pumpFor (500);
    return shown ? 0 : 3;
}

int openOnceAndUnload()
{
    {
        HostWindow window;
        window.setVisible (true);

        bare_host::Module module;
        if (! module.ok)
            return 2;

        bare_host::HostFrame frame;
        EditorView editor (*module.factory);
        if (editor.view == nullptr || ! editor.attach (frame, window))
            return 2;

        pumpUntil (helperRunning, 10000);
        pumpFor (300);
        editor.view->removed();
        editor.view->setFrame (nullptr);
    }

    tellTheTest ("unloaded");
    std::this_thread::sleep_for (std::chrono::seconds (5));
    return 0;
}

int openAgainAndAgain()
{
    bare_host::Module module;
    if (! module.ok)
        return 2;

    bare_host::Instance instance (*module.factory);
    if (! instance.ok)
        return 2;

    HostWindow window;
    window.setVisible (true);
    pumpFor (200);

    for (int opening = 0; opening < 100; ++opening)
    {
        auto* view = instance.controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr)
            return 2;

        bare_host::HostFrame frame;
        view->setFrame (&frame);
        if (view->attached (window.getWindowHandle(), kPlatformTypeX11EmbedWindowID) != kResultOk)
            return 2;

        const auto start = juce::Time::getMillisecondCounter();
        const auto shown = pageShowsIn (window, 30000);
        tellTheTest (shown ? "shown after " + std::to_string (juce::Time::getMillisecondCounter() - start) : "not shown");

        view->removed();
        view->setFrame (nullptr);
        view->release();
        pumpFor (100);
    }

    return 0;
}

const ChildJob opensTheEditor ("bare-host-opens-the-editor", [] { return keepOpen (false); });
const ChildJob showsThePage ("bare-host-shows-the-page", [] { return keepOpen (true); });
const ChildJob showsThePageOpenedOnAThread ("bare-host-shows-the-page-opened-on-a-thread",
                                            [] { return keepOpen (true, Opening::onAThreadThatEnds); });
const ChildJob viewWithoutADisplayJob ("bare-host-makes-a-view-without-a-display", viewWithoutADisplay);
const ChildJob withAStoppedHelperJob ("bare-host-with-a-stopped-helper", withAStoppedHelper);
const ChildJob unloadsAfterEditors ("bare-host-unloads-after-editors", [] { return unloadRounds (100, true); });
const ChildJob unloadsAfterProbes ("bare-host-unloads-after-probes", [] { return unloadRounds (100, false); });
const ChildJob hidesAndClosesTheWindow ("bare-host-hides-and-closes-the-editor-window", hideAndClose);
const ChildJob attachesShowsAndCloses ("bare-host-attaches-shows-and-closes", attachShowAndClose);
const ChildJob opensOnceAndUnloads ("bare-host-opens-once-and-unloads", openOnceAndUnload);
const ChildJob opensAgainAndAgain ("bare-host-opens-the-editor-again-and-again", openAgainAndAgain);
} // namespace
