/*
 * Copies tagged memory blocks into callers' buffers and reads the process's working folder as
 * text.
 */
#include "Vorlik/FileIO/vSystemFunctions.h"

#include "Vorlik/FileIO/vKernelText.h"

#include <cstring>
#include <unistd.h>

u32 CopyHandleToBuffer(const vTaggedHandle* source, u32* outTag, void* dest, u32 maxBytes, u32* outCopied)
{
    u32 count = 0;
    if (source) {
        if (outTag)
            *outTag = source->tag;
        const CMemBlock* block = source->block;
        u32 size = block && block->data && block->count > 0 ? u32(block->count) : 0;
        count = size < maxBytes ? size : maxBytes;
        // Without a destination the reported count is 0, not the size that would have fitted.
        if (!dest)
            count = 0;
        if (count > 0)
            memmove(dest, block->data, count);
    }
    if (outCopied)
        *outCopied = count;
    return 0;
}

eResult GetWorkingFolder(vCString& out)
{
    char folder[1024];
    // The call fails when the path and its final zero need more than 1024 bytes.
    if (!getcwd(folder, sizeof folder))
        return ePathError;
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] == ':')
        --length;
    vCString text;
    if (KernelBytesToText(folder, length, text) != eSuccess)
        return ePathError;
    // Assigned last, so that a failed conversion leaves `out` unchanged.
    out = text;
    return eSuccess;
}
