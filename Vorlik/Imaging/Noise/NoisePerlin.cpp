/*
 * Computes gradient noise and the kinds built on it: octave sums, stripes, spirals, caustics and
 * zebra bands. PerlinGradientNoise finds the cell of a position, takes a dot product at each of
 * its four corners and blends them, and most other kinds feed its result into a further formula or
 * back in as a position. The spirals use only the lattice hash, and Zebresque uses value noise and
 * hashes. The gradient table must be filled first, or the gradient noise is a flat 32767.
 */
#include <cmath>

#include "Vorlik/Imaging/Noise/NoiseArith.h"
#include "Vorlik/Imaging/Noise/NoiseKinds.h"

using namespace NoiseArith;

namespace {

// The signed dot product of a corner's gradient with the offset (dx, dy) to
// the sample, in 15-bit units. Both terms stay below 2^30, so the sum fits.
i32 CornerDot(i32 i, i32 j, i32 dx, i32 dy)
{
    // The low 12 bits of the hash choose one of the 4096 table entries, so a corner gets the same
    // gradient from each cell that touches it.
    const NoiseGradient& g = NoiseGradientTable[FoldHash(i, j) & 0xFFF];
    return (dx * g.sine + dy * g.cosine) >> 15;
}

u32 MixDots(i32 a, i32 b, u32 s)
{
    // Adding 32767 moves a zero dot product to mid-range. A falling step wraps and the mask
    // restores it: a = 1000, b = -1000, s = 32768 gives 1000 + 64536 + 32767, masked to 32767.
    return (u32(a) + ((s * u32(b - a)) >> 16) + 32767) & 0xFFFF;
}

// The octave sum 16·P(x) + 8·P(2x) + 4·P(4x) + 2·P(8x) + P(16x).
u32 PerlinOctaves(f32 x, f32 y)
{
    u32 sum = 0;
    f32 scale = 1.0f;
    for (u32 weight = 16; weight >= 1; weight >>= 1) {
        sum += weight * PerlinGradientNoise(scale * x, scale * y);
        scale *= 2.0f;
    }
    return sum;
}

// Of the three samples, the difference between the two largest, in the
// order of comparisons the caustic kinds are defined by.
i32 TopTwoDifference(i32 a, i32 b, i32 q)
{
    // If q is at least the smaller of a and b, that smaller one drops out. The sign depends on the
    // branch, so callers take the magnitude: (100, 300, 200) gives 100, (100, 300, 50) gives -200.
    if (a <= b)
        return q >= a ? b - q : a - b;
    return q >= b ? a - q : a - b;
}

u32 SineCausticSample(i32 sinePart, i32 cosinePart)
{
    // The EggCarton formula with two noise values, divided by 50 and 57, as its position.
    f32 v = (cosf(f32(cosinePart) / 57.0f * 0.02f) * sinf(f32(sinePart) / 50.0f * 0.02f) + 1.0f) * 32767.0f;
    return u32(Nearest(v)) & 0xFFFF;
}

}

u32 PerlinGradientNoise(f32 x, f32 y)
{
    i32 px = Nearest(204.0f * x);
    i32 py = Nearest(204.0f * y);
    // The arithmetic shift rounds down, so it agrees with the masked fraction below zero: px = -1
    // is cell -1, fraction 32767.
    i32 i = px >> 15;
    i32 j = py >> 15;
    i32 fx = px & 0x7FFF;
    i32 fy = py & 0x7FFF;
    // The far corners sit at 32767, not 32768.
    i32 ni = AddS(i, 1), nj = AddS(j, 1);
    i32 d00 = CornerDot(i, j, fx, fy);
    i32 d01 = CornerDot(i, nj, fx, fy - 32767);
    i32 d10 = CornerDot(ni, j, fx - 32767, fy);
    i32 d11 = CornerDot(ni, nj, fx - 32767, fy - 32767);
    u32 sx = Smooth2(u32(fx));
    u32 e0 = MixDots(d00, d10, sx);
    u32 e1 = MixDots(d01, d11, sx);
    return Lerp(e0, e1, Smooth2(u32(fy)));
}

u32 PerlinNoise(f32 x, f32 y)
{
    return PerlinGradientNoise(x, y);
}

u32 PerlinClouds(f32 x, f32 y)
{
    // The weights add up to 31, so dividing by 32 keeps the result within 63487.
    return PerlinOctaves(x, y) >> 5;
}

u32 PerlinTurbulence(f32 x, f32 y)
{
    // Folds the sum about its middle: a sum of 800000 gives 50000 - 65535, which wraps and is
    // inverted to 15534.
    u32 d = (PerlinOctaves(x, y) >> 4) - 65535;
    return d <= 65536 ? d : (~d & 0xFFFF);
}

u32 PerlinMarbleStripe(f32 x, f32 y)
{
    u32 c = PerlinClouds(x, y) & 0xFFFF;
    // Stripes repeat about every 126 units of x, and the cloud value bends them by up to about
    // four stripes.
    f32 phase = f32(c) / 2550.0f + x / 20.0f;
    return u32(NearestD(cos(f64(phase)) * 32767.0 + 32767.0));
}

u32 PerlinPerlin(f32 x, f32 y)
{
    f32 a = f32(PerlinGradientNoise(x, y)) / 50.0f;
    f32 b = f32(PerlinGradientNoise(2.0f * y, 2.0f * x)) / 57.0f;
    return PerlinGradientNoise(a, b);
}

namespace {

struct SpiralCell {
    f32 lx, ly;
    f32 turns;
    u32 k;
};

SpiralCell SpiralAt(f32 x, f32 y)
{
    f32 fx = x / 230.5f;
    f32 fy = y / 230.5f;
    i32 i = Cell(fx);
    i32 j = Cell(fy);
    SpiralCell c;
    c.k = FoldHash(i, j);
    c.lx = fx - f32(i) - 0.5f;
    c.ly = fy - f32(j) - 0.5f;
    // Maps the angle to 0..1 of a turn; one cell in four, by hash, is mirrored to wind the other
    // way.
    c.turns = (atan2f(c.ly, c.lx) + 3.14159265f) * 0.15915494f;
    if ((c.k & 3) == 3)
        c.turns = 1.0f - c.turns;
    return c;
}

u32 SpiralValue(const SpiralCell& c, f32 v)
{
    // Keeping 16 bits drops whole turns, so the jump of the angle from 1 to 0 leaves no seam.
    // Cells with an even hash are inverted.
    u32 n = u32(Nearest(v));
    return ((c.k & 1) ? n : ~n) & 0xFFFF;
}

}

u32 Spirals(f32 x, f32 y)
{
    SpiralCell c = SpiralAt(x, y);
    return SpiralValue(c, 65536.0f * c.turns + (sqrtf(c.lx * c.lx + c.ly * c.ly) * 5.0f) * f32(c.k));
}

u32 LogSpirals(f32 x, f32 y)
{
    SpiralCell c = SpiralAt(x, y);
    // Each doubling of the radius adds the same phase, about 1.386 × k, where Spirals adds phase
    // in proportion to the radius.
    return SpiralValue(c, 65536.0f * c.turns + logf(c.lx * c.lx + c.ly * c.ly) * f32(c.k));
}

u32 Caustics(f32 x, f32 y)
{
    f32 y2 = y + 100000.0f;
    i32 a = i32(PerlinGradientNoise(x, y2));
    i32 b = i32(PerlinGradientNoise(y + x, y2 - x));
    i32 q = i32(PerlinGradientNoise(2.0f * y2, 2.0f * x));
    i32 d = TopTwoDifference(a, b, q);
    // Brightest where the two largest samples meet: a difference of 0 gives 65535, 10000 gives
    // 35535, and 21845 or more gives 0.
    i32 m = 3 * (d < 0 ? -d : d);
    return m > 65535 ? 0 : u32(65535 - m);
}

u32 SineCaustics(f32 x, f32 y)
{
    f32 y2 = y + 100000.0f;
    i32 q1 = i32(SineCausticSample(i32(PerlinGradientNoise(x, y)), i32(PerlinGradientNoise(y, x))));
    i32 q2 = i32(SineCausticSample(i32(PerlinGradientNoise(y + x, y2 - x)), i32(PerlinGradientNoise(y2 - x, y + x))));
    i32 q3 = i32(PerlinGradientNoise(2.0f * y2, 2.0f * x));
    i32 d = TopTwoDifference(q1, q2, q3);
    return u32(65535 - (d < 0 ? -d : d)) & 0xFFFF;
}

u32 Zebresque(f32 x, f32 y)
{
    u32 px = u32(Nearest(104.0f * x));
    u32 py = u32(Nearest(104.0f * y));
    u32 v = (N(i32(px), i32(py)) + 8 * (py & 0xFFFFF)) & 0xFFFFF;
    u32 b8 = (v >> 17) * 8;
    u32 c1 = Fold(Hash(b8 + ((px & 0xFFFFF) >> 14), 0)) & 7;
    // The added 1..4, taken modulo 8, means c2 differs from c1.
    u32 c2 = (c1 + (Fold(Hash(b8 + c1 + 32, 0)) & 3) + 1) & 7;
    u32 lo = c1 < c2 ? c1 : c2;
    u32 hi = c1 < c2 ? c2 : c1;
    // Clearing the low bit makes the width a multiple of 0x8000, the stripe period, so the
    // mirrored span below joins the stripes around it without a jump.
    u32 width = ((hi - lo) & ~1u) << 14;
    u32 start = (b8 + lo) << 14;
    u32 t = px & 0x3FFF;
    u32 q = (t * t) >> 14;
    // A smoothstep of the 14-bit fraction, rising or falling by 0x4000 according to bit 15 of px.
    u32 edge = (px & 0x8000) ? start + 3 * q - ((t * q) >> 13) : start + ((t * q) >> 13) - 3 * q + 0x4000;
    // The unsigned compare is true only for v from edge up to edge + width. Such a v is mirrored
    // about the middle of the span: edge 100, width 40 and v 110 give 130.
    if (width > v - edge)
        v = width + 2 * edge - v;
    u32 w = v & 0x7FFF;
    if (w > 0x3FFF)
        w = 0x7FFF - w;
    return Smooth2(w);
}
