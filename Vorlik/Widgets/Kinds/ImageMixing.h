#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

// The mix of two straight-alpha pictures that image widgets show while they
// fade from one to the other (a hover's cross-fade). The weight w is a
// 16.16 fraction from 1 (all of a) to 65536 (all of b); colours are mixed
// as weighted by their alphas and divided by the mixed alpha again.

// One pixel: the formula itself, the reference for the row form.
CPixel MixPixels(CPixel pa, CPixel pb, i64 w);

// A row of count pixels; out may be a or b. Opaque pairs, the most of a
// button's pixels, mix their channels directly; the others divide by the
// mixed alpha through a table. Equal to MixPixels for every pixel.
void MixPixelRow(CPixel* out, const CPixel* a, const CPixel* b, i32 count, i64 w);
