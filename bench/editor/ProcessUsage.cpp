/*
 * Lists this program's descendant processes through /proc and reads each one's CPU time and
 * resident memory, which the header's measuring template sums before and after a run. Children are
 * gathered for every thread, because a child is listed under the thread that forked it, and then
 * walked depth-first into one set. A process that has exited reads as empty, so each reader then
 * gives zero or nothing.
 */
#include "ProcessUsage.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace
{
std::set<int> childrenOf (int pid)
{
    std::set<int> children;
    const auto tasks = "/proc/" + std::to_string (pid) + "/task";

    if (auto* dir = opendir (tasks.c_str()))
    {
        while (auto* entry = readdir (dir))
        {
            // A thread that exits between readdir and this open leaves the stream failed, and it
            // adds no children.
            std::ifstream list (tasks + "/" + entry->d_name + "/children");
            for (int child; list >> child;)
                children.insert (child);
        }

        closedir (dir);
    }

    return children;
}

void addDescendants (int pid, std::set<int>& all)
{
    // Only a pid that was newly inserted is descended into, so a process reached twice is walked
    // once.
    for (auto child : childrenOf (pid))
        if (all.insert (child).second)
            addDescendants (child, all);
}
} // namespace

std::set<int> processesUnderThisProgram()
{
    std::set<int> all;
    // This process itself is never inserted; only what runs under it.
    addDescendants (getpid(), all);
    return all;
}

long cpuTicksOf (int pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold spaces or brackets, so the last ')' ends it;
    // skipping it and the space that follows lands on the state field.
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

    // A line with fewer than 15 fields counts as no time at all.
    return 0;
}

long residentKbOf (int pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/statm");
    long size = 0, resident = 0;
    file >> size >> resident;
    // Resident pages times KiB per page: 1000 resident pages of 4096 bytes give 4000.
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

double clockTicksPerSecond()
{
    return (double) sysconf (_SC_CLK_TCK);
}
