#pragma once

#include "Vorlik/Imaging/Pixels/CPaintCell.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

// Row forms of the linear-light blends: n pixels at a time, each giving
// exactly the bytes of its per-pixel form, without a call per pixel. An
// output row may be one of the input rows (the same pixels, not shifted).

void BlendRowOverGamma(CPixel* dst, const CPixel* src, i32 n, const GammaTables* t);
void BlendRowOverGammaTo(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t);
void BlendRowOverOpaqueGamma(CPixel* dst, const CPixel* src, i32 n, const GammaTables* t);
void BlendRowOverOpaqueGammaTo(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t);
void BlendRowIntoPaintCellsGamma(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level,
    const GammaTables* t);

// BlendThroughHook over a row: the installed layer blend, run as its row
// form when it has one.
void BlendRowThroughHook(CPixel* out, const CPixel* base, const CPixel* layer, i32 n, const GammaTables* t);
