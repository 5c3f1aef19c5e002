// Dab painting: the head lines of each dab, the paper grain range under it,
// and the scan conversion of the quad between two head lines.
#include <algorithm>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CDabRowPainter.h"
#include "Tools/Base/CGrainRow.h"
#include "Tools/Base/CQuadLines.h"
#include "Tools/Base/CSmallQuadPainter.h"
#include "Tools/Base/CToolBase.h"
#include "Vorlik/Core/CFloatRect.h"
#include "Vorlik/Core/MathUtils.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
CFloatPoint Scaled(const CFloatPoint& p, f32 k) { return { p.x * k, p.y * k }; }

f32 Length(const CFloatPoint& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

CFloatPoint Normalised(CFloatPoint p)
{
    p.Normalise();
    return p;
}

bool IsFinitePoint(const CFloatPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

i64 WrapFixed(i64 value, i64 size) { return CGrainRow::Wrap(value, size); }

// One step on through the paper.
i64 StepFixed(i64 value, i64 step, i64 size) { return CGrainRow::Wrap(value + step, size); }

f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A cell's grain from the two paper rows about it: columns k and k1 mixed
// by fx, the rows by fy, then scaled by the depth, less 255 first for a
// depth below 0 (offset).
[[gnu::always_inline]] inline i32 PaperPairGrain(
    const u8* row, const u8* next, i32 k, i32 k1, i32 fx, i32 fy, i32 offset, i32 depth)
{
    const i32 top = row[k] + (((row[k1] - row[k]) * fx) >> 8);
    const i32 bottom = next[k] + (((next[k1] - next[k]) * fx) >> 8);
    const i32 q = (top + (((bottom - top) * fy) >> 8)) & 255;
    return ((q - offset) * depth) >> 8;
}

bool HasGrain(const CImNav8* paper) { return paper && paper->pixels && paper->width > 0 && paper->height > 0; }

f32 SegmentXAtY(const CFloatPoint& a, const CFloatPoint& b, f32 y) { return CQuadLines::SegmentXAtY(a, b, y); }

// Four finite values in rising order by a network of minima and maxima.
void SortFour(f32* v)
{
    auto order = [](f32& a, f32& b) {
        f32 low = std::min(a, b), high = std::max(a, b);
        a = low;
        b = high;
    };
    order(v[0], v[1]);
    order(v[2], v[3]);
    order(v[0], v[2]);
    order(v[1], v[3]);
    order(v[1], v[2]);
}
}

bool CToolBase::useReferencePaths = false;
bool CToolBase::allowSmallQuads = true;

// One cell's grain widens the range toward it by the falloff at its
// distance; the first cell sets it.
inline void CToolBase::GrowGrainRange(i32 gr, i32 k, i32* low, i32* high)
{
    // The weight only for a grain outside the range: most are inside.
    if (*high == 0)
        *low = *high = gr;
    else if (gr > *high)
        *high += (i32(FalloffWeights[k]) * (gr - *high)) >> 8;
    else if (gr < *low)
        *low += (i32(FalloffWeights[k]) * (gr - *low)) >> 8;
}

f32 CToolBase::HalfWidth(f32 pressure)
{
    f32 w = GetDabSize(pressure < 1.0f ? pressure : 1.0f) * 0.5f;
    return std::isfinite(w) && w > 0.0f ? w : 0.0f;
}

i32 CToolBase::GrainSample(const CDabTarget* target, i64 gx, i64 gy)
{
    const CImNav8* paper = target->paper;
    if (!paper || !paper->pixels || paper->width <= 0 || paper->height <= 0)
        return 0;
    i32 r = i32(gy >> 16);
    i32 k = i32(gx >> 16);
    i32 r1 = r + 1 < paper->height ? r + 1 : 0;
    i32 k1 = k + 1 < paper->width ? k + 1 : 0;
    i32 fx = i32((gx >> 8) & 255);
    i32 fy = i32((gy >> 8) & 255);
    const u8* row = paper->Row8(r);
    const u8* next = paper->Row8(r1);
    i32 top = row[k] + (((row[k1] - row[k]) * fx) >> 8);
    i32 bottom = next[k] + (((next[k1] - next[k]) * fx) >> 8);
    i32 q = (top + (((bottom - top) * fy) >> 8)) & 255;
    i32 strength = target->grainDepth;
    return strength < 0 ? ((q - 255) * strength) >> 8 : (q * strength) >> 8;
}

i32 CToolBase::GrainAt(const CDabTarget* target, i32 x, i32 y)
{
    const CImNav8* paper = target->paper;
    if (!paper || !paper->pixels)
        return 0;
    i64 step = target->grainStep;
    return GrainSample(target, WrapFixed(step * x, i64(paper->width) << 16),
        WrapFixed(step * y, i64(paper->height) << 16));
}

void CToolBase::MeasureGrainRange(CCanvas*, CDabTarget* target, f32 w)
{
    bool previousUnset = previousHead.grainHigh == -1;
    previousHead.grainLow = currentHead.grainLow;
    previousHead.grainHigh = currentHead.grainHigh;
    i32 low = 999999;
    i32 high = 0;
    CFloatPoint p = currentHead.sample.Position();
    CFloatPoint a = Scaled(previousHead.direction, w);
    CFloatPoint b = Scaled(currentHead.perpendicular, w);
    f32 spanX = std::fabs(a.x) + std::fabs(b.x);
    f32 spanY = std::fabs(a.y) + std::fabs(b.y);
    i32 width = target->cells ? target->cells->width : 0;
    i32 height = target->cells ? target->cells->height : 0;
    i32 x0 = std::max(RoundFloatToInt(p.x - spanX - 1.0f), 0);
    i32 x1 = std::min(RoundFloatToInt(p.x + spanX + 1.0f), width);
    i32 y0 = std::max(RoundFloatToInt(p.y - spanY - 1.0f), 0);
    i32 y1 = std::min(RoundFloatToInt(p.y + spanY + 1.0f), height);
    f32 scale = w <= 1.0f ? 100.0f : 100.0f / w;
    if (!useReferencePaths && (!HasGrain(target->paper) || target->grainDepth == 0)) {
        // Every cell's grain is 0: the first within reach sets the range
        // to 0 and the rest leave it there, and none within reach gives 0
        // as well, so no cell need be looked at.
        low = high = 0;
    } else if (useReferencePaths || !IsFinitePoint(p)) {
        for (i32 y = y0; y < y1; ++y) {
            for (i32 x = x0; x < x1; ++x) {
                f32 dx = (f32(x) - p.x) * scale;
                f32 dy = (f32(y) - p.y) * scale;
                i32 k = RoundFloatToInt(dx * dx + dy * dy);
                if (k > 9999)
                    continue;
                GrowGrainRange(GrainAt(target, x, y), k, &low, &high);
            }
        }
    } else if (w <= 1.0f && std::fabs(p.x) < 8388608.0f && std::fabs(p.y) < 8388608.0f)
        MeasureTinyGrainRange(target, p, x0, x1, y0, y1, &low, &high);
    else if (x1 - x0 <= kSmallReach && y1 - y0 <= kSmallReach)
        MeasureSmallGrainRange(target, p, scale, x0, x1, y0, y1, &low, &high);
    else {
        // Only the cells within the falloff's reach (index 9999, about 100
        // on the scaled distance) count. Along a row the index falls and
        // then rises (each step of its sum rounds monotonically), so those
        // cells are one run, found by halving from the cell nearest the
        // centre; within it the weight is looked up only for a grain that
        // lies outside the range, in the same order. The paper position
        // steps along instead of being divided out per cell.
        const CImNav8* paper = target->paper;
        const bool grain = HasGrain(paper);
        const i64 grainW = grain ? i64(paper->width) << 16 : 1;
        const i64 grainH = grain ? i64(paper->height) << 16 : 1;
        const i64 step = target->grainStep;
        const f32 reach = 100.01f / scale;
        const i32 xLow = std::max(x0, RoundFloatToInt(p.x - reach) - 2);
        const i32 xHigh = std::min(x1, RoundFloatToInt(p.x + reach) + 3);
        i64 yAt = 0, gyAt = 0, xAt = 0, gxAt = 0;
        for (i32 y = y0; y < y1 && xLow < xHigh; ++y) {
            const f32 dy = (f32(y) - p.y) * scale;
            auto index = [&](i32 x) {
                f32 dx = (f32(x) - p.x) * scale;
                return RoundFloatToInt(dx * dx + dy * dy);
            };
            const i32 nearest = std::clamp(RoundFloatToInt(p.x), xLow, xHigh - 1);
            if (index(nearest) > 9999)
                continue;
            i32 first = xLow, last = nearest;
            while (first < last) {
                i32 mid = first + (last - first) / 2;
                if (index(mid) <= 9999)
                    last = mid;
                else
                    first = mid + 1;
            }
            i32 lo = nearest, hi = xHigh - 1;
            while (lo < hi) {
                i32 mid = lo + (hi - lo + 1) / 2;
                if (index(mid) <= 9999)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            if (!grain) {
                for (i32 x = first; x <= lo; ++x)
                    GrowGrainRange(0, index(x), &low, &high);
                continue;
            }
            // The paper positions go on from the last row's, so a division
            // is needed only when they pass the paper's edge far.
            gyAt = WrapFixed(gyAt + (y - yAt) * step, grainH);
            yAt = y;
            gxAt = WrapFixed(gxAt + (first - xAt) * step, grainW);
            xAt = first;
            const CGrainRow row(paper, target->grainDepth, gyAt);
            i64 gx = gxAt;
            for (i32 x = first; x <= lo; ++x, gx = StepFixed(gx, step, grainW)) {
                i32 gr = row.At(gx);
                if (high == 0 || gr > high || gr < low)
                    GrowGrainRange(gr, index(x), &low, &high);
            }
        }
    }
    if (low == 999999)
        low = high = 0;
    currentHead.grainLow = low;
    currentHead.grainHigh = high;
    if (previousUnset) {
        previousHead.grainLow = low;
        previousHead.grainHigh = high;
    }
}

// The grain range of a dab a few cells across: every cell of its box is
// looked at in the per-cell way's order, which costs less than finding each
// row's run by halving. Only reached with a paper that has pixels and a
// grain depth that is not 0. The cells' distances across and their paper
// columns (the pair a sample reads and the fraction between them) are the
// same for every row, so they are worked out once; a row's indices are
// worked out four at a time and only its cells within reach sampled, from
// the row's two paper rows, with the depth's sign taken once for all.
[[gnu::always_inline]] inline void CToolBase::MeasureSmallGrainRange(const CDabTarget* target, const CFloatPoint& p,
    f32 scale, i32 x0, i32 x1, i32 y0, i32 y1, i32* low, i32* high)
{
    const CImNav8* paper = target->paper;
    const i32 n = x1 - x0;
    if (n <= 0)
        return;
    const i32 paperW = paper->width, paperH = paper->height;
    const i64 grainW = i64(paperW) << 16;
    const i64 grainH = i64(paperH) << 16;
    const i64 step = target->grainStep;
    alignas(16) f32 across[kSmallReach];
    SquaredAcross(x0, p.x, scale, n, across);
    i32 column[kSmallReach], nextColumn[kSmallReach], fraction[kSmallReach];
    i64 gx = WrapFixed(step * x0, grainW);
    for (i32 i = 0; i < n; ++i, gx = StepFixed(gx, step, grainW)) {
        const i32 k = i32(gx >> 16);
        column[i] = k;
        nextColumn[i] = k + 1 < paperW ? k + 1 : 0;
        fraction[i] = i32((gx >> 8) & 255);
    }
    // (q − 255) × depth for a depth below 0, q × depth otherwise.
    const i32 depth = target->grainDepth;
    const i32 offset = depth < 0 ? 255 : 0;
    const u8* pixels = paper->pixels;
    const ptrdiff_t rowBytes = paper->rowBytes;
    i32 lo = *low, hi = *high;
    i64 gy = WrapFixed(step * y0, grainH);
    for (i32 y = y0; y < y1; ++y, gy = StepFixed(gy, step, grainH)) {
        const f32 dy = (f32(y) - p.y) * scale;
        alignas(16) i32 index[kSmallReach];
        u32 within = CellsWithinReach(across, n, dy * dy, index);
        if (within == 0)
            continue;
        const i32 r = i32(gy >> 16);
        const u8* row = pixels + r * rowBytes;
        const u8* next = pixels + (r + 1 < paperH ? r + 1 : 0) * rowBytes;
        const i32 fy = i32((gy >> 8) & 255);
        do {
            const i32 i = __builtin_ctz(within);
            const i32 grain = PaperPairGrain(row, next, column[i], nextColumn[i], fraction[i], fy, offset, depth);
            GrowGrainRange(grain, index[i], &lo, &hi);
            within &= within - 1;
        } while (within != 0);
    }
    *low = lo;
    *high = hi;
}

// The grain range of a dab at most a cell in half-width (a scale of 100,
// so the falloff reaches a cell from the centre): only the two columns and
// two rows about the centre can be within reach, since a cell a whole cell
// or more away across or down has a scaled distance of 100 or more (the
// rounding of the difference and of its scaling keeps them at 1 and 100 or
// more), an index of 10000 or more. Those cells of the box are looked at in
// its order with its arithmetic, each column's paper pair and fraction taken
// once. Only reached with a paper that has pixels, a grain depth that is
// not 0 and a centre within 2^23 of the origin, where a whole float is
// exact.
[[gnu::always_inline]] inline void CToolBase::MeasureTinyGrainRange(const CDabTarget* target, const CFloatPoint& p,
    i32 x0, i32 x1, i32 y0, i32 y1, i32* low, i32* high)
{
    auto floorOf = [](f32 v) {
        const i32 t = i32(v);
        return f32(t) > v ? t - 1 : t;
    };
    const i32 fx = floorOf(p.x), fy = floorOf(p.y);
    const i32 xa = std::max(x0, fx), xb = std::min(x1, fx + 2);
    const i32 ya = std::max(y0, fy), yb = std::min(y1, fy + 2);
    if (xa >= xb || ya >= yb)
        return;
    const CImNav8* paper = target->paper;
    const i32 paperW = paper->width, paperH = paper->height;
    const i64 grainW = i64(paperW) << 16;
    const i64 grainH = i64(paperH) << 16;
    const i64 step = target->grainStep;
    const i64 gx0 = WrapFixed(step * xa, grainW);
    const i64 gx1 = StepFixed(gx0, step, grainW);
    const i32 c0 = i32(gx0 >> 16), c1 = i32(gx1 >> 16);
    const i32 n0 = c0 + 1 < paperW ? c0 + 1 : 0, n1 = c1 + 1 < paperW ? c1 + 1 : 0;
    const i32 f0 = i32((gx0 >> 8) & 255), f1 = i32((gx1 >> 8) & 255);
    const f32 dx0 = (f32(xa) - p.x) * 100.0f, dx1 = (f32(xa + 1) - p.x) * 100.0f;
    const f32 across0 = dx0 * dx0, across1 = dx1 * dx1;
    const bool two = xb - xa == 2;
    // (q − 255) × depth for a depth below 0, q × depth otherwise.
    const i32 depth = target->grainDepth;
    const i32 offset = depth < 0 ? 255 : 0;
    const u8* pixels = paper->pixels;
    const ptrdiff_t rowBytes = paper->rowBytes;
    i32 lo = *low, hi = *high;
    i64 gy = WrapFixed(step * ya, grainH);
    for (i32 y = ya; y < yb; ++y, gy = StepFixed(gy, step, grainH)) {
        const f32 dy = (f32(y) - p.y) * 100.0f;
        const f32 down = dy * dy;
        const i32 i0 = RoundFloatToInt(across0 + down);
        const i32 i1 = two ? RoundFloatToInt(across1 + down) : kFalloffEntries;
        if (i0 > 9999 && i1 > 9999)
            continue;
        const i32 r = i32(gy >> 16);
        const u8* row = pixels + r * rowBytes;
        const u8* next = pixels + (r + 1 < paperH ? r + 1 : 0) * rowBytes;
        const i32 fy = i32((gy >> 8) & 255);
        if (i0 <= 9999)
            GrowGrainRange(PaperPairGrain(row, next, c0, n0, f0, fy, offset, depth), i0, &lo, &hi);
        if (i1 <= 9999)
            GrowGrainRange(PaperPairGrain(row, next, c1, n1, f1, fy, offset, depth), i1, &lo, &hi);
    }
    *low = lo;
    *high = hi;
}

// The squared scaled distances across, ((x0 + i) − px) × scale squared,
// of the box's n columns, in whole groups of four (those past the box are
// never used). Stored whole, four at a time, as they are read: four single
// stores read back as one would wait for the stores.
[[gnu::always_inline]] inline void CToolBase::SquaredAcross(i32 x0, f32 px, f32 scale, i32 n, f32* across)
{
#if defined(__SSE2__)
    const __m128i first = _mm_add_epi32(_mm_set1_epi32(x0), _mm_setr_epi32(0, 1, 2, 3));
    for (i32 i = 0; i < n; i += 4) {
        const __m128 x = _mm_cvtepi32_ps(_mm_add_epi32(first, _mm_set1_epi32(i)));
        const __m128 dx = _mm_mul_ps(_mm_sub_ps(x, _mm_set1_ps(px)), _mm_set1_ps(scale));
        _mm_store_ps(across + i, _mm_mul_ps(dx, dx));
    }
#else
    for (i32 i = 0; i < n; ++i) {
        const f32 dx = (f32(x0 + i) - px) * scale;
        across[i] = dx * dx;
    }
#endif
}

// The falloff indices of a row's cells, RoundFloatToInt(across[i] + down),
// and a mask of those within reach (at most 9999). The sums are never
// negative, so rounding is adding a half and cutting the fraction; an index
// within reach is one whose sum plus a half lies below 10000.
[[gnu::always_inline]] inline u32 CToolBase::CellsWithinReach(const f32* across, i32 n, f32 down, i32* index)
{
    u32 within = 0;
#if defined(__SSE2__)
    static_assert(kSmallReach % 4 == 0, "whole groups of four");
    const __m128 half = _mm_set1_ps(0.5f), reach = _mm_set1_ps(10000.0f), d = _mm_set1_ps(down);
    for (i32 i = 0; i < n; i += 4) {
        const __m128 shifted = _mm_add_ps(_mm_add_ps(_mm_load_ps(across + i), d), half);
        within |= u32(_mm_movemask_ps(_mm_cmplt_ps(shifted, reach))) << i;
        _mm_store_si128(reinterpret_cast<__m128i*>(index + i), _mm_cvttps_epi32(shifted));
    }
    within &= (1u << n) - 1;
#else
    for (i32 i = 0; i < n; ++i) {
        index[i] = RoundFloatToInt(across[i] + down);
        if (index[i] <= 9999)
            within |= 1u << i;
    }
#endif
    return within;
}

u32 CToolBase::PaintDabQuad(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    f32 w = HalfWidth(currentHead.sample.point.pressure);
    if (w == 0.0f || !target)
        return 0;
    MeasureGrainRange(canvas, target, w);
    if (toolID != kToolTube) {
        // From a value in registers: the centre's halves stored apart and
        // read back whole would wait for the stores.
        const CFloatPoint centre = currentHead.Centre();
        const CFloatPoint previous = dabCount == 0 ? centre : previousCentre;
        currentCentre = centre;
        headStep = Length(centre - previous);
        headTravel += headStep;
        previousCentre = centre;
    }
    const CFloatPoint corners[4] = { previousHead.end0, previousHead.end1, currentHead.end0, currentHead.end1 };
    CFloatRect box(corners[0], corners[0]);
    for (const CFloatPoint& c : corners) {
        box.left = std::min(box.left, c.x);
        box.top = std::min(box.top, c.y);
        box.right = std::max(box.right, c.x);
        box.bottom = std::max(box.bottom, c.y);
    }
    // A cell the quad only grazes still changes, and a cell's thickness
    // changes the light of the cells beside it: the rectangle reaches one
    // whole cell past the first and last cells touched. Rounding the left
    // and top edges to nearest would drop that cell whenever the box starts
    // past the middle of its first cell. Rounded and tested here, as
    // CIntRect's RoundFrom and Intersects would, without a call into the
    // core library for each.
    dirty->left = RoundFloatToInt(std::floor(box.left) - 1.0f);
    dirty->top = RoundFloatToInt(std::floor(box.top) - 1.0f);
    dirty->right = RoundFloatToInt(box.right + 1.0f);
    dirty->bottom = RoundFloatToInt(box.bottom + 1.0f);
    i32 width = canvas ? canvas->width : (target->cells ? target->cells->width : 0);
    i32 height = canvas ? canvas->height : (target->cells ? target->cells->height : 0);
    if (!(std::max(dirty->left, 0) < std::min(dirty->right, width)
            && std::max(dirty->top, 0) < std::min(dirty->bottom, height)))
        return 0;
    if (canvas) {
        eResult saved = canvas->SaveUndoRect(target, dirty);
        if (saved != eSuccess)
            return saved;
    }
    CFloatPoint x = IntersectSegments(previousHead.end0, previousHead.end1, currentHead.end0, currentHead.end1);
    i32 crossing = -1;
    if (x.x != kNoAnswer) {
        CFloatPoint a = previousHead.end1 - currentHead.end1;
        CFloatPoint b = x - currentHead.end1;
        crossing = a.x * b.y - a.y * b.x >= 0.0f ? 5 : 6;
    }
    u32 r = FillDabQuad(target, crossing, &x);
    if (r != 0)
        return r;
    previousHead.end0 = currentHead.end0;
    previousHead.end1 = currentHead.end1;
    return 0;
}

struct CToolBase::CSpan {
    CFloatPoint p0, p1, c0, c1;
    f32 minX { 100000.0f };
    f32 maxX { -100000.0f };
    f32 innerLeft { 100000.0f };
    f32 innerRight { -100000.0f };
    f32 leftScale { 1.0f };
    f32 rightScale { 1.0f };
    u32 leftSide { 0 };
    u32 rightSide { 0 };
    i32 count { 0 };
    CFloatPoint leftUV;
    CFloatPoint rightUV;
};

void CToolBase::AddSideCrossing(CSpan* s, i32 side, f32 y, const CFloatPoint& uv, f32 slope, f32 edgeScale)
{
    f32 x = side == 0 ? SegmentXAtY(s->p0, s->c0, y) : SegmentXAtY(s->p1, s->c1, y);
    if (x == kNoAnswer)
        return;
    if (s->count == 0) {
        s->leftUV = s->rightUV = uv;
        s->minX = s->maxX = x;
        s->innerLeft = x + slope;
        s->innerRight = x - slope;
        s->leftScale = s->rightScale = edgeScale;
        s->leftSide = s->rightSide = 1;
    } else if (s->minX >= x) {
        s->leftUV = uv;
        s->minX = x;
        s->innerLeft = x + slope;
        s->leftScale = edgeScale;
        s->leftSide = 1;
    } else {
        s->rightUV = uv;
        s->maxX = x;
        s->innerRight = x - slope;
        s->rightScale = edgeScale;
        s->rightSide = 1;
    }
    ++s->count;
}

// The quad's set-up, worked out once for its rows; false when it paints
// no row.
bool CToolBase::FrameQuad(const CDabTarget* target, i32 crossing, CQuadFrame* f) const
{
    const CPaintCellNav* cells = target->cells;
    const i32 H = cells->height;
    f->width = cells->width;
    f->crossing = crossing;
    const CFloatPoint P0 = f->p0 = previousHead.end0, P1 = f->p1 = previousHead.end1;
    const CFloatPoint C0 = f->c0 = currentHead.end0, C1 = f->c1 = currentHead.end1;
    if (!IsFinitePoint(P0) || !IsFinitePoint(P1) || !IsFinitePoint(C0) || !IsFinitePoint(C1))
        return false;
    const CFloatPoint back = P1 - P0, front = C1 - C0, side0 = C0 - P0, side1 = C1 - P1;
    f->back = back;
    f->spread = side1 - side0;
    const f32 k0 = f->k0 = side0.y != 0.0f ? std::fabs(side0.x / side0.y) : std::fabs(side0.x);
    const f32 k1 = f->k1 = side1.y != 0.0f ? std::fabs(side1.x / side1.y) : std::fabs(side1.x);
    f->e0 = k0 > 1.0f ? 1.0f / k0 : 1.0f;
    f->e1 = k1 > 1.0f ? 1.0f / k1 : 1.0f;
    auto reciprocal = [](f32 v) { return v != 0.0f ? 1.0f / v : 1.0f; };
    f->rb = reciprocal(back.y);
    f->rf = reciprocal(front.y);
    f->r0 = reciprocal(side0.y);
    f->r1 = reciprocal(side1.y);
    const bool skipFirst = f->skipFirst = (side0.y == 0.0f && C0.y < C1.y) || (side1.y == 0.0f && C1.y < C0.y);
    const bool skipLast = f->skipLast = (side0.y == 0.0f && C0.y > C1.y) || (side1.y == 0.0f && C1.y > C0.y);
    f32 ys[4] = { P0.y, P1.y, C0.y, C1.y };
    SortFour(ys);
    f->cornerRow1 = RoundFloatToInt(ys[1]);
    f->cornerRow2 = RoundFloatToInt(ys[2]);
    const f32 firstY = ys[0] + (skipFirst ? 0.0f : 0.5f);
    f->firstRow = firstY <= 0.0f ? 0 : RoundFloatToInt(firstY);
    f->endRow = std::min(H, RoundFloatToInt(ys[3] + (skipLast ? 1.0f : 0.5f)));
    if (f->firstRow >= f->endRow)
        return false;
    const CImNav8* paper = f->paper = target->paper;
    f->grainDepth = target->grainDepth;
    f->hasGrain = paper->pixels && paper->width > 0 && paper->height > 0;
    f->grainW = f->hasGrain ? i64(paper->width) << 16 : 1;
    f->grainH = f->hasGrain ? i64(paper->height) << 16 : 1;
    f->step = target->grainStep;
    f->gy = WrapFixed(f->step * f->firstRow, f->grainH);
    return true;
}

u32 CToolBase::FillDabQuad(CDabTarget* target, i32 crossing, const CFloatPoint* crossPoint)
{
    if (!target || !target->cells || !target->paper)
        return eOutOfMemory;
    CQuadFrame f;
    if (!FrameQuad(target, crossing, &f))
        return 0;
    CPaintCellNav* cells = target->cells;
    const CFloatPoint &P0 = f.p0, &P1 = f.p1, &C0 = f.c0, &C1 = f.c1;
    if (toolID == kToolTube) {
        currentCentre = { (C0.x + C1.x) * 0.5f, (C0.y + C1.y) * 0.5f };
        if (previousCentre.x == -2e9f)
            previousCentre = currentCentre;
        headStep = Length(currentCentre - previousCentre);
    }
    const CFloatPoint X = crossPoint ? *crossPoint : CFloatPoint {};
    const CQuadLines lines(crossing == 5 ? X : C0, crossing == 6 ? X : C1, crossing == 5 ? X : P0,
        crossing == 6 ? X : P1, P0, C0, P1, C1);
    if (!useReferencePaths && allowSmallQuads && CSmallQuadPainter::Takes(f, cells)) {
        CSmallQuadPainter(this, cells, f, lines).Paint();
        FinishTubeDab();
        return 0;
    }
    // The row painter's way and the per-cell way.
    const i32 W = f.width;
    const CFloatPoint &back = f.back, &spread = f.spread;
    const f32 k0 = f.k0, k1 = f.k1, e0 = f.e0, e1 = f.e1, rb = f.rb, rf = f.rf, r0 = f.r0, r1 = f.r1;
    const bool skipFirst = f.skipFirst, skipLast = f.skipLast, hasGrain = f.hasGrain;
    const i32 cornerRow1 = f.cornerRow1, cornerRow2 = f.cornerRow2, firstRow = f.firstRow, endRow = f.endRow;
    const CImNav8* paper = f.paper;
    const i64 grainW = f.grainW, grainH = f.grainH, step = f.step;
    i64 gy = f.gy;
    CDabRowPainter painter(this, cells, back, spread, hasGrain, step, grainW);
    i32 rowL = 0;
    i64 rowGx = 0;
    for (i32 y = firstRow; y < endRow; ++y, gy = StepFixed(gy, step, grainH)) {
        const f32 fy = f32(y);
        CSpan s;
        s.p0 = P0;
        s.p1 = P1;
        s.c0 = C0;
        s.c1 = C1;
        f32 xf, xb;
        f32 crossed[4];
        lines.At(fy, crossed);
        xf = crossed[0];
        xb = crossed[1];
        if (xb != kNoAnswer) {
            s.minX = s.maxX = s.innerLeft = s.innerRight = xb;
            // Both ends from one value, written whole: two halves written
            // apart and read back as one would stall the read.
            const CFloatPoint uv { 0.0f, (fy - P0.y) * rb };
            s.leftUV = uv;
            s.rightUV = uv;
            s.count = 1;
        }
        if (xf != kNoAnswer) {
            CFloatPoint uv { 1.0f, (fy - C0.y) * rf };
            if (s.minX >= xf)
                s.leftUV = uv;
            if (xf >= s.maxX)
                s.rightUV = uv;
            s.minX = std::min(s.minX, xf);
            s.maxX = std::max(s.maxX, xf);
            s.innerLeft = s.minX;
            s.innerRight = s.maxX;
            ++s.count;
        }
        if (s.count < 2 && crossing != 5)
            AddSideCrossing(&s, 0, fy, { (fy - P0.y) * r0, 0.0f }, k0, e0);
        if (s.count < 2 && crossing != 6)
            AddSideCrossing(&s, 1, fy, { (fy - P1.y) * r1, 1.0f }, k1, e1);
        const f32 spanMin = s.minX, spanMax = s.maxX;
        const bool nearCorner = std::abs(y - cornerRow1) <= 1 || std::abs(y - cornerRow2) <= 1;
        // The side lines at this row, for the ends near a corner.
        const f32 sideX0 = crossed[2], sideX1 = crossed[3];
        i32 L = RoundFloatToInt(s.minX);
        i32 innerL = RoundFloatToInt(s.innerLeft);
        if (s.leftSide) {
            L = RoundFloatToInt(s.minX - 0.5f);
            innerL = RoundFloatToInt(s.innerLeft + 1.5f);
        } else if (nearCorner) {
            const f32 x0 = sideX0, x1 = sideX1;
            if (x0 + k0 + 0.5f >= s.minX && s.minX > x0) {
                innerL = RoundFloatToInt(x0 + k0 + 1.5f);
                s.leftScale = e0;
                s.minX = x0;
            } else if (x1 + k1 + 0.5f >= s.minX && s.minX > x1) {
                innerL = RoundFloatToInt(x1 + k1 + 1.5f);
                s.leftScale = e1;
                s.minX = x1;
            }
        }
        i32 R = RoundFloatToInt(s.maxX);
        i32 innerR = RoundFloatToInt(s.innerRight);
        if (s.rightSide) {
            R = RoundFloatToInt(s.maxX + 0.5f);
            innerR = RoundFloatToInt(s.innerRight - 1.0f);
        } else if (nearCorner) {
            const f32 x0 = sideX0, x1 = sideX1;
            if (s.maxX >= x0 - k0 - 0.5f && x0 > s.maxX) {
                innerR = RoundFloatToInt(x0 - k0 - 1.0f);
                s.rightScale = e0;
                s.maxX = x0;
            } else if (s.maxX >= x1 - k1 - 0.5f && x1 > s.maxX) {
                innerR = RoundFloatToInt(x1 - k1 - 1.0f);
                s.rightScale = e1;
                s.maxX = x1;
            }
        }
        if ((skipFirst && y == firstRow) || (skipLast && y == endRow - 1))
            continue;
        L = std::max(L, 0);
        R = std::min(R, W);
        innerR = std::min(innerR, W);
        innerL = std::min(innerL, innerR);
        if (L >= R)
            continue;
        f32 du = 0.0f, dv = 0.0f;
        if (spanMin != spanMax) {
#if defined(__SSE2__)
            // Both steps by one division of two lanes.
            const __m128 d = _mm_div_ps(_mm_setr_ps(s.rightUV.x - s.leftUV.x, s.rightUV.y - s.leftUV.y, 0.0f, 0.0f),
                _mm_set1_ps(spanMax - spanMin));
            du = _mm_cvtss_f32(d);
            dv = _mm_cvtss_f32(_mm_shuffle_ps(d, d, 1));
#else
            du = (s.rightUV.x - s.leftUV.x) / (spanMax - spanMin);
            dv = (s.rightUV.y - s.leftUV.y) / (spanMax - spanMin);
#endif
        }
        f32 u = s.leftUV.x + du * (f32(L) - 1.0f - spanMin);
        f32 v = s.leftUV.y + dv * (f32(L) - 1.0f - spanMin);
        if (!useReferencePaths) {
            // From the last painted row's first paper position: a division
            // only when the rows' starts lie far apart on the paper.
            rowGx = WrapFixed(rowGx + i64(L - rowL) * step, grainW);
            rowL = L;
            CDabRow row;
            row.y = y;
            row.left = L;
            row.right = R;
            row.innerLeft = innerL;
            row.innerRight = innerR;
            row.minX = s.minX;
            row.maxX = s.maxX;
            row.leftScale = s.leftScale;
            row.rightScale = s.rightScale;
            row.u = u;
            row.v = v;
            row.du = du;
            row.dv = dv;
            row.gx = rowGx;
            if (hasGrain)
                row.grain = CGrainRow(paper, target->grainDepth, gy);
            painter.Add(row);
            continue;
        }
        // The plain per-cell way the row fill is held to.
        i64 gx = WrapFixed(step * L, grainW);
        cells->MoveTo(L, y);
        for (i32 x = L; x < R; ++x) {
            CPaintCell* cell = cells->NextCell(false);
            if (!cell)
                continue;
            u += du;
            v += dv;
            CFloatPoint uv { Clamp01(u), Clamp01(v) };
            f32 headWidth = Length(back + Scaled(spread, uv.x));
            i32 edge = 256;
            if (x < innerL)
                edge = RoundFloatToInt((f32(x) - s.minX) * 256.0f * s.leftScale);
            else if (x >= innerR)
                edge = RoundFloatToInt((s.maxX - f32(x)) * 256.0f * s.rightScale);
            edge = edge < 0 ? 0 : (edge > 256 ? 256 : edge);
            i32 grain = hasGrain ? GrainSample(target, gx, gy) : 0;
            PaintCell(cell, grain, &uv, headWidth, edge);
            gx = StepFixed(gx, step, grainW);
        }
    }
    painter.Finish();
    FinishTubeDab();
    return 0;
}

// The tube's head travels from centre to centre once its dab is down.
void CToolBase::FinishTubeDab()
{
    if (toolID == kToolTube) {
        headTravel += Length(currentCentre - previousCentre);
        previousCentre = currentCentre;
    }
}

u32 CToolBase::QuadInto(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    CIntRect rect;
    u32 r = PaintDabQuad(canvas, target, &rect);
    if (r == 0)
        MergeDirty(dirty, rect);
    return r;
}

u32 CToolBase::PaintFirstDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    f32 w = HalfWidth(currentHead.sample.point.pressure);
    f32 wp = HalfWidth(previousHead.sample.point.pressure);
    f32 wm = (w + wp) * 0.5f;
    CFloatPoint position = currentHead.sample.Position();
    currentHead.SetLine(position, currentHead.perpendicular, w);
    previousHead.sample = currentHead.sample;
    previousHead.sample.corner = 0;
    previousHead.sample.point.position
        = position - Scaled(currentHead.direction, GetFirstDabLength() * wm);
    previousHead.SetLine(previousHead.sample.Position(), currentHead.perpendicular, wp);
    dabKind = kDabFirst;
    PrepareDab(canvas, target);
    u32 r = PaintDabQuad(canvas, target, dirty);
    if (r != 0)
        return r;
    paintedLength += u32(RoundFloatToInt(wm + 5.5f));
    return 0;
}

u32 CToolBase::PaintFan(CCanvas* canvas, CDabTarget* target, CIntRect* dirty, f32 s2)
{
    f32 w = HalfWidth(currentHead.sample.point.pressure);
    CFloatPoint sum = previousHead.perpendicular + currentHead.perpendicular;
    // A head that turned right round has no mean perpendicular; its
    // direction stands between the two.
    CFloatPoint m = s2 > 0.0f ? sum / std::sqrt(s2) : currentHead.direction;
    CFloatPoint from = previousHead.sample.Position();
    CFloatPoint d = currentHead.sample.Position() - from;
    if (s2 < 3.732051f) {
        const CFloatPoint perps[4] = { Normalised(previousHead.perpendicular + m), m,
            Normalised(m + currentHead.perpendicular), currentHead.perpendicular };
        for (i32 j = 1; j <= 4; ++j) {
            currentHead.SetLine(from + Scaled(d, f32(j) / 4.0f), perps[j - 1], w);
            PrepareDab(canvas, target);
            u32 r = QuadInto(canvas, target, dirty);
            if (r != 0)
                return r;
        }
        return 0;
    }
    currentHead.SetLine(from + Scaled(d, 0.5f), m, w);
    PrepareDab(canvas, target);
    u32 r = PaintDabQuad(canvas, target, dirty);
    if (r != 0)
        return r;
    currentHead.SetLine(currentHead.sample.Position(), currentHead.perpendicular, w);
    PrepareDab(canvas, target);
    return QuadInto(canvas, target, dirty);
}

u32 CToolBase::PaintNextDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    dabKind = kDabOrdinary;
    f32 w = HalfWidth(currentHead.sample.point.pressure);
    CFloatPoint s = previousHead.perpendicular + currentHead.perpendicular;
    f32 s2 = s.x * s.x + s.y * s.y;
    CFloatPoint position = currentHead.sample.Position();
    u32 r = 0;
    if (currentHead.sample.corner) {
        dabKind = kDabCornerOut;
        CFloatPoint push = Scaled(previousHead.direction, GetCornerDabLength() * w);
        currentHead.end0 += push;
        currentHead.end1 += push;
        PrepareDab(canvas, target);
        if ((r = PaintDabQuad(canvas, target, dirty)) != 0)
            return r;
        dabKind = kDabCornerIn;
        mirrored = mirrored ? 0 : 1;
        currentHead.SetLine(position, currentHead.perpendicular, w);
        CFloatPoint pull = Scaled(currentHead.direction, GetCornerDabLength() * w);
        previousHead.end0 = currentHead.end0 - pull;
        previousHead.end1 = currentHead.end1 - pull;
        PrepareDab(canvas, target);
        r = QuadInto(canvas, target, dirty);
    } else if (s2 >= 3.8793852f || std::isnan(s2)) {
        currentHead.SetLine(position, currentHead.perpendicular, w);
        PrepareDab(canvas, target);
        r = PaintDabQuad(canvas, target, dirty);
    } else
        r = PaintFan(canvas, target, dirty, s2);
    if (r != 0)
        return r;
    paintedLength += u32(RoundFloatToInt(20.0f * currentHead.sample.point.pressure + 5.5f));
    return 0;
}

u32 CToolBase::PaintLastDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    bool tap = dabCount == 0;
    if (tap) {
        previousHead.sample.point.pressure = peakPressure;
        currentHead.sample.point.pressure = peakPressure;
        headTravel = 10000.0f;
    }
    f32 w = HalfWidth(currentHead.sample.point.pressure);
    CFloatPoint position = currentHead.sample.Position();
    if (!tap) {
        if (toolID != kToolOil) {
            CFloatPoint push = Scaled(previousHead.direction, GetLastDabLength() * w);
            currentHead.end0 += push;
            currentHead.end1 += push;
        } else {
            CFloatPoint ahead = previousHead.direction;
            CFloatPoint n = currentHead.perpendicular;
            currentHead.end0 = position + Scaled(ahead - n, 0.7f * w);
            currentHead.end1 = position + Scaled(ahead + n, 0.7f * w);
        }
        dabKind = kDabLast;
    } else {
        f32 turns = currentHead.sample.point.tiltDirection;
        f32 meanTilt = (previousHead.sample.point.tilt + currentHead.sample.point.tilt) * 0.5f;
        if (meanTilt > 0.95f)
            turns = f32(std::atan2(currentHead.direction.y, currentHead.direction.x) / (2.0 * M_PI) + 0.25);
        f32 a = f32((1.5 - f64(turns)) * 2.0 * M_PI);
        CFloatPoint t { std::sin(a), std::cos(a) };
        CFloatPoint n { std::cos(a), -std::sin(a) };
        dabKind = kDabSingle;
        currentHead.SetLine(position, n, w);
        CFloatPoint f = Scaled(t, GetHeadDepth() * w);
        currentHead.end0 += f;
        currentHead.end1 += f;
        previousHead.end0 = currentHead.end0 - Scaled(f, 2.0f);
        previousHead.end1 = currentHead.end1 - Scaled(f, 2.0f);
        PrepareDab(canvas, target);
    }
    PrepareDab(canvas, target);
    u32 r = PaintDabQuad(canvas, target, dirty);
    if (r != 0)
        return r;
    paintedLength += 500u;
    return 0;
}

void CToolBase::MarkDirtyRect(CCanvas* canvas, const CIntRect* rect)
{
    if (!canvas || canvas->width <= 0 || canvas->height <= 0)
        return;
    i32 top = std::clamp(rect->top, 0, canvas->height - 1);
    i32 bottom = std::clamp(rect->bottom, 0, canvas->height - 1);
    i32 left = std::clamp(rect->left, 0, canvas->width - 1);
    i32 right = std::clamp(rect->right, 0, canvas->width - 1);
    if (top > bottom || left > right)
        return;
    for (i32 row = top; row <= bottom; ++row)
        canvas->ExtendRowSpan(row, left, right);
    canvas->dirtyRowMin = std::min(canvas->dirtyRowMin, top);
    canvas->dirtyRowMax = std::max(canvas->dirtyRowMax, bottom);
    canvas->ExtendDirtyColumns(left, right);
}
