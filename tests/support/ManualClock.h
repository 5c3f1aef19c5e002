#pragma once

#include <algorithm>

#include "Vorlik/Core/vCClock.h"

// A clock the test moves by hand; installed for its lifetime. With
// perRead set it also moves on that many microseconds each time it is read,
// as time passes on a slow machine while the code under test works.
class ManualClock final : public vCClock {
public:
    explicit ManualClock(u64 startMicroseconds = 5000000)
        : now(startMicroseconds)
    {
        SetClock(this);
    }
    ~ManualClock() override { SetClock(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    u64 GetMicroseconds() override
    {
        ++reads;
        now += perRead;
        return now;
    }
    void AdvanceMs(u64 ms) { now += ms * 1000; }
    // Never back: time already read stays passed.
    void MoveTo(u64 time) { now = std::max(now, time); }

    u64 now;
    int reads { 0 };
    u64 perRead { 0 };
};
