#include "Tools/Base/CDabRowPainter.h"

#include <algorithm>
#include <cmath>

#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/DabPointMaths.h"
#include "Vorlik/Core/RoundFloat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// Clamp01 on four lanes: below 0 gives 0, above 1 gives 1, anything else
// (a NaN, −0) stays as it is.
__m128 Clamp01x4(__m128 v)
{
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 below = _mm_cmplt_ps(v, _mm_setzero_ps());
    __m128 above = _mm_cmpgt_ps(v, one);
    return _mm_or_ps(_mm_andnot_ps(_mm_or_ps(below, above), v), _mm_and_ps(above, one));
}
#endif

}

i32 CDabRow::EdgeAt(i32 x) const
{
    i32 edge = 256;
    if (x < innerLeft)
        edge = RoundFloatToInt((f32(x) - minX) * 256.0f * leftScale);
    else if (x >= innerRight)
        edge = RoundFloatToInt((maxX - f32(x)) * 256.0f * rightScale);
    return edge < 0 ? 0 : (edge > 256 ? 256 : edge);
}

CDabRowPainter::CDabRowPainter(CToolBase* tool, CPaintCellNav* cells, const CFloatPoint& back,
    const CFloatPoint& spread, bool hasGrain, i64 grainStep, i64 grainWidth)
    : m_tool(tool)
    , m_cells(cells)
    , m_back(back)
    , m_spread(spread)
    , m_hasGrain(hasGrain)
    , m_step(grainStep)
    , m_grainWidth(grainWidth)
{
}

void CDabRowPainter::Add(const CDabRow& row)
{
    if (row.right - row.left > kLaneCells) {
        Finish();
        PaintLong(row);
        return;
    }
    // A row of a few cells costs less painted at once than laid out.
    if (row.right - row.left <= kShortRow && m_waiting == 0) {
        PaintShort(row);
        return;
    }
    m_rows[m_waiting++] = row;
    if (m_waiting == kLanes)
        Finish();
}

void CDabRowPainter::Finish()
{
    if (m_waiting == 0)
        return;
    i32 longest = 0;
    for (i32 lane = 0; lane < m_waiting; ++lane)
        longest = std::max(longest, m_rows[lane].right - m_rows[lane].left);
    LayLanes(longest);
    for (i32 lane = 0; lane < m_waiting; ++lane)
        PaintLane(lane);
    m_waiting = 0;
}

// Entry j of lane l (at j × kLanes + l) holds what the row's j-th fetched
// cell receives.
// The hot loops start on a cache line wherever the link puts the file, so
// their speed does not swing with the size of the code before them.
[[gnu::aligned(64)]] void CDabRowPainter::LayLanes(i32 cells)
{
#if defined(__SSE2__)
    // Lanes without a row step zeros. The lanes are put together in
    // registers: written one by one and read back whole, the read would wait.
    for (i32 lane = m_waiting; lane < kLanes; ++lane)
        m_rows[lane].u = m_rows[lane].v = m_rows[lane].du = m_rows[lane].dv = 0.0f;
    static_assert(kLanes == 4, "one SSE register of rows");
    const CDabRow* r = m_rows;
    __m128 u = _mm_setr_ps(r[0].u, r[1].u, r[2].u, r[3].u);
    __m128 v = _mm_setr_ps(r[0].v, r[1].v, r[2].v, r[3].v);
    const __m128 stepU = _mm_setr_ps(r[0].du, r[1].du, r[2].du, r[3].du);
    const __m128 stepV = _mm_setr_ps(r[0].dv, r[1].dv, r[2].dv, r[3].dv);
    const __m128 backX = _mm_set1_ps(m_back.x), backY = _mm_set1_ps(m_back.y);
    const __m128 spreadX = _mm_set1_ps(m_spread.x), spreadY = _mm_set1_ps(m_spread.y);
    // Heads of one width and direction: |back + u × 0| is |back| for any
    // number u, so only a NaN needs the sum worked out.
    const bool even = m_spread.x == 0.0f && m_spread.y == 0.0f;
    const __m128 backWidth = _mm_set1_ps(WidthAt(m_back, m_spread, 0.0f));
    f32* uv = &m_uv[0].x;
    for (i32 j = 0; j < cells; ++j) {
        u = _mm_add_ps(u, stepU);
        v = _mm_add_ps(v, stepV);
        __m128 cu = Clamp01x4(u), cv = Clamp01x4(v);
        _mm_storeu_ps(uv + 8 * j, _mm_unpacklo_ps(cu, cv));
        _mm_storeu_ps(uv + 8 * j + 4, _mm_unpackhi_ps(cu, cv));
        if (even && _mm_movemask_ps(_mm_cmpord_ps(cu, cu)) == 15) {
            _mm_storeu_ps(m_width + kLanes * j, backWidth);
            continue;
        }
        __m128 x = _mm_add_ps(backX, _mm_mul_ps(spreadX, cu));
        __m128 y = _mm_add_ps(backY, _mm_mul_ps(spreadY, cu));
        _mm_storeu_ps(m_width + kLanes * j, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y))));
    }
#else
    for (i32 lane = 0; lane < m_waiting; ++lane) {
        f32 u = m_rows[lane].u, v = m_rows[lane].v;
        for (i32 j = 0; j < cells; ++j) {
            u += m_rows[lane].du;
            v += m_rows[lane].dv;
            CFloatPoint c { Clamp01(u), Clamp01(v) };
            m_uv[kLanes * j + lane] = c;
            m_width[kLanes * j + lane] = WidthAt(m_back, m_spread, c.x);
        }
    }
#endif
}

void CDabRowPainter::LayGrain(const CDabRow& row, i32 count)
{
    if (!m_hasGrain)
        std::fill(m_grains, m_grains + count, 0);
    else
        row.grain.Fill(row.gx, m_step, m_grainWidth, m_grains, count, kGrainRoom);
}

[[gnu::aligned(64)]] void CDabRowPainter::PaintLane(i32 lane)
{
    const CDabRow& row = m_rows[lane];
    LayGrain(row, row.right - row.left);
    m_cells->MoveTo(row.left, row.y);
    i32 x = row.left;
    PaintCells<kLanes>(row, &x, row.right - row.left, m_uv + lane, m_width + lane);
}

// A short row cell by cell, the running (u, v) and the paper position
// stepped beside the calls.
void CDabRowPainter::PaintShort(const CDabRow& row)
{
    m_cells->MoveTo(row.left, row.y);
    f32 u = row.u, v = row.v;
    i64 gx = row.gx;
    for (i32 x = row.left; x < row.right; ++x) {
        CPaintCell* cell = m_cells->NextCell(false);
        if (!cell)
            continue;
        u += row.du;
        v += row.dv;
        const CFloatPoint uv { Clamp01(u), Clamp01(v) };
        const i32 grain = m_hasGrain ? row.grain.At(gx) : 0;
        m_tool->PaintCell(cell, grain, &uv, WidthAt(m_back, m_spread, uv.x), row.EdgeAt(x));
        if (m_hasGrain)
            gx = CGrainRow::Wrap(gx + m_step, m_grainWidth);
    }
}

// A row longer than a lane: laid and painted a chunk at a time, the running
// (u, v) and paper position carried from the last entry a chunk used.
void CDabRowPainter::PaintLong(CDabRow row)
{
    m_cells->MoveTo(row.left, row.y);
    i32 x = row.left;
    while (x < row.right) {
        const i32 laid = std::min(row.right - x, kChunk);
        f32 u = row.u, v = row.v;
        for (i32 j = 0; j < laid; ++j) {
            u += row.du;
            v += row.dv;
            m_rawU[j] = u;
            m_rawV[j] = v;
        }
        for (i32 j = 0; j < laid; ++j) {
            m_uv[j] = { Clamp01(m_rawU[j]), Clamp01(m_rawV[j]) };
            m_width[j] = WidthAt(m_back, m_spread, m_uv[j].x);
        }
        LayGrain(row, laid);
        i32 used = PaintCells<1>(row, &x, laid, m_uv, m_width);
        if (used > 0) {
            row.u = m_rawU[used - 1];
            row.v = m_rawV[used - 1];
            if (m_hasGrain)
                row.gx = CGrainRow::Wrap(row.gx + i64(used) * m_step, m_grainWidth);
        }
    }
}

// The cells from `cell` on, `count` of them, with one edge coverage or
// their own ramp. Everything a call needs is in a register across the
// calls: the tool, the cell and the three entry pointers.
template <i32 kStride, bool kRamp>
void CDabRowPainter::PaintStretch(
    const CDabRow& row, u8* cell, i32 x, i32 count, const i32* grain, const CFloatPoint* uv, const f32* width)
{
    CToolBase* tool = m_tool;
    for (i32 end = x + count; x < end; ++x, ++grain, uv += kStride, width += kStride) {
        tool->PaintCell(reinterpret_cast<CPaintCell*>(cell), *grain, uv, *width, kRamp ? row.EdgeAt(x) : 256);
        cell += CPaintCellMap::kCellBytes;
    }
}

// A cell whose tile cannot be made is skipped without taking an entry, and
// the next cell tries again, as a walk of single cells does.
template <i32 kStride>
i32 CDabRowPainter::PaintCells(const CDabRow& row, i32* at, i32 limit, const CFloatPoint* uv, const f32* width)
{
    i32 used = 0;
    i32 x = *at;
    while (used < limit && x < row.right) {
        i32 count = 0;
        u8* cell = reinterpret_cast<u8*>(m_cells->NextRun(std::min(row.right - x, limit - used), &count, false));
        if (!cell) {
            if (++x < row.right)
                m_cells->MoveTo(x, row.y);
            continue;
        }
        // The stretch in three parts: the left ramp, the full middle and
        // the right ramp (inner left never lies past inner right).
        const i32 end = x + count;
        const i32 rampEnd = std::clamp(row.innerLeft, x, end);
        const i32 parts[4] = { x, rampEnd, std::clamp(row.innerRight, rampEnd, end), end };
        for (i32 part = 0; part < 3; ++part) {
            const i32 n = parts[part + 1] - parts[part];
            if (n <= 0)
                continue;
            if (part == 1)
                PaintStretch<kStride, false>(row, cell, parts[part], n, m_grains + used, uv + used * kStride,
                    width + used * kStride);
            else
                PaintStretch<kStride, true>(row, cell, parts[part], n, m_grains + used, uv + used * kStride,
                    width + used * kStride);
            cell += i64(n) * CPaintCellMap::kCellBytes;
            used += n;
        }
        x = end;
    }
    *at = x;
    return used;
}
