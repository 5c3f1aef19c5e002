#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCString.h"

// File names on Linux are bytes, nearly always UTF-8 but not necessarily.
// These convert between kernel names and 16-bit text without losing any:
// valid UTF-8 becomes the same characters; each byte of an ill-formed
// sequence becomes one of the lone surrogates U+DC80 to U+DCFF, which valid
// UTF-8 can never produce, and turns back into that byte on the way out. So
// a name read from a folder names the same file when it goes back to the
// kernel. Other lone surrogates go out as U+FFFD.

// The text of `count` kernel bytes.
eResult KernelBytesToText(const char* bytes, u64 count, vCString& out);

// The kernel bytes of `count` units, 0-terminated, in a block from
// MemHookAlloc (the caller frees it); `outLength` receives the bytes before
// the terminator. Null when memory runs out.
char* NewKernelBytes(const u16* units, u64 count, u64* outLength = nullptr);
