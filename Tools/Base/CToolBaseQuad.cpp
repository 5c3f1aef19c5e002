// The quad between two head lines: framed on the paper and the cells, then
// scan-converted a row at a time, each row's span between the quad's sides
// painted by the row painter (or, for the smallest quads, their own painter;
// or, on the reference path, cell by cell).
#include <algorithm>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CDabRowPainter.h"
#include "Tools/Base/CGrainRow.h"
#include "Tools/Base/CQuadLines.h"
#include "Tools/Base/CSmallQuadPainter.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/DabPointMaths.h"
#include "Vorlik/Core/CFloatRect.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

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

