#pragma once

// The per-pixel arithmetic of the linear-light blends, shared by the
// per-pixel forms and the row forms so that both give the same bytes.

#include "Vorlik/Imaging/Pixels/CPaintCell.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace gamma_blend {

// Source-over in linear light. Alphas are widened to 16 bits as alpha × 257;
// colours go through the 12-bit linear tables, are mixed there and come back
// through the inverse table.

// Over an opaque destination: Ld + ((Ls - Ld) × α) >> 16 per channel, with
// an arithmetic shift so that darkening floors like brightening.
inline CPixel OverOpaque(CPixel d, CPixel s, u32 alpha, const GammaTables* t)
{
    CPixel result = kPixelAlphaMask;
    for (u32 shift = 0; shift < 24; shift += 8) {
        i32 ld = t->toLinear[(d >> shift) & 0xFF];
        i32 ls = t->toLinear[(s >> shift) & 0xFF];
        i32 l = ld + (((ls - ld) * i32(alpha)) >> 16);
        result |= CPixel(t->fromLinear[l]) << shift;
    }
    return result;
}

// Over a partly transparent destination with the destination weight w; the
// colour is divided by the combined coverage gamma. α + w never exceeds
// gamma for byte alphas, so the quotient stays within the table; the clamp
// keeps a hand-made weight from reading past it.
inline CPixel OverPartial(CPixel d, CPixel s, u32 alpha, u32 w, u32 gamma, const GammaTables* t)
{
    CPixel result = (gamma >> 8) << kPixelAlphaShift;
    for (u32 shift = 0; shift < 24; shift += 8) {
        u32 ld = t->toLinear[(d >> shift) & 0xFF];
        u32 ls = t->toLinear[(s >> shift) & 0xFF];
        u32 l = (ls * alpha + ld * w) / gamma;
        if (l > 4095)
            l = 4095;
        result |= CPixel(t->fromLinear[l]) << shift;
    }
    return result;
}

inline u32 CombinedCoverage(u32 alpha, u32 beta)
{
    return 65535 - (((65535 - beta) * (65535 - alpha)) >> 16);
}

// Division by a combined coverage g through a multiplier: for
// m = floor(2^48 / g) + 1, (n × m) >> 48 equals n / g for every n below
// 2^48 / g, far above the 4095 × g the blends of byte alphas reach (the
// tests check every quotient of every pair of byte alphas). One division
// per pixel then serves its three channels, or five in a paint cell.
// The floor comes from a double division, several times quicker than a
// 64-bit integer one: for every g from 1 to 65535 the rounded quotient
// 2^48 / g truncates to the integer quotient (the tests check each g).
inline u64 CoverageMultiplier(u32 gamma)
{
    return u64(281474976710656.0 / double(gamma)) + 1;
}

inline u32 DivideByCoverage(u32 n, u64 multiplier)
{
    return u32((u64(n) * multiplier) >> 48);
}

// OverPartial with the division through the multiplier, for byte alphas.
inline CPixel OverPartialByMultiplier(CPixel d, CPixel s, u32 alpha, u32 w, u32 gamma, const GammaTables* t)
{
    u64 m = CoverageMultiplier(gamma);
    CPixel result = (gamma >> 8) << kPixelAlphaShift;
    for (u32 shift = 0; shift < 24; shift += 8) {
        u32 ld = t->toLinear[(d >> shift) & 0xFF];
        u32 ls = t->toLinear[(s >> shift) & 0xFF];
        u32 l = DivideByCoverage(ls * alpha + ld * w, m);
        if (l > 4095)
            l = 4095;
        result |= CPixel(t->fromLinear[l]) << shift;
    }
    return result;
}

// The full form: src over dst whatever their alphas. The row forms divide
// through the multiplier, the per-pixel forms by plain division.
template<bool ByMultiplier = false>
inline CPixel OverGamma(CPixel d, CPixel s, const GammaTables* t)
{
    u32 alpha = PixelAlpha(s) * 257;
    if (alpha == 0)
        return d;
    if (alpha == 65535)
        return s;
    u32 beta = PixelAlpha(d) * 257;
    if (beta == 0)
        return s;
    if (beta == 65535)
        return OverOpaque(d, s, alpha, t);
    u32 gamma = CombinedCoverage(alpha, beta);
    u32 w = (beta * (65536 - alpha)) >> 16;
    if constexpr (ByMultiplier)
        return OverPartialByMultiplier(d, s, alpha, w, gamma, t);
    else
        return OverPartial(d, s, alpha, w, gamma, t);
}

inline CPixel OverOpaqueGamma(CPixel d, CPixel s, const GammaTables* t)
{
    u32 alpha = PixelAlpha(s) * 257;
    if (alpha == 0)
        return d;
    if (alpha == 65535)
        return s;
    return OverOpaque(d, s, alpha, t);
}

// gloss + floor((target - gloss) × α / 65536), floored toward minus infinity.
inline u8 MoveLevelToward(u8 level, u8 target, u32 alpha)
{
    i32 delta = i32(target) - i32(level);
    return u8(i32(level) + ((delta * i32(alpha)) >> 16));
}

// The paint-cell deposit of one source pixel.
template<bool ByMultiplier = false>
inline void IntoCell(CPaintCell* cell, CPixel s, u8 gloss, u8 level, const GammaTables* t)
{
    CPixel d = cell->colour;
    u32 alpha = PixelAlpha(s) * 257;
    if (alpha == 0)
        return;
    u32 cellAlpha = PixelAlpha(d);
    if (alpha == 65535 || cellAlpha == 0) {
        cell->colour = s;
        cell->gloss = gloss;
        cell->valueLevel = level;
        return;
    }
    if (cellAlpha == 255) {
        cell->colour = OverOpaque(d, s, alpha, t);
        cell->gloss = MoveLevelToward(cell->gloss, gloss, alpha);
        cell->valueLevel = MoveLevelToward(cell->valueLevel, level, alpha);
        return;
    }
    // Unlike the other full forms the destination weight uses 65535 - α
    // here; the cell's gloss and level are mixed with the same weights.
    u32 beta = cellAlpha * 257;
    u32 gamma = CombinedCoverage(alpha, beta);
    u32 w = (beta * (65535 - alpha)) >> 16;
    if constexpr (ByMultiplier) {
        u64 m = CoverageMultiplier(gamma);
        cell->colour = OverPartialByMultiplier(d, s, alpha, w, gamma, t);
        cell->gloss = u8(DivideByCoverage(gloss * alpha + cell->gloss * w, m));
        cell->valueLevel = u8(DivideByCoverage(level * alpha + cell->valueLevel * w, m));
    } else {
        cell->colour = OverPartial(d, s, alpha, w, gamma, t);
        cell->gloss = u8((gloss * alpha + cell->gloss * w) / gamma);
        cell->valueLevel = u8((level * alpha + cell->valueLevel * w) / gamma);
    }
}

} // namespace gamma_blend
