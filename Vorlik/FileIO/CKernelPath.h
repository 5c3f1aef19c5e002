#pragma once

#include "Vorlik/Core/Types.h"

// The kernel form of a 16-bit path (UTF-8, with the byte escapes of
// vKernelText.h). A NUL unit cannot
// stand in a kernel path, so a text holding one (or an empty text) gives no
// path at all rather than a shorter one that names something else.
class CKernelPath {
public:
    CKernelPath(const u16* chars, i32 length);
    ~CKernelPath();
    CKernelPath(const CKernelPath&) = delete;
    CKernelPath& operator=(const CKernelPath&) = delete;

    // Null when the text was refused or memory ran out.
    const char* Get() const { return text; }
    u64 Length() const { return length; }

private:
    char* text { nullptr };
    u64 length { 0 };
};
