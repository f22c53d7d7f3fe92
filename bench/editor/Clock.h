#pragma once

#include <chrono>

// Milliseconds since the epoch: the one clock the host, its helper process and
// the page (performance.timeOrigin) share.
inline double epochMs()
{
    using namespace std::chrono;
    return duration<double, std::milli> (system_clock::now().time_since_epoch()).count();
}
