#pragma once

#include "Vorlik/Imaging/Pixels/CPaintCell.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"

// The linear-light row blends eight pixels at a time with AVX2, for
// processors without AVX-512; the row forms pick them at run time and
// finish each row with the per-pixel arithmetic. Each gives exactly the
// bytes of the per-pixel forms.

namespace gamma_blend_avx2 {

// Whether this processor and its system run these forms.
bool Available();

// src over dst into out for the leading multiple of eight of n pixels;
// returns how many pixels were done. `opaqueDst` takes every destination as
// opaque, as BlendPixelOverOpaqueGamma does. out may be dst or src.
i32 OverRow(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t, bool opaqueDst);

// src deposited into a row of paint cells with the given gloss and level,
// for the leading multiple of eight of n cells; returns how many were done.
i32 IntoCellsRow(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level, const GammaTables* t);

// floor(n / g) lane by lane as OverRow divides, for n below 2^28, g in
// 1..65536 and quotients below 4096; for the tests.
void DivideRow(const u32* numerators, const u32* divisors, u32* quotients, i32 n);

} // namespace gamma_blend_avx2
