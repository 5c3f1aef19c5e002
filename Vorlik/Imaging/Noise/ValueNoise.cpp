/*
 * Sums five octaves of smooth lattice noise in two or three dimensions and scales the sum or maps
 * it through a knot curve. It also holds the two-word random generator and its seeding. The noise
 * functions only read the seed they are given, while each draw changes the generator's state, so
 * the order of draws matters.
 */
#include "Vorlik/Imaging/Noise/ValueNoise.h"

#include <ctime>

#include "Vorlik/Imaging/Noise/SmoothNoise.h"

const u32 ValueNoiseCurve[17] = {
    255, 180, 165, 170, 128, 120, 128, 160, 255, 115, 118, 0, 70, 160, 180, 245, 255,
};

u32 ValueNoiseSum(const CNoiseRandom* seed, i32 x, i32 y)
{
    // The coarsest octave weighs most; all octaves share the lattice origin
    // because they are plain arithmetic shifts of the same position.
    u32 sum = 0;
    for (i32 shift = 4; shift >= 0; --shift)
        sum += SmoothNoise16(seed, x >> shift, y >> shift) << shift;
    return sum;
}

u32 FractalValueNoise(const CNoiseRandom* seed, i32 x, i32 y)
{
    return (ValueNoiseSum(seed, x, y) * 17) >> 9;
}

namespace {

u32 CurveBetweenKnots(u32 sum, u32 s)
{
    // Each knot interval spans 2^17 of the sum. The largest sum, 2031585, gives k = 15, so k + 1
    // stays inside the table. A sum of 196608 is halfway between knots 1 and 2: (32768 × 180 +
    // 32768 × 165) >> 8 = 44160.
    u32 k = sum >> 17;
    return ((65536 - s) * ValueNoiseCurve[k] + s * ValueNoiseCurve[k + 1]) >> 8;
}

constexpr u32 kGolden = 0x9E3779B9;

u32 Fold16(u32 h)
{
    return (h ^ (h >> 16)) & 0xFFFF;
}

u32 Lerp16(u32 a, u32 b, u32 s)
{
    return (a + ((s * (b - a)) >> 16)) & 0xFFFF;
}

// Each coordinate is hashed on top of the result for the one before, so swapping coordinates
// generally gives another value.
u32 LatticeNoise3D(u32 seed, u32 n, u32 m, u32 k)
{
    u32 p = ((214013u * n + seed) * 0xD5B132B9u + 0x41C618B1u) * (n + kGolden);
    u32 q = p * (214013u * m + kGolden) * (m + kGolden);
    return Fold16((q * (214013u * k + kGolden) * (k + kGolden)) ^ q ^ p);
}

u32 SmoothNoise3D(u32 seed, i32 x, i32 y, i32 z)
{
    u32 n = u32(x >> 16), m = u32(y >> 16), k = u32(z >> 16);
    u32 sx = SmoothStep16(u32(x) & 0xFFFF);
    u32 sy = SmoothStep16(u32(y) & 0xFFFF);
    u32 sz = SmoothStep16(u32(z) & 0xFFFF);
    // The two z layers are each blended down y and then across x, and last with each other along
    // z.
    u32 slice[2];
    for (u32 dz = 0; dz < 2; ++dz) {
        u32 left = Lerp16(LatticeNoise3D(seed, n, m, k + dz), LatticeNoise3D(seed, n, m + 1, k + dz), sy);
        u32 right = Lerp16(LatticeNoise3D(seed, n + 1, m, k + dz), LatticeNoise3D(seed, n + 1, m + 1, k + dz), sy);
        slice[dz] = Lerp16(left, right, sx);
    }
    return Lerp16(slice[0], slice[1], sz);
}

}

u32 CurveValueNoise(const CNoiseRandom* seed, i32 x, i32 y)
{
    u32 sum = ValueNoiseSum(seed, x, y);
    return CurveBetweenKnots(sum, SmoothStep16((sum >> 1) & 0xFFFF));
}

u32 LinearCurveValueNoise(const CNoiseRandom* seed, i32 x, i32 y)
{
    u32 sum = ValueNoiseSum(seed, x, y);
    return CurveBetweenKnots(sum, (sum >> 1) & 0xFFFF);
}

u32 FractalValueNoise3D(const CNoiseRandom* seed, const i32 p[3])
{
    u32 sum = 0;
    for (i32 shift = 4; shift >= 0; --shift)
        sum += SmoothNoise3D(seed->z, p[0] >> shift, p[1] >> shift, p[2] >> shift) << shift;
    return (sum * 17) >> 9;
}

void SeedNoiseRandomFrom(CNoiseRandom* state, u32 t)
{
    // Two steps of the z recurrence of NextNoiseRandom, started from t; the low halves of both
    // results become the state.
    u32 z1 = 36969u * (t & 0xFFFF) + (t >> 16) + 214013u;
    u32 z2 = 36969u * (z1 & 0xFFFF) + (z1 >> 16) + 214013u;
    state->z = (z2 & 0xFFFF) ^ 0xB7C0;
    state->w = (z1 & 0xFFFF) ^ 0x79B9;
}

void SeedNoiseRandom(CNoiseRandom* state)
{
    SeedNoiseRandomFrom(state, u32(time(nullptr)));
}

u32 NextNoiseRandom(CNoiseRandom* state)
{
    // The low half is multiplied and the high half added as a carry. The added constants move even
    // a state of zeros on: z becomes 214013 and w becomes kGolden.
    state->z = 36969u * (state->z & 0xFFFF) + (state->z >> 16) + 214013u;
    state->w = 18000u * (state->w & 0xFFFF) + (state->w >> 16) + kGolden;
    return (state->z ^ state->w) & 0xFFFF;
}

f32 NextNoiseUniform(CNoiseRandom* state)
{
    return f32(NextNoiseRandom(state)) / 65535.0f;
}
