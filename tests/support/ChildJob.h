#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

// A test can run its own program again as a child process that does one job
// instead of the tests: to kill it at some moment of its work, or to have a
// second process at work beside the test's own. Jobs register by name when
// the program starts,
//     static const ChildJob saving ("saves", [] { ...; return 0; });
// and run in the environment the test gives them (its HOME among it), with
// the framework's message services; what the job answers is its exit code.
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
    explicit ChildJobProcess (const std::string& job);
    ~ChildJobProcess();

    bool isRunning() const { return pid > 0 && ! status.has_value(); }

    // The job's next line; nothing when it ends first, or says nothing for a
    // minute (a loaded machine is slow, a hung job is not waited for forever).
    std::optional<std::string> readLine();

    // Whether the job has ended, without waiting.
    bool hasEnded();

    // Kills it at once, as a crash or the user's kill -9 would, and reaps it.
    void kill();

    // Waits for the end: the job's exit code, or -1 when a signal ended it.
    int waitForExit();

private:
    void reap (int options);

    pid_t pid = -1;
    int output = -1;
    std::string unread;
    std::optional<int> status;

    ChildJobProcess (const ChildJobProcess&) = delete;
    ChildJobProcess& operator= (const ChildJobProcess&) = delete;
};
