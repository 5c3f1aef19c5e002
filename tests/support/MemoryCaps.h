#pragma once

#include <functional>
#include <string>

#include "Vorlik/Core/Types.h"

// Runs work in a forked copy of the test held to `bytes` of memory beyond
// what it holds, the way the kernel holds a program a user limited:
//  - kAddressSpace: a soft limit of address space (RLIMIT_AS, the hard
//    limit left as it was, as `prlimit --as=N:unlimited` sets it), counted
//    from the copy's VmSize, which under the address checker includes its
//    shadow memory;
//  - kControlGroup: a memory control group of its own (the older
//    hierarchy's memory.limit_in_bytes, made under the test's own group,
//    as root), which the kernel enforces by killing the copy.
// The copy's memory room then reads the limit as the program's would.
enum class eMemoryCap { kAddressSpace, kControlGroup };

struct CappedOutcome {
    // False, with `why`, when the cap could not be set (the test skips).
    bool capped { false };
    std::string why;
    // The work's answer (its exit status), or -1 when a signal ended it.
    int status { -1 };
    int signal { 0 };
    // Wall-clock time from the fork to the copy's end.
    double seconds { 0.0 };
};

CappedOutcome RunCapped(eMemoryCap kind, i64 bytes, const std::function<int()>& work);
// In the capped copy: lifts its cap, as a user who set it lifts it (the
// soft address space limit raised to the hard one; the group's limit
// removed). False when it could not be lifted.
bool LiftMemoryCap(eMemoryCap kind);
// The address space this process holds now (VmSize), or -1.
i64 AddressSpaceBytes();
// The name of a cap, for a test's trace.
const char* MemoryCapName(eMemoryCap kind);
