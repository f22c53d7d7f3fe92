#pragma once

// What a process leaves in /proc: its children, their state, its descriptors,
// threads, CPU time and resident memory. Header-only so that the tests and the
// benchmarks read /proc the same way.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace process_tree
{
inline std::set<int> childrenOf (int pid)
{
    std::set<int> children;
    const auto tasks = "/proc/" + std::to_string (pid) + "/task";

    if (auto* dir = opendir (tasks.c_str()))
    {
        while (auto* entry = readdir (dir))
        {
            std::ifstream list (tasks + "/" + entry->d_name + "/children");
            for (int child; list >> child;)
                children.insert (child);
        }

        closedir (dir);
    }

    return children;
}

// The process and everything under it.
inline std::set<int> treeOf (int pid)
{
    std::set<int> all { pid };

    for (auto child : childrenOf (pid))
        for (auto descendant : treeOf (child))
            all.insert (descendant);

    return all;
}

// Everything under the process, not the process itself.
inline std::set<int> descendantsOf (int pid)
{
    auto all = treeOf (pid);
    all.erase (pid);
    return all;
}

// 'R', 'S', 'Z'...; 0 once the process is not listed at all.
inline char stateOf (int pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string stat;
    std::getline (file, stat);
    const auto end = stat.rfind (") ");
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : 0;
}

inline bool runningOrZombie (int pid) { return stateOf (pid) != 0; }

// Listed and not a zombie waiting to be reaped.
inline bool runningNotZombie (int pid)
{
    const auto state = stateOf (pid);
    return state != 0 && state != 'Z';
}

inline int entriesIn (const std::string& folder)
{
    int count = 0;

    if (auto* dir = opendir (folder.c_str()))
    {
        while (auto* entry = readdir (dir))
            if (entry->d_name[0] != '.')
                ++count;

        closedir (dir);
    }

    return count;
}

inline int openDescriptors() { return entriesIn ("/proc/self/fd") - 1; } // less the one reading the folder
inline int threads()         { return entriesIn ("/proc/self/task"); }

// User and system time the process has used, in clock ticks; 0 once it is gone.
inline long cpuTicksOf (int pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind (')');

    if (afterName == std::string::npos)
        return 0;

    // After the name: the state is the line's 3rd field, user time the 14th, system time the 15th.
    std::istringstream fields (text.substr (afterName + 2));
    std::string field;
    long user = 0;

    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14)
            user = std::stol (field);
        else if (index == 15)
            return user + std::stol (field);
    }

    return 0;
}

inline long residentKbOf (int pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/statm");
    long size = 0, resident = 0;
    file >> size >> resident;
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

inline long residentKiB() { return residentKbOf (getpid()); }

struct Usage
{
    double cpuShare = 0.0;  // of one core, over the time measured
    long residentKb = 0;    // summed at the end of it
    int processes = 0;
};

// What the processes under this one that were not in `before` (the browser
// view's helper and the engine's processes under it) cost while `runLoop`
// runs the message loop for the given time. The share is taken over the time
// the loop really ran, which a loaded machine stretches.
template <typename RunLoop>
Usage usageOfProcessesStartedSince (const std::set<int>& before, int milliseconds, RunLoop&& runLoop)
{
    std::set<int> started;
    for (auto pid : descendantsOf (getpid()))
        if (before.count (pid) == 0)
            started.insert (pid);

    std::map<int, long> ticksBefore;
    for (auto pid : started)
        ticksBefore[pid] = cpuTicksOf (pid);

    Usage usage;
    const auto startedAt = std::chrono::steady_clock::now();
    runLoop (milliseconds);
    const std::chrono::duration<double> ran = std::chrono::steady_clock::now() - startedAt;

    // A process that ended meanwhile no longer says what it used: it counts for nothing, not less.
    long ticks = 0;
    for (const auto& [pid, ticksAtStart] : ticksBefore)
        if (const auto after = cpuTicksOf (pid); after >= ticksAtStart)
            ticks += after - ticksAtStart;

    usage.cpuShare = (double) ticks / (double) sysconf (_SC_CLK_TCK) / ran.count();

    for (auto pid : started)
        usage.residentKb += residentKbOf (pid);

    usage.processes = (int) started.size();
    return usage;
}
} // namespace process_tree
