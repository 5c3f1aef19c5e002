#pragma once

#include "Vorlik/Core/Types.h"

// The toolkit's time source: a 64-bit monotonic microsecond count (the
// system's CLOCK_MONOTONIC unless a test installs a clock it drives). It
// neither wraps in practice nor jumps when the wall clock is set.
class vCClock {
public:
    virtual ~vCClock() = default;
    virtual u64 GetMicroseconds() = 0;
};

// The installed clock; the system's monotonic clock when none is installed.
vCClock* GetClock();
// Installs a clock, or the system's again with null.
void SetClock(vCClock* clock);
