#pragma once

#include "Document/Cells/CPaintCellMap.h"
#include "Tools/Base/CDabRowPainter.h"
#include "Tools/Base/CQuadFrame.h"
#include "Tools/Base/CQuadLines.h"
#include "Vorlik/Core/Types.h"

class CPaintCellNav;
class CToolBase;

// Paints a quad a few cells across: the same cell calls, in the same order
// and with the same values, as the row painter's, for a fraction of its
// set-up. A row left out (the first or last of a quad with a level side)
// is passed over before any of its crossings are worked out; the side
// crossings come from the four-lane row crossing instead of a division of
// their own; the rows are painted as they come, cell by cell; and the cells
// are addressed in their tile, which is looked up again only when the walk
// passes into one it has not just been in (not at every row's start, as
// the navigator's MoveTo does).
class CSmallQuadPainter {
public:
    // Quads whose rows and columns span at most this many cells.
    static constexpr i32 kSide = 12;

    CSmallQuadPainter(CToolBase* tool, CPaintCellNav* cells, const CQuadFrame& frame, const CQuadLines& lines);
    CSmallQuadPainter(const CSmallQuadPainter&) = delete;
    CSmallQuadPainter& operator=(const CSmallQuadPainter&) = delete;

    // Whether the painter can take this quad over this navigator: a quad of
    // a few cells, over a map the navigator may write.
    static bool Takes(const CQuadFrame& frame, const CPaintCellNav* cells);

    void Paint();

private:
    // The row's cells and ramps as the row painter receives them; false
    // for a row with nothing to paint.
    bool SetRow(i32 y, CDabRow* row) const;
    void PaintRow(const CDabRow& row);
    // Cell x of row y (relative to the navigator's area), its tile made
    // when missing; null when it cannot be, and asked again for the next.
    u8* CellAt(i32 x, i32 y);

    CToolBase* m_tool;
    CPaintCellNav* m_cells;
    CPaintCellMap* m_map;
    const CQuadFrame& m_frame;
    const CQuadLines& m_lines;
    i32 m_left;
    i32 m_top;
    i32 m_tileIndex { -1 };
    u8* m_tileCells { nullptr };
    // The last other tile the walk had cells of, kept for a row across a
    // seam.
    i32 m_otherIndex { -1 };
    u8* m_otherCells { nullptr };
    i32 m_rowL { 0 };
    i64 m_rowGx { 0 };
};
