// The editor over a host's whole life, through the built bundle in bare hosts
// under Xvfb: many openings in one process leave nothing behind, a host killed
// with the editor open takes the browser view's helper with it, and a host
// that unloads the module lives on. Needs a display: CTest runs these as
// "host_editor_life".

#include "BareHost.h"
#include "HostDisplay.h"
#include "support/ProcessTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <thread>

extern char** environ;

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

// This program again, in a process of its own as the bare host (BareHostRole.cpp),
// with its own temporary folder and its output read as it comes.
class BareHostProcess
{
public:
    BareHostProcess (const juce::StringArray& role, const juce::File& tempFolder)
    {
        int out[2];
        if (pipe2 (out, O_CLOEXEC) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, out[1], STDOUT_FILENO);

        const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        std::vector<std::string> strings { program, "--gtest_filter=SpawnedHost.*" };

        std::vector<std::string> environment { "TMPDIR=" + tempFolder.getFullPathName().toStdString(),
                                               "SKARVEL_BARE_HOST=" + role.joinIntoString (" ").toStdString() };
        for (auto** e = environ; *e != nullptr; ++e)
            if (std::string (*e).rfind ("TMPDIR=", 0) != 0)
                environment.emplace_back (*e);

        auto pointers = [] (std::vector<std::string>& list)
        {
            std::vector<char*> result;
            for (auto& s : list)
                result.push_back (s.data());
            result.push_back (nullptr);
            return result;
        };

        auto argv = pointers (strings);
        auto envp = pointers (environment);

        if (posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
        close (out[1]);
        output = out[0];
        fcntl (output, F_SETFL, O_NONBLOCK);
    }

    ~BareHostProcess()
    {
        if (pid > 0 && ! exited)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }

        if (output >= 0)
            close (output);
    }

    // Reads what the host has printed so far.
    bool printed (const std::string& line)
    {
        char buffer[256];

        for (ssize_t n; (n = read (output, buffer, sizeof (buffer))) > 0;)
            text.append (buffer, (size_t) n);

        return text.find (line + "\n") != std::string::npos;
    }

    // Its exit status once it has ended within the time given.
    std::optional<int> waitForExit (int withinMs)
    {
        int status = 0;

        if (! waitFor ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, withinMs))
            return std::nullopt;

        exited = true;
        return status;
    }

    void killHard()
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        exited = true;
    }

    pid_t pid = -1;
    std::string text;

private:
    int output = -1;
    bool exited = false;
};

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

    installHostXErrorHandler();

    bare_host::Module module;
    ASSERT_TRUE (module.ok);
    bare_host::Instance instance (*module.factory);
    ASSERT_TRUE (instance.ok);

    HostWindow window;
    window.setBounds (40, 40, 700, 196);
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

    struct Moment { const char* when; const char* stage; };
    const Moment moments[] {
        { "as the helper starts",                         "helper" },
        { "while the browser engine starts and the page loads", "engine" },
        { "with the page on screen",                      "page" },
    };

    for (const auto& moment : moments)
    {
        SCOPED_TRACE (moment.when);
        OrphansComeHere orphans;
        const juce::TemporaryFile tempFolder;
        ASSERT_TRUE (tempFolder.getFile().createDirectory());

        const auto stage = juce::String (moment.stage);
        BareHostProcess host (juce::StringArray { "open", stage == "page" ? "page" : "helper" }, tempFolder.getFile());
        ASSERT_GT (host.pid, 0);
        auto helpers = [&] { return childrenOf (host.pid); };
        auto enginesStarted = [&]
        {
            for (auto helper : helpers())
                if (! childrenOf (helper).empty())
                    return true;
            return false;
        };

        if (stage == "helper")
            ASSERT_TRUE (waitFor ([&] { return ! helpers().empty(); }, 30000)) << host.text;
        else if (stage == "engine")
            ASSERT_TRUE (waitFor (enginesStarted, 30000)) << host.text;
        else
            ASSERT_TRUE (waitFor ([&] { return host.printed ("bare host: page on screen"); }, 60000)) << host.text;

        auto left = descendantsOf (host.pid);
        ASSERT_FALSE (left.empty());

        host.killHard();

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

    struct Case { const char* what; const char* mode; };
    const Case cases[] {
        { "editor opened and closed as soon as its helper runs", "editor" },
        { "view created and released at once, as a scanner probes", "probe" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OrphansComeHere orphans; // what a crashed host leaves running goes with the test
        const juce::TemporaryFile tempFolder;
        ASSERT_TRUE (tempFolder.getFile().createDirectory());

        BareHostProcess host (juce::StringArray { "unload", "100", c.mode }, tempFolder.getFile());
        ASSERT_GT (host.pid, 0);

        const auto status = host.waitForExit (600000);
        ASSERT_TRUE (status.has_value()) << "still running after 10 minutes";
        host.printed ("");

        EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0)
            << (WIFSIGNALED (*status) ? "killed by signal " + std::to_string (WTERMSIG (*status))
                                      : "exit status " + std::to_string (WEXITSTATUS (*status)))
            << "; printed: " << host.text;

        tempFolder.getFile().deleteRecursively();
    }
}
