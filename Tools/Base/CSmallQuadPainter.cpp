#include "Tools/Base/CSmallQuadPainter.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CQuadRowSpan.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/DabPointMaths.h"
#include "Vorlik/Core/RoundFloat.h"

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
    CQuadRowSpan s;
    s.AddEnds(f, fy, crossed);
    // The side segments are the side lines (lanes 2 and 3) within their
    // ends' rows.
    if (s.count < 2 && f.crossing != 5)
        s.AddSide(m_lines.Spans(2, fy) ? crossed[2] : kNoAnswer, { (fy - f.p0.y) * f.r0, 0.0f }, f.k0, f.e0);
    if (s.count < 2 && f.crossing != 6)
        s.AddSide(m_lines.Spans(3, fy) ? crossed[3] : kNoAnswer, { (fy - f.p1.y) * f.r1, 1.0f }, f.k1, f.e1);
    return s.SetRow(f, y, crossed, row);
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
