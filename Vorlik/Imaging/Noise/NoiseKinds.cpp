/*
 * Holds the noise functions that need no gradient vectors, the seed, generator and gradient table
 * the kinds share, and the lookup from type to function. Each function scales its position into a
 * cell number, a fixed-point lattice position or an angle and turns that into a value. The lattice
 * kinds read NoiseSeed on each call, so changing it changes their pattern at once.
 * FillNoiseGradientTable has to run before the gradient-noise kinds are sampled.
 */
#include "Vorlik/Imaging/Noise/NoiseKinds.h"

#include <cmath>

#include "Vorlik/Imaging/Noise/NoiseArith.h"
#include "Vorlik/Imaging/Noise/ValueNoise.h"

using namespace NoiseArith;

CNoiseRandom NoiseSeed;
CNoiseRandom NoiseRandom;
NoiseGradient NoiseGradientTable[4096];

const char* const NoiseKindNames[kNoiseKindCount + 2] = {
    "No Noise",
    "Checkers",
    "Egg Carton",
    "Simple Noise",
    "Cloud Noise",
    "Turbulence",
    "Marble Noise",
    "Swirls",
    "Bunched",
    "Bubbles",
    "Sparse Bubbles",
    "Dimples",
    "Circles",
    "Perlin Noise",
    "Perlin Clouds",
    "Perlin Turbulence",
    "Perlin Marble Stripe",
    "Perlin Perlin",
    "Spirals",
    "Log Spirals",
    "Caustics",
    "Sine Caustics",
    "Zebresque",
    "Voronoi",
    "Voronoi Plates",
    "Fissures",
    "Crackles",
    "Weave",
    "Circular Wave",
    "Sine Wave",
    "Bricks",
    "Facets",
    "Smooth Facets",
    "Soft Object",
    "Caramel Bomb",
    "Tendril Bomb",
    "Corpuscles",
    "Rain Bomb",
    "Balls",
    "Noise Count",
};

namespace {

// Indexed by type, so the order has to follow NoiseKindNames one entry behind: type 0 is Checkers,
// whose name is entry 1.
const NoiseKindFunc kKinds[kNoiseKindCount] = {
    Checkers, EggCarton, SimpleNoise, CloudNoise, Turbulence, MarbleNoise, Swirls, Bunched,
    Bubbles, SparseBubbles, Dimples, Circles, PerlinNoise, PerlinClouds, PerlinTurbulence,
    PerlinMarbleStripe, PerlinPerlin, Spirals, LogSpirals, Caustics, SineCaustics, Zebresque,
    Voronoi, VoronoiPlates, Fissures, Crackles, Weave, CircularWave, SineWave, Bricks, Facets,
    SmoothFacets, SoftObject, CaramelBomb, TendrilBomb, Corpuscles, RainBomb, Balls,
};

}

NoiseKindFunc GetNoiseKind(i32 type)
{
    if (type < 0 || type >= kNoiseKindCount)
        return nullptr;
    return kKinds[type];
}

void FillNoiseGradientTable()
{
    // A unit vector scaled to 32767 cannot round to zero in both parts, so entry 0 doubles as the
    // mark that the table is filled.
    if (NoiseGradientTable[0].sine != 0 || NoiseGradientTable[0].cosine != 0)
        return;
    NoiseRandom.z = 10000;
    NoiseRandom.w = 0;
    for (NoiseGradient& g : NoiseGradientTable) {
        f32 angle = (f32(NextNoiseRandom(&NoiseRandom)) / 65535.0f) * 6.2831855f;
        g.sine = NearestD(sin(f64(angle)) * 32767.0);
        g.cosine = NearestD(cos(f64(angle)) * 32767.0);
    }
}

u32 Checkers(f32 x, f32 y)
{
    // The low bit of the XOR tells whether the cell numbers differ in parity: x = 250, y = 50 lie
    // in cells 1 and 0, giving 65535.
    return ((Cell(x / 200.0f) ^ Cell(y / 200.0f)) & 1) ? 65535 : 0;
}

u32 EggCarton(f32 x, f32 y)
{
    return u32(Nearest((sinf(0.02f * x) * cosf(0.02f * y) + 1.0f) * 32767.0f));
}

u32 SimpleNoise(f32 x, f32 y)
{
    return N(Nearest(1024.0f * x), Nearest(1024.0f * y));
}

u32 CloudNoise(f32 x, f32 y)
{
    return FractalValueNoise(&NoiseSeed, Nearest(5024.0f * x), Nearest(5024.0f * y));
}

u32 Turbulence(f32 x, f32 y)
{
    // Folding 2f - 65536 about zero: the unsigned compare catches the
    // negative (wrapped) side, which NOT turns into its mirror image.
    u32 d = 2 * FractalValueNoise(&NoiseSeed, Nearest(5024.0f * x), Nearest(5024.0f * y)) - 65536;
    // A noise value of 20000 makes d -25536, which wraps and is inverted to 25535; 40000 makes it
    // 14464, returned as it is.
    return d <= 65536 ? d : ~d;
}

u32 MarbleNoise(f32 x, f32 y)
{
    return CurveValueNoise(&NoiseSeed, Nearest(5024.0f * x), Nearest(5024.0f * y));
}

namespace {

// Value noise squeezed into the range between the seed's first two column
// hashes, which sets how far the warped kinds move.
struct WarpRange {
    u32 lo;
    u32 range;
    WarpRange()
    {
        lo = Fold(ColumnHash(0));
        // Wraps when the second hash is the smaller one, and the mask in Warp undoes that: for
        // hashes 40000 and 10000 and a smoothed value of 32768, 40000 + 50536 is masked to 25000.
        range = Fold(ColumnHash(1)) - lo;
    }
    u32 Warp(u32 n) const { return (lo + ((Smooth(n) * range) >> 16)) & 0xFFFF; }
};

struct WarpPair {
    u32 b;
    u32 c;
};

// Both samples use the diagonals y + x and y - x as axes, in swapped order and half a unit apart,
// so b and c differ.
WarpPair WarpSamples(f32 x, f32 y, f32 f)
{
    WarpRange range;
    u32 nB = N(Nearest((30000.0f + (y + x)) * f), Nearest((y + 30000.0f - x) * f));
    u32 nC = N(Nearest((30000.5f + y - x) * f), Nearest((y + x + 30000.5f) * f));
    return { range.Warp(nB), range.Warp(nC) };
}

}

u32 Swirls(f32 x, f32 y)
{
    WarpPair w = WarpSamples(x, y, 502.0f);
    // Each warp shifts the position by up to three lattice cells. AddS wraps where a saturated
    // position would overflow a signed sum.
    return N(AddS(Nearest(524.0f * x), i32(3 * w.b)), AddS(Nearest(524.0f * y), i32(3 * w.c)));
}

u32 Bunched(f32 x, f32 y)
{
    WarpPair w = WarpSamples(x, y, 102.0f);
    // The position enters only through the warp, so the samples stay within lattice cells 0..29 on
    // both axes.
    return N(i32(30 * w.b), i32(30 * w.c));
}

u32 Weave(f32 x, f32 y)
{
    u32 a = N(Nearest(4096.0f * x), Nearest(205.0f * y));
    u32 b = N(Nearest(4096.0f * y), Nearest(205.0f * x));
    return (a * b) >> 16;
}

u32 CircularWave(f32 x, f32 y)
{
    // The phase is the radius over about 44.7, so the rings repeat roughly every 281 units.
    f32 r2 = (x * x + y * y) / 2000.0f;
    return u32(NearestD(cos(sqrt(f64(r2))) * 32767.0 + 32767.0));
}

u32 SineWave(f32 x, f32)
{
    return u32(NearestD(sin(f64(x / 50.0f)) * 32767.0 + 32767.0));
}

u32 Bricks(f32 x, f32 y)
{
    u32 bx = u32(Trunc(256.0f * x));
    u32 by = u32(Trunc(512.0f * y));
    // Every other row is shifted by about half a brick.
    if (by & 0x10000)
        bx += 0x7FFF;
    // Twice the distance from the brick's middle: 0 gives 65534, 32768 gives 1, 65535 gives 65535.
    // The larger of the two belongs to the nearer edge, where the result falls towards 0.
    auto fold = [](u32 l) { return l > 32767 ? 2 * l - 65535 : 65534 - 2 * l; };
    u32 ex = fold(bx & 0xFFFF);
    u32 ey = fold(by & 0xFFFF);
    return 65535 - Smooth(ex > ey ? ex : ey);
}
