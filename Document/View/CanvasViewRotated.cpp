// The turned canvas view: each view pixel samples the display image at its
// turned place, mixed between pixels or averaged over the block a zoomed
// out pixel covers, over the ground and the canvas's shadow.
#include <algorithm>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/View/CanvasViewPixels.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

constexpr f32 kTwoPi = 6.2831855f;

}

// One sample of the display image for the turned view, at (u, v) in 16.16
// image pixels: transparent beyond the one-pixel rim, faded across it.
CPixel CCanvas::SampleTurned(i64 u, i64 v, bool smooth) const
{
    const CImage* image = displayImage;
    i64 ix = u >> 16;
    i64 iy = v >> 16;
    i32 w = image->width;
    i32 h = image->height;
    if (ix < -1 || iy < -1 || ix > w - 1 || iy > h - 1)
        return 0;
    u32 fxs = u32(u & 0xFFFF);
    u32 fys = u32(v & 0xFFFF);
    u32 fx = smooth ? SmoothWeight(fxs) : fxs >> 8;
    u32 fy = smooth ? SmoothWeight(fys) : fys >> 8;
    i32 x0 = i32(std::clamp<i64>(ix, 0, w - 1));
    i32 x1 = i32(std::clamp<i64>(ix + 1, 0, w - 1));
    i32 y0 = i32(std::clamp<i64>(iy, 0, h - 1));
    i32 y1 = i32(std::clamp<i64>(iy + 1, 0, h - 1));
    const CPixel* r0 = image->PixelRow(y0);
    const CPixel* r1 = image->PixelRow(y1);
    CPixel p = MixFour(r0[x0], r0[x1], r1[x0], r1[x1], fx, fy);
    u32 fade = 256 * 256;
    u32 factorX = ix == -1 ? fx + 1 : (ix == w - 1 ? 256 - fx : 256);
    u32 factorY = iy == -1 ? fy + 1 : (iy == h - 1 ? 256 - fy : 256);
    u32 scale = factorX * factorY;
    if (scale == fade)
        return p;
    u32 a = u32((u64(PixelAlpha(p)) * scale) >> 16);
    return (p & 0x00FFFFFFu) | (a << 24);
}

eResult CCanvas::RenderViewRotated(const CIntRect& clipIn, CImage* target)
{
    CIntRect clip = OnTarget(clipIn, target);
    if (clip.IsEmpty())
        return eSuccess;
    const CImage* image = displayImage;
    if (!image || !image->pixels || image->width < 1 || image->height < 1)
        return eOutOfMemory;
    f64 angle = -f64(kTwoPi * rotation);
    f64 c = std::cos(angle), s = std::sin(angle);
    f64 mx = f64((viewRect.left + viewRect.right) >> 1);
    f64 my = f64((viewRect.top + viewRect.bottom) >> 1);
    f64 sx = flipHorizontal ? -1.0 : 1.0;
    f64 sy = flipVertical ? -1.0 : 1.0;
    f64 z = f64(zoom);
    bool smooth = !rotateAboutWindow;
    bool average = zoom <= 0.5001f;
    i64 block = RoundFloatToInt(65536.0f / zoom);
    CPixel shadow = shadowColour;
    for (i32 y = clip.top; y < clip.bottom; ++y) {
        // The unrotated view point of the row's pixel in the centre column
        // and its steps: each pixel is reached in whole steps from there, so
        // that it comes out the same whichever rectangle it is drawn in, and
        // moves unchanged with the painting when the view scrolls.
        f64 dx = 0.0, dy = f64(y) - my;
        f64 ux = mx + dx * c - dy * s;
        f64 uy = my + dx * s + dy * c;
        // Mirrored against the last pixel, as the aligned path mirrors.
        auto toImageX = [&](f64 vx) { return flipHorizontal ? f64(width - 1) - (vx - viewRect.left) / z : (vx - viewRect.left) / z; };
        auto toImageY = [&](f64 vy) { return flipVertical ? f64(height - 1) - (vy - viewRect.top) / z : (vy - viewRect.top) / z; };
        i64 u = i64(std::floor(toImageX(ux) * 65536.0 + 0.5));
        i64 v = i64(std::floor(toImageY(uy) * 65536.0 + 0.5));
        i64 du = i64(std::floor(sx * c / z * 65536.0 + 0.5));
        i64 dv = i64(std::floor(sy * s / z * 65536.0 + 0.5));
        i64 vxFixed = i64(std::floor(ux * 65536.0 + 0.5));
        i64 vyFixed = i64(std::floor(uy * 65536.0 + 0.5));
        i64 dvx = i64(std::floor(c * 65536.0 + 0.5));
        i64 dvy = i64(std::floor(s * 65536.0 + 0.5));
        i64 steps = i64(clip.left) - i64(mx);
        u += du * steps;
        v += dv * steps;
        vxFixed += dvx * steps;
        vyFixed += dvy * steps;
        CPixel* out = TargetPixel(target, clip.left, y);
        for (i32 x = clip.left; x < clip.right; ++x, ++out, u += du, v += dv, vxFixed += dvx, vyFixed += dvy) {
            CPixel p;
            if (average) {
                // The block starts at the sample's pixel, mirrored or not.
                i64 bu = u, bv = v;
                i64 cu = (bu + block / 2) >> 16, cv = (bv + block / 2) >> 16;
                p = (cu < 0 || cv < 0 || cu >= image->width || cv >= image->height)
                    ? 0
                    : AverageBlock(image, i32(std::clamp<i64>(bu >> 16, 0, image->width - 1)),
                          i32((bu + block) >> 16), i32(std::clamp<i64>(bv >> 16, 0, image->height - 1)),
                          i32((bv + block) >> 16));
            } else {
                p = SampleTurned(u, v, smooth);
            }
            u32 a = PixelAlpha(p);
            if (a > 254) {
                *out = p;
                continue;
            }
            CPixel ground = ViewGroundAt(x, y);
            BlendPixel(&ground, ShadowAmountBetween(vxFixed, vyFixed), &shadow);
            BlendPixel(&ground, a, &p);
            *out = ground;
        }
    }
    return RenderTracingOverlay(clip, target);
}
