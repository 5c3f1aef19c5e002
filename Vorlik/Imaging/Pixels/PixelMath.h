#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"

// Single-pixel arithmetic on straight-alpha pixels. Everything is integer,
// weights are 8-bit amounts or 16-bit alphas (alpha × 257), and divisions
// by powers of two floor. Pixel pointers may alias each other: every
// function reads all its inputs before it writes. Functions with an `out`
// argument return it.

// Splitting and grey.
void SplitARGB(const CPixel* p, u32* alpha, u32* red, u32* green, u32* blue);
void SplitRGB(const CPixel* p, u32* red, u32* green, u32* blue);
u32 PixelGrey(const CPixel* p);
// {blue, green, red, alpha}, each byte doubled into 16 bits.
void ExpandPixelTo16(u16 out[4], const CPixel* p);

// Linear mixes: every channel, alpha included, becomes a + floor((b - a) × t
// / 256), t in 0..256.
CPixel* LerpPixel(CPixel* out, const CPixel* a, const CPixel* b, u32 t);
void LerpPixelInPlace(CPixel* a, const CPixel* b, u32 t);
// Mixes without pulling colour out of a transparent side.
CPixel* LerpPixelAlphaAware(CPixel* out, const CPixel* a, const CPixel* b, u32 t);

// Move-toward blends: each colour channel d becomes d + floor((s - d + 1) ×
// n / 256) for an amount n in 1..254; 255 (or more) copies the source whole,
// 0 leaves the destination. The destination keeps its alpha.
void BlendPixel(CPixel* dst, u32 amount, const CPixel* src);
void BlendPixelOverOpaque(CPixel* dst, const CPixel* src);
CPixel* BlendPixelOverTo(CPixel* out, const CPixel* dst, const CPixel* src);
CPixel* BlendPixelOverKeepAlpha(CPixel* out, const CPixel* src, const CPixel* dst);

// Straight-alpha source-over; the result alpha is 1 - (1 - a_dst)(1 - a_src)
// and the colour is divided by it.
void BlendPixelOverCoverage(CPixel* dst, u32 coverage, const CPixel* src);
void BlendPixelOver(CPixel* dst, const CPixel* src);

// Source-over with the colours mixed in linear light through the tables.
void BlendPixelOverGamma(CPixel* dst, const CPixel* src, const GammaTables* t);
CPixel* BlendPixelOverGammaTo(CPixel* out, const CPixel* dst, const CPixel* src, const GammaTables* t);
// For a destination known to be opaque: the result is always opaque.
void BlendPixelOverOpaqueGamma(CPixel* dst, const CPixel* src, const GammaTables* t);
CPixel* BlendPixelOverOpaqueGammaTo(CPixel* out, const CPixel* dst, const CPixel* src, const GammaTables* t);
// Deposits a colour into a paint cell; gloss and level move with the same
// weights as the colour. Thickness and wetness are left alone.
void BlendIntoPaintCellGamma(CPaintCell* cell, const CPixel* src, u8 gloss, u8 level, const GammaTables* t);

// Layer compositing reaches the current composite function and the current
// layer blend mode through these two pointers. Both start out as
// BlendPixelOverOpaqueGammaTo; the document's blend-mode selector sets them
// immediately before it composites.
using PixelCompositeFunc = CPixel* (*)(CPixel* out, const CPixel* dst, const CPixel* src, const GammaTables* t);
extern PixelCompositeFunc PixelCompositeHook;
extern PixelCompositeFunc PixelBlendHook;

CPixel* ReplacePixelTo(CPixel* out, const CPixel* dst, const CPixel* src, const GammaTables* t);
// Calls PixelBlendHook on copies of the inputs, so out may be either input.
CPixel* BlendThroughHook(CPixel* out, const CPixel* base, const CPixel* layer, const GammaTables* t);

// Multiply blends; the result keeps the base's (second pixel's) alpha.
CPixel* MultiplyPixel(CPixel* out, const CPixel* tint, const CPixel* base);
CPixel* MultiplyPixelTruncated(CPixel* out, const CPixel* a, const CPixel* b);

// Bilinear interpolation with 8-bit fractions fx, fy in 0..255.
CPixel BilinearPixel(CPixel tl, CPixel tr, CPixel bl, CPixel br, u32 fx, u32 fy);
// The same, but transparent corners first borrow a neighbour's colour so that
// their own meaningless colour does not bleed into the result.
CPixel BilinearPixelAlpha(CPixel tl, CPixel tr, CPixel bl, CPixel br, u32 fx, u32 fy);
