#pragma once

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCString.h"

// A tag followed by a block of memory of known size, as a system reply hands
// over a tagged piece of data.
struct vTaggedHandle {
    u32 tag { 0 };
    const CMemBlock* block { nullptr };
};

// Copies the start of the record's block into `dest`: the block's size or
// maxBytes, whichever is smaller (an overlap-safe copy). The tag goes to
// outTag and the count to outCopied when they are given. Always 0; a record
// without a block copies nothing.
u32 CopyHandleToBuffer(const vTaggedHandle* source, u32* outTag, void* dest, u32 maxBytes, u32* outCopied);

// The process's working folder as the kernel gives it (UTF-8), without a
// ":" at its end; 19 with `out` unchanged when it cannot be had.
eResult GetWorkingFolder(vCString& out);
