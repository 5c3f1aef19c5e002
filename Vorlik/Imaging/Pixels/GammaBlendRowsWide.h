#pragma once

#include "Vorlik/Imaging/Pixels/CPaintCell.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"

// The linear-light row blends sixteen pixels at a time with AVX-512 (with
// the byte permutes of VBMI), for processors that have them; the row forms
// pick them at run time and finish each row with the per-pixel arithmetic.
// Each gives exactly the bytes of the per-pixel forms.

namespace gamma_blend_wide {

// Whether this processor and its system run the wide forms.
bool Available();

// Whether the row forms use vector forms (by default when the processor
// has them; see GammaBlendLevel.h); turned off by the tests and benchmarks
// to run the rows through the per-pixel arithmetic alone on the same
// processor, and on again to the widest level it has.
bool InUse();
void SetInUse(bool inUse);

// src over dst into out for the leading multiple of sixteen of n pixels;
// returns how many pixels were done. `opaqueDst` takes every destination as
// opaque, as BlendPixelOverOpaqueGamma does. out may be dst or src.
i32 OverRow(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t, bool opaqueDst);

// src deposited into a row of paint cells with the given gloss and level,
// for the leading multiple of sixteen of n cells; returns how many were done.
i32 IntoCellsRow(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level, const GammaTables* t);

// floor(n / g) lane by lane as OverRow divides, for n below 2^28, g in
// 1..65535 and quotients below 4096; for the tests, which check it at every
// quotient's edges.
void DivideRow(const u32* numerators, const u32* divisors, u32* quotients, i32 n);

} // namespace gamma_blend_wide
