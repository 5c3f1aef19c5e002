#pragma once

#include "Vorlik/Core/Types.h"

// The toolkit's 8-bit text is Mac OS Roman: every byte maps to one UTF-16 unit.
u16 MacRomanToUnicode(u8 byte);

// False when the unit has no Mac OS Roman form.
bool UnicodeToMacRoman(u16 unit, u8& byte);
