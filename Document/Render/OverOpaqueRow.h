#pragma once

#include "Vorlik/Imaging/Pixels/PixelMath.h"

// out[i] = OverOpaqueGamma(out[i], colours[i]) through the global gamma
// tables, for count pixels; a clear colour leaves its pixel as it was. The
// path is a ShadeTermsRow.h path: kShadePathAVX2 takes eight pixels
// at a time and kShadePathAVX512 sixteen, with the same integer arithmetic;
// the others take one.
void OverOpaqueRow(CPixel* out, const CPixel* colours, i32 count, i32 path);
