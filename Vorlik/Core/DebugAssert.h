#pragma once

#include "Vorlik/Core/Types.h"

// "Debug Assert: File:  <file>   Line: <line>\n" as a length-prefixed string
// in one static buffer, overwritten by every call (not re-entrant). Texts
// longer than a length byte can count are cut to 255 characters.
unsigned char* DebugAssertMessage(const char* file, i32 line);
