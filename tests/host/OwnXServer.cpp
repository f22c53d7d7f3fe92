/*
 * Runs a private Xvfb server, with openbox on it if asked, for as long as the object lives.
 * startServer tries display numbers 200 to 299 and reads back, through a pipe, the number Xvfb
 * reports. The constructor sets name only once the server, and any requested window manager, is
 * ready. The destructor stops the manager before the server.
 */
#include "OwnXServer.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

extern char** environ;

namespace
{
// The argument strings live in the by-value vector until posix_spawnp returns. The program is
// searched on PATH, and -1 means the spawn failed.
pid_t spawn (std::vector<std::string> arguments, posix_spawn_file_actions_t* actions, char** environment)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    pid_t pid = -1;
    return posix_spawnp (&pid, argv[0], actions, nullptr, argv.data(), environment) == 0 ? pid : -1;
}

// Ignores pids of zero or below, so a failed spawn's -1 can be passed as is. Waiting reaps the
// terminated child.
void end (pid_t pid)
{
    if (pid <= 0)
        return;

    kill (pid, SIGTERM);
    waitpid (pid, nullptr, 0);
}

// Xvfb writes the display number it chose, then serves.
std::string displayNumberFrom (int readEnd)
{
    std::string text;
    pollfd waiting { readEnd, POLLIN, 0 };
    char buffer[32];

    // Each wait lasts up to 20 s. End of file or a read error stops the loop, for example when
    // Xvfb exits.
    while (text.find ('\n') == std::string::npos && poll (&waiting, 1, 20000) > 0)
    {
        const auto got = read (readEnd, buffer, sizeof (buffer));
        if (got <= 0)
            break;
        text.append (buffer, (size_t) got);
    }

    const auto end = text.find ('\n');
    // A missing newline, or an empty first line, gives an empty string, which callers read as
    // failure.
    return end != std::string::npos && end > 0 ? text.substr (0, end) : std::string();
}
} // namespace

OwnXServer::OwnXServer (WindowManager windowManager)
{
    const auto number = startServer();

    if (number.empty())
        return;

    if (windowManager == WindowManager::none)
    {
        name = ":" + number;
        return;
    }

    // openbox runs its start-up command once it manages the screen.
    const juce::TemporaryFile started;
    // Copies the environment with DISPLAY pointing at the new server instead.
    std::vector<std::string> variables { "DISPLAY=:" + number };
    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (std::string (*entry).rfind ("DISPLAY=", 0) != 0)
            variables.emplace_back (*entry);

    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back (variable.data());
    environment.push_back (nullptr);

    // The file openbox touches on start-up is the sign that it manages the screen.
    manager = spawn ({ "openbox", "--startup", "touch " + started.getFile().getFullPathName().toStdString() },
                     nullptr, environment.data());

    // Polls every 20 ms for up to 20 s. If the file never appears, name stays unset, and the
    // destructor still ends the manager.
    for (int waited = 0; manager > 0 && waited < 20000; waited += 20)
    {
        if (started.getFile().existsAsFile())
        {
            name = ":" + number;
            return;
        }

        usleep (20000);
    }
}

// Far from :0, which the framework falls back to where no display is set: a
// test or a headless host running meanwhile with none must not find this one.
std::string OwnXServer::startServer()
{
    for (int candidate = 200; candidate < 300; ++candidate)
    {
        // An existing lock file means another server holds that number.
        if (access (("/tmp/.X" + std::to_string (candidate) + "-lock").c_str(), F_OK) == 0)
            continue;

        int ends[2];
        // O_CLOEXEC keeps both ends out of Xvfb. The dup2 below gives it the write end as
        // descriptor 3 without that flag, matching -displayfd 3.
        if (pipe2 (ends, O_CLOEXEC) != 0)
            return {};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, ends[1], 3);
        server = spawn ({ "Xvfb", ":" + std::to_string (candidate), "-displayfd", "3", "-screen", "0", "1280x800x24",
                          "-nolisten", "tcp" },
                        &actions, environ);
        posix_spawn_file_actions_destroy (&actions);
        // Closing the parent's copy of the write end lets the read see end of file once Xvfb
        // exits.
        close (ends[1]);

        // A server that lost the number to another exits without writing it.
        const auto number = server > 0 ? displayNumberFrom (ends[0]) : std::string();
        close (ends[0]);

        if (! number.empty())
            return number;

        // Ends the server that gave no number and marks it as gone before the next candidate is
        // tried.
        end (std::exchange (server, -1));
    }

    return {};
}

OwnXServer::~OwnXServer()
{
    end (manager);
    end (server);
}
