#pragma once

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"

// Straight 0xAARRGGBB pixels to the premultiplied form cairo's image
// surfaces hold: each colour times alpha / 255, rounded to nearest.
void PremultiplyRow(const u32* source, u32* target, i32 count);
u32 PremultiplyPixel(u32 pixel);

// The part of a window, in the picture's pixels, whose screen pixels change
// when `changed` of the picture changes and the picture is shown `scale`
// times enlarged. The enlarging filter gives each screen pixel a share of
// the picture's pixels on both sides of it, so the screen pixel just
// outside each edge of the change changes too: that one screen pixel more,
// rounded outward to whole picture pixels, is redrawn, or a 1-pixel trace
// of what was there stays on the screen.
CIntRect ScreenReachOfChange(const CIntRect& changed, i32 scale);
// The inverse, rounded: straight pixels from premultiplied ones.
void UnpremultiplyRow(const u32* source, u32* target, i32 count);
