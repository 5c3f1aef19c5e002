#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

// Colour-space conversions, in single precision with the constants as the
// toolkit has always used them, so that colours picked in HSL or YUV come back
// to the same bytes. The conversions back set red, green and blue and leave
// alpha alone.

// Hue in turns (0..1), lightness and saturation in 0..1.
void RGBToHSL(const CPixel* p, f32* h, f32* l, f32* s);
void HSLToRGB(CPixel* p, f32 h, f32 l, f32 s);

// Y in 0..1, U and V about -0.6..0.6.
void RGBToYUV(const CPixel* p, f32* y, f32* u, f32* v);
void YUVToRGB(CPixel* p, f32 y, f32 u, f32 v);
