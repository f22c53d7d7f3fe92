#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

// A test can run its own program again as a child process that does one job
// instead of the tests: to kill it at some moment of its work, or to have a
// second process at work beside the test's own. Jobs register by name when
// the program starts,
//     static const ChildJob saving ("saves", [] { ...; return 0; });
// and run in the test's environment (its HOME among it) with any variables
// the test sets for the child alone, and with the framework's message
// services; what the job answers is its exit code.
class ChildJob
{
public:
    ChildJob (std::string name, std::function<int()> job);

    // main's part: the job that "--child-job <name> <test's process id>"
    // names, or none.
    static std::function<int()> named (int argc, char** argv);
};

// The job's part: a line for the test, written at once.
void tellTheTest (const std::string& line);

// This program started again as a child running the named job. It is killed
// and reaped when this goes, if it has not ended by then.
class ChildJobProcess
{
public:
    // `environment` sets or replaces variables for the child alone, such as a
    // TMPDIR of its own.
    explicit ChildJobProcess (const std::string& job, const std::map<std::string, std::string>& environment = {});
    ~ChildJobProcess();

    bool isRunning() const { return pid > 0 && ! status.has_value(); }

    // For looking at what runs under the child; -1 when it could not start.
    pid_t processId() const { return pid; }

    // The job's next line; nothing when it ends first (with whatever it
    // started, which shares its output), or says nothing for a minute (a
    // loaded machine is slow, a hung job is not waited for forever).
    std::optional<std::string> readLine();

    // Whether the job has ended, without waiting.
    bool hasEnded();

    // Kills it at once, as a crash or the user's kill -9 would, and reaps it.
    void kill();

    // Waits for the end: the job's exit code, or -1 when a signal ended it.
    int waitForExit();

    // The same, waiting no longer than the limit: nothing while it still runs.
    std::optional<int> waitForExit (std::chrono::milliseconds limit);

    // The signal that ended it, or 0.
    int endingSignal() const { return killedBy; }

private:
    void reap (int options);

    pid_t pid = -1;
    int output = -1;
    std::string unread;
    std::optional<int> status;
    int killedBy = 0;

    ChildJobProcess (const ChildJobProcess&) = delete;
    ChildJobProcess& operator= (const ChildJobProcess&) = delete;
};
