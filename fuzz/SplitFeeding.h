#pragma once

// The shared frame of the fuzz targets that feed a stream reader its input
// whole and again in pieces: the cut points the input picks, and a watch on
// the largest allocation made while the readers run.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Vorlik/Core/MemHooks.h"

namespace fuzzing {

// The input as a stream and the points at which to split it. The first
// byte says how many cut points follow, each one byte: a step forward from
// the previous cut. Cuts stop at the first one past the stream's end.
struct SplitInput {
    const u8* stream { nullptr };
    size_t length { 0 };
    std::vector<size_t> cuts;
};

// False when the input is too short to hold its own cut count.
inline bool ReadSplitInput(const uint8_t* data, size_t size, SplitInput& input)
{
    if (size < 1)
        return false;
    size_t cutCount = data[0] % 16;
    if (size < 1 + cutCount)
        return false;
    input.stream = data + 1 + cutCount;
    input.length = size - 1 - cutCount;
    input.cuts.clear();
    size_t at = 0;
    for (size_t i = 0; i < cutCount; ++i) {
        at += data[1 + i];
        if (at > input.length)
            break;
        input.cuts.push_back(at);
    }
    return true;
}

namespace allocation_watch {

inline size_t largest = 0;
inline MemAllocFunc previousAlloc = nullptr;
inline MemReallocFunc previousRealloc = nullptr;

inline void* Alloc(size_t bytes)
{
    largest = bytes > largest ? bytes : largest;
    return previousAlloc(bytes);
}

inline void* Realloc(void* block, size_t bytes)
{
    largest = bytes > largest ? bytes : largest;
    return previousRealloc(block, bytes);
}

} // namespace allocation_watch

// Routes the allocation hooks through a watch that keeps the largest size
// asked for, until StopWatchingAllocations.
inline void WatchAllocations()
{
    allocation_watch::previousAlloc = MemHookAlloc;
    allocation_watch::previousRealloc = MemHookRealloc;
    MemHookAlloc = &allocation_watch::Alloc;
    MemHookRealloc = &allocation_watch::Realloc;
    allocation_watch::largest = 0;
}

// Puts the hooks back and answers the largest size asked for meanwhile.
inline size_t StopWatchingAllocations()
{
    MemHookAlloc = allocation_watch::previousAlloc;
    MemHookRealloc = allocation_watch::previousRealloc;
    return allocation_watch::largest;
}

} // namespace fuzzing
