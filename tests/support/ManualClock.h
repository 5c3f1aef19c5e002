#pragma once

#include "Vorlik/Core/vCClock.h"

// A clock the test moves by hand; installed for its lifetime.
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
        return now;
    }
    void AdvanceMs(u64 ms) { now += ms * 1000; }

    u64 now;
    int reads { 0 };
};
