// A bare host in a process of its own, for what a test cannot do to itself:
// be killed with the editor open, or unload the module and live on. These are
// the host tests' child jobs:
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

#include "BareHost.h"
#include "HostDisplay.h"
#include "support/ChildJob.h"
#include "support/ProcessTree.h"
#include <juce_gui_basics/juce_gui_basics.h>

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

int keepOpen (bool untilThePageShows)
{
    installHostXErrorHandler();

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
        for (;;)
        {
            pumpFor (250);
            if (const auto shot = screenshotOf (window.getScreenBounds().withSize (700, 196)))
                if (paperShare (*shot) >= 0.5f)
                    break;
        }

        tellTheTest ("page on screen");
    }

    for (;;)
        pumpFor (1000);
}

int unloadRounds (int rounds, bool openEditor)
{
    installHostXErrorHandler();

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

const ChildJob opensTheEditor ("bare-host-opens-the-editor", [] { return keepOpen (false); });
const ChildJob showsThePage ("bare-host-shows-the-page", [] { return keepOpen (true); });
const ChildJob unloadsAfterEditors ("bare-host-unloads-after-editors", [] { return unloadRounds (100, true); });
const ChildJob unloadsAfterProbes ("bare-host-unloads-after-probes", [] { return unloadRounds (100, false); });
} // namespace
