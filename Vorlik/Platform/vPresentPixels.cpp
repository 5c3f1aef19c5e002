#include "Vorlik/Platform/vPresentPixels.h"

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

void PremultiplyRow(const u32* source, u32* target, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        u32 pixel = source[i];
        // Opaque runs, the common case for a window, are plain copies.
        target[i] = (pixel >> 24) == 255 ? pixel : PremultiplyPixel(pixel);
    }
}
