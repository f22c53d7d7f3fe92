// Opening and closing the editor as a host does, measured: the editor is
// built from the plug-in's shared code in a real window on the X display with
// its real browser view, so the page's own clock can be read through that
// view afterwards. Prints, for the first opening of the process and as the
// median (and range) of the openings after it, when each phase was reached,
// in ms from the moment the host asked for the editor (or for closing it);
// then what an editor's processes cost made but never shown, shown, hidden
// and hidden for a while, and how soon its page is back when shown again.
// Run under Xvfb:  bench/editor-opening [openings]

#include "Clock.h"
#include "HelperProcessWatch.h"
#include "ScreenWatch.h"

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/HostWindow.h"
#include "support/ProcessTree.h"
#include "support/TempHome.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <optional>
#include <vector>

// The editor's browser view, through the friend declaration the editor keeps
// for code that drives its page; compiled into this program only.
struct EditorTestAccess
{
    static juce::WebBrowserComponent& webView (HalvernSkarvelAudioProcessorEditor& e) { return *e.webView; }
};

namespace juce::detail
{
// The framework's own dispatch step (its modal loops are compiled out of plug-ins).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
constexpr int defaultOpenings = 10;
constexpr int pageTimeoutMs = 20000;
constexpr int settleMs = 500;
constexpr int closeTimeoutMs = 5000;
constexpr const char* helperFileName = "_juce_linux_subprocess";

enum Phase
{
    blockedOpening, longestStallOpening, helperStarted, helperWindowEmbedded, navigationStarted, pageReceived,
    domContentLoaded, firstContentfulPaint, paperOnScreen, textOnScreen, pageReady, pictureSettled,
    blockedClosing, longestStallClosing, helperGone,
    numPhases
};

constexpr const char* phaseLabels[numPhases] {
    "opening: host GUI thread blocked in creation",
    "opening: longest GUI-thread stall afterwards",
    "helper process started",
    "helper's window embedded",
    "page: navigation to \"/\" started (page clock)",
    "page: \"/\" received (page clock)",
    "page: DOMContentLoaded (page clock)",
    "page: first contentful paint (page clock)",
    "screen: paper shown",
    "screen: title text shown (fonts ready)",
    "page ready: started, version from the native side",
    "screen: picture settled",
    "closing: host GUI thread blocked",
    "closing: longest GUI-thread stall afterwards",
    "closing: helper and engine processes gone",
};

using Opening = std::vector<std::optional<double>>;

// Hosts install their own X error handler; without one, Xlib ends the process
// on the first error, such as a window-manager property looked up under Xvfb.
void installHostXErrorHandler()
{
    using ErrorHandler = int (*) (void*, void*);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

// Runs the message loop until the condition holds or the time is up, and
// returns the longest single dispatch: how long the GUI thread was held.
double pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = epochMs() + timeoutMs;
    double longest = 0.0;

    while (! condition() && epochMs() < end)
    {
        const auto before = epochMs();

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
        else
            longest = std::max (longest, epochMs() - before);
    }

    return longest;
}

// Asks the page a question without waiting for it; `answer` is filled when it comes.
void ask (juce::WebBrowserComponent& view, const juce::String& script, std::shared_ptr<std::optional<juce::var>> answer)
{
    view.evaluateJavascript (script, [answer] (juce::WebBrowserComponent::EvaluationResult result)
    {
        const auto* value = result.getResult();
        *answer = value != nullptr ? *value : juce::var();
    });
}

const juce::String readyScript = "document.readyState === 'complete'"
                                 " && document.getElementById('versionLabel').textContent.length > 0";

// The page's own clock: navigation and resource timing, as epoch milliseconds.
const juce::String pageClockScript = R"(JSON.stringify((() => {
    const origin = performance.timeOrigin;
    const at = t => (t > 0 ? origin + t : null);
    const nav = performance.getEntriesByType('navigation')[0] || {};
    const fcp = performance.getEntriesByName('first-contentful-paint')[0];
    return { navigated: origin, received: at(nav.responseEnd), dcl: at(nav.domContentLoadedEventStart),
             fcp: fcp ? origin + fcp.startTime : null };
})()))";

std::optional<double> since (double start, const juce::var& epoch)
{
    if (epoch.isVoid() || epoch.isUndefined() || ! (epoch.isDouble() || epoch.isInt() || epoch.isInt64()))
        return std::nullopt;

    return (double) epoch - start;
}

std::optional<double> since (double start, std::optional<double> epoch)
{
    return epoch ? std::optional<double> (*epoch - start) : std::nullopt;
}

Opening measureOpening (HalvernSkarvelAudioProcessor& processor, HelperProcessWatch& helpers)
{
    Opening figures (numPhases);
    helpers.reset();

    auto window = std::make_unique<HostWindow> (juce::Colours::black, juce::Rectangle<int> { 20, 20, 700, 196 });

    // What a host does when the user opens the editor; all of it on the GUI thread.
    const auto requested = epochMs();
    std::unique_ptr<HalvernSkarvelAudioProcessorEditor> editor (
        dynamic_cast<HalvernSkarvelAudioProcessorEditor*> (processor.createEditor()));
    window->setContentNonOwned (editor.get(), true);
    window->setVisible (true);
    figures[blockedOpening] = epochMs() - requested;

    const auto bounds = editor->getScreenBounds();
    ScreenWatch screen ({ bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() });
    auto& view = EditorTestAccess::webView (*editor);

    std::optional<double> embedded, ready;
    auto answer = std::make_shared<std::optional<juce::var>>();
    double nextQuestion = 0.0;

    figures[longestStallOpening] = pumpUntil ([&]
    {
        const auto now = epochMs();

        if (! embedded && view.getNumChildComponents() > 0)
            embedded = now;

        if (answer->has_value() && (bool) **answer && ! ready)
            ready = now;

        if (! ready && now >= nextQuestion)
        {
            answer->reset();
            ask (view, readyScript, answer);
            nextQuestion = now + 50.0;
        }

        return ready && now - *ready >= settleMs;
    }, pageTimeoutMs);

    auto clock = std::make_shared<std::optional<juce::var>>();
    ask (view, pageClockScript, clock);
    pumpUntil ([&] { return clock->has_value(); }, 5000);
    const auto page = clock->has_value() ? juce::JSON::parse ((*clock)->toString()) : juce::var();
    const auto seen = screen.seen();

    figures[helperStarted]        = since (requested, helpers.helperStarted());
    figures[helperWindowEmbedded] = since (requested, embedded);
    figures[navigationStarted]    = since (requested, page["navigated"]);
    figures[pageReceived]         = since (requested, page["received"]);
    figures[domContentLoaded]     = since (requested, page["dcl"]);
    figures[firstContentfulPaint] = since (requested, page["fcp"]);
    figures[paperOnScreen]        = since (requested, seen.paper);
    figures[textOnScreen]         = since (requested, seen.text);
    figures[pageReady]            = since (requested, ready);
    figures[pictureSettled]       = since (requested, seen.lastChange);

    // What a host does when the user closes it: the editor, then its window.
    const auto closing = epochMs();
    editor.reset();
    window.reset();
    figures[blockedClosing] = epochMs() - closing;
    figures[longestStallClosing] = pumpUntil ([&] { return helpers.allGone().has_value(); }, closeTimeoutMs);
    figures[helperGone] = since (closing, helpers.allGone());

    return figures;
}

juce::String format (std::optional<double> ms)
{
    return ms ? juce::String (juce::roundToInt (*ms)) : juce::String ("-");
}

void printTable (const std::vector<Opening>& openings)
{
    std::printf ("%-52s %7s %7s %7s %7s\n", "phase (ms from the host's request)", "first", "median", "min", "max");

    for (int phase = 0; phase < numPhases; ++phase)
    {
        std::vector<double> later;

        for (size_t i = 1; i < openings.size(); ++i)
            if (openings[i][(size_t) phase])
                later.push_back (*openings[i][(size_t) phase]);

        std::sort (later.begin(), later.end());
        std::optional<double> median, low, high;

        if (! later.empty())
        {
            const auto n = later.size();
            median = n % 2 == 1 ? later[n / 2] : 0.5 * (later[n / 2 - 1] + later[n / 2]);
            low = later.front();
            high = later.back();
        }

        const auto missing = (int) (openings.size() - 1 - later.size());
        std::printf ("%-52s %7s %7s %7s %7s%s\n", phaseLabels[phase],
                     format (openings.front()[(size_t) phase]).toRawUTF8(),
                     format (median).toRawUTF8(), format (low).toRawUTF8(), format (high).toRawUTF8(),
                     missing > 0 ? (" (not seen in " + juce::String (missing) + ")").toRawUTF8() : "");
    }
}

// What the host process holds once an editor has closed.
struct Footprint
{
    int descriptors, threads;
    long residentKiB;
};

Footprint footprint()
{
    return { process_tree::openDescriptors(), process_tree::threads(), process_tree::residentKiB() };
}

void printFootprints (const Footprint& first, const Footprint& last, int later)
{
    std::printf ("host process after closing: the first editor %d descriptors, %d threads, %.1f MiB resident; "
                 "%d openings later %d descriptors, %d threads, %.1f MiB resident\n",
                 first.descriptors, first.threads, (double) first.residentKiB / 1024.0,
                 later, last.descriptors, last.threads, (double) last.residentKiB / 1024.0);
}

// Asks the page until it says it is ready; how long that took, or nothing on a time-out.
std::optional<double> pumpUntilPageReady (juce::WebBrowserComponent& view)
{
    const auto start = epochMs();
    auto answer = std::make_shared<std::optional<juce::var>>();
    double nextQuestion = 0.0;
    pumpUntil ([&]
    {
        if (answer->has_value() && (bool) **answer)
            return true;

        if (epochMs() >= nextQuestion)
        {
            answer->reset();
            ask (view, readyScript, answer);
            nextQuestion = epochMs() + 50.0;
        }

        return false;
    }, pageTimeoutMs);

    return answer->has_value() && (bool) **answer ? std::optional<double> (epochMs() - start) : std::nullopt;
}

void printUsage (const char* label, const process_tree::Usage& usage)
{
    std::printf ("editor %-32s helper and engine: %5.2f %% of a core, %6.1f MB resident in %d processes\n",
                 label, usage.cpuShare * 100.0, (double) usage.residentKb / 1024.0, usage.processes);
}

// A host "closing" the editor by unmapping its own window, the editor's window
// still attached inside it: what the editor's processes cost shown, just
// hidden and hidden for a while, and how soon its page is back when shown again.
void printHiddenEditorUsage (HalvernSkarvelAudioProcessor& processor)
{
    constexpr int measuredMs = 3000;
    const auto before = process_tree::descendantsOf (getpid());
    const auto runLoop = [] (int ms) { pumpUntil ([] { return false; }, ms); };

    // Made and kept, never on screen, as hosts that make a view on loading a plug-in do.
    {
        std::unique_ptr<HalvernSkarvelAudioProcessorEditor> editor (
            dynamic_cast<HalvernSkarvelAudioProcessorEditor*> (processor.createEditor()));
        printUsage ("made, never on screen", process_tree::usageOfProcessesStartedSince (before, measuredMs, runLoop));
    }

    HostWindow window (juce::Colours::black, { 20, 20, 700, 196 });
    window.setVisible (true);
    std::unique_ptr<HalvernSkarvelAudioProcessorEditor> editor (
        dynamic_cast<HalvernSkarvelAudioProcessorEditor*> (processor.createEditor()));
    editor->addToDesktop (0, window.getWindowHandle());
    editor->setVisible (true);

    auto& view = EditorTestAccess::webView (*editor);
    pumpUntilPageReady (view);
    runLoop (1000);

    printUsage ("shown", process_tree::usageOfProcessesStartedSince (before, measuredMs, runLoop));
    window.setVisible (false);
    printUsage ("host window hidden, first second", process_tree::usageOfProcessesStartedSince (before, 1000, runLoop));
    runLoop (4000);
    printUsage ("host window hidden 5 s and on", process_tree::usageOfProcessesStartedSince (before, measuredMs, runLoop));

    window.setVisible (true);
    std::printf ("editor shown again after 8 s hidden: page ready after %s ms\n", format (pumpUntilPageReady (view)).toRawUTF8());
    window.setVisible (false);
    runLoop (300);
    window.setVisible (true);
    std::printf ("editor shown again after 0.3 s hidden: page ready after %s ms\n", format (pumpUntilPageReady (view)).toRawUTF8());

    editor.reset();
    pumpUntil ([&]
    {
        for (auto pid : process_tree::descendantsOf (getpid()))
            if (before.count (pid) == 0)
                return false;

        return true;
    }, closeTimeoutMs);
}

int countHelperFiles()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNumberOfChildFiles (juce::File::findFiles, juce::String ("*") + helperFileName + "*");
}
} // namespace

int main (int argc, char** argv)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "needs an X display: run it under Xvfb (bench/editor-opening does)\n");
        return 2;
    }

    const int later = argc > 1 ? std::max (1, std::atoi (argv[1])) : defaultOpenings;

    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    installHostXErrorHandler();

    // A host has its own windows on screen before the user opens an editor.
    {
        HostWindow hostsOwnWindow (juce::Colours::black, { 20, 20, 700, 196 });
        hostsOwnWindow.setVisible (true);
        pumpUntil ([] { return false; }, 500);
    }

    const auto helperFilesBefore = countHelperFiles();
    HelperProcessWatch helpers;
    std::vector<Opening> openings;
    std::vector<Footprint> footprints;

    {
        HalvernSkarvelAudioProcessor processor;

        for (int i = 0; i <= later; ++i)
        {
            openings.push_back (measureOpening (processor, helpers));
            std::fprintf (stderr, "opening %d of %d done\n", i + 1, later + 1);

            if (i == 0 || i == later)
                footprints.push_back (footprint());
        }

        printHiddenEditorUsage (processor);
    }

    std::printf ("Editor opening, %d openings of one process: the first, then the median and range of the %d after it\n",
                 later + 1, later);
    printTable (openings);
    std::printf ("left behind: %d helper or engine processes, %d helper files in the temporary folder\n",
                 helpers.liveProcesses(), countHelperFiles() - helperFilesBefore);
    printFootprints (footprints.front(), footprints.back(), later);
    return 0;
}
