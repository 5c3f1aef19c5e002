#pragma once

#include <cstddef>

#include "Vorlik/Core/Types.h"

// All memory of the toolkit and the application is taken and returned through
// these three pointers. They hold their defaults from the moment the program
// image is loaded, before any static constructor runs. A request for 0 bytes
// is served as 1, so reallocating to 0 never frees.
using MemAllocFunc = void* (*)(size_t bytes);
using MemReallocFunc = void* (*)(void* block, size_t bytes);
using MemFreeFunc = void (*)(void* block);

extern MemReallocFunc MemHookRealloc;
extern MemFreeFunc MemHookFree;
extern MemAllocFunc MemHookAlloc;

void ResetMemHooks();

// Writes nowhere; kept as a diagnostic entry point.
void LogAllocation(void* ignored, const char* text, u32 number);

// Blocks of this size and more (images, paint cells, undo pages) are backed
// by huge pages where the system allows it: the first touch of a large
// block then costs one fault per 2 MB instead of one per 4 KB, which on a
// fresh window or painting is a large part of the time taken, and reading
// the block takes far fewer translation misses. The default allocation
// hooks do this; AllocLargeBlock serves memory that must be had outside
// the hooks (given to a library that frees it with free()).
constexpr size_t kHugePageBytes = size_t(2) << 20;
void AdviseHugePages(void* block, size_t bytes);
// A block from malloc's heap, aligned to kHugePageBytes and advised as
// above; free() returns it. Null when there is no memory.
void* AllocLargeBlock(size_t bytes);

// The address space a block of `bytes` taken through the default hooks
// occupies: a large block is aligned inside a mapping a huge page larger,
// whose slack the allocator keeps; a smaller one takes the allocator's
// header, and whole pages once it is large enough to be mapped alone.
// Measures of what a task will take count blocks so, not by their size.
size_t MemHookFootprint(size_t bytes);
// The memory the same block costs once every byte of it is written: a
// large block starts on a huge page and may be backed by whole huge pages
// to its end; a smaller one takes its pages and the allocator's header.
// Under the address checker each byte written also writes a byte of shadow
// for every eight. A measure against the memory a control group or the
// machine has left counts blocks so: only pages written are charged.
size_t MemHookTouched(size_t bytes);
// Hands the memory the allocator holds freed back to the system, so that
// what the system counts as left is what the program could really have:
// the heap's free top, and under the address checker the freed blocks it
// keeps from reuse for a while. Costs a walk of the heap: for a program
// running short, not for every free.
void MemHookGiveBack();

// count × size through MemHookAlloc, or null when the product overflows.
void* MemHookAllocArray(u64 count, u64 size);

// Gives a class creation and deletion through the hooks. The allocation
// functions are non-throwing, so `new T` yields null (and runs no
// constructor) when memory runs out; the caller reports the failure.
#define VORLIK_HOOKED_ALLOCATION                                                   \
    static void* operator new(size_t bytes) noexcept { return MemHookAlloc(bytes); } \
    static void* operator new[](size_t bytes) noexcept { return MemHookAlloc(bytes); } \
    static void* operator new(size_t, void* place) noexcept { return place; }        \
    static void operator delete(void* block) noexcept { MemHookFree(block); }         \
    static void operator delete[](void* block) noexcept { MemHookFree(block); }       \
    static void operator delete(void*, void*) noexcept { }
