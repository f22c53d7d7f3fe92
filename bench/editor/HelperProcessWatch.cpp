#include "HelperProcessWatch.h"
#include "Clock.h"

#include "support/ProcessTree.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace
{
// Light enough not to slow what it watches: the helper's start every 2 ms, the
// engine processes it starts every 20 ms.
constexpr useconds_t pollPeriodUs = 2000;
constexpr int enginePollDivider = 10;

// The framework writes its helper program to the temporary folder under this name.
bool isBrowserViewHelper (int pid)
{
    std::ifstream cmdline ("/proc/" + std::to_string (pid) + "/cmdline");
    std::string program;
    std::getline (cmdline, program, '\0');
    return program.find ("_juce_linux_subprocess") != std::string::npos;
}
} // namespace

HelperProcessWatch::HelperProcessWatch()
    : knownChildren (process_tree::childrenOf (getpid())),
      worker ([this] { while (! stop) { poll(); usleep (pollPeriodUs); } })
{
}

HelperProcessWatch::~HelperProcessWatch()
{
    stop = true;
    worker.join();
}

void HelperProcessWatch::reset()
{
    const std::lock_guard<std::mutex> guard (lock);
    knownChildren = process_tree::childrenOf (getpid());
    firstSeen.clear();
    family.clear();
    helper = 0;
    started.reset();
    gone.reset();
}

std::optional<double> HelperProcessWatch::helperStarted() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return started;
}

std::optional<double> HelperProcessWatch::allGone() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return gone;
}

int HelperProcessWatch::liveProcesses() const
{
    const std::lock_guard<std::mutex> guard (lock);
    int live = 0;

    for (auto pid : family)
        live += process_tree::runningNotZombie (pid) ? 1 : 0;

    return live;
}

void HelperProcessWatch::poll()
{
    const auto now = epochMs();
    const std::lock_guard<std::mutex> guard (lock);

    if (helper == 0)
    {
        // A child is seen when it is forked (by whichever thread: the framework starts its helper
        // from a thread of its own) and known as the helper once it runs the helper program.
        for (auto child : process_tree::childrenOf (getpid()))
        {
            if (knownChildren.count (child) != 0)
                continue;

            firstSeen.emplace (child, now);

            if (isBrowserViewHelper (child))
            {
                helper = child;
                started = firstSeen[child];
                family.insert (child);
                break;
            }
        }

        return;
    }

    if (gone.has_value())
        return;

    bool anyRunning = false;
    const bool lookForEngines = ++polls % enginePollDivider == 0;

    for (auto pid : std::set<int> (family))
    {
        if (! process_tree::runningNotZombie (pid))
            continue;

        anyRunning = true;

        if (lookForEngines)
            for (auto child : process_tree::childrenOf (pid))
                family.insert (child);
    }

    if (! anyRunning)
        gone = now;
}
