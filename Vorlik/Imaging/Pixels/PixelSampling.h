#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CImNav;

// Bilinear samples of a 32-bit navigator at 16.16 fixed-point positions in
// its pixel space (pixel (i, j) covers [i, i + 1) × [j, j + 1) from its
// top-left corner). Transparent neighbours do not lend their colour.

// Outside the navigator counts as transparent, so the image fades out over
// one pixel beyond each edge; further out the sample is 0. An unlocked
// navigator samples as 0 everywhere.
void SampleNavBilinear(CPixel* out, const CImNav* nav, i32 x, i32 y);

// The navigator repeats in both directions. An empty or unlocked navigator
// samples as 0.
void SampleNavBilinearTiled(CPixel* out, const CImNav* nav, i32 x, i32 y);
