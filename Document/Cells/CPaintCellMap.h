#pragma once

#include "Document/Cells/CResizeParams.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Imaging/Images/CImNavBase.h"
#include "Vorlik/Imaging/Images/CImageBase.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

class vCStream;
class vCMemFile;
class CPaintCellNav;
class CPaintCellSlab;

// The cells of one layer, sparse: a grid of 128 × 128 tiles, each made only
// when something non-empty is written into it, so unpainted areas cost one
// null pointer each. Every read and write goes through a CPaintCellNav.
//
// The grid has (width >> 7) + 1 columns and (height >> 7) + 1 rows; cell
// (x, y) lives in tile (y >> 7) × columns + (x >> 7).
//
// Tiles take their cells from slabs (CPaintCellSlab) the map owns: the first
// holds one tile, the next ones 4, 16 and then 64, so a painting with a
// stroke or two costs what it did with a block per tile, while a layer being
// filled makes its tiles with a few large allocations. A dropped tile's
// cells are reused by the next tile the map makes; a slab whose tiles are
// all gone goes back to the hooks at once (during an open, to the spares
// the new painting's tiles take first: CPaintCellSlab::Reserve).
class CPaintCellMap : public vCBaseObject {
public:
    static constexpr i32 kTileShift = 7;
    static constexpr i32 kTileSide = 1 << kTileShift;
    static constexpr i32 kTileMask = kTileSide - 1;
    static constexpr i32 kCellBytes = i32(sizeof(CPaintCell));
    static constexpr i32 kTileRowBytes = kTileSide * kCellBytes;
    static constexpr i64 kTileBytes = i64(kTileSide) * kTileRowBytes;

    // One tile: an image of 128 × 128 ten-byte cells, zero-filled (every cell
    // empty) when made, unless made for a reader that fills it whole
    // (MakeTileToFill). Its cells are a block of its own, or a slot of a
    // slab; freeing or re-creating a slab tile gives the slot back.
    class CPaintCellTile : public CImageBase {
    public:
        CPaintCellTile();
        // A tile over the given slot of the slab, cleared here unless the
        // maker writes every byte of it at once.
        CPaintCellTile(CPaintCellSlab* slab, u8* cells, bool clear = true);
        ~CPaintCellTile() override;
        void Free() override;
        CPaintCellSlab* Slab() const { return slab; }

    private:
        CPaintCellSlab* slab { nullptr };
    };

    // The plain image navigator over one tile.
    class CPaintCellTileNav : public CImNavBase {
    public:
        explicit CPaintCellTileNav(CPaintCellTile* tile, const CIntRect* rect = nullptr);
        ~CPaintCellTileNav() override;
    };

    // Kept open around one operation that fills the map's cells through
    // several walks and tile makers (a layer record read): from the first
    // tile the map cannot make while it is open, the map tries no other,
    // so the operation runs short in the time of its walk instead of one
    // failed allocation per cell, and Refused() tells it. Closing the watch
    // ends the refusal (an enclosing watch takes it over), so nothing of a
    // failure outlives the operation that met it.
    class CFillWatch {
    public:
        explicit CFillWatch(CPaintCellMap& map);
        ~CFillWatch();
        CFillWatch(const CFillWatch&) = delete;
        CFillWatch& operator=(const CFillWatch&) = delete;
        bool Refused() const { return refused; }

    private:
        friend class CPaintCellMap;
        CPaintCellMap& map;
        CFillWatch* outer;
        bool refused { false };
    };

    CPaintCellMap();
    CPaintCellMap(i32 width, i32 height);
    // Whether a fill watch open on the map has met a tile it could not
    // make (and makes none now).
    bool IsRefusing() const { return watch && watch->Refused(); }
    virtual ~CPaintCellMap();
    CPaintCellMap(const CPaintCellMap&) = delete;
    CPaintCellMap& operator=(const CPaintCellMap&) = delete;

    // The channel coding's row operations (CellChannels.h describes the
    // block). Writes body rows firstRow .. firstRow + rows - 1.
    virtual eResult WriteChannelRows(vCStream* stream, CPaintCellNav& nav, i32 channel, i32 width, i32 firstRow,
        i32 rows, bool raw) const;
    // Reads rows × width raw values into the buffer in one read and stores
    // them.
    virtual eResult ReadChannelRowsRaw(vCStream* source, vCMemFile& buffer, CPaintCellNav& nav, i32 channel,
        i32 width, i32 firstRow, i32 rows);
    // Decodes the whole run-length rows the buffer holds, from *row on. A row
    // reaches the map only once all its runs are in the buffer; *rowStart
    // names where the first unfinished row began (or the end of the decoded
    // data).
    virtual eResult ReadChannelRowsRLE(vCMemFile& buffer, CPaintCellNav& nav, i32 channel, i32* row,
        i64* rowStart);

    // Drops every tile and sizes the grid, all tiles missing. 6 for a
    // negative size, 5 when the grid cannot be had (valid stays 0).
    eResult Resize(i32 width, i32 height);
    // The tile at that grid index; a missing one is made unless readOnly.
    // Null for an index outside the grid or when no tile can be made.
    CPaintCellTile* GetTile(i32 index, bool readOnly);
    CPaintCellTile* PeekTile(i32 index) const;
    // The missing tile at that index made with its cells as the slab left
    // them (old cells, or anything), for a reader that writes every byte of
    // the tile before anything else looks at it. Null for an index outside
    // the grid, a tile already there, or when no tile can be made.
    CPaintCellTile* MakeTileToFill(i32 index);
    void DeleteAllTiles();
    // Drops every tile without a non-empty cell (only those under the
    // cells of `area`, when given).
    void Compact(const CIntRect* area = nullptr);
    // Whether any cell is not empty (a blank tile holds none).
    bool HoldsPaint() const;
    // Sizes the map as the source and copies its tiles that hold paint.
    eResult CopyCompactFrom(const CPaintCellMap& source);
    // Drops every tile and takes over the other map's grid, tiles and size;
    // the other is left empty. No navigator may hold a tile of either.
    void AdoptTiles(CPaintCellMap& other);
    // Resizes, rescaling or moving the old content.
    eResult ResizeContent(const CResizeParams& params);
    // This map becomes the source's content resized as ResizeContent would
    // resize it, the source unchanged (a resize that must have every layer
    // before it gives any up).
    eResult ResizedCopyOf(const CPaintCellMap& source, const CResizeParams& params);

    i32 Width() const { return rect.right; }
    i32 Height() const { return rect.bottom; }
    i32 TilesPerRow() const { return tilesPerRow; }
    i32 TileCount() const { return tiles.count; }
    // How many tiles exist (for tests and statistics).
    i32 CountTiles() const;
    // How many slabs hold the tiles (for tests and statistics).
    i32 CountSlabs() const;
    // The bytes the map's slabs take, and what the slabs of a map that
    // makes `tiles` tiles one after another take.
    i64 HeldBytes() const;
    static i64 BytesForTiles(i64 tiles);
    // How many tiles a map of that size holds when every cell is painted.
    static i64 TilesCovering(i32 width, i32 height);
    // The tiles of a map's next slab, from how many slabs it has.
    static i32 SlabTilesAfter(i32 slabCount);

    CMemBlockT<CPaintCellTile*> tiles;
    u32 valid { 0 };
    CIntRect rect;

private:
    static bool TileHoldsPaint(const CPaintCellTile* tile);
    // A new tile from a slab with room (a new slab when none has),
    // zero-filled unless clear is false, or null when memory runs out.
    CPaintCellTile* MakeTile(bool clear = true);
    // Deletes the tile at that index and nulls its entry; its slab goes
    // when it was the slab's last tile.
    void DropTile(i32 index);
    // Deletes every slab that holds no tile.
    void DropEmptySlabs();
    void DeleteAllSlabs();
    i32 tilesPerRow { 0 };
    CPaintCellSlab* slabs { nullptr };
    // A slab that had room when last looked at, tried first.
    CPaintCellSlab* roomy { nullptr };
    // The innermost fill watch open on the map.
    CFillWatch* watch { nullptr };
};
