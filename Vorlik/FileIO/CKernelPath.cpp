#include "Vorlik/FileIO/CKernelPath.h"

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vUtf8.h"

CKernelPath::CKernelPath(const u16* chars, i32 length)
{
    if (!chars || length <= 0)
        return;
    for (i32 i = 0; i < length; ++i) {
        if (chars[i] == 0)
            return;
    }
    text = Utf16ToUtf8Alloc(chars, u64(length), &this->length);
}

CKernelPath::~CKernelPath()
{
    if (text)
        MemHookFree(text);
}
