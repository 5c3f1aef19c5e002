#pragma once

#include "Vorlik/Core/Types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The toolkit's one rule for turning a float into an integer: add 0.5 above
// zero, subtract it otherwise (in single precision), then truncate. So 2.5 is
// 3, -2.5 is -3 and 0.4 is 0. Values beyond the 32-bit range saturate and NaN
// gives 0, where a bare conversion would be undefined.
inline i32 RoundFloatToInt(f32 value)
{
    f32 shifted = value > 0.0f ? value + 0.5f : value - 0.5f;
#if defined(__SSE2__)
    // The processor's truncation answers INT32_MIN for every value it
    // cannot hold (NaN among them), so only that answer needs a second
    // look: it is far the most common rounding in the cell loops, and the
    // three tests it spares were most of its cost.
    const i32 truncated = _mm_cvtt_ss2si(_mm_set_ss(shifted));
    if (truncated != INT32_MIN) [[likely]]
        return truncated;
#endif
    if (!(shifted == shifted))
        return 0;
    if (shifted >= 2147483648.0f)
        return INT32_MAX;
    if (shifted <= -2147483648.0f)
        return INT32_MIN;
    return i32(shifted);
}
