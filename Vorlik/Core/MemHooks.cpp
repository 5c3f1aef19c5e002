#include "Vorlik/Core/MemHooks.h"

#include <cstdio>
#include <cstdlib>

namespace {

void* DefaultAlloc(size_t bytes)
{
    return malloc(bytes < 1 ? 1 : bytes);
}

void* DefaultRealloc(void* block, size_t bytes)
{
    return realloc(block, bytes < 1 ? 1 : bytes);
}

void DefaultFree(void* block)
{
    free(block);
}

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
