/*
 * Routes the three allocation hooks through the one active object. Take serves both new and
 * resized blocks, charging their requested sizes to inUse, and Forget takes a block's size off
 * again. The mutex guards these books.
 */
#include "support/CappedHooks.h"

#include <algorithm>
#include <malloc.h>

CappedHooks* CappedHooks::active = nullptr;

CappedHooks::CappedHooks(i64 cap_, bool freedGivesRoom_)
    : cap(cap_)
    , freedGivesRoom(freedGivesRoom_)
{
    active = this;
    MemHookAlloc = [](size_t bytes) { return active->Take(nullptr, bytes); };
    MemHookRealloc = [](void* block, size_t bytes) { return active->Take(block, bytes); };
    MemHookFree = [](void* block) {
        // Forgetting comes first: once freed, the address may go to another thread's request,
        // whose new entry would then be erased.
        active->Forget(block);
        active->free(block);
    };
}

CappedHooks::~CappedHooks()
{
    MemHookAlloc = alloc;
    MemHookRealloc = realloc;
    MemHookFree = free;
    active = nullptr;
}

void* CappedHooks::Take(void* block, size_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto was = held.find(block);
    const bool counted = block && was != held.end();
    i64 before = counted ? i64(was->second) : 0;
    if (block && !counted && freedGivesRoom)
        before = i64(malloc_usable_size(block));
    // The old size is credited first: with cap 100 and 80 in use, growing a block from 30 to 50
    // just fits, and to 51 is refused.
    if (inUse - before + i64(bytes) > cap) {
        ++refused;
        return nullptr;
    }
    void* moved = block ? realloc(block, bytes) : alloc(bytes);
    // A failed realloc leaves the old block valid, so its entry stays as it was.
    if (!moved)
        return nullptr;
    inUse -= before;
    if (counted)
        held.erase(was);
    held[moved] = bytes;
    inUse += i64(bytes);
    peak = std::max(peak, inUse);
    largest = std::max(largest, i64(bytes));
    return moved;
}

void CappedHooks::Forget(void* block)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto was = held.find(block);
    if (was == held.end()) {
        if (freedGivesRoom && block)
            inUse -= i64(malloc_usable_size(block));
        return;
    }
    inUse -= i64(was->second);
    held.erase(was);
}
