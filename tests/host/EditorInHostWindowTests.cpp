// The editor in a host's window on a display of the test's own, through the
// built bundle in bare hosts that keep Xlib's default error handler (any X
// error ends them, as it ends many real hosts): with a window manager that
// destroys the frames of hidden windows, with none at all, with a desktop
// settings tool slower than the framework waits for, and opened again and
// again while every CPU is busy. The hosts are this program again, running
// the jobs of BareHostJobs.cpp. CTest runs these as "host_editor_window" and
// "host_openings_under_load".

#include "OwnXServer.h"
#include "support/ChildJob.h"
#include "support/ProcessTree.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

using namespace process_tree;

namespace
{
std::string howItEnded (ChildJobProcess& host)
{
    const auto status = host.waitForExit (std::chrono::minutes (5));

    if (! status.has_value())
        return "still running after 5 minutes";

    if (host.endingSignal() != 0)
        return "killed by signal " + std::to_string (host.endingSignal());

    return "exit status " + std::to_string (*status);
}

std::string nameOf (int pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/comm");
    std::string name;
    std::getline (file, name);
    return name;
}

// The CPUs this process may run on (a CI machine's share, not the whole box).
int cpusOfThisProcess()
{
    cpu_set_t cpus;
    CPU_ZERO (&cpus);
    return sched_getaffinity (0, sizeof (cpus), &cpus) == 0 ? std::max (1, CPU_COUNT (&cpus)) : 1;
}

// Every CPU kept busy by processes of its own for as long as it lives.
class FullCpuLoad
{
public:
    FullCpuLoad()
    {
        for (int i = 0, cpus = cpusOfThisProcess(); i < cpus; ++i)
        {
            char* arguments[] = { const_cast<char*> ("sh"), const_cast<char*> ("-c"),
                                  const_cast<char*> ("while :; do :; done"), nullptr };
            pid_t pid = -1;
            if (posix_spawnp (&pid, "sh", nullptr, nullptr, arguments, environ) == 0)
                busy.push_back (pid);
        }
    }

    ~FullCpuLoad()
    {
        for (auto pid : busy)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> busy;
};
} // namespace

TEST (EditorInHostWindow, HostSurvivesWithAndWithoutAWindowManager)
{
    struct Case { const char* what; OwnXServer::WindowManager manager; const char* job; const char* lastWord; };
    const Case cases[] {
        { "openbox: the host's window hidden and shown 100 times with the editor focused, then closed by the window manager",
          OwnXServer::WindowManager::openbox, "bare-host-hides-and-closes-the-editor-window", "closed" },
        { "no window manager, a server no client has touched: attached, shown and closed",
          OwnXServer::WindowManager::none, "bare-host-attaches-shows-and-closes", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const OwnXServer server (c.manager);
        ASSERT_FALSE (server.display().empty()) << "Xvfb or openbox did not start";

        ChildJobProcess host (c.job, { { "DISPLAY", server.display() } });
        ASSERT_GT (host.processId(), 0);

        if (c.lastWord != nullptr)
        {
            std::optional<std::string> line;
            std::string lastHide = "hidden 0";

            while ((line = host.readLine()).has_value() && *line != c.lastWord)
                if (line->rfind ("hidden ", 0) == 0)
                    lastHide = *line;

            EXPECT_TRUE (line.has_value()) << "the host ended before the window was closed, " << lastHide << " times";
        }

        // An X error reaching Xlib's default handler ends the host with status 1
        // (its message is on the test's error output).
        EXPECT_EQ (howItEnded (host), "exit status 0");
    }
}

TEST (EditorInHostWindow, ASlowSettingsToolLeavesNoZombieInTheHost)
{
    const OwnXServer server (OwnXServer::WindowManager::openbox);
    ASSERT_FALSE (server.display().empty()) << "Xvfb or openbox did not start";

    // A gsettings first on PATH that answers only after two seconds.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto asked = folder.getFile().getChildFile ("asked");
    const auto tool = folder.getFile().getChildFile ("gsettings");
    ASSERT_TRUE (tool.replaceWithText ("#!/bin/sh\ntouch '" + asked.getFullPathName() + "'\nexec sleep 2\n", false, false, "\n"));
    ASSERT_TRUE (tool.setExecutePermission (true));

    const auto path = folder.getFile().getFullPathName().toStdString() + ":" + std::getenv ("PATH");
    ChildJobProcess host ("bare-host-opens-once-and-unloads", { { "DISPLAY", server.display() }, { "PATH", path } });
    ASSERT_GT (host.processId(), 0);

    std::optional<std::string> line;
    while ((line = host.readLine()).has_value() && *line != "unloaded")
    {}

    ASSERT_TRUE (line.has_value()) << "the host ended before it unloaded the module: " << howItEnded (host);

    // Longer than the tool takes: by now each of its runs has ended.
    std::this_thread::sleep_for (std::chrono::seconds (3));

    std::string zombies;
    for (auto child : childrenOf (host.processId()))
        if (stateOf (child) == 'Z')
            zombies += " " + nameOf (child) + " (" + std::to_string (child) + ")";

    EXPECT_TRUE (asked.existsAsFile()) << "the framework did not ask the gsettings on PATH";
    EXPECT_EQ (zombies, "") << "defunct children of the host";
    EXPECT_EQ (howItEnded (host), "exit status 0");

    folder.getFile().deleteRecursively();
}

TEST (EditorInHostWindow, EveryOpeningShowsItsPageWhileEveryCpuIsBusy)
{
    const OwnXServer server (OwnXServer::WindowManager::openbox);
    ASSERT_FALSE (server.display().empty()) << "Xvfb or openbox did not start";

    const FullCpuLoad load;
    ChildJobProcess host ("bare-host-opens-the-editor-again-and-again", { { "DISPLAY", server.display() } });
    ASSERT_GT (host.processId(), 0);

    std::vector<int> shownAfterMs;
    int notShown = 0;

    for (std::optional<std::string> line; (line = host.readLine()).has_value();)
    {
        if (line->rfind ("shown after ", 0) == 0)
            shownAfterMs.push_back (std::stoi (line->substr (12)));
        else if (*line == "not shown")
            ++notShown;
    }

    const auto late = std::count_if (shownAfterMs.begin(), shownAfterMs.end(), [] (int ms) { return ms > 10000; });
    std::sort (shownAfterMs.begin(), shownAfterMs.end());

    std::cout << "openings with every CPU busy: " << shownAfterMs.size() << " pages shown (" << late
              << " after more than 10 s), " << notShown << " not shown in 30 s";
    if (! shownAfterMs.empty())
        std::cout << "; shown after " << shownAfterMs[shownAfterMs.size() / 2] << " ms (median), "
                  << shownAfterMs.back() << " ms (slowest)";
    std::cout << std::endl;

    // How soon is a figure to read (a loaded machine may be slower than any limit); a page
    // that never comes is the fault.
    EXPECT_EQ (shownAfterMs.size(), 100u);
    EXPECT_EQ (notShown, 0);
    EXPECT_EQ (howItEnded (host), "exit status 0");
}
