/*
 * Puts counting wrappers over the hooks that were set before and passes the calls on to them. The
 * wrappers are plain functions, so they reach the counters and the earlier hooks through file-wide
 * pointers that the constructor fills before it switches the hooks. A request passes MayServe
 * first, and a refused one changes no counter or size.
 */
#include "support/CountingHooks.h"

#include <algorithm>

namespace {

CountingHooks* gActive = nullptr;
MemAllocFunc gAlloc = nullptr;
MemReallocFunc gRealloc = nullptr;
MemFreeFunc gFree = nullptr;

bool MayServe()
{
    if (gActive->failAfter < 0)
        return true;
    if (gActive->failAfter == 0)
        return false;
    // With failAfter at 2, two requests pass and bring it to 0, where it stays and refuses the
    // rest.
    --gActive->failAfter;
    return true;
}

void* CountingAlloc(size_t bytes)
{
    if (!MayServe())
        return nullptr;
    // Counted before the real allocator answers, so a request that fails there still counts.
    ++gActive->allocations;
    gActive->lastSize = bytes;
    gActive->largestSize = std::max(gActive->largestSize, bytes);
    void* block = gAlloc(bytes);
    if (gActive->keepBlocks && block)
        gActive->taken.push_back(block);
    return block;
}

void* CountingRealloc(void* block, size_t bytes)
{
    if (!MayServe())
        return nullptr;
    ++gActive->reallocations;
    gActive->lastSize = bytes;
    gActive->largestSize = std::max(gActive->largestSize, bytes);
    void* moved = gRealloc(block, bytes);
    // A block resized in place keeps its address and enters neither list. A failed resize enters
    // neither too, since the old block still lives.
    if (gActive->keepBlocks && moved && moved != block) {
        gActive->taken.push_back(moved);
        if (block)
            gActive->freed.push_back(block);
    }
    return moved;
}

void CountingFree(void* block)
{
    if (block)
        ++gActive->frees;
    if (block && gActive->keepBlocks)
        gActive->freed.push_back(block);
    gFree(block);
}

}

CountingHooks::CountingHooks()
    : m_alloc(MemHookAlloc)
    , m_realloc(MemHookRealloc)
    , m_free(MemHookFree)
{
    gActive = this;
    gAlloc = m_alloc;
    gRealloc = m_realloc;
    gFree = m_free;
    MemHookAlloc = CountingAlloc;
    MemHookRealloc = CountingRealloc;
    MemHookFree = CountingFree;
}

bool CountingHooks::Holds(const std::vector<const void*>& blocks, const void* block)
{
    return std::find(blocks.begin(), blocks.end(), block) != blocks.end();
}

CountingHooks::~CountingHooks()
{
    MemHookAlloc = m_alloc;
    MemHookRealloc = m_realloc;
    MemHookFree = m_free;
    gActive = nullptr;
}
