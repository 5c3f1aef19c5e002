#pragma once

#include "Vorlik/Imaging/Pixels/PixelMath.h"

// The three byte values of the shading sums (8.16 fixed point) after their
// overflow has spilled into the other channels, with the alpha given.
CPixel SpillChannels(i64 red, i64 green, i64 blue, u32 alpha);

// Lights count pixels from their row weights: each channel c becomes
// c × weight + 768 × specular, spilled as SpillChannels spills it; a clear
// pixel becomes 0. A path of kShadePathAVX2 (ShadeTermsRow.h) takes eight
// pixels at a time and kShadePathAVX512 sixteen, in 32 bits while the
// weights keep every sum there, spilling in 64-bit lanes; the same bits.
void LitRow(CPixel* pixels, const i32* weight, const i32* specular, i32 count, i32 path);
