#pragma once

#include "Vorlik/Imaging/Pixels/CPixel.h"

// Two channels per multiply. A word masked with 0x00FF00FF holds two 8-bit
// lanes 16 bits apart (red and blue; shifted down by 8, alpha and green).
//
// Each mix is written as floor((x × (256 - t) + y × t) / 256), which equals
// x + floor((y - x) × t / 256) because x is an integer, but never goes
// negative. With x ≤ 255, y ≤ 256 and the sum of the two weights 256, one
// lane's sum is at most 255 × 256 + t < 65536: it never carries into the lane
// above, and the bits that the upper lane shifts down into the gap between
// the lanes are masked off. Each lane is therefore computed exactly as if it
// were alone.

// x + floor((y - x) × t / 256) in both lanes; lanes of x ≤ 255, of y ≤ 256,
// t ≤ 256 (t ≤ 254 when a lane of y is 256).
inline u32 MixLanes(u32 x, u32 y, u32 t)
{
    return ((x * (256 - t) + y * t) >> 8) & kPixelRedBlueMask;
}

// All four channels of a and b mixed by t in 0..256.
inline CPixel MixPixelLanes(CPixel a, CPixel b, u32 t)
{
    u32 redBlue = MixLanes(a & kPixelRedBlueMask, b & kPixelRedBlueMask, t);
    u32 alphaGreen = MixLanes((a >> 8) & kPixelRedBlueMask, (b >> 8) & kPixelRedBlueMask, t);
    return redBlue | (alphaGreen << 8);
}

// Red, green and blue of dst moved toward src by d + floor((s - d + 1) × n
// / 256), n in 1..254; the alpha of dst stays. Red and blue travel as a pair
// with 0x00010001 added to the source lanes; green goes alone.
inline CPixel MovePixelColourToward(CPixel dst, CPixel src, u32 n)
{
    u32 redBlue = MixLanes(dst & kPixelRedBlueMask, (src & kPixelRedBlueMask) + 0x00010001, n);
    u32 green = (PixelGreen(dst) * (256 - n) + (PixelGreen(src) + 1) * n) >> 8;
    return (dst & kPixelAlphaMask) | redBlue | (green << kPixelGreenShift);
}
