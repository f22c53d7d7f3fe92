// A bare host in a process of its own, for what a test cannot do to itself:
// be killed with the editor open, unload the module and live on, or meet a
// display of its own (with or without a window manager). These are the host
// tests' child jobs:
//
//   bare-host-opens-the-editor, bare-host-shows-the-page
//       Open the editor and keep dispatching until killed. The second tells
//       the test "page on screen" once the page shows.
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

#include <future>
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

int keepOpen (bool untilThePageShows)
{
    bare_host::Module module;
    if (! module.ok)
        return 2;

    bare_host::HostFrame frame;
    EditorView editor (*module.factory);
    if (editor.view == nullptr)
        return 2;

    HostWindow window;
    window.setBounds (40, 40, 700, 196);
    window.setVisible (true);

    if (! editor.attach (frame, window))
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
    window.setBounds (40, 40, 700, 196);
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
    window.setBounds (40, 40, 700, 196);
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
    window.setBounds (40, 40, 700, 196);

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
        window.setBounds (40, 40, 700, 196);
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
    window.setBounds (40, 40, 700, 196);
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
const ChildJob unloadsAfterEditors ("bare-host-unloads-after-editors", [] { return unloadRounds (100, true); });
const ChildJob unloadsAfterProbes ("bare-host-unloads-after-probes", [] { return unloadRounds (100, false); });
const ChildJob hidesAndClosesTheWindow ("bare-host-hides-and-closes-the-editor-window", hideAndClose);
const ChildJob attachesShowsAndCloses ("bare-host-attaches-shows-and-closes", attachShowAndClose);
const ChildJob opensOnceAndUnloads ("bare-host-opens-once-and-unloads", openOnceAndUnload);
const ChildJob opensAgainAndAgain ("bare-host-opens-the-editor-again-and-again", openAgainAndAgain);
} // namespace
