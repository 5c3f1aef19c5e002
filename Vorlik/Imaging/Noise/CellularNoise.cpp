/*
 * Computes noise kinds from feature points scattered over a grid, along with two kinds made of
 * tiled discs and two made of fractal blobs. For the grid kinds a sample is placed in its cell,
 * and the points of the nine cells around it are derived by hashing cell coordinates, so no point
 * table is stored. Some kinds shape the distance to the nearest one or two points; others go
 * through ForEachBombFeature and combine a share from every point in range. Distances stay
 * squared, in units of 1/8192 of a cell, until a kind needs the root.
 */
#include <cmath>
#include <numbers>

#include "Vorlik/Imaging/Noise/NoiseArith.h"
#include "Vorlik/Imaging/Noise/NoiseKinds.h"
#include "Vorlik/Imaging/Noise/ValueNoise.h"

using namespace NoiseArith;

namespace {

// A sample's place in the feature grid: its cell and its position in 1/8192
// of a cell, measured from the cell's far corner (so -8192..0).
struct GridSample {
    i32 i, j;
    i32 px, py;
};

GridSample GridAt(f32 x, f32 y, f32 kx, f32 ky)
{
    f32 fx = kx * x;
    f32 fy = ky * y;
    GridSample g;
    g.i = Cell(fx);
    g.j = Cell(fy);
    // At x = 250 and kx = 0.01, fx is 2.5; in cell 2 that gives px = -4096, half a cell short of
    // the far corner.
    g.px = Nearest((fx - f32(g.i) - 1.0f) * 8192.0f);
    g.py = Nearest((fy - f32(g.j) - 1.0f) * 8192.0f);
    return g;
}

// Neighbour (a, b) of the sample's cell, and its feature points.
struct Neighbour {
    i32 hx, hy;
    i32 a, b;

    Neighbour(const GridSample& g, i32 a_, i32 b_)
        : hx(AddS(g.i, 33 + a_))
        , hy(AddS(g.j, 77 + b_))
        , a(a_)
        , b(b_)
    {
    }

    // The squared distance from the sample to feature k. All of it wraps,
    // so a sample far outside the useful range stays defined.
    void Offset(const GridSample& g, i32 k, i32& dx, i32& dy) const
    {
        // The multipliers of k give each feature of a cell its own hash input. A 16-bit hash
        // shifted by 3 spans 0..8191, just under one cell.
        i32 jx = i32(FoldHash(AddS(hx, 123 * k), AddS(hy, 137 * k)) >> 3);
        i32 jy = i32(FoldHash(AddS(hy, 173 * k), AddS(hx, 31 * k)) >> 3);
        // jx counts back from the far corner of the neighbour. With px = -4096, jx = 1000 and a =
        // 1 the feature lies 11288 to the right, so dx is -11288.
        dx = SubS(AddS(jx, g.px), 8192 * a);
        dy = SubS(AddS(jy, g.py), 8192 * b);
    }

    i32 Distance(const GridSample& g, i32 k) const
    {
        i32 dx, dy;
        Offset(g, k, dx, dy);
        // In the normal range each offset stays within 16384, so the sum is at most 2^29 and fits.
        return AddS(MulS(dx, dx), MulS(dy, dy));
    }
};

// The order Voronoi Plates breaks ties in: the own cell first, then round it.
constexpr i32 kRing[9][2] = {
    { 0, 0 }, { -1, 0 }, { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 },
};

// Squared distances to the nearest and second nearest feature, with f1 never above f2.
struct Nearest2 {
    i32 f1;
    i32 f2;
};

Nearest2 NearestTwo(f32 x, f32 y, f32 k)
{
    GridSample g = GridAt(x, y, k, k);
    Nearest2 n { INT32_MAX, INT32_MAX };
    for (const auto& offset : kRing) {
        i32 d = Neighbour(g, offset[0], offset[1]).Distance(g, 0);
        if (d < n.f1) {
            // The old nearest has to move down before it is replaced. A tie falls to the branch
            // below, leaving f1 and f2 equal.
            n.f2 = n.f1;
            n.f1 = d;
        } else if (d < n.f2) {
            n.f2 = d;
        }
    }
    return n;
}

// Visits the nine neighbours row by row with their feature counts, and every
// feature within `radius2` of the sample: visit(neighbour, k, D).
template<typename Count, typename Radius2, typename Visit>
void ForEachBombFeature(const GridSample& g, Count count, Radius2 radius2, Visit visit)
{
    for (i32 b = -1; b <= 1; ++b) {
        for (i32 a = -1; a <= 1; ++a) {
            Neighbour n(g, a, b);
            i32 features = count(n);
            if (features <= 0)
                continue;
            // Kept in 64 bits so the squared radius is not limited to the range of the 32-bit
            // distances. The test against it is strict, so a feature exactly on the rim is left
            // out.
            i64 r2 = radius2(n);
            for (i32 k = 0; k < features; ++k) {
                i32 d = n.Distance(g, k);
                if (i64(d) < r2)
                    visit(n, k, d);
            }
        }
    }
}

constexpr f32 kCell100 = 0.01f;
constexpr f32 kCell200 = 0.005f;

i32 FoldedCount(const Neighbour& n)
{
    // For a 16-bit hash q runs 0..15, and just 0, 1 and 2 give features (one to three), so about
    // 13 cells in 16 are empty.
    u32 q = FoldHash(MulS(28672, n.hx), MulS(28672, n.hy)) >> 12;
    return q < 3 ? i32(q + 1) : 0;
}

u32 SmoothCount(const Neighbour& n, u32 shift)
{
    return N(MulS(28672, n.hx), MulS(28672, n.hy)) >> shift;
}

i32 NearestRatio(i32 d, i64 r2)
{
    // The share of the squared radius, with 65536 standing for the rim: half the radius gives
    // 16384.
    return Nearest(f32(d) / f32(r2) * 65536.0f);
}

// The field of one blob of the escape-time kinds, centred on cell (ci, cj).
f32 BlobField(f32 rx, f32 ry, i32 i, i32 j, i32 ci, i32 cj, bool fissures)
{
    f32 t = f32(FoldHash(ci, cj) / 65535.0);
    // Fissures stretch by 4 to 8, drawn from a second hash of the same cell; Crackles keep 1.
    f32 s = fissures ? f32(4.0 + 4.0 * (FoldHash(ci, AddS(cj, 7)) / 65535.0)) : 1.0f;
    return JuliaEscape(rx - f32(SubS(ci, i)), ry - f32(SubS(cj, j)), t, s);
}

u32 EscapeKind(f32 x, f32 y, bool fissures)
{
    f32 fx = 0.001f * x + 0.5f;
    f32 fy = 0.001f * y + 0.5f;
    i32 i = Trunc(fx);
    i32 j = Trunc(fy);
    // Cells are 1000 units wide and centred on multiples of 1000: x = 1200 gives fx = 1.7, cell 1
    // and rx = 0.2.
    f32 rx = fx - f32(i) - 0.5f;
    f32 ry = fy - f32(j) - 0.5f;
    static constexpr i32 kOwnAndDiagonals[5][2] = { { 0, 0 }, { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
    static constexpr i32 kEdges[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
    // Blobs sit on the cells whose coordinates add up to an odd number.
    bool odd = (u32(AddS(i, j)) & 1) != 0;
    // Diagonal steps keep the sum's parity and edge steps flip it, so both lists name blob cells:
    // from (2, 3) the diagonal (1, 2) adds up to 3, and so does the edge neighbour (1, 2) of (2,
    // 2).
    const i32(*cells)[2] = odd ? kOwnAndDiagonals : kEdges;
    i32 cellCount = odd ? 5 : 4;
    f32 best = 0.0f;
    for (i32 c = 0; c < cellCount; ++c) {
        f32 field = BlobField(rx, ry, i, j, AddS(i, cells[c][0]), AddS(j, cells[c][1]), fissures);
        if (field > best)
            best = field;
    }
    return u32(Nearest(65535.0f * best)) & 0xFFFF;
}

u32 DiscHash(i32 px, i32 py)
{
    // The high halves name the tile, so every sample in one disc gets the same value.
    return Fold(Hash(u32(px) >> 16, u32(py) >> 16));
}

}

u32 BubbleField(f32 x, f32 y, u32 shift)
{
    // With a shift of 10 the field reaches 0 about one cell from the feature; with 9 it does so at
    // about 0.71 of a cell, which makes smaller bubbles.
    i32 m = NearestTwo(x, y, kCell100).f1 >> shift;
    return m > 65535 ? 0 : u32(SubS(65535, m));
}

u32 FacetGap(f32 x, f32 y)
{
    Nearest2 n = NearestTwo(x, y, kCell200);
    // Zero where two features are equally near, which draws the borders between cells.
    return u32(SubS(n.f2, n.f1));
}

f32 JuliaEscape(f32 x, f32 y, f32 t, f32 s)
{
    // t turns the point: 0 negates both axes and 0.5 swaps them with a sign change. s multiplies
    // re alone, so a large s narrows the shape in that direction.
    f32 u = 2.0f * t - 1.0f;
    f32 side = 1.0f - fabsf(u);
    f32 re = (u * x + side * y) * s;
    f32 im = u * y - side * x;
    auto step = [&re, &im]() {
        // One step of z * z + i. The new real part waits in a local because im still needs the old
        // one.
        f32 nextRe = re * re - im * im;
        im = 2.0f * re * im + 1.0f;
        re = nextRe;
    };
    for (i32 round = 0; round < 4; ++round) {
        // Testing once per four steps is enough to catch escapes and saves work; a point that
        // passes all four tests has taken 18 steps by the end.
        if (re * re + im * im > 4.0f)
            return 0.0f;
        for (i32 n = 0; n < 4; ++n)
            step();
    }
    step();
    step();
    f32 m = re * re + im * im;
    // Besides marking the inside, this keeps m below 1 away from the double log, whose NaN would
    // count as escaped.
    if (m <= 2.0f)
        return 1.0f;
    // Falls slowly as m grows: 1 up to about 2.7, then about 0.46 at m = 100.
    f64 v = log(log(f64(m))) * -0.35621 + 1.0;
    // A start point that blew up to infinity or NaN counts as escaped.
    if (!(v >= 0.0))
        return 0.0f;
    return v < 1.0 ? f32(v) : 1.0f;
}

u32 Bubbles(f32 x, f32 y)
{
    return BubbleField(x, y, 10);
}

u32 SparseBubbles(f32 x, f32 y)
{
    return BubbleField(x, y, 9);
}

u32 Dimples(f32 x, f32 y)
{
    f32 f1 = f32(NearestTwo(x, y, kCell100).f1);
    // Uses the true distance, so the slope is even; the limit is reached about 1.14 cells from the
    // feature.
    i32 v = NearestD(sqrt(f64(f1)) * 7.0);
    return v > 65535 ? 65535 : Smooth(u32(v));
}

u32 Voronoi(f32 x, f32 y)
{
    return Smooth(u32(NearestTwo(x, y, kCell200).f1 >> 11));
}

u32 VoronoiPlates(f32 x, f32 y)
{
    GridSample g = GridAt(x, y, kCell200, kCell200);
    i32 bestD = 0;
    u32 best = 0;
    bool first = true;
    for (const auto& offset : kRing) {
        Neighbour n(g, offset[0], offset[1]);
        i32 d = n.Distance(g, 0);
        // The first pass fills bestD whatever it holds; the strict comparison then lets the
        // earlier entry of kRing win a tie.
        if (first || d < bestD) {
            bestD = d;
            best = FoldHash(n.hx, n.hy);
            first = false;
        }
    }
    return best;
}

u32 Facets(f32 x, f32 y)
{
    f32 gap = f32(i32(FacetGap(x, y)));
    // The root makes the value climb steeply beside a border: a gap of 1000000 gives 6000 here,
    // but 976 before smoothing in SmoothFacets.
    i32 v = TruncD(sqrt(f64(gap)) * 6.0);
    return v < 65535 ? u32(v) : 65535;
}

u32 SmoothFacets(f32 x, f32 y)
{
    i32 gap = i32(FacetGap(x, y)) >> 10;
    return Smooth(u32(gap < 65535 ? gap : 65535));
}

u32 Circles(f32 x, f32 y)
{
    i32 px = Nearest(480.0f * x);
    i32 py = Nearest(480.0f * y);
    // The low 16 bits are the place within a tile, about 136.5 units wide, measured here from its
    // middle.
    i32 dx = (px & 0xFFFF) - 32767;
    i32 dy = (py & 0xFFFF) - 32767;
    return AddS(MulS(dx, dx), MulS(dy, dy)) > 1073741822 ? 0 : DiscHash(px, py);
}

u32 Balls(f32 x, f32 y)
{
    i32 px = Nearest(480.0f * x);
    i32 py = Nearest(480.0f * y);
    u32 dx = u32((px & 0xFFFF) - 32767);
    u32 dy = u32((py & 0xFFFF) - 32767);
    // Unsigned arithmetic squares negative offsets correctly and holds the corner sum of 2^31.
    u32 r = dx * dx + dy * dy;
    if (r > 1073741823)
        return 0;
    // Fades from the full hash value at the centre to almost 0 at the rim; half way out three
    // quarters are left.
    return (DiscHash(px, py) * (65536 - (r >> 14))) >> 16;
}

u32 Corpuscles(f32 x, f32 y)
{
    GridSample g = GridAt(x, y, kCell200, kCell200);
    u32 acc = 0;
    ForEachBombFeature(
        g, FoldedCount,
        [](const Neighbour& n) {
            // For a 16-bit hash this gives radii from 4096 to 8191, half a cell to just under a
            // whole one.
            i64 r = (FoldHash(n.hx, n.hy) >> 4) + 4096;
            return r * r;
        },
        [&acc](const Neighbour& n, i32 k, i32 d) {
            i64 r = (FoldHash(n.hx, n.hy) >> 4) + 4096;
            u32 t = u32(NearestRatio(d, r * r));
            // A ring that is 0 at the centre and the rim and peaks at t = 32768, with 8192 for
            // even features and 4096 for odd ones.
            u32 ring = ((65536 - t) * t) >> ((k & 1) ? 18 : 17);
            // Adds a share of the room left, so overlapping rings cannot pass 65535: a ring of
            // 8192 on 32768 adds 4095.
            acc += (ring * (65535 - acc)) >> 16;
        });
    return acc & 0xFFFF;
}

u32 RainBomb(f32 x, f32 y)
{
    GridSample g = GridAt(x, y, kCell200, kCell200);
    i32 acc = 0;
    auto radius = [](const Neighbour& n) { return i64(FoldHash(n.hx, n.hy) >> 3) + 4096; };
    ForEachBombFeature(
        g, FoldedCount, [&radius](const Neighbour& n) { return radius(n) * radius(n); },
        [&acc, &radius](const Neighbour& n, i32, i32 d) {
            i64 r = radius(n);
            f32 rho = sqrtf(f32(d));
            // The sine is 0 at the rim, so the ripple ends without a step. Dividing by r limits
            // the height to 32767 at the smallest radius of 4096 and lowers it for larger ones.
            i32 w = NearestD(sin(f64(f32(r) - rho) * 0.00390625) * 134213632.0 / f64(r));
            i32 t = NearestRatio(d, r * r);
            i32 inv = 65536 - t;
            // The square wraps to 0 at the very centre and goes negative
            // while inv is above 46340; the ripple keeps that shape.
            i32 q = MulS(inv, inv) >> 16;
            i32 inner = MulS(MulS(w, t) >> 16, q) >> 16;
            acc = AddS(acc, MulS(q, inner) >> 15);
        });
    // Ripples swing both ways, so 32767 is the level of a sample that no feature reaches.
    return u32(AddS(acc, 32767)) & 0xFFFF;
}

u32 SoftObject(f32 x, f32 y)
{
    GridSample g = GridAt(x, y, kCell200, kCell200);
    u32 acc = 0;
    ForEachBombFeature(
        g,
        [](const Neighbour& n) {
            u32 q = SmoothCount(n, 13);
            // Cells hold no features or at least five, which makes clusters with gaps between
            // them.
            return q > 3 ? i32(q + 1) : 0;
        },
        [](const Neighbour&) { return i64(8192) * 8192; },
        [&acc](const Neighbour&, i32, i32 d) {
            // Each feature gives 5632 at its centre, 2816 at half a cell and 0 at one cell, so the
            // sum meets the cut-off without an edge.
            acc += u32(NearestD(cos(sqrt(f64(d)) * std::numbers::pi / 8192.0) * 2816.0 + 2816.0));
        });
    return acc < 65535 ? acc : 65535;
}

u32 CaramelBomb(f32 x, f32 y)
{
    GridSample g = GridAt(x, y, kCell200, kCell200);
    i32 acc = 0;
    ForEachBombFeature(
        g,
        [](const Neighbour& n) {
            u32 q = SmoothCount(n, 14);
            return q < 3 ? i32(q + 1) : 0;
        },
        [](const Neighbour&) { return i64(8192) * 8192; },
        [&acc](const Neighbour&, i32, i32 d) {
            // 65535 at the feature, 24109 at d = 8000000 and about 15 at the edge of the range.
            i32 e = NearestD(exp(f64(-f32(d) / 8000000.0f)) * 65535.0);
            // Folding the difference back above 0 makes the bands: 20000 met by 50000 gives 30000.
            // With three or more features the result depends on the order of visits.
            i32 diff = SubS(acc, e);
            acc = diff < 0 ? SubS(0, diff) : diff;
        });
    return u32(acc) & 0xFFFF;
}

u32 TendrilBomb(f32 x, f32 y)
{
    // The different factors make the cells 200 units wide and about 333 high.
    GridSample g = GridAt(x, y, kCell200, 0.003f);
    i32 x0 = Nearest(9024.0f * x);
    i32 y0 = Nearest(8023.0f * y);
    i32 acc = 0;
    ForEachBombFeature(
        g,
        [](const Neighbour& n) {
            u32 q = SmoothCount(n, 13);
            return q < 4 ? i32(q + 1) : 0;
        },
        [](const Neighbour&) { return i64(8192) * 8192; },
        [&](const Neighbour& n, i32 k, i32 d) {
            i32 ox, oy;
            n.Offset(g, k, ox, oy);
            // Adding the offset from the feature gives each one its own piece of the fractal
            // noise. The halving keeps the later product with 65535 within 32 bits for a 16-bit
            // value.
            i32 v = i32(FractalValueNoise(&NoiseSeed, AddS(x0, ox), AddS(y0, oy)) >> 1);
            i32 w = (k & 1) ? v >> 1 : v;
            // The weight falls with squared distance and stays at 0 or above because d is below
            // 8192 * 8192 here.
            i32 cv = MulS(w, 65535 - (d >> 10)) >> 16;
            acc = SubS(acc, cv);
            if (acc < 0)
                acc = SubS(0, acc);
        });
    return u32(acc) & 0xFFFF;
}

u32 Fissures(f32 x, f32 y)
{
    return EscapeKind(x, y, true);
}

u32 Crackles(f32 x, f32 y)
{
    return EscapeKind(x, y, false);
}
