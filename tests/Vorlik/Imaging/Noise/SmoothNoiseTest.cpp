#include <gtest/gtest.h>

#include <cmath>

#include "Vorlik/Imaging/Noise/SmoothNoise.h"

// The fixed-point smoothstep floors twice, so it may dip by a unit here and
// there, but it stays within a few units of 3t² - 2t³.
TEST(SmoothNoise, SmoothStepFollowsTheCurve)
{
    EXPECT_EQ(SmoothStep16(0), 0u);
    EXPECT_EQ(SmoothStep16(32768), 32768u);
    EXPECT_EQ(SmoothStep16(65535), 65535u);
    for (u32 t = 0; t < 65536; ++t) {
        double x = t / 65536.0;
        double exact = (3.0 * x * x - 2.0 * x * x * x) * 65536.0;
        ASSERT_LE(std::fabs(SmoothStep16(t) - exact), 4.0) << t;
    }
}

TEST(SmoothNoise, SmoothLerpEnds)
{
    const u32 values[] = { 0, 1, 1000, 32768, 65534, 65535 };
    for (u32 a : values) {
        for (u32 b : values) {
            EXPECT_EQ(SmoothLerp16(a, b, 0), a);
            u32 end = SmoothLerp16(a, b, 0xFFFF);
            EXPECT_LE(end > b ? end - b : b - end, 1u) << a << " " << b;
            // Halfway is the floor of the midpoint, also when b < a.
            i64 mid = i64(a) + ((i64(b) - i64(a)) * 32768 >= 0 ? (i64(b) - i64(a)) / 2 : -((i64(a) - i64(b) + 1) / 2));
            EXPECT_EQ(i64(SmoothLerp16(a, b, 0x8000)), mid) << a << " " << b;
        }
    }
}

// Reference values from an independent script (exact integers in Python,
// masked to 32 bits after every operation):
//   v(c, r) = fold((A(c) * (214013 r + G) * (r + G)) ^ A(c)),
//   A(c) = ((214013 c + seed) * 0xD5B132B9 + 0x41C618B1) * (c + G).
TEST(SmoothNoise, LatticeValuesMatchReference)
{
    struct Case {
        u32 seed;
        i32 column, row;
        u32 value;
    } cases[] = {
        { 0, 0, 0, 17236 },
        { 0, 1, 0, 62336 },
        { 0, 0, 1, 23151 },
        { 12345, -1, -1, 5920 },
        { 12345, 7, -3, 13520 },
        { 0xDEADBEEF, 100000, 2, 19053 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LatticeNoise16(c.seed, c.column, c.row), c.value) << c.seed << " " << c.column << " " << c.row;
}

TEST(SmoothNoise, EqualsLatticeAtPointsAndStaysSmooth)
{
    CNoiseRandom seed;
    seed.z = 0x1234;
    seed.w = 0xFFFFFFFF; // never read
    for (i32 row = -3; row <= 3; ++row)
        for (i32 column = -3; column <= 3; ++column)
            EXPECT_EQ(SmoothNoise16(&seed, column * 65536, row * 65536), LatticeNoise16(0x1234, column, row));

    // Along a row the value moves from one lattice value to the next without
    // overshoot, and one step of 1/65536 changes it by at most a few units.
    for (i32 row = -2; row <= 2; ++row) {
        u32 a = LatticeNoise16(0x1234, -1, row);
        u32 b = LatticeNoise16(0x1234, 0, row);
        u32 previous = SmoothNoise16(&seed, -65536, row * 65536);
        for (i32 x = -65536 + 1; x <= 0; ++x) {
            u32 v = SmoothNoise16(&seed, x, row * 65536);
            ASSERT_GE(v, std::min(a, b) - 1);
            ASSERT_LE(v, std::max(a, b));
            ASSERT_LE(v > previous ? v - previous : previous - v, 3u) << x;
            previous = v;
        }
    }
    // The u32 form reads the same seed word.
    EXPECT_EQ(SmoothNoise16(&seed.z, 12345, -67890), SmoothNoise16(&seed, 12345, -67890));
    // The extreme positions wrap like the hash instead of overflowing.
    EXPECT_LE(SmoothNoise16(&seed, INT32_MAX, INT32_MAX), 65535u);
    EXPECT_LE(SmoothNoise16(&seed, INT32_MIN, INT32_MIN), 65535u);
}
