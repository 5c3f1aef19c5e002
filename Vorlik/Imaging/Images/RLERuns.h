#pragma once

#include "Vorlik/Core/Types.h"

// The run splitting shared by the 32-bit and 8-bit run-length coders.
// `pairs(a, b)` tells whether pixels a and b of the row may share a repeat
// run; `emit(repeat, start, length)` receives each run in order. A repeat
// run takes every following pixel that pairs with its first one; a literal
// run ends with the first pixel of the next pair, so that pair's second
// pixel starts the next run.
template<typename Pairs, typename Emit>
inline void SplitRowIntoRuns(i32 width, i32 maxRun, Pairs pairs, Emit emit)
{
    i32 x = 0;
    while (x < width) {
        if (x < width - 1 && pairs(x, x + 1)) {
            i32 n = 2;
            while (x + n < width && n < maxRun && pairs(x, x + n))
                ++n;
            if (!emit(true, x, n))
                return;
            x += n;
            continue;
        }
        i32 m = 1;
        while (x + m < width && m < maxRun) {
            if (pairs(x + m - 1, x + m))
                break;
            ++m;
        }
        if (!emit(false, x, m))
            return;
        x += m;
    }
}

// The nearest integer to four fifths of a pixel count, worked out in single
// precision as the coders' threshold requires, halves going up.
inline i64 FourFifthsOf(i64 pixelCount)
{
    f32 scaled = f32(pixelCount) * 0.8f;
    f64 half = f64(scaled) + 0.5;
    i64 whole = i64(half);
    if (f64(whole) > half)
        --whole;
    return whole;
}
