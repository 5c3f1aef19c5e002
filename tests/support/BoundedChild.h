#pragma once

#include <functional>

#include "Vorlik/Core/Types.h"

// Runs work in a forked copy of the test, where what a hostile input costs
// can be measured without touching the test itself: the child may take
// `bytes` of address space beyond what it holds at the start (not under
// AddressSanitizer, whose shadow memory rules out such a limit), and its
// processor time is read when it ends.
struct BoundedOutcome {
    // False when the child could not be started.
    bool ran { false };
    // The work's answer (its exit status), or -1 when a signal ended it.
    int status { -1 };
    // User and system time of the child.
    double cpuSeconds { 0.0 };
    // The child's peak resident memory, what it inherited included.
    i64 peakKilobytes { 0 };
    // Whether the address space limit held.
    bool limited { false };
};

BoundedOutcome RunBounded(const std::function<int()>& work, u64 bytes);
