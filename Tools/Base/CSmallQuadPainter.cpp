#include "Tools/Base/CSmallQuadPainter.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CToolBase.h"
#include "Vorlik/Core/RoundFloat.h"

namespace {

f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The head's width at along position u: |back + u × spread|.
f32 WidthAt(const CFloatPoint& back, const CFloatPoint& spread, f32 u)
{
    CFloatPoint p { back.x + spread.x * u, back.y + spread.y * u };
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// A row's crossings with the quad's edges, gathered from the left and the
// right as they are found.
struct CRowSpan {
    f32 minX { 100000.0f };
    f32 maxX { -100000.0f };
    f32 innerLeft { 100000.0f };
    f32 innerRight { -100000.0f };
    f32 leftScale { 1.0f };
    f32 rightScale { 1.0f };
    bool leftSide { false };
    bool rightSide { false };
    i32 count { 0 };
    CFloatPoint leftUV;
    CFloatPoint rightUV;

    // A side crossing at x (kNoAnswer for none), with its (u, v), the
    // side's slope and its edge scale.
    void AddSide(f32 x, const CFloatPoint& uv, f32 slope, f32 edgeScale)
    {
        if (x == kNoAnswer)
            return;
        if (count == 0) {
            leftUV = rightUV = uv;
            minX = maxX = x;
            innerLeft = x + slope;
            innerRight = x - slope;
            leftScale = rightScale = edgeScale;
            leftSide = rightSide = true;
        } else if (minX >= x) {
            leftUV = uv;
            minX = x;
            innerLeft = x + slope;
            leftScale = edgeScale;
            leftSide = true;
        } else {
            rightUV = uv;
            maxX = x;
            innerRight = x - slope;
            rightScale = edgeScale;
            rightSide = true;
        }
        ++count;
    }
};

}

CSmallQuadPainter::CSmallQuadPainter(
    CToolBase* tool, CPaintCellNav* cells, const CQuadFrame& frame, const CQuadLines& lines)
    : m_tool(tool)
    , m_cells(cells)
    , m_map(cells->map)
    , m_frame(frame)
    , m_lines(lines)
    , m_left(cells->rect.left)
    , m_top(cells->rect.top)
{
}

bool CSmallQuadPainter::Takes(const CQuadFrame& f, const CPaintCellNav* cells)
{
    if (f.endRow - f.firstRow > kSide || !cells->map || cells->IsReadOnlyMap())
        return false;
    const f32 low = std::min(std::min(f.p0.x, f.p1.x), std::min(f.c0.x, f.c1.x));
    const f32 high = std::max(std::max(f.p0.x, f.p1.x), std::max(f.c0.x, f.c1.x));
    return high - low <= f32(kSide);
}

void CSmallQuadPainter::Paint()
{
    const CQuadFrame& f = m_frame;
    // A row left out is passed over before any of its crossings.
    const i32 first = f.firstRow + (f.skipFirst ? 1 : 0);
    const i32 end = f.endRow - (f.skipLast ? 1 : 0);
    i64 gy = f.skipFirst ? CGrainRow::Wrap(f.gy + f.step, f.grainH) : f.gy;
    // The row is written whole before it is read, so it is left without
    // the zeroing its initialisers would cost: a block store whose start-up
    // was a small dab's most costly single step.
    union Unset {
        Unset() { }
        CDabRow row;
    } slot;
    CDabRow& row = slot.row;
    for (i32 y = first; y < end; ++y, gy = CGrainRow::Wrap(gy + f.step, f.grainH)) {
        if (!SetRow(y, &row))
            continue;
        // From the last painted row's first paper position: a division
        // only when the rows' starts lie far apart on the paper.
        m_rowGx = CGrainRow::Wrap(m_rowGx + i64(row.left - m_rowL) * f.step, f.grainW);
        m_rowL = row.left;
        row.gx = m_rowGx;
        row.grain = f.hasGrain ? CGrainRow(f.paper, f.grainDepth, gy) : CGrainRow();
        PaintRow(row);
    }
}

[[gnu::always_inline]] inline bool CSmallQuadPainter::SetRow(i32 y, CDabRow* row) const
{
    const CQuadFrame& f = m_frame;
    const f32 fy = f32(y);
    f32 crossed[4];
    m_lines.At(fy, crossed);
    const f32 xf = crossed[0], xb = crossed[1];
    CRowSpan s;
    if (xb != kNoAnswer) {
        s.minX = s.maxX = s.innerLeft = s.innerRight = xb;
        const CFloatPoint uv { 0.0f, (fy - f.p0.y) * f.rb };
        s.leftUV = uv;
        s.rightUV = uv;
        s.count = 1;
    }
    if (xf != kNoAnswer) {
        CFloatPoint uv { 1.0f, (fy - f.c0.y) * f.rf };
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
    // The side segments are the side lines (lanes 2 and 3) within their
    // ends' rows.
    if (s.count < 2 && f.crossing != 5)
        s.AddSide(m_lines.Spans(2, fy) ? crossed[2] : kNoAnswer, { (fy - f.p0.y) * f.r0, 0.0f }, f.k0, f.e0);
    if (s.count < 2 && f.crossing != 6)
        s.AddSide(m_lines.Spans(3, fy) ? crossed[3] : kNoAnswer, { (fy - f.p1.y) * f.r1, 1.0f }, f.k1, f.e1);
    const f32 spanMin = s.minX, spanMax = s.maxX;
    const bool nearCorner = std::abs(y - f.cornerRow1) <= 1 || std::abs(y - f.cornerRow2) <= 1;
    const f32 x0 = crossed[2], x1 = crossed[3];
    i32 L = RoundFloatToInt(s.minX);
    i32 innerL = RoundFloatToInt(s.innerLeft);
    if (s.leftSide) {
        L = RoundFloatToInt(s.minX - 0.5f);
        innerL = RoundFloatToInt(s.innerLeft + 1.5f);
    } else if (nearCorner) {
        if (x0 + f.k0 + 0.5f >= s.minX && s.minX > x0) {
            innerL = RoundFloatToInt(x0 + f.k0 + 1.5f);
            s.leftScale = f.e0;
            s.minX = x0;
        } else if (x1 + f.k1 + 0.5f >= s.minX && s.minX > x1) {
            innerL = RoundFloatToInt(x1 + f.k1 + 1.5f);
            s.leftScale = f.e1;
            s.minX = x1;
        }
    }
    i32 R = RoundFloatToInt(s.maxX);
    i32 innerR = RoundFloatToInt(s.innerRight);
    if (s.rightSide) {
        R = RoundFloatToInt(s.maxX + 0.5f);
        innerR = RoundFloatToInt(s.innerRight - 1.0f);
    } else if (nearCorner) {
        if (s.maxX >= x0 - f.k0 - 0.5f && x0 > s.maxX) {
            innerR = RoundFloatToInt(x0 - f.k0 - 1.0f);
            s.rightScale = f.e0;
            s.maxX = x0;
        } else if (s.maxX >= x1 - f.k1 - 0.5f && x1 > s.maxX) {
            innerR = RoundFloatToInt(x1 - f.k1 - 1.0f);
            s.rightScale = f.e1;
            s.maxX = x1;
        }
    }
    L = std::max(L, 0);
    R = std::min(R, f.width);
    innerR = std::min(innerR, f.width);
    innerL = std::min(innerL, innerR);
    if (L >= R)
        return false;
    f32 du = 0.0f, dv = 0.0f;
    if (spanMin != spanMax) {
        // Divided one by one: each lane of a two-lane division gives the
        // same quotient.
        du = (s.rightUV.x - s.leftUV.x) / (spanMax - spanMin);
        dv = (s.rightUV.y - s.leftUV.y) / (spanMax - spanMin);
    }
    row->y = y;
    row->left = L;
    row->right = R;
    row->innerLeft = innerL;
    row->innerRight = innerR;
    row->minX = s.minX;
    row->maxX = s.maxX;
    row->leftScale = s.leftScale;
    row->rightScale = s.rightScale;
    row->u = s.leftUV.x + du * (f32(L) - 1.0f - spanMin);
    row->v = s.leftUV.y + dv * (f32(L) - 1.0f - spanMin);
    row->du = du;
    row->dv = dv;
    return true;
}

// Cell by cell, the running (u, v) and the paper position stepped beside
// the calls, only for the cells that could be had.
[[gnu::always_inline]] inline void CSmallQuadPainter::PaintRow(const CDabRow& row)
{
    const CQuadFrame& f = m_frame;
    f32 u = row.u, v = row.v;
    i64 gx = row.gx;
    for (i32 x = row.left; x < row.right; ++x) {
        u8* cell = CellAt(x, row.y);
        if (!cell)
            continue;
        u += row.du;
        v += row.dv;
        const CFloatPoint uv { Clamp01(u), Clamp01(v) };
        const i32 grain = f.hasGrain ? row.grain.At(gx) : 0;
        m_tool->PaintCell(reinterpret_cast<CPaintCell*>(cell), grain, &uv, WidthAt(f.back, f.spread, uv.x),
            row.EdgeAt(x));
        if (f.hasGrain)
            gx = CGrainRow::Wrap(gx + f.step, f.grainW);
    }
}

[[gnu::always_inline]] inline u8* CSmallQuadPainter::CellAt(i32 x, i32 y)
{
    const i32 X = m_left + x, Y = m_top + y;
    const i32 index = (Y >> CPaintCellMap::kTileShift) * m_map->TilesPerRow() + (X >> CPaintCellMap::kTileShift);
    if (index != m_tileIndex || !m_tileCells) {
        if (index == m_otherIndex && m_otherCells) {
            // The tile the walk was in before: a row across a seam goes
            // back and forth between two.
            std::swap(m_tileIndex, m_otherIndex);
            std::swap(m_tileCells, m_otherCells);
        } else {
            if (m_tileCells) {
                m_otherIndex = m_tileIndex;
                m_otherCells = m_tileCells;
            }
            m_tileIndex = index;
            // A tile already made is read from the grid here; only a
            // missing one (or an index off the grid) goes to GetTile.
            CPaintCellMap::CPaintCellTile* tile
                = index >= 0 && index < m_map->tiles.count ? m_map->tiles.data[index] : nullptr;
            if (!tile)
                tile = m_map->GetTile(index, false);
            // A tile's cells lie in its pixels, row after row without
            // padding, as the navigator's lock answers them; read here
            // directly, since the lock would cost a small dab as much as
            // its cells.
            m_tileCells = tile && tile->hasPixels ? tile->pixels : nullptr;
        }
    }
    if (!m_tileCells)
        return nullptr;
    const i32 at = ((Y & CPaintCellMap::kTileMask) << CPaintCellMap::kTileShift) + (X & CPaintCellMap::kTileMask);
    return m_tileCells + i64(at) * CPaintCellMap::kCellBytes;
}
