// CountChannelTiles: which tiles reading a layer's channel blocks makes,
// found from the blocks alone, before anything is read into a map.
#include "Document/Cells/CellChannels.h"

#include "Document/Cells/Channels/ChannelCoding.h"
#include "Vorlik/Core/CMemBlock.h"

namespace {

// A coded row is at most a count word and a value for each cell; a fill
// always holds a few whole rows of the widest painting.
constexpr i32 kCountBufferBytes = 1 << 20;

// The tiles a layer's blocks need, one mark each, and how many of each row
// of tiles are marked: a full row of tiles is not looked at again.
class TileMarks {
public:
    TileMarks(i32 width, i32 height)
        : across((width + CPaintCellMap::kTileMask) >> CPaintCellMap::kTileShift)
        , down((height + CPaintCellMap::kTileMask) >> CPaintCellMap::kTileShift)
        , marks(across * down, true)
        , full(down, true)
    {
    }
    bool Usable() const { return marks.data && full.data; }
    bool RowFull(i32 row) const { return full.data[row >> CPaintCellMap::kTileShift] == across; }
    // Marks the tiles of cells [x, x + n) of that map row.
    void Mark(i32 row, i32 x, i32 n)
    {
        i32 tileRow = row >> CPaintCellMap::kTileShift;
        u8* line = marks.data + i64(tileRow) * across;
        for (i32 t = x >> CPaintCellMap::kTileShift; t <= (x + n - 1) >> CPaintCellMap::kTileShift; ++t) {
            if (!line[t]) {
                line[t] = 1;
                ++full.data[tileRow];
                ++count;
            }
        }
    }

    i32 across;
    i32 down;
    i64 count { 0 };

private:
    CMemBlockT<u8> marks;
    CMemBlockT<i32> full;
};

// Marks the tiles of one checked coded row.
template<i32 Channel>
void MarkCodedRowOf(const u8* p, i32 row, i32 width, TileMarks& marks)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    for (i32 x = 0; x < width;) {
        u32 word;
        memcpy(&word, p, 4);
        p += 4;
        i32 run = i32(word & 0x7FFFFFFFu);
        if (word & 0x80000000u) {
            for (i32 i = 0; i < run; ++i, p += vw)
                if (NeedsTile<Channel>(TakeValue(p, vw)))
                    marks.Mark(row, x + i, 1);
        } else {
            if (run > 0 && NeedsTile<Channel>(TakeValue(p, vw)))
                marks.Mark(row, x, run);
            p += vw;
        }
        x += run;
    }
}

template<i32 Channel>
void MarkRawRowOf(const u8* p, i32 row, i32 width, TileMarks& marks)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    for (i32 x = 0; x < width; ++x, p += vw)
        if (NeedsTile<Channel>(TakeValue(p, vw)))
            marks.Mark(row, x, 1);
}

// The coded body's rows, a buffer's fill at a time, up to the first row
// that does not check out (the reading stops there too).
template<i32 Channel>
void MarkCodedBody(vCStream* stream, vCMemFile& buffer, i32 width, i32 height, TileMarks& marks)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    i64 at = stream->GetPosition();
    bool shortFill = false;
    for (i32 row = 0; row < height && !shortFill;) {
        if (stream->Seek(at) != eSuccess || FillReadBuffer(stream, at, buffer, &shortFill) != eSuccess)
            return;
        const u8* data = buffer.block->data;
        i64 p = 0;
        for (; row < height; ++row) {
            i64 end = 0;
            if (ScanCodedRow(data, p, buffer.length, width, vw, &end) != eSuccess)
                return;
            if (end < 0)
                break;
            if (!marks.RowFull(row))
                MarkCodedRowOf<Channel>(data + p, row, width, marks);
            p = end;
        }
        if (p == 0)
            return;
        at += p;
    }
}

// Up to rows raw rows from at into out; how many came whole. A cut body
// gives every whole row it holds, one at a time past the first short read:
// the reading may keep them.
i32 ReadWholeRows(vCStream* stream, i64 at, i64 rowBytes, i32 rows, u8* out)
{
    i32 got = 0;
    if (stream->Seek(at) == eSuccess && stream->Read(out, i32(rows * rowBytes), &got) == eSuccess
        && got == rows * rowBytes)
        return rows;
    i32 whole = 0;
    for (; whole < rows; ++whole) {
        if (stream->Seek(at + whole * rowBytes) != eSuccess
            || stream->Read(out + whole * rowBytes, i32(rowBytes), &got) != eSuccess || got != rowBytes)
            break;
    }
    return whole;
}

// The raw body's rows; a row of tiles already full is passed over unread.
template<i32 Channel>
void MarkRawBody(vCStream* stream, vCMemFile& buffer, i32 width, i32 height, TileMarks& marks)
{
    i64 rowBytes = i64(width) * CellChannelWidth(Channel);
    i64 body = stream->GetPosition();
    i32 rowsPerFill = i32(std::max<i64>(1, buffer.block->count / rowBytes));
    for (i32 row = 0; row < height;) {
        if (marks.RowFull(row)) {
            row = (row | CPaintCellMap::kTileMask) + 1;
            continue;
        }
        i32 rows = std::min({ rowsPerFill, height - row, CPaintCellMap::kTileSide - (row & CPaintCellMap::kTileMask) });
        i32 whole = ReadWholeRows(stream, body + row * rowBytes, rowBytes, rows, buffer.block->data);
        for (i32 r = 0; r < whole; ++r)
            MarkRawRowOf<Channel>(buffer.block->data + r * rowBytes, row + r, width, marks);
        if (whole < rows)
            return;
        row += rows;
    }
}

// One block's tiles; a block that does not check out marks nothing more
// (the reading answers for it).
void MarkBlock(vCStream* stream, vCMemFile& buffer, i32 width, i32 height, i32 channel, TileMarks& marks)
{
    i32 w = 0, h = 0, stored = 0;
    u32 coded = 0;
    if (stream->ReadLong(w) != eSuccess || stream->ReadLong(h) != eSuccess || stream->ReadLong(stored) != eSuccess
        || stream->ReadULong(coded) != eSuccess || w != width || h != height || stored != channel)
        return;
    WithChannel(channel, [&](auto c) {
        if (coded)
            MarkCodedBody<decltype(c)::value>(stream, buffer, width, height, marks);
        else
            MarkRawBody<decltype(c)::value>(stream, buffer, width, height, marks);
    });
}

}

eResult CountChannelTiles(vCStream* stream, const i64* starts, i32 count, i32 width, i32 height, i64* tiles)
{
    *tiles = 0;
    if (!stream || !starts || count < 0 || count > kCellChannelCount || width < 1 || height < 1)
        return eBadParameter;
    TileMarks marks(width, height);
    CMemBlock block(kCountBufferBytes, false);
    if (!marks.Usable() || !block.data)
        return eOutOfMemory;
    vCMemFile buffer(&block);
    for (i32 ch = 0; ch < count && marks.count < i64(marks.across) * marks.down; ++ch) {
        if (stream->Seek(starts[ch]) != eSuccess)
            break;
        MarkBlock(stream, buffer, width, height, ch, marks);
    }
    *tiles = marks.count;
    return eSuccess;
}
