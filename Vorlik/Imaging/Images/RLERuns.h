#pragma once

#include <algorithm>

#include "Vorlik/Core/Types.h"

// The run splitting shared by the 32-bit and 8-bit run-length coders.
// `pairs(a, b)` tells whether pixels a and b of the row may share a repeat
// run; `emit(repeat, start, length)` receives each run in order. A repeat
// run takes every following pixel that pairs with its first one; a literal
// run ends with the first pixel of the next pair, so that pair's second
// pixel starts the next run.
//
// `repeatEnd(first, from, limit)` answers the first pixel in [from, limit)
// that does not pair with pixel first, or limit: a coder may find it a
// block of pixels at a time, as long as it answers what pairs would.
template<typename Pairs, typename RepeatEnd, typename Emit>
inline void SplitRowIntoRunsWith(i32 width, i32 maxRun, Pairs pairs, RepeatEnd repeatEnd, Emit emit)
{
    i32 x = 0;
    while (x < width) {
        if (x < width - 1 && pairs(x, x + 1)) {
            const i32 limit = i32(std::min<i64>(width, i64(x) + maxRun));
            const i32 n = x + 2 < limit ? repeatEnd(x, x + 2, limit) - x : 2;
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

// The same, finding the end of a repeat run pixel by pixel.
template<typename Pairs, typename Emit>
inline void SplitRowIntoRuns(i32 width, i32 maxRun, Pairs pairs, Emit emit)
{
    SplitRowIntoRunsWith(
        width, maxRun, pairs,
        [pairs](i32 first, i32 from, i32 limit) {
            while (from < limit && pairs(first, from))
                ++from;
            return from;
        },
        emit);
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
