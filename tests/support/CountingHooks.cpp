#include "support/CountingHooks.h"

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
    --gActive->failAfter;
    return true;
}

void* CountingAlloc(size_t bytes)
{
    if (!MayServe())
        return nullptr;
    ++gActive->allocations;
    gActive->lastSize = bytes;
    if (bytes > gActive->largestSize)
        gActive->largestSize = bytes;
    return gAlloc(bytes);
}

void* CountingRealloc(void* block, size_t bytes)
{
    if (!MayServe())
        return nullptr;
    ++gActive->reallocations;
    gActive->lastSize = bytes;
    if (bytes > gActive->largestSize)
        gActive->largestSize = bytes;
    return gRealloc(block, bytes);
}

void CountingFree(void* block)
{
    if (block)
        ++gActive->frees;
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

CountingHooks::~CountingHooks()
{
    MemHookAlloc = m_alloc;
    MemHookRealloc = m_realloc;
    MemHookFree = m_free;
    gActive = nullptr;
}
