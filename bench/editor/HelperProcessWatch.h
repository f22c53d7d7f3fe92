#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

// Watches the processes this program starts: when the browser view's helper
// appears, and when it and the browser engine processes it started are gone.
// Polls /proc on its own thread, so a blocked message thread does not delay it.
class HelperProcessWatch
{
public:
    HelperProcessWatch();
    ~HelperProcessWatch();

    // Forgets the previous opening; the next new child is the helper.
    void reset();

    std::optional<double> helperStarted() const;
    // Once the helper and every engine process it started have gone (reaped or never zombies).
    std::optional<double> allGone() const;
    int liveProcesses() const;

private:
    void poll();

    mutable std::mutex lock;
    std::set<int> knownChildren, family;
    std::map<int, double> firstSeen;
    int helper = 0;
    int polls = 0;
    std::optional<double> started, gone;

    std::atomic<bool> stop { false };
    std::thread worker;
};
