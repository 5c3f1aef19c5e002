/*
 * Hands out time through one process-wide clock pointer that starts at the system's monotonic
 * clock and that SetClock can redirect.
 */
#include "Vorlik/Core/vCClock.h"

#include <ctime>

namespace {

class MonotonicClock final : public vCClock {
public:
    u64 GetMicroseconds() override
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Nanoseconds are cut, not rounded: 2 s and 1999 ns give 2000001.
        return u64(now.tv_sec) * 1000000u + u64(now.tv_nsec) / 1000u;
    }
};

// Constant-initialised, so usable from any static constructor.
constinit MonotonicClock gMonotonicClock;
constinit vCClock* gClock = &gMonotonicClock;

}

vCClock* GetClock()
{
    return gClock;
}

void SetClock(vCClock* clock)
{
    gClock = clock ? clock : &gMonotonicClock;
}
