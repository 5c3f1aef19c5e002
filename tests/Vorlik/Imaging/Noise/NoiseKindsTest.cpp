#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "Vorlik/Imaging/Noise/CNoise.h"
#include "Vorlik/Imaging/Noise/NoiseKinds.h"
#include "Vorlik/Imaging/Noise/ValueNoise.h"
#include "support/NoiseChecksum.h"
#include "support/Oracles.h"
#include "support/PythonOracle.h"

namespace {

f32 FromBits(u32 bits)
{
    f32 v;
    memcpy(&v, &bits, 4);
    return v;
}

// The gradient kinds need the vectors the first CNoise fills.
void EnsureGradientTable()
{
    CNoise fill;
}

}

// Values from an independent script that evaluates the integer definitions
// with Python integers and the single-precision steps with NumPy float32.
TEST(NoiseKinds, AgreeWithIndependentReference)
{
    EnsureGradientTable();
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    FILE* oracle = OpenPythonOracle("noise_reference.py", "40");
    ASSERT_NE(oracle, nullptr);
    const std::map<std::string, NoiseKindFunc> kinds = {
        { "Checkers", Checkers },
        { "SimpleNoise", SimpleNoise },
        { "CloudNoise", CloudNoise },
        { "Turbulence", Turbulence },
        { "MarbleNoise", MarbleNoise },
        { "PerlinNoise", PerlinNoise },
        { "PerlinClouds", PerlinClouds },
        { "Weave", Weave },
        { "Bricks", Bricks },
        { "Circles", Circles },
        { "Balls", Balls },
        { "Bubbles", Bubbles },
        { "SparseBubbles", SparseBubbles },
        { "Voronoi", Voronoi },
        { "SmoothFacets", SmoothFacets },
        { "VoronoiPlates", VoronoiPlates },
        { "Zebresque", Zebresque },
        { "EggCarton", EggCarton },
        { "SineWave", SineWave },
        { "CircularWave", CircularWave },
        { "PerlinTurbulence", PerlinTurbulence },
        { "PerlinMarbleStripe", PerlinMarbleStripe },
        { "PerlinPerlin", PerlinPerlin },
        { "Spirals", Spirals },
        { "LogSpirals", LogSpirals },
        { "Caustics", Caustics },
        { "SineCaustics", SineCaustics },
        { "Bunched", Bunched },
        { "Swirls", Swirls },
        { "Dimples", Dimples },
        { "Facets", Facets },
        { "Corpuscles", Corpuscles },
        { "RainBomb", RainBomb },
        { "SoftObject", SoftObject },
        { "CaramelBomb", CaramelBomb },
        { "TendrilBomb", TendrilBomb },
        { "Fissures", Fissures },
        { "Crackles", Crackles },
    };
    char name[64];
    unsigned long long seed, x, y, expected;
    int cases = 0;
    while (fscanf(oracle, "%63s %llu %llu %llu %llu", name, &seed, &x, &y, &expected) == 5) {
        ++cases;
        NoiseSeed.z = u32(seed);
        std::string n = name;
        u32 got;
        CNoiseRandom s;
        s.z = u32(seed);
        if (n == "ValueNoiseSum")
            got = ValueNoiseSum(&s, i32(u32(x)), i32(u32(y)));
        else if (n == "FractalValueNoise")
            got = FractalValueNoise(&s, i32(u32(x)), i32(u32(y)));
        else if (n == "CurveValueNoise")
            got = CurveValueNoise(&s, i32(u32(x)), i32(u32(y)));
        else
            got = kinds.at(n)(FromBits(u32(x)), FromBits(u32(y))) & 0xFFFF;
        ASSERT_EQ(got, expected) << n << " seed " << seed << " at " << FromBits(u32(x)) << ", " << FromBits(u32(y));
    }
    EXPECT_EQ(ClosePythonOracle(oracle), 0);
    EXPECT_GT(cases, 2000);
    NoiseSeed = CNoiseRandom();
}

TEST(NoiseKinds, ClosedFormValuesAndBounds)
{
    EnsureGradientTable();
    NoiseSeed = CNoiseRandom();
    // Checkers: cells of 200 units, x = -200 lies in cell -2.
    EXPECT_EQ(Checkers(-1, -1), Checkers(1, 1));
    EXPECT_NE(Checkers(-1, 1), Checkers(1, 1));
    EXPECT_EQ(Checkers(-199.9f, 1), Checkers(-1, 1));
    EXPECT_NE(Checkers(-200.0f, 1), Checkers(-1, 1));
    EXPECT_EQ(EggCarton(0, 0), 32767u);
    // At a lattice point of the gradient noise only a zero dot product
    // counts: 32768 / 204 is exactly one cell.
    const f32 cell = 32768.0f / 204.0f;
    for (int i = -3; i <= 3; ++i)
        EXPECT_EQ(PerlinNoise(cell * f32(i), cell * f32(2 * i)), 32767u) << i;
    EXPECT_EQ(SineWave(123.0f, -7.0f), SineWave(123.0f, 99999.0f));
    EXPECT_EQ(SineWave(0.0f, 0.0f), 32767u);
    EXPECT_EQ(CircularWave(0.0f, 0.0f), 65534u);
    // Perlin Turbulence can reach 65536, whose low 16 bits are 0: never more.
    for (int i = 0; i < 4000; ++i)
        ASSERT_LE(PerlinTurbulence(f32(i) * 3.7f, f32(i % 61) * 11.3f), 65536u);
    // Zebresque stays below 32765.
    for (int i = 0; i < 4000; ++i)
        ASSERT_LE(Zebresque(f32(i) * 13.1f - 20000.0f, f32(i % 97) * 7.7f), 32764u);
}

TEST(NoiseKinds, CellularValuesAtAndNearFeaturePoints)
{
    NoiseSeed.z = 99;
    // Far from every feature point: a sample in the middle of nowhere is
    // impossible on a full grid, but the nearest point always lies within
    // two cells, so Bubbles takes all values.
    // At a feature point Bubbles is 65535. Find one: cell (0, 0) has its
    // point at (1 - jx / 8192, 1 - jy / 8192) cells of 100 units.
    auto fold = [](u32 h) { return (h ^ (h >> 16)) & 0xFFFF; };
    auto hash = [](u32 n, u32 m) {
        u32 a = ((214013u * n + 99u) * 0xD5B132B9u + 0x41C618B1u) * (n + 0x9E3779B9u);
        return (a * (214013u * m + 0x9E3779B9u) * (m + 0x9E3779B9u)) ^ a;
    };
    u32 jx = fold(hash(33, 77)) >> 3;
    u32 jy = fold(hash(77, 33)) >> 3;
    f32 px = (1.0f - f32(jx) / 8192.0f) * 100.0f;
    f32 py = (1.0f - f32(jy) / 8192.0f) * 100.0f;
    EXPECT_GE(Bubbles(px, py), 65530u);
    // Voronoi Plates: the point's own cell value, constant close to it.
    EXPECT_EQ(VoronoiPlates(px * 2.0f, py * 2.0f), fold(hash(33, 77)));
    EXPECT_EQ(VoronoiPlates(px * 2.0f + 1.0f, py * 2.0f - 1.0f), fold(hash(33, 77)));
    // Circles: 0 in the corner of a disc cell, the cell's hash inside.
    const f32 disc = 65536.0f / 480.0f;
    EXPECT_EQ(Circles(0.0f, 0.0f), 0u);
    u32 inside = Circles(disc * 0.5f, disc * 0.5f);
    EXPECT_EQ(inside, fold(hash(0, 0)));
    EXPECT_EQ(Circles(disc * 0.4f, disc * 0.6f), inside);
    // Julia escape: bounded and escaping starts.
    EXPECT_EQ(JuliaEscape(0.0f, 0.0f, 0.5f, 1.0f), 1.0f);
    EXPECT_EQ(JuliaEscape(3.0f, 0.0f, 1.0f, 1.0f), 0.0f);
    // Every kind answers 16-bit values, also far out and for odd inputs.
    const f32 odd[] = { 0.0f, -0.0f, 1e9f, -1e9f, 3e38f, INFINITY, -INFINITY, NAN, 1e-30f };
    for (i32 type = 0; type < kNoiseKindCount; ++type) {
        NoiseKindFunc f = GetNoiseKind(type);
        ASSERT_NE(f, nullptr);
        for (f32 x : odd)
            for (f32 y : odd)
                (void)f(x, y); // must stay defined (the sanitizers watch)
    }
    EXPECT_EQ(GetNoiseKind(-1), nullptr);
    EXPECT_EQ(GetNoiseKind(38), nullptr);
    EXPECT_STREQ(NoiseKindNames[0], "No Noise");
    EXPECT_STREQ(NoiseKindNames[5], "Turbulence");
    EXPECT_STREQ(NoiseKindNames[39], "Noise Count");
    NoiseSeed = CNoiseRandom();
}

// Where none of the nine cells around a sample holds a bomb feature, Rain
// Bomb is mid grey and Corpuscles black. The empty neighbourhoods are found
// here from the cells' own feature counts, and every one is checked.
TEST(NoiseKinds, BombsWithoutFeaturesInReach)
{
    auto hash = [](u32 seed, u32 n, u32 m) {
        u32 a = ((214013u * n + seed) * 0xD5B132B9u + 0x41C618B1u) * (n + 0x9E3779B9u);
        return (a * (214013u * m + 0x9E3779B9u) * (m + 0x9E3779B9u)) ^ a;
    };
    auto fold = [](u32 h) { return (h ^ (h >> 16)) & 0xFFFF; };
    // A cell of 200 units holds features when its count word is below 3.
    auto holdsFeatures = [&](u32 seed, i32 i, i32 j) {
        u32 hx = u32(i + 33), hy = u32(j + 77);
        return (fold(hash(seed, 28672u * hx, 28672u * hy)) >> 12) < 3;
    };
    int empty = 0;
    for (u32 seed : { 0u, 7u, 0xBEEFu, 0xDEADBEEFu }) {
        NoiseSeed.z = seed;
        for (i32 j = -25; j < 25; ++j) {
            for (i32 i = -25; i < 25; ++i) {
                bool reached = false;
                for (i32 b = -1; b <= 1; ++b)
                    for (i32 a = -1; a <= 1; ++a)
                        reached = reached || holdsFeatures(seed, i + a, j + b);
                if (reached)
                    continue;
                ++empty;
                // The middle of the cell and a point near its corner.
                for (f32 within : { 100.0f, 3.0f }) {
                    f32 x = f32(i) * 200.0f + within, y = f32(j) * 200.0f + within;
                    EXPECT_EQ(RainBomb(x, y), 32767u) << "seed " << seed << " at " << x << ", " << y;
                    EXPECT_EQ(Corpuscles(x, y), 0u) << "seed " << seed << " at " << x << ", " << y;
                }
            }
        }
    }
    NoiseSeed = CNoiseRandom();
    EXPECT_GT(empty, 0) << "no empty neighbourhood to check";
}

// Every kind's output over a 64 × 64 grid, pinned. The same sums come out of
// gcc and clang at -O0 and -O2 (the kinds use no contraction and no
// fast-math, and every float-to-integer step saturates).
TEST(NoiseKinds, ChecksumsArePinned)
{
    EnsureGradientTable();
    for (i32 type = 0; type < kNoiseKindCount; ++type)
        EXPECT_EQ(NoiseKindChecksum(type), kNoiseKindChecksums[type]) << NoiseKindNames[type + 1];
}
