#pragma once

#include "Document/Cells/CPaintCellMap.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

// Reads a cell map's rows a tile row at a time, as a read-only
// CPaintCellNav walk sees them (missing tiles, and everything outside the
// map, read as null), but without locking the tiles: locking writes to the
// tile, and the renderer's bands read the same tiles from several threads
// at once. Only reads the map's grid and its tiles' cells.
class CCellRunReader {
public:
    explicit CCellRunReader(const CPaintCellMap* cells);

    // x and y are relative to the map's rect.
    void MoveTo(i32 x, i32 y);

    // The cells from the current one to the end of its tile row, at most
    // `wanted` of them: the first one (null for a missing tile) and in
    // *count how many; the walk moves past them.
    const CPaintCell* NextRun(i32 wanted, i32* count)
    {
        if (countdown < 0)
            EnterNextTile();
        i64 left = i64(countdown) + 1;
        i32 n = left < wanted ? i32(left) : wanted;
        const u8* first = cell;
        if (cell)
            cell += i64(n) * CPaintCellMap::kCellBytes;
        countdown -= n;
        *count = n;
        return reinterpret_cast<const CPaintCell*>(first);
    }

private:
    void EnterNextTile();
    void Attach(const CPaintCellMap::CPaintCellTile* tile);

    const CPaintCellMap* map;
    CIntRect rect;
    i32 width { 0 };
    i32 height { 0 };
    i32 countdown { -1 };
    i32 tileIndex { -1 };
    i32 gridColumn { 0 };
    i32 rowOffset { 0 };
    const u8* cell { nullptr };
};
