#pragma once

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CImage;

namespace ShapePaint {

// The colour with its alpha scaled by a widget opacity: the top byte of
// (colour >> 8) × k, k in 1..256.
constexpr CPixel ScaleAlpha(CPixel colour, u32 k)
{
    return PixelWithAlpha(colour, ((colour >> 8) * k) >> 24);
}

// Paints rect (widget coordinates; the target's offset places it) with one
// colour: set outright when opaque, blended through the widget blend hook
// otherwise. A rectangle that misses the target paints nothing; a target
// that cannot be locked answers 5.
eResult FillRect(CImage* target, const CIntRect& rect, CPixel colour);

}
