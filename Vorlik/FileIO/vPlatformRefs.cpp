/*
 * Manages the memory behind file references and dialog replies. Both fill functions release the
 * old contents before allocating, so a failed allocation leaves the object empty, and their input
 * must not point into what the object already owns.
 */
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
    // The terminator is added here, so `bytes` need not have one.
    copy[count] = 0;
    path = copy;
    length = count;
    isFolder = folder;
    return eSuccess;
}

// The path's pointer and its bytes share one block, so the reply stays one
// plain record that a single free gives back.
eResult NavFillReply(NavReplyRecord* reply, const char* path, u64 length, u32 replacing)
{
    if (!reply || !path)
        return eBadParameter;
    NavDisposeReply(reply);
    auto* block = static_cast<char*>(MemHookAllocArray(sizeof(const char*) + length + 1, 1));
    if (!block)
        return eOutOfMemory;
    // The block starts with one pointer, and the text follows it. That pointer is set to the text,
    // so `selection` can point at the block as a list of one path.
    char* text = block + sizeof(const char*);
    memcpy(text, path, size_t(length));
    text[length] = 0;
    const char* first = text;
    memcpy(block, &first, sizeof first);
    reply->storage = block;
    reply->selection = reinterpret_cast<const char* const*>(block);
    reply->count = 1;
    reply->replacing = replacing;
    reply->validRecord = 1;
    return eSuccess;
}

eResult NavDisposeReply(NavReplyRecord* reply)
{
    if (!reply)
        return eBadParameter;
    // Borrowed paths have no storage and are only forgotten, not freed.
    if (reply->storage)
        MemHookFree(reply->storage);
    *reply = NavReplyRecord();
    return eSuccess;
}
