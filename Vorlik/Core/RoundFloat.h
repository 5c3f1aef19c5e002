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

// RoundFloatToInt of values[0..3] into out[0..3], lane by lane the same
// answers: the four additions of a half and truncations as one, and the
// one-at-a-time form only when some lane holds a value the processor's
// truncation cannot (it then answers INT32_MIN).
inline void RoundFourFloatsToInt(const f32* values, i32* out)
{
#if defined(__SSE2__)
    const __m128 v = _mm_loadu_ps(values);
    // 1 − 0.5 above zero, 0 − 0.5 otherwise: the same half either way.
    const __m128 half
        = _mm_sub_ps(_mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f)), _mm_set1_ps(0.5f));
    const __m128i truncated = _mm_cvttps_epi32(_mm_add_ps(v, half));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), truncated);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(truncated, _mm_set1_epi32(INT32_MIN))) == 0) [[likely]]
        return;
#endif
    for (i32 i = 0; i < 4; ++i)
        out[i] = RoundFloatToInt(values[i]);
}
