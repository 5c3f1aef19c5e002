#pragma once

#include <array>
#include <cmath>
#include <initializer_list>

#include "Tools/Base/CToolBase.h"
#include "Vorlik/Core/RoundFloat.h"

// Cell arithmetic the dry-media tools share.
namespace paint_math {

// A 16-bit noise value over 65535, as the single-precision quotient. The
// product with the double reciprocal rounds to the same float for every
// 16-bit value and spares a division per load entry.
inline f32 NoiseFraction(u32 n)
{
    return n <= 0xFFFF ? f32(f64(n) * (1.0 / 65535.0)) : f32(n) / 65535.0f;
}

// A level byte over 255, from a table of the quotients.
inline constexpr std::array<f32, 256> kLevelFractions = [] {
    std::array<f32, 256> table {};
    for (u32 i = 0; i < 256; ++i)
        table[i] = f32(i) / 255.0f;
    return table;
}();

inline f32 LevelFraction(u32 level) { return level < 256 ? kLevelFractions[level] : f32(level) / 255.0f; }

// std::round without the library call: halves away from zero. Below 2^52
// the fraction x − trunc(x) is exact, so the comparison with 0.5 decides as
// round does; larger values, infinities and NaN go to round itself.
inline f64 RoundHalfAway(f64 x)
{
    if (!(x > -4503599627370496.0 && x < 4503599627370496.0))
        return std::round(x);
    f64 whole = f64(i64(x));
    f64 fraction = x - whole;
    if (fraction >= 0.5)
        return whole + 1.0;
    if (fraction <= -0.5)
        return whole - 1.0;
    // round keeps the sign of a value that rounds to zero.
    return std::copysign(whole, x);
}

inline f32 ClampUnit(f32 value) { return !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value); }

inline f32 Gauss(f32 x)
{
    f32 k = 3.5f * x;
    return std::exp(-(k * k) / 2.0f);
}

// Softens a dab's ends by its kind: a tap is a round spot, a first or
// closing dab fades along the stroke, the halves of a corner fade toward
// the corner. Ordinary dabs are left as they are.
inline f32 ShapeEdge(f32 pa, i32 kind, f32 u, f32 v)
{
    f32 sh;
    f32 lo = 0.0f;
    f32 hi = 0.3f;
    switch (kind) {
    case kDabSingle:
        sh = Gauss(u - 0.5f) * Gauss(v - 0.5f);
        lo = 0.3f;
        hi = 0.63f;
        break;
    case kDabFirst:
        sh = Gauss(v - 0.5f) * Gauss(std::fmin(1.0f, std::fmax(0.0f, 1.35f - 1.5f * u)));
        break;
    case kDabLast:
        sh = Gauss(v - 0.5f) * Gauss(std::fmax(0.0f, 1.5f * u - 0.35f));
        break;
    case kDabCornerIn:
        sh = Gauss(v - 0.5f) * Gauss(1.0f - u);
        break;
    case kDabCornerOut:
        sh = Gauss(v - 0.5f) * Gauss(u);
        break;
    default:
        return pa;
    }
    if (sh <= lo)
        return 0.0f;
    if (sh < hi)
        return pa * (sh - lo) / (hi - lo);
    return pa;
}

// How deep a grain value lies between the grain range of the two heads
// blended at u along the dab: 0 at the top of the grain, 1 at the bottom,
// 0 where the range is flat.
inline f32 GrainDepth(const CHeadState& previous, const CHeadState& current, i32 grain, f32 u)
{
    i32 sm = RoundFloatToInt(256.0f * u);
    i32 glo = previous.grainLow + (((current.grainLow - previous.grainLow) * sm) >> 8);
    i32 ghi = previous.grainHigh + (((current.grainHigh - previous.grainHigh) * sm) >> 8);
    if (ghi == glo)
        return 0.0f;
    if (ghi > glo)
        grain = grain < glo ? glo : (grain > ghi ? ghi : grain);
    return 1.0f - f32(grain - glo) / f32(ghi - glo);
}

// The grain depth of the wax and chalk tools: 0.95 at the top of the range
// down to -0.05 at its bottom, -0.05 everywhere where the range is flat.
inline f32 GrainTopDepth(const CHeadState& previous, const CHeadState& current, i32 grain, f32 u)
{
    i32 sm = RoundFloatToInt(256.0f * u);
    i32 glo = previous.grainLow + (((current.grainLow - previous.grainLow) * sm) >> 8);
    i32 ghi = previous.grainHigh + (((current.grainHigh - previous.grainHigh) * sm) >> 8);
    if (ghi == glo)
        return -0.05f;
    if (ghi > glo)
        grain = grain < glo ? glo : (grain > ghi ? ghi : grain);
    return 0.95f - f32(grain - glo) / f32(ghi - glo);
}

// Scales a colour's alpha by k / 256: the alpha byte becomes the top byte
// of (colour >> 8) × k.
inline CPixel ScaleAlpha(CPixel colour, u32 k) { return (colour & 0xFFFFFFu) | ((((colour >> 8) * k) >> 24) << 24); }

// The size curve the crayon and the chalk share.
inline f32 WaxDabSize(f32 size, f32 pressure)
{
    f32 f = (10.0f * (1.0f - std::sqrt(1.0f - pressure * pressure)) + 40.0f) * size / 50.0f;
    return 2.5f + (75.0f - 2.5f) * f;
}

struct PropertyRow {
    u32 id;
    u32 kind;
};

inline void AddProperties(vCArray<CToolProperty*>* list, std::initializer_list<PropertyRow> rows)
{
    for (const PropertyRow& row : rows) {
        CToolProperty* property = new CToolProperty(row.id, row.kind);
        if (property && list->Add(property) != eSuccess)
            delete property;
    }
}

}
