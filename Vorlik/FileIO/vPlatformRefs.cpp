#include "Vorlik/FileIO/vPlatformRefs.h"

#include <cstring>

#include "Vorlik/Core/MemHooks.h"

FSRef::~FSRef()
{
    Clear();
}

void FSRef::Clear()
{
    if (path)
        MemHookFree(path);
    path = nullptr;
    length = 0;
    isFolder = 0;
}

eResult FSRef::Set(const char* bytes, u64 count, u32 folder)
{
    Clear();
    char* copy = static_cast<char*>(MemHookAllocArray(count + 1, 1));
    if (!copy)
        return eOutOfMemory;
    if (count)
        memcpy(copy, bytes, size_t(count));
    copy[count] = 0;
    path = copy;
    length = count;
    isFolder = folder;
    return eSuccess;
}
