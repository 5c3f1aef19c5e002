#include "Vorlik/Core/MemHooks.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
// The address checker's own (its header is not always installed).
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

void* DefaultAlloc(size_t bytes)
{
    if (bytes < kHugePageBytes)
        return malloc(bytes < 1 ? 1 : bytes);
    return AllocLargeBlock(bytes);
}

// A block that grows into a large one moves into an aligned block of its
// own, which huge pages can back (see AllocLargeBlock).
void* DefaultRealloc(void* block, size_t bytes)
{
    if (!block)
        return DefaultAlloc(bytes);
    if (bytes < kHugePageBytes)
        return realloc(block, bytes < 1 ? 1 : bytes);
    const size_t had = malloc_usable_size(block);
    if (bytes <= had)
        return realloc(block, bytes);
    void* grown = AllocLargeBlock(bytes);
    if (!grown)
        return nullptr;
    memcpy(grown, block, had);
    free(block);
    return grown;
}

void DefaultFree(void* block)
{
    free(block);
}

}

// Only the whole 2 MB stretches inside the block can be backed so; the
// advice changes no byte.
void AdviseHugePages(void* block, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (!block || bytes < kHugePageBytes)
        return;
    const uintptr_t mask = ~(uintptr_t(kHugePageBytes) - 1);
    uintptr_t start = (uintptr_t(block) + kHugePageBytes - 1) & mask;
    uintptr_t end = (uintptr_t(block) + bytes) & mask;
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void* AllocLargeBlock(size_t bytes)
{
    void* block = nullptr;
    if (posix_memalign(&block, kHugePageBytes, bytes < 1 ? 1 : bytes) != 0)
        return nullptr;
    AdviseHugePages(block, bytes);
    return block;
}

size_t MemHookFootprint(size_t bytes)
{
    constexpr size_t kPage = 4096;
    constexpr size_t kHeader = 16;
    // malloc's default threshold for a block mapped on its own.
    constexpr size_t kMappedAlone = size_t(128) << 10;
    auto pages = [](size_t n) { return (n + kPage - 1) & ~(kPage - 1); };
#if defined(__SANITIZE_ADDRESS__)
    // The address checker's allocator maps a large aligned block in a
    // mapping of the next power of two and a page; it takes smaller ones
    // from regions it set aside at the start.
    if (bytes >= kHugePageBytes)
        return std::bit_ceil(bytes + kHugePageBytes) + kPage;
#else
    if (bytes >= kHugePageBytes)
        return pages(bytes + kHugePageBytes + kPage);
#endif
    if (bytes >= kMappedAlone)
        return pages(bytes + kHeader);
    return (bytes + kHeader + 15) & ~size_t(15);
}

size_t MemHookTouched(size_t bytes)
{
    constexpr size_t kPage = 4096;
    constexpr size_t kHeader = 16;
    auto pages = [](size_t n) { return (n + kPage - 1) & ~(kPage - 1); };
    size_t touched = bytes >= kHugePageBytes ? ((bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1)) + kPage
                                             : pages(bytes + kHeader);
#if defined(__SANITIZE_ADDRESS__)
    touched += pages(bytes / 8 + 1);
#endif
    return touched;
}

void MemHookGiveBack()
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
}

// Constant-initialised, so valid before any dynamic initialisation.
MemReallocFunc MemHookRealloc = DefaultRealloc;
MemFreeFunc MemHookFree = DefaultFree;
MemAllocFunc MemHookAlloc = DefaultAlloc;

void ResetMemHooks()
{
    MemHookRealloc = DefaultRealloc;
    MemHookFree = DefaultFree;
    MemHookAlloc = DefaultAlloc;
}

void LogAllocation(void*, const char* text, u32 number)
{
    char* line = static_cast<char*>(malloc(256));
    char* scratch = static_cast<char*>(malloc(128));
    if (line && scratch) {
        snprintf(scratch, 128, "%u", number);
        snprintf(line, 256, "Allocated: p, %s, %s\r\n", text ? text : "", scratch);
    }
    free(scratch);
    free(line);
}

void* MemHookAllocArray(u64 count, u64 size)
{
    u64 bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes) || bytes > SIZE_MAX)
        return nullptr;
    return MemHookAlloc(size_t(bytes));
}
