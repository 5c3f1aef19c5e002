#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

// Arithmetic of the oil brush's pick-up.
namespace oil_pickup {

// An entry's second word: the reserve over 20 in the high half, the paint
// laid down at this dab in the low half. A reserve grown past 16 bits by
// wet paint taken up stays full.
inline u32 ReserveWord(i64 reserve, i32 laid)
{
    i64 high = std::min<i64>(reserve / 20, 0xFFFF);
    return (u32(high) << 16) | (u32(laid) & 0xFFFF);
}

// Four single-precision lanes. GCC's vector operations act lane by lane
// with the scalar instructions' rounding, and the build contracts no
// multiply-add, so a lane gives the bits the scalar expression gives.
using f32x4 = f32 __attribute__((vector_size(16)));
using i32x4 = i32 __attribute__((vector_size(16)));

inline f32x4 Broadcast(f32 v) { return f32x4 { v, v, v, v }; }

inline f32x4 Load4(const f32* p) { return f32x4 { p[0], p[1], p[2], p[3] }; }

inline void Store4(i32* p, i32x4 v)
{
    for (i32 i = 0; i < 4; ++i)
        p[i] = v[i];
}

// RoundFloatToInt in each lane: halves away from zero, saturating, NaN 0.
inline i32x4 RoundFloatToInt4(f32x4 value)
{
    f32x4 shifted = value > Broadcast(0.0f) ? value + Broadcast(0.5f) : value - Broadcast(0.5f);
    f32x4 limit = Broadcast(2147483648.0f);
    i32x4 inside = (shifted > -limit) & (shifted < limit);
    // Only lanes inside the range are converted; NaN is inside no range.
    i32x4 whole = __builtin_convertvector(inside ? shifted : Broadcast(0.0f), i32x4);
    // Lanes outside the range (whole is 0 there) saturate; NaN stays 0.
    return whole | ((shifted >= limit) & INT32_MAX) | ((shifted <= -limit) & INT32_MIN);
}

// BilerpPaintCells over a quad read top-left, top-right, bottom-left,
// bottom-right: colour by BilinearPixelAlpha, each other field by two
// flooring 8-bit lerps across and one down.
inline i32 Lerp8(i32 a, i32 b, u32 f) { return a + (((b - a) * i32(f)) >> 8); }

inline i32 Bilerp8(i32 tl, i32 tr, i32 bl, i32 br, u32 fx, u32 fy)
{
    return Lerp8(Lerp8(tl, tr, fx) & 0xFFFF, Lerp8(bl, br, fx) & 0xFFFF, fy);
}

inline void BilerpCells(CPaintCell* out, const CPaintCell* q, u32 fx, u32 fy)
{
    // Four equal cells, as under unpainted paper or in an even patch, mix
    // to themselves, but clear colours lose their channels.
    if (std::memcmp(&q[0], &q[1], sizeof *q) == 0 && std::memcmp(&q[0], &q[2], sizeof *q) == 0
        && std::memcmp(&q[0], &q[3], sizeof *q) == 0) {
        CPaintCell r = q[0];
        if (PixelAlpha(r.colour) == 0)
            r.colour = 0;
        *out = r;
        return;
    }
    CPaintCell r;
    bool clear = PixelAlpha(q[0].colour) == 0 && PixelAlpha(q[1].colour) == 0 && PixelAlpha(q[2].colour) == 0
        && PixelAlpha(q[3].colour) == 0;
    r.colour = clear ? 0 : BilinearPixelAlpha(q[0].colour, q[1].colour, q[2].colour, q[3].colour, fx, fy);
    r.thickness = u16(Bilerp8(q[0].thickness, q[1].thickness, q[2].thickness, q[3].thickness, fx, fy));
    r.wetness = u16(Bilerp8(q[0].wetness, q[1].wetness, q[2].wetness, q[3].wetness, fx, fy));
    r.gloss = u8(Bilerp8(q[0].gloss, q[1].gloss, q[2].gloss, q[3].gloss, fx, fy));
    r.valueLevel = u8(Bilerp8(q[0].valueLevel, q[1].valueLevel, q[2].valueLevel, q[3].valueLevel, fx, fy));
    *out = r;
}

using f64x2 = f64 __attribute__((vector_size(16)));
using i64x2 = i64 __attribute__((vector_size(16)));

// floor(x) for 0 <= x < 2^51: adding and taking away 2^52 rounds to an
// integer, which is one too high where it rounded up.
inline f64x2 Floor2(f64x2 x)
{
    const f64x2 shift { 4503599627370496.0, 4503599627370496.0 };
    const f64x2 one { 1.0, 1.0 };
    f64x2 y = (x + shift) - shift;
    return y - f64x2(i64x2(one) & (y > x));
}

// The colour part of the load's smoothing across the head, two entries in
// each pair of lanes: every colour, widened to three 16-bit channels
// (byte × 257) weighed by its 16-bit alpha, becomes the weighted mean of
// itself and the weighted mean of its two neighbours (an end entry stands
// in for its missing one); a mean has half the two weights' sum as its
// weight and its channels' top bytes are the new colour.
//
// AverageWideColours truncates each mean's quotient S / T. Here S and T
// are exact in double precision (S < 2^33, T < 2^17) and the quotient is
// rounded once, off by less than 2^-36: a quotient that is not whole lies
// at least 1 / T from the next whole number, so its floor is the truncated
// quotient, and a whole one comes out exact. Its shortcuts, one weightless
// side or two equal colours, are what the formula gives, and two
// weightless sides give S = 0 over T taken as 1.
class CColourSmoother {
public:
    static constexpr i32 kEntries = 120;

    explicit CColourSmoother(const CPixel* colours)
    {
        for (i32 i = 0; i < kEntries; ++i)
            Set(i + 1, colours[i]);
        Set(0, colours[0]);
        Set(kEntries + 1, colours[kEntries - 1]);
    }

    void Smooth(CPixel* out) const
    {
        static_assert(kEntries % 2 == 0);
        for (i32 i = 0; i < kEntries; i += 2) {
            // Lanes i and i + 1; entry k sits at k + 1, its neighbours at k
            // and k + 2. Where both entries and their neighbours are of one
            // colour, the means are that colour, or nothing without alpha.
            CPixel c = colour[i];
            if (c == colour[i + 1] && c == colour[i + 2] && c == colour[i + 3]) {
                out[i] = out[i + 1] = PixelAlpha(c) != 0 ? c : 0;
                continue;
            }
            f64x2 sideWeight;
            f64x2 side[3];
            Mean(Load(weight, i), Load(channel[0], i), Load(channel[1], i), Load(channel[2], i),
                Load(weight, i + 2), Load(channel[0], i + 2), Load(channel[1], i + 2), Load(channel[2], i + 2),
                &sideWeight, side);
            f64x2 mixedWeight;
            f64x2 mixed[3];
            Mean(sideWeight, side[0], side[1], side[2], Load(weight, i + 1), Load(channel[0], i + 1),
                Load(channel[1], i + 1), Load(channel[2], i + 1), &mixedWeight, mixed);
            for (i32 l = 0; l < 2; ++l) {
                u32 alpha = (u32(mixedWeight[l]) >> 8) & 255;
                u32 red = (u32(mixed[0][l]) >> 8) & 255;
                u32 green = (u32(mixed[1][l]) >> 8) & 255;
                u32 blue = (u32(mixed[2][l]) >> 8) & 255;
                out[i + l] = alpha << 24 | red << 16 | green << 8 | blue;
            }
        }
    }

private:
    void Set(i32 at, CPixel c)
    {
        colour[at] = c;
        weight[at] = f64(PixelAlpha(c) * 257);
        channel[0][at] = f64(PixelRed(c) * 257);
        channel[1][at] = f64(PixelGreen(c) * 257);
        channel[2][at] = f64(PixelBlue(c) * 257);
    }

    static f64x2 Load(const f64* values, i32 at) { return f64x2 { values[at], values[at + 1] }; }

    static void Mean(f64x2 wa, f64x2 a0, f64x2 a1, f64x2 a2, f64x2 wb, f64x2 b0, f64x2 b1, f64x2 b2,
        f64x2* weightOut, f64x2* out)
    {
        const f64x2 zero { 0.0, 0.0 };
        const f64x2 one { 1.0, 1.0 };
        const f64x2 half { 0.5, 0.5 };
        f64x2 total = wa + wb;
        f64x2 divisor = total == zero ? one : total;
        out[0] = Floor2((wa * a0 + wb * b0) / divisor);
        out[1] = Floor2((wa * a1 + wb * b1) / divisor);
        out[2] = Floor2((wa * a2 + wb * b2) / divisor);
        // total >> 1, exactly: halving is exact and the floor drops the half.
        *weightOut = Floor2(total * half);
    }

    CPixel colour[kEntries + 2];
    f64 weight[kEntries + 2];
    f64 channel[3][kEntries + 2];
};

// SmoothNoise16 (seed, x, y) for one x and many y, as the pick-up asks for
// it across the head: the two lattice columns' hashes and the smoothstep
// of x's fraction are worked out once, and a lattice value is then the
// column hash times a row hash, folded.
class CNoiseColumns {
public:
    CNoiseColumns(u32 seed, i32 x)
        : left(ColumnHash(seed, u32(x >> 16)))
        , right(ColumnHash(seed, u32(x >> 16) + 1))
        , across(SmoothStep(u32(x) & 0xFFFF))
    {
    }

    u32 At(i32 y) const
    {
        u32 row = u32(y >> 16);
        u32 top = RowHash(row);
        u32 bottom = RowHash(row + 1);
        u32 down = SmoothStep(u32(y) & 0xFFFF);
        u32 l = Lerp(Fold(left * top ^ left), Fold(left * bottom ^ left), down);
        u32 r = Lerp(Fold(right * top ^ right), Fold(right * bottom ^ right), down);
        return Lerp(l, r, across);
    }

    // At (y[k]) for count positions into out. Positions close together
    // share lattice rows: when all lie within kRows rows, each row's two
    // lattice values are worked out once.
    void Across(const i32* y, i32 count, u32* out) const
    {
        i32 low = INT32_MAX;
        i32 high = INT32_MIN;
        for (i32 k = 0; k < count; ++k) {
            low = std::min(low, y[k] >> 16);
            high = std::max(high, y[k] >> 16);
        }
        if (count <= 0 || i64(high) - i64(low) >= kRows) {
            for (i32 k = 0; k < count; ++k)
                out[k] = At(y[k]);
            return;
        }
        u32 leftRow[kRows + 1];
        u32 rightRow[kRows + 1];
        u32 rows = u32(i64(high) - i64(low)) + 2;
        for (u32 t = 0; t < rows; ++t) {
            u32 h = RowHash(u32(low) + t);
            leftRow[t] = Fold(left * h ^ left);
            rightRow[t] = Fold(right * h ^ right);
        }
        for (i32 k = 0; k < count; ++k) {
            u32 t = u32(y[k] >> 16) - u32(low);
            u32 down = SmoothStep(u32(y[k]) & 0xFFFF);
            u32 l = Lerp(leftRow[t], leftRow[t + 1], down);
            u32 r = Lerp(rightRow[t], rightRow[t + 1], down);
            out[k] = Lerp(l, r, across);
        }
    }

    static constexpr i32 kRows = 160;

private:
    static constexpr u32 kGolden = 0x9E3779B9u;
    static u32 ColumnHash(u32 seed, u32 column)
    {
        return ((column * 214013u + seed) * 0xD5B132B9u + 0x41C618B1u) * (column + kGolden);
    }
    static u32 RowHash(u32 row) { return (row * 214013u + kGolden) * (row + kGolden); }
    static u32 Fold(u32 h) { return (h ^ (h >> 16)) & 0xFFFF; }
    static u32 SmoothStep(u32 t) { return (((t * t) >> 16) * (0x30000u - 2 * t)) >> 16; }
    static u32 Lerp(u32 a, u32 b, u32 s) { return (a + ((s * (b - a)) >> 16)) & 0xFFFF; }

    u32 left;
    u32 right;
    u32 across;
};

}
