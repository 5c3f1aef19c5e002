#pragma once

#include <cstddef>
#include <vector>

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
    // The largest size any request asked for.
    size_t largestSize { 0 };
    // Requests (allocations and reallocations) that still succeed; -1 forever.
    int failAfter { -1 };
    // With keepBlocks set, every block handed out and every block given
    // back, in order. An allocator without a sanitizer's quarantine hands a
    // freed block's address to the next request of its size: only these
    // tell an object made anew from one that stayed.
    bool keepBlocks { false };
    std::vector<const void*> taken;
    std::vector<const void*> freed;
    static bool Holds(const std::vector<const void*>& blocks, const void* block);

private:
    MemAllocFunc m_alloc;
    MemReallocFunc m_realloc;
    MemFreeFunc m_free;
};
