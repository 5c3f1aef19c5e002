#pragma once

#include <cstddef>

#include "Vorlik/Core/MemHooks.h"

// Replaces the three allocation hooks for its lifetime with wrappers that
// count calls and can start failing after a number of successful requests.
// Only one may exist at a time.
class CountingHooks {
public:
    CountingHooks();
    ~CountingHooks();
    CountingHooks(const CountingHooks&) = delete;
    CountingHooks& operator=(const CountingHooks&) = delete;

    int allocations { 0 };
    int reallocations { 0 };
    int frees { 0 };
    size_t lastSize { 0 };
    // The largest single request (allocation or reallocation) served.
    size_t largestSize { 0 };
    // Requests (allocations and reallocations) that still succeed; -1 forever.
    int failAfter { -1 };

private:
    MemAllocFunc m_alloc;
    MemReallocFunc m_realloc;
    MemFreeFunc m_free;
};
