#include "Vorlik/Platform/vPresentPixels.h"

#include <algorithm>
#include <cstring>

namespace {

// c × a / 255 rounded, exact for 8-bit c and a.
inline u32 MulDiv255(u32 c, u32 a)
{
    u32 t = c * a + 0x80;
    return (t + (t >> 8)) >> 8;
}

}

u32 PremultiplyPixel(u32 pixel)
{
    u32 a = pixel >> 24;
    if (a == 255)
        return pixel;
    if (a == 0)
        return 0;
    u32 r = MulDiv255((pixel >> 16) & 0xFF, a);
    u32 g = MulDiv255((pixel >> 8) & 0xFF, a);
    u32 b = MulDiv255(pixel & 0xFF, a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

namespace {

constexpr i32 kBlock = 8;

// True when all pixels of the block are opaque.
inline bool BlockIsOpaque(const u32* p)
{
    u32 all = p[0] & p[1] & p[2] & p[3] & p[4] & p[5] & p[6] & p[7];
    return (all >> 24) == 255;
}

}

void PremultiplyRow(const u32* source, u32* target, i32 count)
{
    i32 i = 0;
    while (i + kBlock <= count) {
        // Opaque runs, the common case for a window, are found a block at a
        // time and copied whole.
        i32 run = i;
        while (run + kBlock <= count && BlockIsOpaque(source + run))
            run += kBlock;
        if (run > i) {
            std::memcpy(target + i, source + i, size_t(run - i) * 4);
            i = run;
            continue;
        }
        for (i32 end = i + kBlock; i < end; ++i)
            target[i] = PremultiplyPixel(source[i]);
    }
    for (; i < count; ++i)
        target[i] = PremultiplyPixel(source[i]);
}

namespace {

i32 FloorDiv(i32 a, i32 b)
{
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

i32 CeilDiv(i32 a, i32 b)
{
    return a / b + (a % b != 0 && a > 0 ? 1 : 0);
}

}

CIntRect ScreenReachOfChange(const CIntRect& changed, i32 scale)
{
    // Shown at its own size, a screen pixel is the picture's pixel alone.
    if (scale <= 1 || changed.IsEmpty())
        return changed;
    CIntRect screen(changed.left * scale - 1, changed.top * scale - 1, changed.right * scale + 1,
        changed.bottom * scale + 1);
    return CIntRect(FloorDiv(screen.left, scale), FloorDiv(screen.top, scale), CeilDiv(screen.right, scale),
        CeilDiv(screen.bottom, scale));
}

void UnpremultiplyRow(const u32* source, u32* target, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        const u32 pixel = source[i];
        const u32 a = pixel >> 24;
        if (a == 255 || a == 0) {
            target[i] = a ? pixel : 0;
            continue;
        }
        auto straight = [a](u32 c) { return std::min<u32>(255, (c * 255 + a / 2) / a); };
        target[i] = (a << 24) | (straight((pixel >> 16) & 0xFF) << 16) | (straight((pixel >> 8) & 0xFF) << 8)
            | straight(pixel & 0xFF);
    }
}
