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
#include "Tools/Base/CQuadRowSpan.h"
#include "Tools/Base/CSmallQuadPainter.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/DabPointMaths.h"
#include "Vorlik/Core/CFloatRect.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav8.h"

namespace {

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
    const CFloatPoint &back = f.back, &spread = f.spread;
    const bool hasGrain = f.hasGrain;
    const i64 grainW = f.grainW, grainH = f.grainH, step = f.step;
    i64 gy = f.gy;
    CDabRowPainter painter(this, cells, back, spread, hasGrain, step, grainW);
    i32 rowL = 0;
    i64 rowGx = 0;
    for (i32 y = f.firstRow; y < f.endRow; ++y, gy = StepFixed(gy, step, grainH)) {
        if ((f.skipFirst && y == f.firstRow) || (f.skipLast && y == f.endRow - 1))
            continue;
        const f32 fy = f32(y);
        f32 crossed[4];
        lines.At(fy, crossed);
        CQuadRowSpan s;
        s.AddEnds(f, fy, crossed);
        if (s.count < 2 && crossing != 5)
            s.AddSide(SegmentXAtY(P0, C0, fy), { (fy - P0.y) * f.r0, 0.0f }, f.k0, f.e0);
        if (s.count < 2 && crossing != 6)
            s.AddSide(SegmentXAtY(P1, C1, fy), { (fy - P1.y) * f.r1, 1.0f }, f.k1, f.e1);
        CDabRow row;
        if (!s.SetRow(f, y, crossed, &row))
            continue;
        const i32 L = row.left;
        if (!useReferencePaths) {
            // From the last painted row's first paper position: a division
            // only when the rows' starts lie far apart on the paper.
            rowGx = WrapFixed(rowGx + i64(L - rowL) * step, grainW);
            rowL = L;
            row.gx = rowGx;
            if (hasGrain)
                row.grain = CGrainRow(f.paper, target->grainDepth, gy);
            painter.Add(row);
            continue;
        }
        // The plain per-cell way the row fill is held to.
        f32 u = row.u, v = row.v;
        i64 gx = WrapFixed(step * L, grainW);
        cells->MoveTo(L, y);
        for (i32 x = L; x < row.right; ++x) {
            CPaintCell* cell = cells->NextCell(false);
            if (!cell)
                continue;
            u += row.du;
            v += row.dv;
            CFloatPoint uv { Clamp01(u), Clamp01(v) };
            f32 headWidth = Length(back + Scaled(spread, uv.x));
            i32 edge = 256;
            if (x < row.innerLeft)
                edge = RoundFloatToInt((f32(x) - row.minX) * 256.0f * row.leftScale);
            else if (x >= row.innerRight)
                edge = RoundFloatToInt((row.maxX - f32(x)) * 256.0f * row.rightScale);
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

