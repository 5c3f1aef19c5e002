/*
 * Keeps one position inside a clipped rectangle of a tiled cell map and turns it into a pointer
 * into the tile under it. MoveTo works out the grid indices and looks the tile up without making
 * it, and Attach locks the tile and computes the pointer. EnterNextTile runs once countdown has
 * dropped below zero, MakeCurrentTile when a write finds no cell. A non-null cell also marks the
 * tile as locked, so Unlock has to run before the position moves to another tile.
 */
#include "Document/Cells/CPaintCellNav.h"

#include <cstring>

CPaintCellNav::CPaintCellNav(CPaintCellMap* map_, const CIntRect* area)
    : map(map_)
{
    if (map)
        rect = map->rect;
    if (area && !rect.Intersect(*area))
        rect = CIntRect(rect.left, rect.top, rect.left, rect.top);
    if (rect.IsEmpty())
        rect = CIntRect(rect.left, rect.top, rect.left, rect.top);
    width = rect.Width();
    height = rect.Height();
}

CPaintCellNav::CPaintCellNav(const CPaintCellMap* map_, const CIntRect* area)
    : CPaintCellNav(const_cast<CPaintCellMap*>(map_), area)
{
    // The map stays untouched: readOnlyMap keeps every walk from making tiles.
    readOnlyMap = true;
}

CPaintCellNav::~CPaintCellNav()
{
    Unlock();
}

void CPaintCellNav::Unlock()
{
    if (cell && tile)
        tile->Unlock();
    cell = nullptr;
}

void CPaintCellNav::Attach(CPaintCellMap::CPaintCellTile* found)
{
    tile = found;
    if (!found)
        return;
    void* base = nullptr;
    if (found->Lock(&base) != eSuccess || !base)
        return;
    // countdown holds how many cells follow this one in the tile row, so a tile made halfway along
    // a row is entered at the right column: 125 left gives column 2.
    i32 column = CPaintCellMap::kTileMask - countdown;
    cell = static_cast<u8*>(base) + i64(rowOffset + column) * CPaintCellMap::kCellBytes;
}

void CPaintCellNav::MoveTo(i32 x, i32 y)
{
    Unlock();
    tile = nullptr;
    holdingOff = false;
    if (!map || x < 0 || y < 0 || x >= width || y >= height) {
        // Outside the walked area: every step reads as missing.
        tileIndex = -1;
        // Large enough that stepping along a row does not drop below zero and ask for a next tile.
        countdown = INT32_MAX;
        return;
    }
    i32 X = rect.left + x;
    i32 Y = rect.top + y;
    gridColumn = X >> CPaintCellMap::kTileShift;
    tileIndex = (Y >> CPaintCellMap::kTileShift) * map->TilesPerRow() + gridColumn;
    // X = 130 lies in grid column 1 with 125 cells after it; Y = 130 gives a rowOffset of 2 * 128
    // = 256 cells.
    countdown = CPaintCellMap::kTileMask - (X & CPaintCellMap::kTileMask);
    rowOffset = (Y & CPaintCellMap::kTileMask) << CPaintCellMap::kTileShift;
    Attach(map->PeekTile(tileIndex));
}

void CPaintCellNav::EnterNextTile(bool readOnly)
{
    Unlock();
    tile = nullptr;
    // Must be set before Attach, which derives column 0 from it; rowOffset carries over, since the
    // neighbour is entered at the same row.
    countdown = CPaintCellMap::kTileMask;
    if (tileIndex < 0)
        return;
    // The grid has a spare column, so a walk inside the map never needs
    // the tile after the last column; one that does sees nothing there.
    if (gridColumn + 1 >= map->TilesPerRow()) {
        tileIndex = -1;
        countdown = INT32_MAX;
        return;
    }
    ++gridColumn;
    ++tileIndex;
    const bool make = !readOnly && !readOnlyMap && !holdingOff;
    Attach(map->GetTile(tileIndex, !make));
    if (make && !tile)
        refused = holdingOff = true;
}

void CPaintCellNav::MakeCurrentTile()
{
    if (readOnlyMap || holdingOff || tileIndex < 0 || countdown < 0)
        return;
    Attach(map->GetTile(tileIndex, false));
    if (!tile)
        refused = holdingOff = true;
}

CPaintCell* CPaintCellNav::CurrentCell(bool readOnly)
{
    // The crossing waits for the next access, so a row that ends on a tile's edge does not touch
    // the tile beyond it.
    if (countdown < 0)
        EnterNextTile(readOnly);
    else if (!cell && !readOnly)
        MakeCurrentTile();
    return reinterpret_cast<CPaintCell*>(cell);
}

void CPaintCellNav::StoreChannel(u8* cellBytes, u32 value, eCellChannel channel)
{
    switch (channel) {
    case eCellColour: {
        // Cells lie ten bytes apart, so a colour can sit off a four-byte boundary; memcpy does not
        // need the alignment.
        memcpy(cellBytes + offsetof(CPaintCell, colour), &value, 4);
        break;
    }
    case eCellThickness: {
        u16 v = u16(value);
        memcpy(cellBytes + offsetof(CPaintCell, thickness), &v, 2);
        break;
    }
    case eCellWetness: {
        u16 v = u16(value);
        memcpy(cellBytes + offsetof(CPaintCell, wetness), &v, 2);
        break;
    }
    case eCellGloss:
        cellBytes[offsetof(CPaintCell, gloss)] = u8(value);
        break;
    case eCellValueLevel:
        cellBytes[offsetof(CPaintCell, valueLevel)] = u8(value);
        break;
    }
}

u32 CPaintCellNav::ReadChannel(const CPaintCell* c, i32 channel)
{
    if (!c)
        return 0;
    switch (channel) {
    case eCellColour:
        return c->colour;
    case eCellThickness:
        return c->thickness;
    case eCellWetness:
        return c->wetness;
    case eCellGloss:
        return c->gloss;
    case eCellValueLevel:
        return c->valueLevel;
    default:
        return 0;
    }
}
