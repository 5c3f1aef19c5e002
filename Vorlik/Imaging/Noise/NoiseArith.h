#pragma once

#include <cmath>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Noise/NoiseKinds.h"
#include "Vorlik/Imaging/Noise/SmoothNoise.h"

// The integer building blocks the noise kinds share. Every hash is unsigned
// 32-bit arithmetic that wraps; conversions from floats saturate, so a
// position far outside the useful range (or not a number) still gives a
// defined value instead of undefined behaviour.
namespace NoiseArith {

constexpr u32 kGolden = 0x9E3779B9;

inline u32 Fold(u32 h)
{
    return (h ^ (h >> 16)) & 0xFFFF;
}

inline u32 ColumnHash(u32 n)
{
    return ((214013u * n + NoiseSeed.z) * 0xD5B132B9u + 0x41C618B1u) * (n + kGolden);
}

inline u32 Hash(u32 n, u32 m)
{
    u32 a = ColumnHash(n);
    return (a * (214013u * m + kGolden) * (m + kGolden)) ^ a;
}

inline u32 FoldHash(i32 n, i32 m)
{
    return Fold(Hash(u32(n), u32(m)));
}

inline u32 Smooth(u32 t)
{
    return SmoothStep16(t);
}

// The smoothstep of a 15-bit fraction.
inline u32 Smooth2(u32 t)
{
    return SmoothStep16(2 * t);
}

inline u32 Lerp(u32 a, u32 b, u32 s)
{
    return (a + ((s * (b - a)) >> 16)) & 0xFFFF;
}

inline u32 N(i32 x, i32 y)
{
    return SmoothNoise16(&NoiseSeed, x, y);
}

// Halves away from zero, in single precision.
inline i32 Nearest(f32 v)
{
    return RoundFloatToInt(v);
}

inline i32 NearestD(f64 v)
{
    f64 shifted = v > 0.0 ? v + 0.5 : v - 0.5;
    if (!(shifted == shifted))
        return 0;
    if (shifted >= 2147483648.0)
        return INT32_MAX;
    if (shifted <= -2147483648.0)
        return INT32_MIN;
    return i32(shifted);
}

inline i32 Trunc(f32 v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return i32(v);
}

inline i32 TruncD(f64 v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return i32(v);
}

// Truncated toward zero, one less below zero (so -1.0 is cell -2).
inline i32 Cell(f32 v)
{
    i32 t = Trunc(v);
    return v < 0.0f && t != INT32_MIN ? t - 1 : t;
}

// Signed 32-bit arithmetic that wraps like the unsigned kind, for the steps
// whose products are signed.
inline i32 MulS(i32 a, i32 b)
{
    return i32(u32(a) * u32(b));
}
inline i32 AddS(i32 a, i32 b)
{
    return i32(u32(a) + u32(b));
}
inline i32 SubS(i32 a, i32 b)
{
    return i32(u32(a) - u32(b));
}

}
