#include "Vorlik/Core/DebugAssert.h"

#include <cstdio>

#include "Vorlik/Core/vCString.h"

namespace {
char gAssertBuffer[320];
}

unsigned char* DebugAssertMessage(const char* file, i32 line)
{
    // At most 255 characters, so the length byte holds the whole length and
    // the shift by one byte stays inside the buffer.
    snprintf(gAssertBuffer, 256, "Debug Assert: File:  %s   Line: %d\n", file ? file : "", int(line));
    return reinterpret_cast<unsigned char*>(CStringToPascal(gAssertBuffer));
}
