#include <gtest/gtest.h>

#include "Vorlik/Imaging/Noise/SmoothNoise.h"
#include "Vorlik/Imaging/Noise/ValueNoise.h"

TEST(ValueNoise, GeneratorSteps)
{
    // From {0, 0}: z = 214013, w = 0x9E3779B9, r = (z ^ w) & 0xFFFF.
    CNoiseRandom state;
    EXPECT_EQ(NextNoiseRandom(&state), 14916u);
    EXPECT_EQ(state.z, 214013u);
    EXPECT_EQ(state.w, 0x9E3779B9u);

    // A second step by hand: z' = 36969 (z & 0xFFFF) + (z >> 16) + 214013,
    // w' = 18000 (w & 0xFFFF) + (w >> 16) + 0x9E3779B9, all modulo 2^32.
    u32 z = 36969u * (214013u & 0xFFFF) + (214013u >> 16) + 214013u;
    u32 w = 18000u * (0x9E3779B9u & 0xFFFF) + (0x9E3779B9u >> 16) + 0x9E3779B9u;
    EXPECT_EQ(NextNoiseRandom(&state), (z ^ w) & 0xFFFF);

    // Uniform numbers cover 0..1 with both ends reachable.
    CNoiseRandom r;
    for (int i = 0; i < 1000; ++i) {
        f32 u = NextNoiseUniform(&r);
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
}

TEST(ValueNoise, ClockSeedIsAFunctionOfTheSecond)
{
    struct Case {
        u32 seconds;
        u32 z, w;
    } cases[] = {
        // z1 = 36969 (t & 0xFFFF) + (t >> 16) + 214013; z2 likewise from z1;
        // z = (z2 & 0xFFFF) ^ 0xB7C0, w = (z1 & 0xFFFF) ^ 0x79B9.
        { 0, ((36969u * (214013u & 0xFFFF) + (214013u >> 16) + 214013u) & 0xFFFF) ^ 0xB7C0, (214013u & 0xFFFF) ^ 0x79B9 },
    };
    for (const Case& c : cases) {
        CNoiseRandom s;
        SeedNoiseRandomFrom(&s, c.seconds);
        EXPECT_EQ(s.z, c.z);
        EXPECT_EQ(s.w, c.w);
    }
    CNoiseRandom a, b;
    SeedNoiseRandomFrom(&a, 1800000000u);
    SeedNoiseRandomFrom(&b, 1800000000u);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
    EXPECT_LT(a.z, 65536u);
    EXPECT_LT(a.w, 65536u);
}

TEST(ValueNoise, OriginAndNegativePositions)
{
    CNoiseRandom seed;
    seed.z = 4242;
    // Every octave samples lattice point (0, 0) at the origin.
    u32 v00 = LatticeNoise16(4242, 0, 0);
    EXPECT_EQ(FractalValueNoise(&seed, 0, 0), (17 * 31 * v00) >> 9);
    EXPECT_EQ(ValueNoiseSum(&seed, 0, 0), 31 * v00);
    // -1 lies in cell -1 of every octave with fraction 0xFFFF: the sum of
    // the octaves' values at that point.
    u32 sum = 0;
    for (int s = 4; s >= 0; --s)
        sum += SmoothNoise16(&seed, -1, -1) << s; // -1 >> s is -1 for every s
    EXPECT_EQ(ValueNoiseSum(&seed, -1, -1), sum);
}

TEST(ValueNoise, CurveStaysInItsRange)
{
    CNoiseRandom seed;
    u32 highest = 0;
    for (i32 y = -300000; y < 300000; y += 7919) {
        for (i32 x = -300000; x < 300000; x += 6007) {
            u32 c = CurveValueNoise(&seed, x, y);
            u32 l = LinearCurveValueNoise(&seed, x, y);
            ASSERT_LE(c, 65280u);
            ASSERT_LE(l, 65280u);
            highest = std::max(highest, FractalValueNoise(&seed, x, y));
        }
    }
    EXPECT_LE(highest, 67454u);
}

TEST(ValueNoise, ThreeDimensionsAtLatticePoints)
{
    // At a lattice point every octave's interpolation weights are 0, so the
    // result is 17 × 31 × the lattice value >> 9; the lattice value at the
    // origin with seed 0 is fold(Q ^ P) with the hash written out here.
    auto fold = [](u32 h) { return (h ^ (h >> 16)) & 0xFFFF; };
    const u32 g = 0x9E3779B9;
    u32 p = (0x41C618B1u) * g;
    u32 q = p * g * g;
    u32 r = (q * g * g) ^ q ^ p;
    CNoiseRandom seed;
    const i32 origin[3] = { 0, 0, 0 };
    EXPECT_EQ(FractalValueNoise3D(&seed, origin), (17 * 31 * fold(r)) >> 9);
    // The third coordinate matters.
    int differ = 0;
    for (i32 z = 1; z < 20; ++z) {
        const i32 at[3] = { 12345, 54321, z * 40000 };
        const i32 at0[3] = { 12345, 54321, 0 };
        differ += FractalValueNoise3D(&seed, at) != FractalValueNoise3D(&seed, at0);
    }
    EXPECT_GT(differ, 10);
}
