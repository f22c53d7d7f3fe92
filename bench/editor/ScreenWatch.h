#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

// Samples an area of the X display every few milliseconds on its own
// connection and thread, and notes when the user first sees the page's paper
// and its title text, and when the picture last changed.
class ScreenWatch
{
public:
    struct Area { int x, y, width, height; };

    explicit ScreenWatch (Area area);
    ~ScreenWatch();

    struct Seen
    {
        std::optional<double> paper, text, lastChange;
    };

    Seen seen() const;

private:
    void run();

    const Area area;
    mutable std::mutex lock;
    Seen result;
    std::atomic<bool> stop { false };
    std::thread worker;
};
