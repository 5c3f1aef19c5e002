#pragma once

#include "Vorlik/Core/Types.h"

// One 32-bit pixel 0xAARRGGBB with straight (not premultiplied) alpha. On
// this little-endian machine its bytes lie in memory as blue, green, red,
// alpha. It is a plain integer so that pixel buffers, navigators and the
// blend-function pointers can all use the same type without casts.
using CPixel = u32;

constexpr u32 kPixelAlphaShift = 24;
constexpr u32 kPixelRedShift = 16;
constexpr u32 kPixelGreenShift = 8;
constexpr u32 kPixelBlueShift = 0;

// Red with blue, and alpha with green: the two halves of the paired-channel
// arithmetic, each a pair of 8-bit lanes spaced 16 bits apart.
constexpr u32 kPixelRedBlueMask = 0x00FF00FF;
constexpr u32 kPixelAlphaGreenMask = 0xFF00FF00;
constexpr u32 kPixelColourMask = 0x00FFFFFF;
constexpr u32 kPixelAlphaMask = 0xFF000000;

constexpr u32 PixelAlpha(CPixel p) { return p >> kPixelAlphaShift; }
constexpr u32 PixelRed(CPixel p) { return (p >> kPixelRedShift) & 0xFF; }
constexpr u32 PixelGreen(CPixel p) { return (p >> kPixelGreenShift) & 0xFF; }
constexpr u32 PixelBlue(CPixel p) { return p & 0xFF; }

// Channels above 255 are cut to their low byte, so no channel can spill
// into its neighbour.
constexpr CPixel MakePixel(u32 alpha, u32 red, u32 green, u32 blue)
{
    return ((alpha & 0xFF) << kPixelAlphaShift) | ((red & 0xFF) << kPixelRedShift)
        | ((green & 0xFF) << kPixelGreenShift) | (blue & 0xFF);
}

constexpr CPixel PixelWithAlpha(CPixel colour, u32 alpha)
{
    return (colour & kPixelColourMask) | ((alpha & 0xFF) << kPixelAlphaShift);
}

// Channel i counted from the least significant byte: 0 blue, 1 green, 2 red,
// 3 alpha; and the pixel with that channel replaced.
constexpr u32 PixelChannel(CPixel p, u32 index) { return (p >> (index * 8)) & 0xFF; }
constexpr CPixel PixelWithChannel(CPixel p, u32 index, u32 value)
{
    return (p & ~(u32(0xFF) << (index * 8))) | ((value & 0xFF) << (index * 8));
}
