// The brush head: tip sampling, the paint load and its pick-up and
// smoothing, and the falloff table.
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CCellSum.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellArithmetic.h"
#include "Tools/Base/CToolBase.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

// Keeps the brush head as a row of entries, each with tip values and a load of paint, and answers
// what the head lays down at a point along it. Before a dab, the current load is copied to the
// previous one, mixed with paint from the cells under the head line, then smoothed between
// neighbours. Sampling reads both loads and blends them by how far the point lies between the two
// head lines. Narrow heads average a window of entries, wide ones interpolate between two. The
// falloff tables are built separately and must be filled before anything reads them.
f32 FalloffTable[kFalloffEntries];
// The same falloff in 256ths, for integer mixing with a shift by 8. Entry 0 is 256, a full step,
// which is why a byte would not hold it.
u16 FalloffWeights[kFalloffEntries];

f32 GaussianWeight(f32 radius, f32 distance)
{
    f64 t = 3.5 * f64(distance) / f64(radius);
    return f32(std::exp(-0.5 * t * t));
}

// The index is the squared distance, so readers need no square root: a cell 50 away reads entry
// 2500. Subtracting the weight at 99.995 and dividing by what is left makes entry 0 exactly 1 and
// brings the curve down almost to 0 at entry 9999, whose root lies just below 99.995.
void CToolBase::BuildFalloffTable()
{
    // In double precision, so the last entries stay just above 0.
    auto weight = [](f64 d) {
        f64 t = 3.5 * d / 120.0;
        return std::exp(-0.5 * t * t);
    };
    f64 f0 = weight(99.995);
    for (i32 k = 0; k < kFalloffEntries; ++k) {
        FalloffTable[k] = f32((weight(std::sqrt(f64(k))) - f0) / (1.0 - f0));
        FalloffWeights[k] = u16(RoundFloatToInt(256.0f * FalloffTable[k]));
    }
}

namespace {
// The window [a - R/2, a + R/2] of a wide sampler, clipped to the head, as
// the entries it touches and their weights. The upper end may lie at 120,
// past the last entry, where it weighs nothing.
struct CWindow {
    // These defaults describe an empty window: a loop from 0 to -1 runs no times.
    i32 first { 0 };
    i32 last { -1 };
    f32 firstWeight { 0.0f };
    f32 lastWeight { 0.0f };

    // With a = 10 and r = 3 the window is 8.5 to 11.5: entries 8 and 11 weigh a half, 9 and 10
    // weigh 1, and the sum is r.
    CWindow(f32 a, f32 r)
    {
        f32 lo = a - r * 0.5f;
        f32 hi = a + r * 0.5f;
        lo = lo < 0.0f ? 0.0f : lo;
        hi = hi > f32(kHeadEntries) ? f32(kHeadEntries) : hi;
        // Written as a negation so that a NaN end, like a window wholly off the head, leaves the
        // window empty.
        if (!(lo < hi))
            return;
        first = i32(lo);
        last = i32(hi);
        if (last >= kHeadEntries) {
            last = kHeadEntries - 1;
            lastWeight = 1.0f;
        } else
            lastWeight = hi - f32(last);
        // A window inside one entry weighs its own length; Weight tests the first entry before the
        // last, so lastWeight is then ignored.
        firstWeight = first == last ? hi - lo : 1.0f - (lo - f32(first));
        if (first > last)
            last = first - 1;
    }
    f32 Weight(i32 i) const
    {
        if (i == first)
            return firstWeight;
        return i == last ? lastWeight : 1.0f;
    }
};

// Dividing by 255 lets the top fraction reach b in full, so the value meets the next pair's start
// without a jump.
f32 Lerp255(f32 a, f32 b, i32 k) { return a + (b - a) * f32(k % 256) / 255.0f; }

f32 WindowSum(const f32* profile, i32 stride, f32 a, f32 r)
{
    CWindow window(a, r);
    f32 sum = 0.0f;
    for (i32 i = window.first; i <= window.last; ++i)
        sum += window.Weight(i) * profile[i * stride];
    return sum;
}
}

f32 CToolBase::SampleProfile(const f32* profile, i32 stride, f32 v, f32 headWidth)
{
    f32 a = v * 119.0f;
    if (!(headWidth > 0.0f) || std::isnan(a))
        return 0.0f;
    // Head entries per unit of head width. Up to 1.7 two neighbours are enough; above that,
    // entries would be skipped, so the window is averaged.
    f32 r = f32(kHeadEntries) / headWidth;
    if (r <= 1.7f) {
        i32 k = RoundFloatToInt((a - 0.5f) * 256.0f);
        if (k < 0)
            return profile[0];
        // Stopping at 119 * 256 keeps i + 1 within the profile. For v = 0.5, a is 59.5 and k is
        // 15104, which is entry 59 with no fraction.
        if (k >= 119 * 256)
            return profile[119 * stride];
        i32 i = k / 256;
        return Lerp255(profile[i * stride], profile[(i + 1) * stride], k);
    }
    // Divided by the full r even where the window was clipped, so the profile fades at the ends:
    // with r = 4 and v = 0 only two entries count, and an even profile gives half its value.
    return WindowSum(profile, stride, a, r) / r;
}

f32 CToolBase::SampleTipProfile(const f32* profile, f32 v, f32 headWidth)
{
    return SampleProfile(profile, 1, v, headWidth);
}

void CToolBase::SampleTipPair(f32* coverage, f32* pickUp, f32 v, f32 headWidth)
{
    // Both profiles are read through one float pointer with a stride of 2, which holds only while
    // a tip entry is exactly two floats with coverage first.
    const f32* base = &tip[0].coverage;
    if (!(headWidth > 0.0f) || std::isnan(v) || f32(kHeadEntries) / headWidth <= 1.7f) {
        *coverage = SampleProfile(base, 2, v, headWidth);
        *pickUp = SampleProfile(base + 1, 2, v, headWidth);
        return;
    }
    // Callers clear both outputs: the window's sums are added to them.
    f32 a = v * 119.0f;
    f32 r = f32(kHeadEntries) / headWidth;
    *coverage = (*coverage + WindowSum(base, 2, a, r)) / r;
    *pickUp = (*pickUp + WindowSum(base + 1, 2, a, r)) / r;
}

void CToolBase::LoadBrush()
{
    CLoadCell cell;
    cell.colour = GetCurrentColour();
    // The upper half of thickness is the reserve, so a plain 5 also starts the reserve at 0.
    cell.thickness = 5;
    for (CLoadCell& entry : currentHead.load)
        entry = cell;
}

void CToolBase::PrepareDab(CCanvas* canvas, CDabTarget* target)
{
    OnPrepareDab();
    // Smoothing must follow the pick-up, since it spreads the paint just taken along the head.
    if (PicksUpPaint()) {
        PickUpPaint(canvas, target);
        SmoothLoad();
    }
}

// The base takes up nothing. An override must accept a null cell, which stands for a point off the
// canvas.
u32 CToolBase::MixPickedCell(const CPaintCell*, CLoadCell*, i32) { return 0; }

u32 CToolBase::PickUpPaint(CCanvas* canvas, CDabTarget* target)
{
    // Copied before the early return, so even a head too short to pick up leaves its load as the
    // previous one.
    for (i32 i = 0; i < kHeadEntries; ++i)
        previousHead.load[i] = currentHead.load[i];
    CFloatPoint e = currentHead.end1 - currentHead.end0;
    if (!(std::sqrt(e.x * e.x + e.y * e.y) - 1.0f >= 0.001f) || !target || !target->cells)
        return 0;
    CPaintCellNav* cells = target->cells;
    i32 width = canvas ? canvas->width : cells->width;
    i32 height = canvas ? canvas->height : cells->height;
    for (i32 i = 0; i < kHeadEntries; ++i) {
        // A mirrored head fills its load from the other end, while the points still run from end0.
        i32 j = mirrored ? kHeadEntries - 1 - i : i;
        CFloatPoint p = currentHead.end0 + CFloatPoint { e.x * f32(i) / 120.0f, e.y * f32(i) / 120.0f };
        // Points off the head's reach, or not numbers, are off the canvas.
        if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < f32(width - 1) && p.y < f32(height - 1))) {
            MixPickedCell(nullptr, &currentHead.load[j], j);
            continue;
        }
        i32 x = i32(p.x);
        i32 y = i32(p.y);
        // Starts cleared, so a cell that cannot be had counts as empty in the mix.
        CPaintCell quad[4] {};
        for (i32 row = 0; row < 2; ++row) {
            cells->MoveTo(x, y + row);
            for (i32 col = 0; col < 2; ++col) {
                const CPaintCell* c = cells->NextCell(true);
                if (c)
                    quad[row * 2 + col] = *c;
            }
        }
        CPaintCell mixed {};
        BilerpPaintCells(&mixed, quad[0], quad[1], quad[2], quad[3], u8(i32(p.x * 256.0f) & 255),
            u8(i32(p.y * 256.0f) & 255));
        MixPickedCell(&mixed, &currentHead.load[j], j);
    }
    return 0;
}

namespace {
// Two 16-bit channels to a word, red over green and alpha over blue; Narrow keeps the top byte of
// each.
void Widen(u32 out[2], u32 colour)
{
    u16 c[4];
    CPixel p = colour;
    ExpandPixelTo16(c, &p);
    out[0] = u32(c[2]) << 16 | c[1];
    out[1] = u32(c[3]) << 16 | c[0];
}

u32 Narrow(const u32 w[2])
{
    u32 red = (w[0] >> 24) & 255;
    u32 green = (w[0] >> 8) & 255;
    u32 blue = (w[1] >> 8) & 255;
    u32 alpha = (w[1] >> 24) & 255;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

u32 Reserve(const CLoadCell& c) { return c.thickness >> 16; }

// The low half, the thickness proper, is kept, so smoothing never changes it.
void SetReserve(CLoadCell* c, u32 reserve) { c->thickness = (c->thickness & 0xFFFF) | (reserve & 0xFFFF) << 16; }

// Reserve, gloss and level of an entry from its neighbours by which of
// them hold paint.
void SmoothExtras(CLoadCell* out, const CLoadCell& p, const CLoadCell& c, const CLoadCell& n, bool hasP, bool hasC,
    bool hasN)
{
    // The entry itself counts double: reserves 10, 20 and 30 give 20, or 16 when the next holds no
    // paint.
    auto mix = [&](u32 pv, u32 cv, u32 nv) -> u32 {
        if (hasC && hasP && hasN)
            return (pv + 2 * cv + nv) / 4;
        if (hasC && hasP)
            return (pv + 2 * cv) / 3;
        if (hasC && hasN)
            return (nv + 2 * cv) / 3;
        if (hasC)
            return cv;
        if (hasP && hasN)
            return (pv + nv) / 2;
        return cv;
    };
    // An empty entry beside a single painted one takes half its reserve, but its gloss and level
    // whole.
    if (!hasC && hasP != hasN) {
        const CLoadCell& side = hasP ? p : n;
        SetReserve(out, Reserve(side) / 2);
        out->gloss = side.gloss;
        out->valueLevel = side.valueLevel;
        return;
    }
    SetReserve(out, mix(Reserve(p), Reserve(c), Reserve(n)));
    out->gloss = mix(p.gloss, c.gloss, n.gloss);
    out->valueLevel = mix(p.valueLevel, c.valueLevel, n.valueLevel);
}
}

void CToolBase::SmoothLoad()
{
    // Neighbours are read from this copy; smoothing in place would carry paint already smoothed on
    // to the next entry.
    CLoadCell before[kHeadEntries];
    // Each colour widened once, not once for every neighbour that uses it.
    u32 wide[kHeadEntries][2];
    for (i32 i = 0; i < kHeadEntries; ++i) {
        before[i] = currentHead.load[i];
        Widen(wide[i], before[i].colour);
    }
    auto holds = [&](i32 i) { return i != 0 && (before[i].colour >> 24) != 0; };
    for (i32 i = 0; i < kHeadEntries; ++i) {
        i32 ip = i > 0 ? i - 1 : i;
        i32 in = i < kHeadEntries - 1 ? i + 1 : i;
        u32 sides[2], mixed[2];
        // Averaging the sides first, then with the entry, gives weights of 1, 2 and 1.
        AverageWideColours(sides, wide[ip], wide[in]);
        AverageWideColours(mixed, sides, wide[i]);
        CLoadCell* out = &currentHead.load[i];
        out->colour = Narrow(mixed);
        // At the ends the entry stands in for its missing neighbour, and
        // entry 0 never counts as holding paint.
        bool hasP = i > 0 && holds(ip);
        bool hasN = i < kHeadEntries - 1 ? holds(in) : holds(i);
        SmoothExtras(out, before[ip], before[i], before[in], hasP, holds(i), hasN);
    }
}

void CToolBase::SampleLoad(CPaintCell* out, f32* coverage, f32 u, f32 v, f32 headWidth)
{
    f32 a = v * 119.0f;
    // Returns with both outputs untouched, so the caller's starting values stand.
    if (!(headWidth > 0.0f) || std::isnan(a))
        return;
    f32 r = f32(kHeadEntries) / headWidth;
    if (r > 1.0f) {
        CWindow window(a, r);
        CCellSum current;
        CCellSum previous;
        f32 sum = 0.0f;
        for (i32 i = window.first; i <= window.last; ++i) {
            f32 weight = window.Weight(i);
            sum += weight * tip[i].coverage;
            if (weight == 1.0f) {
                current.AddCell(currentHead.load[i]);
                previous.AddCell(previousHead.load[i]);
            } else {
                current.AddWeighted(currentHead.load[i], weight);
                previous.AddWeighted(previousHead.load[i], weight);
            }
        }
        *coverage = (*coverage + sum) / r;
        current.Normalise();
        previous.Normalise();
        // u is 0 on the previous head line and 1 on the current one, so the previous load weighs 1
        // - u.
        current.Blend(previous, 1.0f - u);
        current.ToPaintCell(*out);
        return;
    }
    i32 k = RoundFloatToInt((a - 0.5f) * 256.0f);
    // 30463 is 119 * 256 - 1: i stops at 118 so that i + 1 is the last entry, and the fraction of
    // 255 there gives that entry's coverage in full.
    k = k < 0 ? 0 : (k > 30463 ? 30463 : k);
    i32 i = k / 256;
    i32 along = RoundFloatToInt(255.0f * u);
    along = along < 0 ? 0 : (along > 255 ? 255 : along);
    *coverage = Lerp255(tip[i].coverage, tip[i + 1].coverage, k);
    CLoadCell mixed;
    BilerpLoadCells(&mixed, previousHead.load[i], previousHead.load[i + 1], currentHead.load[i],
        currentHead.load[i + 1], u8(k % 256), u8(along));
    mixed.ToPaintCell(*out);
}
