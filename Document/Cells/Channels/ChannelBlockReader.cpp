// Reading the blocks of several channels a row of tiles at a time: each
// block's rows stored in turn (ReadChannelsInTurn), or decoded aside into
// planes and the row of tiles put together at once (ReadChannels).
#include "Document/Cells/CellChannels.h"

#include "Document/Cells/CPaintCellSlab.h"
#include "Document/Cells/CellAssembly.h"
#include "Document/Cells/Channels/ChannelBands.h"

namespace {

// One block of ReadChannels, read a row of tiles at a time: where its
// unread body lies and, when coded, the read buffer it keeps between rows
// of tiles, refilled where the plain reader refills it.
struct BlockCursor {
    i32 channel { 0 };
    u32 coded { 0 };
    i32 chunkRows { 0 };
    i32 bandRows { 0 };
    i64 position { 0 };
    i32 row { 0 };
    bool needFill { true };
    bool shortFill { false };
    bool done { false };
    vCMemFile buffer;
    CMemBlockT<u8> band;
    CMemBlockT<u32> values;
};

// Reads one block's header and sizes its buffers as ReadChannel does.
// usable is false when a buffer cannot be had: the blocks are then read
// one by one.
eResult OpenBlock(CPaintCellMap& map, vCStream* stream, i64 start, BlockCursor& block, bool* usable)
{
    *usable = false;
    i32 width = 0, height = 0;
    eResult result = stream->Seek(start);
    if (result == eSuccess)
        result = ReadChannelHeader(map, stream, block.channel, false, &width, &height, &block.coded);
    if (result != eSuccess)
        return result;
    block.chunkRows = SizeChunkBuffer(block.buffer, width, &result);
    if (block.chunkRows == 0)
        return result;
    block.position = stream->GetPosition();
    if (block.coded) {
        *usable = block.values.SetSize(width, false);
        return eSuccess;
    }
    i64 rowBytes = i64(width) * CellChannelWidth(block.channel);
    block.bandRows = BandRows(rowBytes);
    block.bandRows -= block.bandRows % block.chunkRows;
    *usable = block.bandRows > 0 && block.band.SetSize(i32(rowBytes * block.bandRows), false);
    return eSuccess;
}

// The coded rows of block up to rowEnd, each handed to take(data, at, row)
// once ScanCodedRow has checked it, as ReadCodedBody reads them: the buffer
// is refilled only at a row it does not hold whole, so the reads, a short
// fill's end and the answers are the same.
template<typename Take>
eResult ForEachCodedRow(vCStream* stream, BlockCursor& block, i32 width, i32 rowEnd, Take take)
{
    vCMemFile& buffer = block.buffer;
    i32 vw = CellChannelWidth(block.channel);
    while (block.row < rowEnd) {
        if (block.needFill) {
            eResult result = stream->Seek(block.position);
            if (result == eSuccess)
                result = FillReadBuffer(stream, block.position, buffer, &block.shortFill);
            if (result != eSuccess)
                return result;
            block.needFill = false;
        }
        i64 p = buffer.position;
        i64 end = 0;
        for (; block.row < rowEnd; ++block.row) {
            eResult result = ScanCodedRow(buffer.block->data, p, buffer.length, width, vw, &end);
            if (result != eSuccess)
                return result;
            if (end < 0)
                break;
            take(buffer.block->data, p, block.row);
            p = end;
        }
        buffer.position = p;
        if (block.row == rowEnd)
            return eSuccess;
        // Not even one row fits the buffer: a short fill simply ends.
        if (p <= 0)
            return block.shortFill ? eSuccess : eFileIOError;
        block.position += p;
        block.needFill = true;
        if (block.shortFill) {
            block.done = true;
            return eSuccess;
        }
    }
    return eSuccess;
}

// The coded rows up to rowEnd, stored into the map's cells.
eResult ReadCodedRows(CPaintCellMap& map, vCStream* stream, BlockCursor& block, i32 rowEnd)
{
    CPaintCellNav nav(&map);
    i32 width = map.Width();
    return ForEachCodedRow(stream, block, width, rowEnd, [&](const u8* data, i64 at, i32 row) {
        StoreCodedRow(data, at, nav, block.channel, row, width, block.values.data);
    });
}

eResult ReadBlockRows(CPaintCellMap& map, vCStream* stream, BlockCursor& block, i32 rowFrom, i32 rowEnd)
{
    if (block.coded) {
        eResult result = ReadCodedRows(map, stream, block, rowEnd);
        block.done = block.done || result != eSuccess || block.row >= map.Height();
        return result;
    }
    eResult result = stream->Seek(block.position);
    if (result != eSuccess)
        return result;
    i32 width = map.Width(), height = map.Height();
    return WithChannel(block.channel, [&](auto c) {
        return ForEachBand(
            rowEnd, block.bandRows,
            [&](const Band& b) {
                return ReadRawBandOf<decltype(c)::value>(map, stream, width, height, block.chunkRows,
                    block.band.data, b, &block.position);
            },
            rowFrom);
    });
}

eResult ReadBlocksOneByOne(CPaintCellMap& map, vCStream* stream, const i64* starts, i32 count)
{
    for (i32 ch = 0; ch < count; ++ch) {
        eResult result = stream->Seek(starts[ch]);
        if (result == eSuccess)
            result = ReadChannel(map, stream, ch, false);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

// Opens the blocks in turn, from the first, until a header fails (its
// answer in *stopped: the plain order would have read every block before it
// whole and then stopped there); *open is how many opened. False, at the
// first block that opens, when it or the caller's reader (sideBySide false)
// cannot take the blocks a row of tiles at a time.
bool OpenBlocks(CPaintCellMap& map, vCStream* stream, const i64* starts, i32 count, bool sideBySide,
    BlockCursor* blocks, i32* open, eResult* stopped)
{
    *stopped = eSuccess;
    for (*open = 0; *open < count; ++*open) {
        bool usable = false;
        BlockCursor& block = blocks[*open];
        block.channel = *open;
        *stopped = OpenBlock(map, stream, starts[*open], block, &usable);
        if (*stopped != eSuccess)
            break;
        if (!usable || !sideBySide)
            return false;
    }
    return true;
}

}

eResult ReadChannelsInTurn(CPaintCellMap& map, vCStream* stream, const i64* starts, i32 count)
{
    if (!stream || !starts || count < 0 || count > kCellChannelCount)
        return eBadParameter;
    BlockCursor blocks[kCellChannelCount];
    eResult stopped = eSuccess;
    i32 open = 0;
    if (!OpenBlocks(map, stream, starts, count, true, blocks, &open, &stopped))
        return ReadBlocksOneByOne(map, stream, starts, count);
    eResult failed[kCellChannelCount] = {};
    i32 height = map.Height();
    for (i32 y = 0; y < height && open > 0; y += CPaintCellMap::kTileSide) {
        i32 rowEnd = std::min(height, y + CPaintCellMap::kTileSide);
        for (i32 ch = 0; ch < open; ++ch) {
            if (blocks[ch].done)
                continue;
            failed[ch] = ReadBlockRows(map, stream, blocks[ch], y, rowEnd);
            if (failed[ch] != eSuccess) {
                // The later blocks no longer decide the answer.
                open = ch;
                stopped = eSuccess;
            }
        }
    }
    for (i32 ch = 0; ch < count; ++ch)
        if (failed[ch] != eSuccess)
            return failed[ch];
    return stopped;
}

// The side-by-side reader decodes each block's rows of one row of tiles
// into a plane of its own (values at the channel's width, row after row),
// with the same reads, fills and answers as ReadChannelsInTurn, and only
// then puts the row of tiles together: every cell of a new tile is written
// once, all ten bytes at a time, instead of each block's pass taking the
// row of tiles' cells from memory again, and a new tile is not cleared
// first. What ends in the map is what storing the blocks' rows in turn
// leaves (see StoreTileRowOfPlanes).
namespace {

struct Planes {
    // Block ch's decoded rows from the row of tiles' first, width values a
    // row; reach[ch] of them were decoded (0 for a block not read there).
    const u8* rows[kCellChannelCount];
    i32 reach[kCellChannelCount];
    i32 width;
    // Map rows in this row of tiles.
    i32 tileRows;

    const u8* At(i32 ch, i32 r, i32 x) const
    {
        return rows[ch] + (i64(r) * width + x) * CellChannelWidth(ch);
    }
};

// The raw rows [rowFrom, rowEnd) into plane, chunk by chunk as
// ReadRawBandOf reads them (whole chunks while they fit the map, then
// single rows); *reach is how many whole rows came.
eResult ReadRawPlaneRows(vCStream* stream, BlockCursor& block, i32 width, i32 height, u8* plane, i32 rowFrom,
    i32 rowEnd, i32* reach)
{
    i64 rowBytes = i64(width) * CellChannelWidth(block.channel);
    *reach = 0;
    eResult result = stream->Seek(block.position);
    if (result == eSuccess)
        result = ReadRawChunks(stream, rowBytes, height, block.chunkRows, plane, rowFrom, rowEnd, reach);
    block.position += *reach * rowBytes;
    return result;
}

// A run-length row ScanCodedRow has checked, expanded into out.
template<i32 VW>
void ExpandCodedRowOf(const u8* p, u8* out, i32 width)
{
    i32 x = 0;
    while (x < width) {
        u32 word;
        memcpy(&word, p, 4);
        p += 4;
        i32 run = i32(word & 0x7FFFFFFFu);
        u8* o = out + i64(x) * VW;
        if (word & 0x80000000u) {
            memcpy(o, p, size_t(run) * VW);
            p += i64(run) * VW;
        } else if constexpr (VW == 1) {
            memset(o, *p, size_t(run));
            p += VW;
        } else {
            for (i32 i = 0; i < run; ++i)
                memcpy(o + i64(i) * VW, p, VW);
            p += VW;
        }
        x += run;
    }
}

void ExpandCodedRow(const u8* p, u8* out, i32 width, i32 vw)
{
    if (vw == 4)
        ExpandCodedRowOf<4>(p, out, width);
    else if (vw == 2)
        ExpandCodedRowOf<2>(p, out, width);
    else
        ExpandCodedRowOf<1>(p, out, width);
}

// The coded rows up to rowEnd into plane (whose first row is rowFrom),
// filling the buffer exactly where ReadCodedRows does, so the reads, a
// short fill's end and the answers are the same.
eResult ReadCodedPlaneRows(vCStream* stream, BlockCursor& block, i32 width, u8* plane, i32 rowFrom, i32 rowEnd)
{
    i32 vw = CellChannelWidth(block.channel);
    i64 rowBytes = i64(width) * vw;
    return ForEachCodedRow(stream, block, width, rowEnd, [&](const u8* data, i64 at, i32 row) {
        ExpandCodedRow(data + at, plane + (row - rowFrom) * rowBytes, width, vw);
    });
}

// One block's rows of the row of tiles from y into its plane, as
// ReadBlockRows reads them; *reach is how many rows came.
eResult ReadPlaneRows(CPaintCellMap& map, vCStream* stream, BlockCursor& block, u8* plane, i32 y, i32 rowEnd,
    i32* reach)
{
    if (!block.coded)
        return ReadRawPlaneRows(stream, block, map.Width(), map.Height(), plane, y, rowEnd, reach);
    eResult result = ReadCodedPlaneRows(stream, block, map.Width(), plane, y, rowEnd);
    *reach = std::max(0, block.row - y);
    block.done = block.done || result != eSuccess || block.row >= map.Height();
    return result;
}

template<i32 Channel>
bool AnyNeedingTile(const u8* p, i32 n)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    for (i32 i = 0; i < n; ++i, p += vw)
        if (NeedsTile<Channel>(TakeValue(p, vw)))
            return true;
    return false;
}

// The first row of the stretch [x0, x0 + n) whose channel values need a
// tile, or the block's reach when none does.
template<i32 Channel>
i32 FirstRowNeeding(const Planes& planes, i32 x0, i32 n)
{
    i32 r = 0;
    while (r < planes.reach[Channel] && !AnyNeedingTile<Channel>(planes.At(Channel, r, x0), n))
        ++r;
    return r;
}

// Whether any of the channels' decoded rows of the stretch need a tile.
template<i32... Channels>
bool AnyRowNeedingTile(const Planes& planes, i32 x0, i32 n, std::integer_sequence<i32, Channels...>)
{
    return ((FirstRowNeeding<Channels>(planes, x0, n) < planes.reach[Channels]) || ...);
}

// The blocks' rows into a tile that was there before: each block's
// decoded rows of the stretch, value by value, as storing them in turn
// writes them.
void StoreIntoTile(u8* tile, const Planes& planes, i32 x0, i32 n)
{
    for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
        i32 vw = CellChannelWidth(ch);
        i32 offset = CellChannelOffset(ch);
        for (i32 r = 0; r < planes.reach[ch]; ++r) {
            const u8* p = planes.At(ch, r, x0);
            u8* c = tile + i64(r) * CPaintCellMap::kTileRowBytes + offset;
            for (i32 i = 0; i < n; ++i, c += CPaintCellMap::kCellBytes, p += vw)
                memcpy(c, p, size_t(vw));
        }
    }
}

// A whole tile row of cells from line into row. Streamed past the caches
// where the row allows it: a new tile's row is written whole, so a store
// through the caches would only read from memory the line it replaces.
void PutTileRow(u8* row, const u8* line)
{
#if defined(__SSE2__)
    if ((reinterpret_cast<uintptr_t>(row) & 15) == 0) {
        for (i32 b = 0; b < CPaintCellMap::kTileRowBytes; b += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(row + b),
                _mm_load_si128(reinterpret_cast<const __m128i*>(line + b)));
        return;
    }
#endif
    memcpy(row, line, size_t(CPaintCellMap::kTileRowBytes));
}

// A new tile of the row being put together: its locked cells, its first
// map column and width there, and the first row whose colours reach it.
struct NewTile {
    CPaintCellMap::CPaintCellTile* tile;
    u8* bytes;
    i32 x0;
    i32 n;
    i32 firstColour;
};

// Tile row r of a new tile into line: the blocks' values where they were
// decoded, zeros elsewhere (columns past the map, rows a block did not
// reach) and for the colours of rows before firstColour, which are all
// transparent: storing the blocks in turn makes the tile at the first
// value that needs one, so such colours never reach it.
void AssembleTileRow(u8* line, const Planes& planes, const NewTile& t, i32 r, eCellAssemblyPath path)
{
    static const u8 zeros[CPaintCellMap::kTileSide * 4] = {};
    const u8* from[kCellChannelCount];
    for (i32 ch = 0; ch < kCellChannelCount; ++ch)
        from[ch] = r < planes.reach[ch] ? planes.At(ch, r, t.x0) : zeros;
    if (r < t.firstColour)
        from[eCellColour] = zeros;
    AssembleCells(line, from[0], from[1], from[2], from[3], from[4], t.n, path);
    if (t.n < CPaintCellMap::kTileSide)
        memset(line + i64(t.n) * CPaintCellMap::kCellBytes, 0,
            size_t(CPaintCellMap::kTileSide - t.n) * CPaintCellMap::kCellBytes);
}

// Every byte of the new tiles, a row of every tile in turn, so each
// block's plane is read front to back.
void FillNewTiles(const Planes& planes, const NewTile* tiles, i32 count)
{
    alignas(64) u8 line[CPaintCellMap::kTileRowBytes];
    eCellAssemblyPath path = BestCellAssemblyPath();
    for (i32 r = 0; r < CPaintCellMap::kTileSide; ++r) {
        if (r >= planes.tileRows)
            memset(line, 0, sizeof line);
        for (i32 k = 0; k < count; ++k) {
            if (r < planes.tileRows)
                AssembleTileRow(line, planes, tiles[k], r, path);
            PutTileRow(tiles[k].bytes + i64(r) * CPaintCellMap::kTileRowBytes, line);
        }
    }
}

// Puts one row of tiles together from the planes, leaving what storing
// each block's rows in turn leaves: a tile that was there takes every
// decoded value; a missing one is made only when some decoded value needs
// it (a colour that is not transparent, another channel's non-zero), and
// then holds every decoded value but the colours above the first that
// needs it (those stay zero); other cells of a new tile are zero.
void StoreTileRowOfPlanes(CPaintCellMap& map, const Planes& planes, i32 tileRow, NewTile* made)
{
    constexpr i32 side = CPaintCellMap::kTileSide;
    i32 index = tileRow * map.TilesPerRow();
    i32 count = 0;
    for (i32 x0 = 0; x0 < planes.width; x0 += side, ++index) {
        i32 n = std::min(side, planes.width - x0);
        if (CPaintCellMap::CPaintCellTile* tile = map.PeekTile(index)) {
            TileCells cells(tile);
            if (cells.bytes)
                StoreIntoTile(cells.bytes, planes, x0, n);
            continue;
        }
        i32 firstColour = FirstRowNeeding<eCellColour>(planes, x0, n);
        bool needed = firstColour < planes.reach[eCellColour] ||
            AnyRowNeedingTile(planes, x0, n,
                std::integer_sequence<i32, eCellThickness, eCellWetness, eCellGloss, eCellValueLevel>());
        if (!needed)
            continue;
        CPaintCellMap::CPaintCellTile* tile = map.MakeTileToFill(index);
        void* base = nullptr;
        if (tile && tile->Lock(&base) == eSuccess && base)
            made[count++] = NewTile { tile, static_cast<u8*>(base), x0, n, firstColour };
    }
    FillNewTiles(planes, made, count);
    for (i32 k = 0; k < count; ++k)
        made[k].tile->Unlock();
}

// The planes of every block and the list of a row's new tiles in one
// block of the slabs' scratch, kept for the next layer of an open.
class PlaneMemory {
public:
    PlaneMemory(i32 width, i32 height, i32 tilesPerRow)
    {
        i64 rows = std::min(height, CPaintCellMap::kTileSide);
        i64 at = 0;
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            offsets[ch] = at;
            at += Aligned(rows * width * CellChannelWidth(ch));
        }
        madeAt = at;
        at += Aligned(i64(std::max(tilesPerRow, 1)) * i64(sizeof(NewTile)));
        if (width > 0 && height > 0)
            block = CPaintCellSlab::TakeScratch(at, &bytes);
    }
    ~PlaneMemory() { CPaintCellSlab::GiveScratch(block, bytes); }
    PlaneMemory(const PlaneMemory&) = delete;
    PlaneMemory& operator=(const PlaneMemory&) = delete;

    bool Usable() const { return block != nullptr; }
    u8* Plane(i32 ch) const { return block + offsets[ch]; }
    NewTile* Made() const { return reinterpret_cast<NewTile*>(block + madeAt); }

private:
    static i64 Aligned(i64 bytes) { return (bytes + 63) & ~i64(63); }
    i64 offsets[kCellChannelCount] {};
    i64 madeAt { 0 };
    u8* block { nullptr };
    i64 bytes { 0 };
};

}

eResult ReadChannels(CPaintCellMap& map, vCStream* stream, const i64* starts, i32 count)
{
    if (!stream || !starts || count < 0 || count > kCellChannelCount)
        return eBadParameter;
    i32 width = map.Width(), height = map.Height();
    // Sizes whose planes do not fit 32 bits are read as before.
    if (i64(std::min(height, CPaintCellMap::kTileSide)) * width * 4 > INT32_MAX)
        return ReadChannelsInTurn(map, stream, starts, count);
    PlaneMemory planes(width, height, map.TilesPerRow());
    BlockCursor blocks[kCellChannelCount];
    eResult stopped = eSuccess;
    i32 open = 0;
    if (!OpenBlocks(map, stream, starts, count, planes.Usable(), blocks, &open, &stopped))
        return ReadChannelsInTurn(map, stream, starts, count);
    eResult failed[kCellChannelCount] = {};
    for (i32 y = 0; y < height && open > 0; y += CPaintCellMap::kTileSide) {
        i32 rowEnd = std::min(height, y + CPaintCellMap::kTileSide);
        Planes rows {};
        rows.width = width;
        rows.tileRows = rowEnd - y;
        for (i32 ch = 0; ch < open; ++ch) {
            rows.rows[ch] = planes.Plane(ch);
            if (blocks[ch].done)
                continue;
            failed[ch] = ReadPlaneRows(map, stream, blocks[ch], planes.Plane(ch), y, rowEnd, &rows.reach[ch]);
            if (failed[ch] != eSuccess) {
                // The later blocks no longer decide the answer.
                open = ch;
                stopped = eSuccess;
            }
        }
        StoreTileRowOfPlanes(map, rows, y >> CPaintCellMap::kTileShift, planes.Made());
    }
#if defined(__SSE2__)
    // The streamed stores are ordered before whatever reads the cells next.
    _mm_sfence();
#endif
    for (i32 ch = 0; ch < count; ++ch)
        if (failed[ch] != eSuccess)
            return failed[ch];
    return stopped;
}
