/*
 * Converts a 16-bit path once, at construction, into a kernel byte block that the object owns
 * until its destructor frees it.
 */
#include "Vorlik/FileIO/CKernelPath.h"

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vKernelText.h"

CKernelPath::CKernelPath(const u16* chars, i32 length)
{
    if (!chars || length <= 0)
        return;
    for (i32 i = 0; i < length; ++i) {
        if (chars[i] == 0)
            return;
    }
    // The parameter hides the member of the same name, hence "this->length".
    text = NewKernelBytes(chars, u64(length), &this->length);
}

CKernelPath::~CKernelPath()
{
    if (text)
        MemHookFree(text);
}
