#include "Document/Render/CCellRunReader.h"

#include <cstdint>

CCellRunReader::CCellRunReader(const CPaintCellMap* cells)
    : map(cells)
{
    if (map)
        rect = map->rect;
    if (rect.IsEmpty())
        rect = CIntRect(rect.left, rect.top, rect.left, rect.top);
    width = rect.Width();
    height = rect.Height();
}

void CCellRunReader::MoveTo(i32 x, i32 y)
{
    cell = nullptr;
    if (!map || x < 0 || y < 0 || x >= width || y >= height) {
        // Outside the map: every step reads as missing.
        tileIndex = -1;
        countdown = INT32_MAX;
        return;
    }
    i32 X = rect.left + x;
    i32 Y = rect.top + y;
    gridColumn = X >> CPaintCellMap::kTileShift;
    tileIndex = (Y >> CPaintCellMap::kTileShift) * map->TilesPerRow() + gridColumn;
    countdown = CPaintCellMap::kTileMask - (X & CPaintCellMap::kTileMask);
    rowOffset = (Y & CPaintCellMap::kTileMask) << CPaintCellMap::kTileShift;
    Attach(map->PeekTile(tileIndex));
}

void CCellRunReader::EnterNextTile()
{
    cell = nullptr;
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
    Attach(map->PeekTile(tileIndex));
}

void CCellRunReader::Attach(const CPaintCellMap::CPaintCellTile* tile)
{
    // A tile without cells reads as missing, as a failed lock does.
    if (!tile || !tile->hasPixels || !tile->pixels)
        return;
    i32 column = CPaintCellMap::kTileMask - countdown;
    cell = tile->pixels + i64(rowOffset + column) * CPaintCellMap::kCellBytes;
}
