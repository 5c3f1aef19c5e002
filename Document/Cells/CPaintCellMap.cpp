#include "Document/Cells/CPaintCellMap.h"

#include <cstring>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellArithmetic.h"
#include "Document/Cells/CellTransfer.h"

CPaintCellMap::CPaintCellTile::CPaintCellTile()
{
    bitsPerPixel = 80;
    Create(kTileSide, kTileSide);
}

CPaintCellMap::CPaintCellTile::~CPaintCellTile() = default;

CPaintCellMap::CPaintCellTileNav::CPaintCellTileNav(CPaintCellTile* tile, const CIntRect* rect)
    : CImNavBase(tile, rect)
{
}

CPaintCellMap::CPaintCellTileNav::~CPaintCellTileNav() = default;

CPaintCellMap::CPaintCellMap() = default;

CPaintCellMap::CPaintCellMap(i32 width, i32 height)
{
    Resize(width, height);
}

CPaintCellMap::~CPaintCellMap()
{
    DeleteAllTiles();
}

eResult CPaintCellMap::Resize(i32 width, i32 height)
{
    valid = 0;
    DeleteAllTiles();
    if (width < 0 || height < 0)
        return eBadParameter;
    i64 columns = i64(width >> kTileShift) + 1;
    i64 gridRows = i64(height >> kTileShift) + 1;
    i64 count = columns * gridRows;
    if (count > INT32_MAX || !tiles.SetSize(i32(count), true)) {
        tiles.SetSize(0, false);
        tilesPerRow = 0;
        rect = CIntRect();
        return eOutOfMemory;
    }
    tilesPerRow = i32(columns);
    rect = CIntRect(0, 0, width, height);
    valid = 1;
    return eSuccess;
}

CPaintCellMap::CPaintCellTile* CPaintCellMap::PeekTile(i32 index) const
{
    if (index < 0 || index >= tiles.count)
        return nullptr;
    return tiles.data[index];
}

CPaintCellMap::CPaintCellTile* CPaintCellMap::GetTile(i32 index, bool readOnly)
{
    if (index < 0 || index >= tiles.count)
        return nullptr;
    CPaintCellTile* tile = tiles.data[index];
    if (tile || readOnly)
        return tile;
    tile = new CPaintCellTile;
    if (!tile)
        return nullptr;
    if (!tile->hasPixels) {
        delete tile;
        return nullptr;
    }
    tiles.data[index] = tile;
    return tile;
}

void CPaintCellMap::DeleteAllTiles()
{
    for (i32 i = 0; i < tiles.count; ++i) {
        delete tiles.data[i];
        tiles.data[i] = nullptr;
    }
}

i32 CPaintCellMap::CountTiles() const
{
    i32 n = 0;
    for (i32 i = 0; i < tiles.count; ++i)
        n += tiles.data[i] ? 1 : 0;
    return n;
}

bool CPaintCellMap::TileHoldsPaint(const CPaintCellTile* tile)
{
    if (!tile->pixels)
        return false;
    const u8* bytes = tile->pixels;
    for (i32 i = 0; i < kTileSide * kTileSide; ++i) {
        CPaintCell c;
        memcpy(&c, bytes + i64(i) * kCellBytes, sizeof c);
        if (!IsEmptyPaintCell(c))
            return true;
    }
    return false;
}

void CPaintCellMap::Compact()
{
    for (i32 i = 0; i < tiles.count; ++i) {
        CPaintCellTile* tile = tiles.data[i];
        if (tile && !TileHoldsPaint(tile)) {
            delete tile;
            tiles.data[i] = nullptr;
        }
    }
}

eResult CPaintCellMap::CopyCompactFrom(const CPaintCellMap& source)
{
    if (&source == this) {
        Compact();
        return eSuccess;
    }
    eResult result = Resize(source.Width(), source.Height());
    if (result != eSuccess)
        return result;
    for (i32 i = 0; i < source.tiles.count && i < tiles.count; ++i) {
        const CPaintCellTile* from = source.tiles.data[i];
        if (!from || !TileHoldsPaint(from))
            continue;
        CPaintCellTile* to = GetTile(i, false);
        if (!to || !to->pixels)
            return eOutOfMemory;
        memcpy(to->pixels, from->pixels, size_t(kTileSide) * kTileRowBytes);
    }
    return eSuccess;
}

void CPaintCellMap::AdoptTiles(CPaintCellMap& other)
{
    DeleteAllTiles();
    CPaintCellTile** grid = tiles.data;
    i32 count = tiles.count;
    tiles.data = other.tiles.data;
    tiles.count = other.tiles.count;
    other.tiles.data = grid;
    other.tiles.count = count;
    rect = other.rect;
    tilesPerRow = other.tilesPerRow;
    valid = other.valid;
    other.DeleteAllTiles();
}

eResult CPaintCellMap::ResizeContent(const CResizeParams& params)
{
    if (params.width < 0 || params.height < 0)
        return eBadParameter;
    CPaintCellMap* fresh = new CPaintCellMap;
    if (!fresh)
        return eOutOfMemory;
    eResult result = fresh->Resize(params.width, params.height);
    if (result == eSuccess && params.scale) {
        CPaintCellNav to(fresh);
        CPaintCellNav from(static_cast<const CPaintCellMap*>(this));
        result = ScaleCells(to, from, params.filter == 1);
    } else if (result == eSuccess) {
        CIntRect source = rect;
        CIntRect target = rect + params.offset;
        if (target.left < 0) {
            source.left -= target.left;
            target.left = 0;
        }
        if (target.top < 0) {
            source.top -= target.top;
            target.top = 0;
        }
        if (target.Intersect(fresh->rect)) {
            source.right = source.left + (target.Width() < source.Width() ? target.Width() : source.Width());
            source.bottom = source.top + (target.Height() < source.Height() ? target.Height() : source.Height());
            CPaintCellNav to(fresh, &target);
            CPaintCellNav from(static_cast<const CPaintCellMap*>(this), &source);
            result = CopyCells(to, from);
        }
    }
    if (result == eSuccess)
        AdoptTiles(*fresh);
    delete fresh;
    return result;
}
