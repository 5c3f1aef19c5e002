/*
 * Splits a 16.16 position into a pixel index and an 8-bit fraction, reads the four pixels around
 * it and leaves the mix to BilinearPixelAlpha. The plain sampler reads through AtOrClear; the
 * tiled one wraps its indices first and reads directly.
 */
#include "Vorlik/Imaging/Pixels/PixelSampling.h"

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

bool IsReadable(const CImNav* nav)
{
    return nav && nav->locked && nav->pixels;
}

CPixel At(const CImNav* nav, i32 i, i32 j)
{
    return reinterpret_cast<const CPixel*>(nav->Row(j))[i];
}

// The pixel, or transparent black outside the clip.
CPixel AtOrClear(const CImNav* nav, i32 i, i32 j)
{
    if (i < 0 || j < 0 || i >= nav->width || j >= nav->height)
        return 0;
    return At(nav, i, j);
}

// x mod size, made non-negative.
i32 Wrap(i32 value, i32 size)
{
    i32 r = value % size;
    return r < 0 ? r + size : r;
}

}

void SampleNavBilinear(CPixel* out, const CImNav* nav, i32 x, i32 y)
{
    // The shift floors, so x = -0x8000 gives index -1 with fraction 128: half outside, half column
    // 0.
    i32 ix = x >> 16;
    i32 iy = y >> 16;
    u32 fx = u32(x >> 8) & 0xFF;
    u32 fy = u32(y >> 8) & 0xFF;
    if (!IsReadable(nav) || ix < -1 || iy < -1 || ix >= nav->width || iy >= nav->height) {
        *out = 0;
        return;
    }
    *out = BilinearPixelAlpha(AtOrClear(nav, ix, iy), AtOrClear(nav, ix + 1, iy), AtOrClear(nav, ix, iy + 1),
        AtOrClear(nav, ix + 1, iy + 1), fx, fy);
}

void SampleNavBilinearTiled(CPixel* out, const CImNav* nav, i32 x, i32 y)
{
    if (!IsReadable(nav) || nav->width <= 0 || nav->height <= 0) {
        *out = 0;
        return;
    }
    i32 ix = Wrap(x >> 16, nav->width);
    i32 iy = Wrap(y >> 16, nav->height);
    // At does no bounds check, so the right and lower neighbours have to wrap to 0 at the far
    // edge.
    i32 nextX = ix + 1 < nav->width ? ix + 1 : 0;
    i32 nextY = iy + 1 < nav->height ? iy + 1 : 0;
    u32 fx = u32(x >> 8) & 0xFF;
    u32 fy = u32(y >> 8) & 0xFF;
    *out = BilinearPixelAlpha(At(nav, ix, iy), At(nav, nextX, iy), At(nav, ix, nextY), At(nav, nextX, nextY), fx, fy);
}
