/*
 * Lets the test program run itself again as a child that does one registered job. Static ChildJob
 * objects fill a name-to-function registry. main calls ChildJob::named, which recognises the
 * four-argument form and returns the job wrapped so that it dies with its parent. ChildJobProcess
 * spawns /proc/self/exe with those arguments and sends its stdout into a pipe, which readLine
 * buffers line by line. reap records the exit code or signal once waitpid reports the child, and
 * hasEnded, kill and both waitForExit forms all go through it.
 */
#include "ChildJob.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
constexpr const char* jobArgument = "--child-job";

std::map<std::string, std::function<int()>>& jobs()
{
    // A function-local static, so registrations from static ChildJob objects in any file work
    // whatever the static initialisation order.
    static std::map<std::string, std::function<int()>> registered;
    return registered;
}

std::string thisProgram()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length. An error
    // gives an empty path.
    const auto length = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}
} // namespace

ChildJob::ChildJob (std::string name, std::function<int()> job)
{
    jobs()[std::move (name)] = std::move (job);
}

std::function<int()> ChildJob::named (int argc, char** argv)
{
    if (argc != 4 || std::strcmp (argv[1], jobArgument) != 0)
        return {};

    const auto found = jobs().find (argv[2]);

    if (found == jobs().end())
        return [] { return 125; };

    return [job = found->second, test = (pid_t) std::atoll (argv[3])]
    {
        // A job that works until it is killed must not outlive a test that
        // dies first.
        if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test)
            return 125;

        // Reached only once the death signal is armed and the parent is still the test that
        // spawned it. Had the test already gone, getppid would name another process.
        return job();
    };
}

void tellTheTest (const std::string& line)
{
    const auto text = line + "\n";
    for (size_t done = 0; done < text.size();)
    {
        const auto written = ::write (STDOUT_FILENO, text.data() + done, text.size() - done);
        // An interrupted write is retried. Any other failure, or a zero-byte write, drops the rest
        // of the line.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += (size_t) written;
    }
}

ChildJobProcess::ChildJobProcess (const std::string& job, const std::map<std::string, std::string>& environment)
{
    int pipeEnds[2];
    // O_CLOEXEC keeps both pipe ends out of the exec'd child. The dup2 action gives it a fresh
    // stdout, which does not carry the flag. On failure output stays -1 and pid stays -1, so
    // readLine returns nothing and isRunning is false.
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);

    auto program = thisProgram();
    std::string argument (jobArgument), name (job), test = std::to_string (::getpid());
    char* arguments[] = { program.data(), argument.data(), name.data(), test.data(), nullptr };

    std::vector<std::string> variables;
    for (const auto& [variable, value] : environment)
        variables.push_back (variable + "=" + value);

    // Inherited variables are added only when the caller did not set them. With TMPDIR given, for
    // example, the parent's TMPDIR is skipped, so the child sees just one.
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string inherited (*entry);
        if (environment.count (inherited.substr (0, inherited.find ('='))) == 0)
            variables.push_back (inherited);
    }

    std::vector<char*> childEnvironment;
    for (auto& variable : variables)
        childEnvironment.push_back (variable.data());
    childEnvironment.push_back (nullptr);

    if (::posix_spawn (&pid, program.c_str(), &actions, nullptr, arguments, childEnvironment.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);
    // The parent closes its write end so that read sees end-of-file once the child, and anything
    // sharing its stdout, closes theirs.
    output = pipeEnds[0];
}

ChildJobProcess::~ChildJobProcess()
{
    if (isRunning())
        kill();

    if (output >= 0)
        ::close (output);
}

std::optional<std::string> ChildJobProcess::readLine()
{
    if (output < 0)
        return std::nullopt;

    for (;;)
    {
        if (const auto end = unread.find ('\n'); end != std::string::npos)
        {
            auto line = unread.substr (0, end);
            unread.erase (0, end + 1);
            return line;
        }

        pollfd waiting { output, POLLIN, 0 };
        // Waits up to 60 seconds for data. A timeout returns nothing and keeps any partial line in
        // unread.
        const auto ready = ::poll (&waiting, 1, 60 * 1000);

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready <= 0)
            return std::nullopt;

        char bytes[256];
        const auto got = ::read (output, bytes, sizeof (bytes));

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return std::nullopt;

        unread.append (bytes, (size_t) got);
    }
}

void ChildJobProcess::reap (int options)
{
    int waitStatus = 0;
    pid_t result;

    // Retries on EINTR. With WNOHANG, a result of 0 means the child still runs and leaves status
    // unset.
    while ((result = ::waitpid (pid, &waitStatus, options)) < 0 && errno == EINTR) {}

    if (result == pid)
    {
        // A signalled child gets status -1 and killedBy set to the signal number. A normal exit
        // gets its code and killedBy 0.
        status = WIFEXITED (waitStatus) ? WEXITSTATUS (waitStatus) : -1;
        killedBy = WIFSIGNALED (waitStatus) ? WTERMSIG (waitStatus) : 0;
    }
    else if (result < 0)
        status = -1;
}

bool ChildJobProcess::hasEnded()
{
    if (isRunning())
        reap (WNOHANG);

    return ! isRunning();
}

void ChildJobProcess::kill()
{
    if (! isRunning())
        return;

    ::kill (pid, SIGKILL);
    reap (0);
}

int ChildJobProcess::waitForExit()
{
    if (isRunning())
        reap (0);

    return status.value_or (-1);
}

std::optional<int> ChildJobProcess::waitForExit (std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;

    while (! hasEnded())
    {
        // Polls every 5 ms through hasEnded instead of blocking, so the deadline is checked
        // between polls.
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return status.value_or (-1);
}
