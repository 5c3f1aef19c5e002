#pragma once

#include <array>

#include "Vorlik/Core/Types.h"

// The per-channel formulas of the separable blend modes, a the base channel
// and b the layer's, both 0..255. The plain forms are the definitions; the
// mode functions use the quick forms where one exists, which divide through
// a reciprocal and must equal the plain forms for every pair.
namespace blend_formulas {

inline i32 Clamp255(i32 v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// condition ? yes : no without a branch: the halves of these modes depend on
// the pixel, so a branch would be mispredicted half the time.
inline i32 Pick(bool condition, i32 yes, i32 no)
{
    i32 mask = -i32(condition);
    return (yes & mask) | (no & ~mask);
}

inline i32 Darken(i32 a, i32 b) { return a < b ? a : b; }
inline i32 Lighten(i32 a, i32 b) { return a > b ? a : b; }
inline i32 Multiply(i32 a, i32 b) { return (a * b) >> 8; }
inline i32 Screen(i32 a, i32 b) { return 255 - (((255 - a) * (255 - b)) >> 8); }
inline i32 Overlay(i32 a, i32 b)
{
    return Pick(a > 127, 255 - (((256 - b) * (255 - a)) >> 7), (a * (b + 1)) >> 7);
}
inline i32 HardLight(i32 a, i32 b)
{
    return Pick(b > 127, 255 - (((256 - b) * (255 - a)) >> 7), ((b + 1) * a) >> 7);
}
// The division by 128 floors, as an arithmetic shift does.
inline i32 SoftLight(i32 a, i32 b) { return a - (((a - (((a + 1) * a) >> 8)) * (128 - b)) >> 7); }
inline i32 Difference(i32 a, i32 b) { return a > b ? a - b : b - a; }
inline i32 Exclusion(i32 a, i32 b) { return a + b - ((a * b) >> 7); }
inline i32 ColourDodge(i32 a, i32 b) { return b == 255 ? 255 : Clamp255((a << 8) / (255 - b)); }
inline i32 ColourBurn(i32 a, i32 b) { return b == 0 ? 0 : Clamp255(255 - ((255 - a) << 8) / b); }
inline i32 LinearBurn(i32 a, i32 b) { return Clamp255(a + b - 255); }
inline i32 LinearDodge(i32 a, i32 b) { return Clamp255(a + b); }
inline i32 VividLight(i32 a, i32 b)
{
    // Both halves with denominators kept off zero, then the right one.
    i32 burn = Pick(b == 0, 0, Clamp255(255 - ((255 - a) << 7) / (b | i32(b == 0))));
    i32 dodge = Pick(b == 255, 255, Clamp255((a << 7) / ((255 - b) | i32(b == 255))));
    return Pick(b <= 127, burn, dodge);
}
inline i32 LinearLight(i32 a, i32 b) { return Clamp255(a + 2 * b - 255); }
inline i32 PinLight(i32 a, i32 b) { return 2 * b > 254 ? Lighten(a, 2 * b - 255) : Darken(a, 2 * b); }
inline i32 HardMix(i32 a, i32 b) { return Pick(b >= 255 - a, 255, 0); }

// kReciprocals[d] = floor(2^32 / d) + 1 (0 for d = 0). For n < 2^16 and
// 1 ≤ d ≤ 255, (n × kReciprocals[d]) >> 32 is floor(n / d): the excess over
// n / d stays under n / 2^32 < 2^-16, less than the 1/255 a fraction of
// n / d keeps below the next whole number.
constexpr std::array<u64, 256> MakeReciprocals()
{
    std::array<u64, 256> table {};
    for (u64 d = 1; d < 256; ++d)
        table[d] = (u64(1) << 32) / d + 1;
    return table;
}
inline constexpr std::array<u64, 256> kReciprocals = MakeReciprocals();

inline i32 Divide(i32 n, i32 d)
{
    return i32((u64(u32(n)) * kReciprocals[d]) >> 32);
}

inline i32 ColourDodgeQuick(i32 a, i32 b) { return b == 255 ? 255 : Clamp255(Divide(a << 8, 255 - b)); }
inline i32 ColourBurnQuick(i32 a, i32 b) { return b == 0 ? 0 : Clamp255(255 - Divide((255 - a) << 8, b)); }
inline i32 VividLightQuick(i32 a, i32 b)
{
    // One division, by arithmetic rather than branches: for b ≤ 127 the
    // burn half's (255 − a) << 7 over b, else the dodge half's a << 7 over
    // 255 − b, where x ^ 255 is 255 − x.
    i32 dodgeHalf = b >> 7;
    i32 flip = dodgeHalf * 255;
    i32 q = Divide((a ^ (flip ^ 255)) << 7, b ^ flip);
    i32 burn = Pick(b == 0, 0, Clamp255(255 - q));
    i32 dodge = Pick(b == 255, 255, Clamp255(q));
    return Pick(dodgeHalf == 0, burn, dodge);
}

}
