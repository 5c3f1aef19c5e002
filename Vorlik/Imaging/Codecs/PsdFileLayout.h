#pragma once

#include "Vorlik/Core/Types.h"

// The file's signatures and colour modes, which the reader checks and the
// writer puts: kept in one place so the two can never disagree. Only the
// codec's own files include this.
constexpr u32 kSignature = 0x38425053; // "8BPS"
constexpr u32 kResourceSignature = 0x3842494D; // "8BIM"
constexpr u16 kModeGreyscale = 1;
constexpr u16 kModeRGB = 3;
