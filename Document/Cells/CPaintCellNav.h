#pragma once

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/eCellChannel.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

// Walks a rectangle of a cell map row by row: MoveTo (0, row), then one
// NextCell (or SetCell, SetChannel) per cell. Only the first cell of a row
// and every 128th after it look the tile up; the cells between are a
// countdown test and a ten-byte pointer step. Read-only walks never make
// tiles and see the cells of missing tiles as null; writes make a tile only
// for a value that is not empty.
//
// A walk that needs a tile the map cannot make tries no other tile until
// it is moved (MoveTo): writes into missing tiles are dropped, as into a
// read-only map, so a row that runs out of memory costs one failed
// allocation, not one per cell. Refused() then stays set for the
// navigator's life, the one walk that met it: a filler sees it after a row
// and ends there.
class CPaintCellNav : public vCBaseObject {
public:
    // The walked area is the map's rect, cut to area when one is given.
    CPaintCellNav(CPaintCellMap* map, const CIntRect* area = nullptr);
    // A navigator over a map it may not change: every walk is read-only and
    // writes into missing tiles are dropped.
    CPaintCellNav(const CPaintCellMap* map, const CIntRect* area = nullptr);
    virtual ~CPaintCellNav();
    CPaintCellNav(const CPaintCellNav&) = delete;
    CPaintCellNav& operator=(const CPaintCellNav&) = delete;

    virtual void Unlock();

    // x and y are relative to rect.
    void MoveTo(i32 x, i32 y);

    // The current cell, then a step right; null for a missing tile under a
    // read-only walk.
    CPaintCell* NextCell(bool readOnly)
    {
        if (countdown < 0)
            EnterNextTile(readOnly);
        else if (!cell && !readOnly)
            MakeCurrentTile();
        CPaintCell* current = reinterpret_cast<CPaintCell*>(cell);
        Step();
        return current;
    }

    CPaintCell* CurrentCell(bool readOnly);

    // How many cells NextRun would take at most from here.
    i32 RunLength() const
    {
        if (countdown < 0 || countdown >= CPaintCellMap::kTileSide)
            return CPaintCellMap::kTileSide;
        return countdown + 1;
    }

    // The cells from the current one to the end of its tile row, at most
    // `wanted` of them: the first one (null for a missing tile under a
    // read-only walk) and in *count how many; the walk moves past them. Row
    // loops use it to handle a tile's stretch of cells at once.
    CPaintCell* NextRun(i32 wanted, i32* count, bool readOnly)
    {
        if (countdown < 0)
            EnterNextTile(readOnly);
        else if (!cell && !readOnly)
            MakeCurrentTile();
        i64 left = i64(countdown) + 1;
        i32 n = left < wanted ? i32(left) : wanted;
        CPaintCell* first = reinterpret_cast<CPaintCell*>(cell);
        if (cell)
            cell += i64(n) * CPaintCellMap::kCellBytes;
        countdown -= n;
        *count = n;
        return first;
    }

    // Stores one channel of the current cell and steps on.
    void SetChannel(u32 value, eCellChannel channel)
    {
        EnsureCell(ChannelNeedsTile(value, channel));
        if (cell)
            StoreChannel(cell, value, channel);
        Step();
    }

    // Stores the whole cell (null stores an empty one) and steps on.
    void SetCell(const CPaintCell* source)
    {
        EnsureCell(source && CellNeedsTile(*source));
        if (cell) {
            if (source)
                *reinterpret_cast<CPaintCell*>(cell) = *source;
            else
                *reinterpret_cast<CPaintCell*>(cell) = CPaintCell {};
        }
        Step();
    }

    // Whether the navigator was made over a map it may not change.
    bool IsReadOnlyMap() const { return readOnlyMap; }
    // Whether a tile this walk needed could not be made (its cells were
    // then not stored).
    bool Refused() const { return refused; }

    static void StoreChannel(u8* cellBytes, u32 value, eCellChannel channel);
    static u32 ReadChannel(const CPaintCell* cell, i32 channel);

    CIntRect rect;
    i32 width { 0 };
    i32 height { 0 };
    i32 countdown { -1 };
    i32 tileIndex { -1 };
    i32 rowOffset { 0 };
    CPaintCellMap* map { nullptr };
    CPaintCellMap::CPaintCellTile* tile { nullptr };
    u8* cell { nullptr };

private:
    static bool ChannelNeedsTile(u32 value, eCellChannel channel)
    {
        return value != 0 && (channel != eCellColour || (value >> 24) != 0);
    }
    // Wetness alone does not earn a tile.
    static bool CellNeedsTile(const CPaintCell& c)
    {
        return (c.colour >> 24) != 0 || c.thickness != 0 || c.gloss != 0 || c.valueLevel != 0;
    }
    void Step()
    {
        if (cell)
            cell += CPaintCellMap::kCellBytes;
        --countdown;
    }
    void EnsureCell(bool needsTile)
    {
        if (countdown < 0)
            EnterNextTile(true);
        if (!cell && needsTile)
            MakeCurrentTile();
    }
    void EnterNextTile(bool readOnly);
    void MakeCurrentTile();
    // Points cell at the current column of the tile, locking it.
    void Attach(CPaintCellMap::CPaintCellTile* found);
    bool readOnlyMap { false };
    bool refused { false };
    // Set from a refusal to the next MoveTo: no tile is tried meanwhile.
    bool holdingOff { false };
    i32 gridColumn { 0 };
};
