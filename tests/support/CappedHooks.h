#pragma once

#include <cstddef>
#include <map>
#include <mutex>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/Types.h"

// Allocation hooks that hold the memory taken through them to a cap: a
// request that would take the bytes held past it is refused, as a machine
// without that memory would refuse it. Keeps the most held at once. Blocks
// taken before the hooks were set are not counted; with `freedGivesRoom`
// one of them freed makes room of its size, as memory given back to the
// system does. Only one may exist at a time.
class CappedHooks {
public:
    explicit CappedHooks(i64 cap, bool freedGivesRoom = false);
    ~CappedHooks();
    CappedHooks(const CappedHooks&) = delete;
    CappedHooks& operator=(const CappedHooks&) = delete;

    const i64 cap;
    const bool freedGivesRoom;
    i64 peak { 0 };
    // The largest block taken: where the program's own panes may hold
    // blocks of their own meanwhile, what a command took of the size of
    // its image shows here, not in the peak.
    i64 largest { 0 };
    i32 refused { 0 };

private:
    void* Take(void* block, size_t bytes);
    void Forget(void* block);

    static CappedHooks* active;
    MemAllocFunc alloc = MemHookAlloc;
    MemReallocFunc realloc = MemHookRealloc;
    MemFreeFunc free = MemHookFree;
    std::mutex mutex;
    std::map<void*, size_t> held;
    i64 inUse { 0 };
};
