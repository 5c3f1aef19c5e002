/*
 * Stores a layer's cells as a grid of tile pointers whose pixels are slots in slabs listed by the
 * map. A write that meets a missing tile takes a slot from a slab with room, or gets a new slab
 * when the list has none; dropping a tile returns its slot, and emptied slabs are recycled. Tiles
 * have to go before their slabs, because a tile hands its slot back as it dies. Resizing fills a
 * second map and then moves its grid and slabs over, so a failure leaves the old content in place.
 */
#include "Document/Cells/CPaintCellMap.h"

#include <cstring>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintCellSlab.h"
#include "Document/Cells/CPaintRoom.h"
#include "Document/Cells/CellArithmetic.h"
#include "Document/Cells/CellTransfer.h"

namespace {

// A new slab of that many tiles, if the room for paint grants it and the
// allocator gives it.
CPaintCellSlab* MakeSlab(i32 tiles)
{
    // The room is asked before the allocator, and a block the allocator then fails to give is
    // reported back to CPaintRoom.
    if (!CPaintRoom::MayTake(CPaintCellSlab::NeedFor(CPaintCellMap::kTileBytes, tiles)))
        return nullptr;
    CPaintCellSlab* slab = CPaintCellSlab::Make(CPaintCellMap::kTileBytes, tiles);
    if (!slab)
        CPaintRoom::NoteRefused();
    return slab;
}

}

CPaintCellMap::CPaintCellTile::CPaintCellTile()
{
    bitsPerPixel = 80;
    Create(kTileSide, kTileSide);
}

CPaintCellMap::CPaintCellTile::CPaintCellTile(CPaintCellSlab* slab_, u8* cells, bool clear)
    : slab(slab_)
{
    bitsPerPixel = 80;
    bytesPerPixel = kCellBytes;
    rowAligned = 0;
    width = kTileSide;
    height = kTileSide;
    pixels = cells;
    hasPixels = cells ? 1 : 0;
    if (clear)
        Clear();
}

CPaintCellMap::CPaintCellTile::~CPaintCellTile()
{
    // The slot has to be returned here: once the base destructor runs, a virtual call no longer
    // reaches this class's Free.
    Free();
}

void CPaintCellMap::CPaintCellTile::Free()
{
    // A slab tile must not reach the base Free with its pixels set, since they are part of the
    // slab's block. Clearing both pointers below also keeps a second Free from returning the slot
    // twice.
    if (!slab) {
        CImageBase::Free();
        return;
    }
    slab->Give(pixels);
    slab = nullptr;
    pixels = nullptr;
    hasPixels = 0;
}

CPaintCellMap::CPaintCellTileNav::CPaintCellTileNav(CPaintCellTile* tile, const CIntRect* rect)
    : CImNavBase(tile, rect)
{
}

CPaintCellMap::CPaintCellTileNav::~CPaintCellTileNav() = default;

CPaintCellMap::CFillWatch::CFillWatch(CPaintCellMap& map_)
    : map(map_)
    , outer(map_.watch)
{
    map.watch = this;
}

CPaintCellMap::CFillWatch::~CFillWatch()
{
    // Watches nest as a stack and must close in reverse order of opening. A refusal passes
    // outward, so the enclosing operation also learns that its cells are incomplete.
    map.watch = outer;
    if (outer && refused)
        outer->refused = true;
}

CPaintCellMap::CPaintCellMap() = default;

CPaintCellMap::CPaintCellMap(i32 width, i32 height)
{
    Resize(width, height);
}

CPaintCellMap::~CPaintCellMap()
{
    DeleteAllTiles();
    DeleteAllSlabs();
}

eResult CPaintCellMap::Resize(i32 width, i32 height)
{
    // Cleared first, so both failure returns leave the map marked invalid. A negative size also
    // leaves the old grid dimensions, with every tile gone.
    valid = 0;
    DeleteAllTiles();
    if (width < 0 || height < 0)
        return eBadParameter;
    // The extra column and row are there even at exact multiples: width 127 gives one column,
    // width 128 gives two. The i64 product lets the limit check below see a count that would
    // overflow i32.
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
    // A reader gets null for an unpainted tile, so looking at blank areas takes no memory.
    if (tile || readOnly)
        return tile;
    tile = MakeTile();
    if (tile)
        tiles.data[index] = tile;
    return tile;
}

CPaintCellMap::CPaintCellTile* CPaintCellMap::MakeTileToFill(i32 index)
{
    // An existing tile is refused, because replacing it would lose its paint and leak it.
    if (index < 0 || index >= tiles.count || tiles.data[index])
        return nullptr;
    CPaintCellTile* tile = MakeTile(false);
    if (tile)
        tiles.data[index] = tile;
    return tile;
}

CPaintCellMap::CPaintCellTile* CPaintCellMap::MakeTile(bool clear)
{
    // After one refusal under a watch, further requests end here without another walk of the slabs
    // or another allocation attempt.
    if (watch && watch->refused)
        return nullptr;
    // The remembered slab is tried first, which spares the list walk while one slab is being
    // filled; otherwise the first slab with a free slot is taken.
    CPaintCellSlab* slab = roomy && !roomy->IsFull() ? roomy : nullptr;
    for (CPaintCellSlab* s = slabs; !slab && s; s = s->next)
        if (!s->IsFull())
            slab = s;
    if (!slab) {
        // The room of a painting being replaced first, then a new slab.
        slab = CPaintCellSlab::TakeSpare();
        if (!slab)
            slab = MakeSlab(CPaintCellMap::SlabTilesAfter(CountSlabs()));
        // Short of memory, one more tile may still be had on its own.
        if (!slab)
            slab = MakeSlab(1);
        if (!slab) {
            if (watch)
                watch->refused = true;
            return nullptr;
        }
        slab->next = slabs;
        slabs = slab;
    }
    roomy = slab;
    u8* cells = slab->Take();
    CPaintCellTile* tile = cells ? new CPaintCellTile(slab, cells, clear) : nullptr;
    // The slot goes back, and a slab fetched just for this tile is empty again, so it is unlinked
    // and recycled as well.
    if (!tile) {
        slab->Give(cells);
        DropEmptySlabs();
        if (watch)
            watch->refused = true;
    }
    return tile;
}

void CPaintCellMap::DropTile(i32 index)
{
    CPaintCellTile* tile = tiles.data[index];
    tiles.data[index] = nullptr;
    if (!tile)
        return;
    // The slab is read before the delete, as the tile that knows it is gone afterwards. The list
    // is searched only when this was the slab's last tile.
    CPaintCellSlab* slab = tile->Slab();
    delete tile;
    if (slab && slab->IsEmpty())
        DropEmptySlabs();
}

void CPaintCellMap::DropEmptySlabs()
{
    // link points at whichever pointer leads to the current slab, so the head and later slabs are
    // unlinked the same way. After an unlink it stays put, as it already leads to the next slab.
    for (CPaintCellSlab** link = &slabs; *link;) {
        CPaintCellSlab* slab = *link;
        if (!slab->IsEmpty()) {
            link = &slab->next;
            continue;
        }
        *link = slab->next;
        // Without this the next MakeTile would look into a recycled slab.
        if (roomy == slab)
            roomy = nullptr;
        CPaintCellSlab::Recycle(slab);
    }
}

void CPaintCellMap::DeleteAllSlabs()
{
    // Recycles slabs whether or not they are empty, so the tiles must be deleted or handed to
    // another map beforehand.
    while (slabs) {
        CPaintCellSlab* slab = slabs;
        slabs = slab->next;
        CPaintCellSlab::Recycle(slab);
    }
    roomy = nullptr;
}

void CPaintCellMap::DeleteAllTiles()
{
    for (i32 i = 0; i < tiles.count; ++i) {
        CPaintCellTile* tile = tiles.data[i];
        tiles.data[i] = nullptr;
        delete tile;
    }
    // One pass after the loop recycles all the emptied slabs, instead of a list walk for each
    // tile.
    DropEmptySlabs();
}

i32 CPaintCellMap::CountSlabs() const
{
    i32 n = 0;
    for (const CPaintCellSlab* s = slabs; s; s = s->next)
        ++n;
    return n;
}

i64 CPaintCellMap::HeldBytes() const
{
    i64 bytes = 0;
    for (const CPaintCellSlab* s = slabs; s; s = s->next)
        bytes += s->BlockBytes();
    return bytes;
}

i64 CPaintCellMap::BytesForTiles(i64 tiles)
{
    i64 bytes = 0;
    // Slabs are counted whole: 10 tiles need slabs of 1, 4 and 16 slots, so the bytes of 21 slots
    // and their blocks are returned.
    for (i32 slab = 0; tiles > 0; ++slab) {
        i32 slots = CPaintCellMap::SlabTilesAfter(slab);
        bytes += CPaintCellSlab::BlockBytesFor(kTileBytes, slots);
        tiles -= slots;
    }
    return bytes;
}

// One for the first tile, then 4, 16, and from then on 64 (10 MB, five
// whole huge pages).
i32 CPaintCellMap::SlabTilesAfter(i32 slabCount)
{
    constexpr i32 sizes[] = { 1, 4, 16 };
    return slabCount < 3 ? sizes[slabCount] : CPaintCellSlab::kMaxSlots;
}

i64 CPaintCellMap::TilesCovering(i32 width, i32 height)
{
    if (width < 1 || height < 1)
        return 0;
    // Rounds each side up to whole tiles: 300 × 200 cells give 3 × 2 = 6. At exact multiples this
    // is less than the grid, as 256 cells cover two columns of a grid that has three.
    return ((i64(width) + kTileMask) >> kTileShift) * ((i64(height) + kTileMask) >> kTileShift);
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
        // Copied out because ten-byte cells packed end to end need not lie on the alignment
        // CPaintCell asks for. The scan ends at the first painted cell, so a blank tile costs the
        // full 16384 reads.
        memcpy(&c, bytes + i64(i) * kCellBytes, sizeof c);
        if (!IsEmptyPaintCell(c))
            return true;
    }
    return false;
}

bool CPaintCellMap::HoldsPaint() const
{
    for (i32 i = 0; i < tiles.count; ++i)
        if (tiles.data[i] && TileHoldsPaint(tiles.data[i]))
            return true;
    return false;
}

void CPaintCellMap::Compact(const CIntRect* area)
{
    if (!area) {
        for (i32 i = 0; i < tiles.count; ++i) {
            CPaintCellTile* tile = tiles.data[i];
            if (tile && !TileHoldsPaint(tile))
                DropTile(i);
        }
        return;
    }
    CIntRect cells = rect;
    if (!cells.Intersect(*area))
        return;
    // The right and bottom edges lie outside the area, hence the - 1: an area ending at 128
    // touches tile column 0 alone. Each tile is tested whole, so paint outside the area still
    // keeps it.
    for (i32 row = cells.top >> kTileShift; row <= (cells.bottom - 1) >> kTileShift; ++row) {
        for (i32 column = cells.left >> kTileShift; column <= (cells.right - 1) >> kTileShift; ++column) {
            const i32 i = row * tilesPerRow + column;
            CPaintCellTile* tile = i < tiles.count ? tiles.data[i] : nullptr;
            if (tile && !TileHoldsPaint(tile))
                DropTile(i);
        }
    }
}

eResult CPaintCellMap::CopyCompactFrom(const CPaintCellMap& source)
{
    // Resizing would drop the very tiles to be copied, so a map given itself just compacts.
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
        // Both grids have the same size, so an index means the same place in each. A failure here
        // leaves the tiles copied so far in the map.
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
    // The grids are swapped: the other map receives this one's grid, whose entries are all null by
    // now, so no tile ends up with two owners.
    CPaintCellTile** grid = tiles.data;
    i32 count = tiles.count;
    tiles.data = other.tiles.data;
    tiles.count = other.tiles.count;
    other.tiles.data = grid;
    other.tiles.count = count;
    // The tiles' cells live in the other map's slabs: those come along.
    DeleteAllSlabs();
    slabs = other.slabs;
    roomy = other.roomy;
    other.slabs = nullptr;
    other.roomy = nullptr;
    rect = other.rect;
    tilesPerRow = other.tilesPerRow;
    valid = other.valid;
    other.DeleteAllTiles();
}

eResult CPaintCellMap::ResizeContent(const CResizeParams& params)
{
    if (params.width < 0 || params.height < 0)
        return eBadParameter;
    // The new content is built beside the old, so both are held until the swap. If the copy fails,
    // the partly filled map is deleted and this one is unchanged.
    CPaintCellMap* fresh = new CPaintCellMap;
    if (!fresh)
        return eOutOfMemory;
    eResult result = fresh->ResizedCopyOf(*this, params);
    if (result == eSuccess)
        AdoptTiles(*fresh);
    delete fresh;
    return result;
}

eResult CPaintCellMap::ResizedCopyOf(const CPaintCellMap& source, const CResizeParams& params)
{
    // The source must be another map, since Resize drops this map's tiles before anything is read.
    if (params.width < 0 || params.height < 0 || &source == this)
        return eBadParameter;
    // The cell copies end at a tile refused, and answer for it.
    eResult result = Resize(params.width, params.height);
    if (result == eSuccess && params.scale) {
        CPaintCellNav to(this);
        CPaintCellNav from(&source);
        result = ScaleCells(to, from, params.filter == 1);
    } else if (result == eSuccess) {
        CIntRect from = source.rect;
        CIntRect target = source.rect + params.offset;
        // A part moved past the left or top edge is cut from the source as well. Moving 200 cells
        // by -50 into a width of 100 gives a target of -50..150, then 0..100, read from source
        // cells 50..150.
        if (target.left < 0) {
            from.left -= target.left;
            target.left = 0;
        }
        if (target.top < 0) {
            from.top -= target.top;
            target.top = 0;
        }
        // Content moved wholly outside leaves a blank map and still answers success.
        if (target.Intersect(rect)) {
            from.right = from.left + (target.Width() < from.Width() ? target.Width() : from.Width());
            from.bottom = from.top + (target.Height() < from.Height() ? target.Height() : from.Height());
            CPaintCellNav to(this, &target);
            CPaintCellNav reader(&source, &from);
            result = CopyCells(to, reader);
        }
    }
    return result;
}
