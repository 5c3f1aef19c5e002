#pragma once

#include "Vorlik/Core/Types.h"

// The per-channel formulas of the separable blend modes, a the base channel
// and b the layer's, both 0..255: the definitions, which the mode functions
// compute directly or look up in tables made from them while compiling.
namespace blend_formulas {

constexpr i32 Clamp255(i32 v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// condition ? yes : no without a branch: the halves of these modes depend on
// the pixel, so a branch would be mispredicted half the time.
constexpr i32 Pick(bool condition, i32 yes, i32 no)
{
    i32 mask = -i32(condition);
    return (yes & mask) | (no & ~mask);
}

constexpr i32 Darken(i32 a, i32 b) { return a < b ? a : b; }
constexpr i32 Lighten(i32 a, i32 b) { return a > b ? a : b; }
constexpr i32 Multiply(i32 a, i32 b) { return (a * b) >> 8; }
constexpr i32 Screen(i32 a, i32 b) { return 255 - (((255 - a) * (255 - b)) >> 8); }
constexpr i32 Overlay(i32 a, i32 b)
{
    return Pick(a > 127, 255 - (((256 - b) * (255 - a)) >> 7), (a * (b + 1)) >> 7);
}
constexpr i32 HardLight(i32 a, i32 b)
{
    return Pick(b > 127, 255 - (((256 - b) * (255 - a)) >> 7), ((b + 1) * a) >> 7);
}
// The division by 128 floors, as an arithmetic shift does.
constexpr i32 SoftLight(i32 a, i32 b) { return a - (((a - (((a + 1) * a) >> 8)) * (128 - b)) >> 7); }
constexpr i32 Difference(i32 a, i32 b) { return a > b ? a - b : b - a; }
constexpr i32 Exclusion(i32 a, i32 b) { return a + b - ((a * b) >> 7); }
constexpr i32 ColourDodge(i32 a, i32 b) { return b == 255 ? 255 : Clamp255((a << 8) / (255 - b)); }
constexpr i32 ColourBurn(i32 a, i32 b) { return b == 0 ? 0 : Clamp255(255 - ((255 - a) << 8) / b); }
constexpr i32 LinearBurn(i32 a, i32 b) { return Clamp255(a + b - 255); }
constexpr i32 LinearDodge(i32 a, i32 b) { return Clamp255(a + b); }
constexpr i32 VividLight(i32 a, i32 b)
{
    // Both halves with denominators kept off zero, then the right one.
    i32 burn = Pick(b == 0, 0, Clamp255(255 - ((255 - a) << 7) / (b | i32(b == 0))));
    i32 dodge = Pick(b == 255, 255, Clamp255((a << 7) / ((255 - b) | i32(b == 255))));
    return Pick(b <= 127, burn, dodge);
}
constexpr i32 LinearLight(i32 a, i32 b) { return Clamp255(a + 2 * b - 255); }
constexpr i32 PinLight(i32 a, i32 b) { return 2 * b > 254 ? Lighten(a, 2 * b - 255) : Darken(a, 2 * b); }
constexpr i32 HardMix(i32 a, i32 b) { return Pick(b >= 255 - a, 255, 0); }

}
