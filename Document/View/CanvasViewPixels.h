#pragma once

#include <algorithm>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelLanes.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

// The pixel steps the canvas view's renderers share: the straight view
// (CanvasViewRender.cpp), the turned one (CanvasViewRotated.cpp) and the
// tracing image over both (CanvasViewTracing.cpp).

// The pixel of the target under widget point (x, y).
inline CPixel* TargetPixel(CImage* target, i32 x, i32 y)
{
    return target->PixelRow(y + target->offsetY) + x + target->offsetX;
}

// The part of clip that lies on the target, in widget coordinates.
inline CIntRect OnTarget(const CIntRect& clip, const CImage* target)
{
    CIntRect area = clip;
    CIntRect bounds(-target->offsetX, -target->offsetY, target->width - target->offsetX,
        target->height - target->offsetY);
    if (!area.Intersect(bounds))
        return CIntRect();
    return area;
}

// The smoothstep weight of a 16-bit fraction, as an 8-bit amount.
inline u32 SmoothWeight(u32 f)
{
    return u32(((u64(f) * f >> 16) * (0x30000u - 2u * f)) >> 24);
}

// Average colour of a block of source pixels, opaque.
inline CPixel AverageBlock(const CImage* image, i32 x0, i32 x1, i32 y0, i32 y1)
{
    x1 = std::min(std::max(x1, x0 + 1), image->width);
    y1 = std::min(std::max(y1, y0 + 1), image->height);
    u64 r = 0, g = 0, b = 0;
    for (i32 y = y0; y < y1; ++y) {
        const CPixel* row = image->PixelRow(y);
        for (i32 x = x0; x < x1; ++x) {
            r += PixelRed(row[x]);
            g += PixelGreen(row[x]);
            b += PixelBlue(row[x]);
        }
    }
    u64 n = u64(x1 - x0) * u64(y1 - y0);
    auto avg = [n](u64 v) { return u32((v + n / 2) / n); };
    return 0xFF000000u | (avg(r) << 16) | (avg(g) << 8) | avg(b);
}

// The same sums as BilinearPixel, kept in line for the zoomed rows.
inline CPixel MixFour(CPixel tl, CPixel tr, CPixel bl, CPixel br, u32 fx, u32 fy)
{
    fx &= 0xFF;
    fy &= 0xFF;
    return MixPixelLanes(MixPixelLanes(tl, tr, fx), MixPixelLanes(bl, br, fx), fy);
}
