#pragma once

// What a process leaves in /proc: its children, their state, its descriptors,
// threads and resident memory.

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <set>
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

inline long residentKiB()
{
    std::ifstream file ("/proc/self/statm");
    long size = 0, resident = 0;
    file >> size >> resident;
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}
} // namespace process_tree
