// The paper grain under a dab: one sample of the paper, and the range of
// grain the dab's cells meet, by the per-cell way or, for the small and the
// tiny dabs, by the same arithmetic over the dab's box a row at a time.
#include <algorithm>
#include <cmath>

#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CGrainRow.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/DabPointMaths.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

}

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
