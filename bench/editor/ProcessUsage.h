#pragma once

#include <set>

// What the processes under this program (the browser view's helper and the
// browser engine's processes under it) cost while the message loop runs.
std::set<int> processesUnderThisProgram();

struct ProcessUsage
{
    double cpuShare = 0.0;  // of one core, over the time measured
    long residentKb = 0;    // summed at the end of it
    int processes = 0;
};

long cpuTicksOf (int pid);
long residentKbOf (int pid);
double clockTicksPerSecond();

// Measures the processes started since `before` while `runLoop` runs for the given time.
template <typename RunLoop>
ProcessUsage measureProcessesStartedSince (const std::set<int>& before, int milliseconds, RunLoop&& runLoop)
{
    std::set<int> started;
    for (auto pid : processesUnderThisProgram())
        if (before.count (pid) == 0)
            started.insert (pid);

    const auto ticks = [&]
    {
        long sum = 0;
        for (auto pid : started)
            sum += cpuTicksOf (pid);
        return sum;
    };

    ProcessUsage usage;
    const auto ticksBefore = ticks();
    runLoop (milliseconds);
    usage.cpuShare = (double) (ticks() - ticksBefore) / clockTicksPerSecond() / (milliseconds / 1000.0);

    for (auto pid : started)
        usage.residentKb += residentKbOf (pid);

    usage.processes = (int) started.size();
    return usage;
}
