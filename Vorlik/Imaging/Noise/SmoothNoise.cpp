#include "Vorlik/Imaging/Noise/SmoothNoise.h"

namespace {

constexpr u32 kGolden = 0x9E3779B9;

u32 ColumnHash(u32 seed, u32 column)
{
    return ((column * 214013u + seed) * 0xD5B132B9u + 0x41C618B1u) * (column + kGolden);
}

u32 Fold16(u32 h)
{
    return (h ^ (h >> 16)) & 0xFFFF;
}

// The product wraps and is shifted logically: after the mask that is a plus
// the floor of s × (b - a) / 65536 even when b < a.
u32 Lerp16(u32 a, u32 b, u32 s)
{
    return (a + ((s * (b - a)) >> 16)) & 0xFFFF;
}

}

u32 SmoothStep16(u32 t)
{
    t &= 0xFFFF;
    return (((t * t) >> 16) * (0x30000u - 2 * t)) >> 16;
}

u32 SmoothLerp16(u32 a, u32 b, u32 t)
{
    return Lerp16(a, b, SmoothStep16(t));
}

u32 LatticeNoise16(u32 seed, i32 column, i32 row)
{
    u32 a = ColumnHash(seed, u32(column));
    u32 m = u32(row);
    return Fold16((a * (m * 214013u + kGolden) * (m + kGolden)) ^ a);
}

u32 SmoothNoise16(const u32* seed, i32 x, i32 y)
{
    i32 column = x >> 16;
    i32 row = y >> 16;
    u32 sy = SmoothStep16(u32(y) & 0xFFFF);
    // The neighbours of the last column and row wrap around like the rest of
    // the hash arithmetic instead of overflowing a signed integer.
    i32 nextColumn = i32(u32(column) + 1);
    i32 nextRow = i32(u32(row) + 1);
    u32 left = Lerp16(LatticeNoise16(*seed, column, row), LatticeNoise16(*seed, column, nextRow), sy);
    u32 right = Lerp16(LatticeNoise16(*seed, nextColumn, row), LatticeNoise16(*seed, nextColumn, nextRow), sy);
    return SmoothLerp16(left, right, u32(x) & 0xFFFF);
}

u32 SmoothNoise16(const CNoiseRandom* seed, i32 x, i32 y)
{
    return SmoothNoise16(&seed->z, x, y);
}
