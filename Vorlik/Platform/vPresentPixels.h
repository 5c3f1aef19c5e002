#pragma once

#include "Vorlik/Core/Types.h"

// Straight 0xAARRGGBB pixels to the premultiplied form cairo's image
// surfaces hold: each colour times alpha / 255, rounded to nearest.
void PremultiplyRow(const u32* source, u32* target, i32 count);
u32 PremultiplyPixel(u32 pixel);
