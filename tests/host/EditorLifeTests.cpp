// The editor over a host's whole life, through the built bundle in bare hosts
// under Xvfb: many openings in one process leave nothing behind, a host killed
// with the editor open takes the browser view's helper with it, a host that
// unloads the module lives on, the helper and the engine's processes hold
// nothing the host had open, a stopped helper holds up no step of its host,
// and a view never on screen starts no helper. The killed, stopped-helper and
// unloading hosts are this program again, running the jobs of BareHostJobs.cpp
// with a temporary folder of their own. Needs a display: CTest runs these as "host_editor_life".

#include "BareHost.h"
#include "HostDisplay.h"
#include "support/ChildJob.h"
#include "support/ProcessTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <thread>

using namespace Steinberg;
using namespace process_tree;

namespace
{
bool waitFor (const std::function<bool()>& condition, int withinMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) withinMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

int helperFilesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, "*_juce_linux_subprocess*");
}

// Orphans come to this process while it is a subreaper, so whatever the host
// leaves running can be seen, and reaped once it ends.
struct OrphansComeHere
{
    OrphansComeHere()  { prctl (PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphansComeHere()
    {
        prctl (PR_SET_CHILD_SUBREAPER, 0);

        for (auto pid : childrenOf (getpid()))
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    static void reapEnded()
    {
        while (waitpid (-1, nullptr, WNOHANG) > 0)
        {}
    }
};

bool needsDisplay()
{
    return std::getenv ("DISPLAY") == nullptr;
}
} // namespace

TEST (EditorLife, OpeningsLeaveDescriptorsThreadsAndMemoryWhereTheyWereAndNoZombie)
{
    if (needsDisplay())
        GTEST_SKIP() << "needs an X display (CTest runs this under Xvfb)";

    bare_host::Module module;
    ASSERT_TRUE (module.ok);
    bare_host::Instance instance (*module.factory);
    ASSERT_TRUE (instance.ok);

    HostWindow window;
    window.setVisible (true);
    pumpFor (200);

    constexpr int openings = 300;
    int firstDescriptors = 0, firstThreads = 0;
    long firstResident = 0;

    for (int opening = 1; opening <= openings; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        const auto before = childrenOf (getpid());

        auto* view = instance.controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        bare_host::HostFrame frame;
        view->setFrame (&frame);
        ASSERT_EQ (view->attached (window.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);

        std::set<int> helpers;
        for (auto child : childrenOf (getpid()))
            if (before.count (child) == 0)
                helpers.insert (child);

        ASSERT_EQ (helpers.size(), 1u) << "one helper per opening";

        // The host lends its run loop only while the view is attached.
        pumpFor (30);
        view->removed();
        view->setFrame (nullptr);
        view->release();

        ASSERT_TRUE (waitFor ([&] { return ! runningOrZombie (*helpers.begin()); }, 15000))
            << "the closed editor's helper is still there (state " << stateOf (*helpers.begin())
            << ") with no view attached";

        if (opening == 1)
        {
            firstDescriptors = openDescriptors();
            firstThreads = threads();
            firstResident = residentKiB();
        }

        // Stops long before the descriptor limit if every opening leaks.
        ASSERT_LE (openDescriptors(), firstDescriptors + 8);
    }

    const auto descriptors = openDescriptors();
    const auto threadCount = threads();
    const auto resident = residentKiB();
    std::cout << openings << " openings: after the first " << firstDescriptors << " descriptors, " << firstThreads
              << " threads, " << firstResident / 1024 << " MiB resident; after the last " << descriptors << ", "
              << threadCount << ", " << resident / 1024 << " MiB" << std::endl;

    EXPECT_LE (descriptors, firstDescriptors + 2);
    EXPECT_LE (threadCount, firstThreads + 2);
    EXPECT_LE (resident, firstResident + 32 * 1024);
}

TEST (EditorLife, HelperGoesWithAHostKilledWhileTheEditorIsOpen)
{
    if (needsDisplay())
        GTEST_SKIP() << "needs an X display (CTest runs this under Xvfb)";

    struct Moment { const char* when; const char* stage; const char* job; };
    const Moment moments[] {
        { "as the helper starts",                               "helper", "bare-host-opens-the-editor" },
        { "while the browser engine starts and the page loads", "engine", "bare-host-opens-the-editor" },
        { "with the page on screen",                            "page",   "bare-host-shows-the-page" },
        // The helper must outlive the thread that created the view, and still go with the host.
        { "with the page on screen, opened on a thread that has ended", "page", "bare-host-shows-the-page-opened-on-a-thread" },
    };

    for (const auto& moment : moments)
    {
        SCOPED_TRACE (moment.when);
        OrphansComeHere orphans;
        const juce::TemporaryFile tempFolder;
        ASSERT_TRUE (tempFolder.getFile().createDirectory());

        const auto stage = juce::String (moment.stage);
        ChildJobProcess host (moment.job, { { "TMPDIR", tempFolder.getFile().getFullPathName().toStdString() } });
        ASSERT_GT (host.processId(), 0);
        auto helpers = [&] { return childrenOf (host.processId()); };
        auto enginesStarted = [&]
        {
            for (auto helper : helpers())
                if (! childrenOf (helper).empty())
                    return true;
            return false;
        };

        auto hostState = [&] { return host.hasEnded() ? "the host ended, exit status " + std::to_string (host.waitForExit()) : "the host runs"; };

        if (stage == "helper")
            ASSERT_TRUE (waitFor ([&] { return ! helpers().empty(); }, 30000)) << "no helper; " << hostState();
        else if (stage == "engine")
            ASSERT_TRUE (waitFor (enginesStarted, 30000)) << "no engine; " << hostState();
        else
        {
            // Whatever else the libraries print on the host's output comes first.
            std::optional<std::string> line;
            while ((line = host.readLine()).has_value() && *line != "page on screen")
            {}

            ASSERT_TRUE (line.has_value()) << "the page did not show; " << hostState();
        }

        auto left = descendantsOf (host.processId());
        ASSERT_FALSE (left.empty());

        host.kill();

        const auto gone = waitFor ([&]
        {
            OrphansComeHere::reapEnded();

            for (auto pid : childrenOf (getpid()))
                for (auto descendant : treeOf (pid))
                    left.insert (descendant);

            for (auto pid : left)
                if (runningOrZombie (pid))
                    return false;

            return helperFilesIn (tempFolder.getFile()) == 0;
        }, 2000);

        std::string still;
        for (auto pid : left)
            if (runningOrZombie (pid))
                still += " " + std::to_string (pid) + stateOf (pid);

        EXPECT_TRUE (gone) << "2 s after the host was killed: processes" << still << ", "
                           << helperFilesIn (tempFolder.getFile()) << " helper files";

        tempFolder.getFile().deleteRecursively();
    }
}

TEST (EditorLife, HostLivesOnAfterUnloadingTheModule)
{
    if (needsDisplay())
        GTEST_SKIP() << "needs an X display (CTest runs this under Xvfb)";

    struct Case { const char* what; const char* job; };
    const Case cases[] {
        { "editor opened and closed as soon as its helper runs", "bare-host-unloads-after-editors" },
        { "view created and released at once, as a scanner probes", "bare-host-unloads-after-probes" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OrphansComeHere orphans; // what a crashed host leaves running goes with the test
        const juce::TemporaryFile tempFolder;
        ASSERT_TRUE (tempFolder.getFile().createDirectory());

        ChildJobProcess host (c.job, { { "TMPDIR", tempFolder.getFile().getFullPathName().toStdString() } });
        ASSERT_GT (host.processId(), 0);

        const auto status = host.waitForExit (std::chrono::minutes (10));
        ASSERT_TRUE (status.has_value()) << "still running after 10 minutes";

        EXPECT_EQ (*status, 0) << (host.endingSignal() != 0 ? "killed by signal " + std::to_string (host.endingSignal())
                                                            : "exit status " + std::to_string (*status));

        tempFolder.getFile().deleteRecursively();
    }
}

TEST (EditorLife, HelperAndEngineHoldNoneOfTheHostsDescriptors)
{
    if (needsDisplay())
        GTEST_SKIP() << "needs an X display (CTest runs this under Xvfb)";

    // What a host holds without close-on-exec: a session's file, a pipe it watches for end of file.
    const juce::TemporaryFile sessionFile;
    ASSERT_TRUE (sessionFile.getFile().replaceWithText ("audio"));
    const auto file = open (sessionFile.getFile().getFullPathName().toRawUTF8(), O_RDONLY);
    int watched[2];
    ASSERT_GE (file, 0);
    ASSERT_EQ (pipe (watched), 0);

    struct Held { const char* what; int fd; struct stat identity; };
    // Both ends of a pipe are one inode: a process holding either holds the pipe open.
    Held held[] { { "the file", file, {} }, { "the pipe", watched[0], {} } };
    for (auto& h : held)
        ASSERT_EQ (fstat (h.fd, &h.identity), 0);

    bare_host::Module module;
    ASSERT_TRUE (module.ok);
    bare_host::Instance instance (*module.factory);
    ASSERT_TRUE (instance.ok);

    HostWindow window;
    window.setVisible (true);

    const auto before = childrenOf (getpid());
    auto* view = instance.controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    bare_host::HostFrame frame;
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (window.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);

    int helper = 0;
    for (auto child : childrenOf (getpid()))
        if (before.count (child) == 0)
            helper = child;
    ASSERT_NE (helper, 0);

    // The helper, the engine's web process and its network process.
    const auto engineUp = waitFor ([&] { pumpFor (20); return treeOf (helper).size() >= 3; }, 30000);
    EXPECT_TRUE (engineUp) << "the engine's processes did not start";

    for (auto pid : treeOf (helper))
    {
        const auto folder = "/proc/" + std::to_string (pid) + "/fd";
        const auto fds = entriesIn (folder);
        std::cout << "process " << pid << (pid == helper ? " (helper)" : "") << ": " << fds << " descriptors" << std::endl;

        if (auto* dir = opendir (folder.c_str()))
        {
            while (auto* entry = readdir (dir))
            {
                struct stat identity {};
                if (entry->d_name[0] == '.' || stat ((folder + "/" + entry->d_name).c_str(), &identity) != 0)
                    continue;

                for (const auto& h : held)
                    EXPECT_FALSE (identity.st_dev == h.identity.st_dev && identity.st_ino == h.identity.st_ino)
                        << "process " << pid << (pid == helper ? " (the helper)" : " (the engine's)")
                        << " holds " << h.what << " as descriptor " << entry->d_name;
            }

            closedir (dir);
        }
    }

    view->removed();
    view->setFrame (nullptr);
    view->release();
    EXPECT_TRUE (waitFor ([&] { pumpFor (20); return ! runningOrZombie (helper); }, 15000));

    for (auto fd : { file, watched[0], watched[1] })
        close (fd);
}

TEST (EditorLife, StoppedHelperHoldsUpNoStepOfTheHost)
{
    if (needsDisplay())
        GTEST_SKIP() << "needs an X display (CTest runs this under Xvfb)";

    OrphansComeHere orphans;
    const juce::TemporaryFile tempFolder;
    ASSERT_TRUE (tempFolder.getFile().createDirectory());

    ChildJobProcess host ("bare-host-with-a-stopped-helper", { { "TMPDIR", tempFolder.getFile().getFullPathName().toStdString() } });
    ASSERT_GT (host.processId(), 0);

    std::set<int> started;
    auto last = std::chrono::steady_clock::now();

    // A step that hangs says nothing more: reading gives up after a minute of silence.
    for (const auto* step : { "stopped", "pipe full", "closed the stopped helper's editor", "closed the other editor",
                              "released the instances", "unloaded the module" })
    {
        std::optional<std::string> line;
        while ((line = host.readLine()).has_value() && line->rfind (step, 0) != 0)
        {}

        ASSERT_TRUE (line.has_value()) << "the host did not get past the step before \"" << step << "\" ("
                                       << (host.hasEnded() ? "it ended" : "it hangs") << ")";

        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - last;
        last = std::chrono::steady_clock::now();
        std::cout << *line << " (" << took.count() << " s)" << std::endl;

        if (std::string (step) == "stopped")
            started = descendantsOf (host.processId());
    }

    const auto status = host.waitForExit (std::chrono::seconds (30));
    ASSERT_TRUE (status.has_value()) << "the host did not end after the unload";
    EXPECT_EQ (*status, 0);

    ASSERT_GE (started.size(), 6u) << "two helpers, each with its web and network process";
    const auto gone = waitFor ([&]
    {
        OrphansComeHere::reapEnded();

        for (auto pid : started)
            if (runningOrZombie (pid))
                return false;

        return true;
    }, 5000);

    std::string still;
    for (auto pid : started)
        if (runningOrZombie (pid))
            still += " " + std::to_string (pid) + stateOf (pid);

    EXPECT_TRUE (gone) << "left after the host ended:" << still;
    tempFolder.getFile().deleteRecursively();
}

TEST (EditorLife, ViewNeverOnScreenStartsNoHelper)
{
    if (needsDisplay())
        GTEST_SKIP() << "needs an X display (CTest runs this under Xvfb)";

    bare_host::Module module;
    ASSERT_TRUE (module.ok);
    bare_host::Instance instance (*module.factory);
    ASSERT_TRUE (instance.ok);

    const auto before = childrenOf (getpid());
    const auto helperStarted = [&]
    {
        for (auto child : childrenOf (getpid()))
            if (before.count (child) == 0)
                return true;
        return false;
    };

    // Whether a helper showed up at any moment of the time given, looking every tenth of a second.
    const auto helperAtAnyMoment = [&] (int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 100)
        {
            pumpFor (100);
            if (helperStarted())
                return true;
        }
        return false;
    };

    // Created and kept, as hosts that make each plug-in's view on loading it do.
    auto* view = instance.controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    EXPECT_FALSE (helperAtAnyMoment (10000)) << "a helper started for a view that was never attached";

    // Attached to a host window that is not mapped.
    HostWindow window;
    // Made visible and hidden again, so that the window is surely unmapped.
    window.setVisible (true);
    window.setVisible (false);
    pumpFor (100);
    bare_host::HostFrame frame;
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (window.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_FALSE (helperAtAnyMoment (10000)) << "a helper started for a view in a window never mapped";

    // Mapped: the page comes.
    window.setVisible (true);
    const auto shownAt = juce::Time::getMillisecondCounterHiRes();
    const auto pageShows = waitFor ([&]
    {
        pumpFor (200);
        const auto shot = screenshotOf (window.getScreenBounds().withSize (700, 196));
        return shot.has_value() && paperShare (*shot) >= 0.5f;
    }, 30000);

    EXPECT_TRUE (pageShows) << "the page did not appear once the window was mapped";
    std::cout << "page on screen " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - shownAt)
              << " ms after the window was mapped" << std::endl;

    view->removed();
    view->setFrame (nullptr);
    view->release();
    pumpFor (100);
}

TEST (EditorLife, ViewWithoutADisplayStartsNoHelper)
{
    ChildJobProcess host ("bare-host-makes-a-view-without-a-display", { { "DISPLAY", "" } });
    ASSERT_GT (host.processId(), 0);

    // A helper started without a display says so (GTK's "cannot open display") and ends.
    std::string output;
    std::optional<std::string> line;
    bool told = false;

    while ((line = host.readLine()).has_value())
    {
        output += *line + "\n";
        told = told || *line == "processes running: 0";
    }

    EXPECT_TRUE (told) << output;
    EXPECT_EQ (output.find ("cannot open display"), std::string::npos) << output;
    EXPECT_EQ (host.waitForExit (std::chrono::seconds (30)), std::optional<int> (0));
}
