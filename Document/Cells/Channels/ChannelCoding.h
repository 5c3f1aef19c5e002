#pragma once

// The channel values and their coding, shared by every reader and writer
// of Document/Cells/Channels: the read buffer's chunk plans and the walk
// over a body's chunks, one channel's value loaded from and stored into a
// cell, a row gathered and stored through a navigator, a row coded,
// measured, scanned and stored back, the read buffer filled, the coded and
// raw bodies read row by row or chunk by chunk, and the block's header
// written and read.
// Only the channel coder's own files include this. Its helpers stay in an
// unnamed namespace, as they were when the coder was one file: each file
// gets its own copy to inline, and no name reaches the rest of the program.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellChannels.h"
#include "Document/Cells/ChannelRuns.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"

namespace {

// Rows per chunk and read/write buffer bytes per cell of width: the first
// that can be had.
struct ChunkPlan {
    i32 bytesPerCell;
    i32 rows;
};
constexpr ChunkPlan kChunkPlans[] = { { 48, 8 }, { 24, 4 }, { 12, 2 } };

// Sizes the buffer's block for width cells by the first plan that fits;
// answers the rows per chunk, or 0 (with *result set) when none does.
inline i32 SizeChunkBuffer(vCMemFile& buffer, i32 width, eResult* result)
{
    *result = eOutOfMemory;
    if (!buffer.block)
        return 0;
    for (const ChunkPlan& plan : kChunkPlans) {
        i64 bytes = i64(width) * plan.bytesPerCell;
        if (bytes > INT32_MAX)
            continue;
        if (buffer.block->SetSize(i32(bytes), false)) {
            *result = eSuccess;
            return plan.rows;
        }
    }
    return 0;
}

// The rows of the chunk from row: a whole chunk while it fits the map's
// height, then single rows, as the plain reader and writer take a body.
inline i32 ChunkRowsAt(i32 row, i32 chunkRows, i32 height)
{
    return row + chunkRows <= height ? chunkRows : 1;
}

// Calls f(firstRow, rows) for the chunks of a body of height rows;
// stops at the first result that is not eSuccess.
template<typename F>
eResult ForEachChunk(i32 height, i32 chunkRows, F f)
{
    for (i32 row = 0; row < height;) {
        i32 rows = ChunkRowsAt(row, chunkRows, height);
        eResult result = f(row, rows);
        if (result != eSuccess)
            return result;
        row += rows;
    }
    return eSuccess;
}

// Calls f with the channel as a compile-time constant, so the per-cell
// loops below know the value's width and place.
template<typename F>
auto WithChannel(i32 channel, F f)
{
    switch (channel) {
    case eCellColour:
        return f(std::integral_constant<i32, eCellColour>());
    case eCellThickness:
        return f(std::integral_constant<i32, eCellThickness>());
    case eCellWetness:
        return f(std::integral_constant<i32, eCellWetness>());
    case eCellGloss:
        return f(std::integral_constant<i32, eCellGloss>());
    default:
        return f(std::integral_constant<i32, eCellValueLevel>());
    }
}

template<i32 Channel>
u32 LoadChannel(const u8* cell)
{
    constexpr i32 width = CellChannelWidth(Channel);
    if constexpr (width == 4) {
        u32 v;
        memcpy(&v, cell + CellChannelOffset(Channel), 4);
        return v;
    } else if constexpr (width == 2) {
        u16 v;
        memcpy(&v, cell + CellChannelOffset(Channel), 2);
        return v;
    } else {
        return cell[CellChannelOffset(Channel)];
    }
}

// One row of a channel, read through the navigator (missing cells are 0).
template<i32 Channel>
void GatherRowOf(CPaintCellNav& nav, i32 row, u32* values, i32 width)
{
    nav.MoveTo(0, row);
    for (i32 x = 0; x < width;) {
        i32 n = 0;
        const u8* c = reinterpret_cast<const u8*>(nav.NextRun(width - x, &n, true));
        if (n <= 0)
            break;
        if (c) {
            for (i32 i = 0; i < n; ++i, c += CPaintCellMap::kCellBytes)
                values[x + i] = LoadChannel<Channel>(c);
        } else {
            memset(values + x, 0, size_t(n) * sizeof *values);
        }
        x += n;
    }
}

template<i32 Channel>
void StoreChannel(u8* cell, u32 value)
{
    constexpr i32 width = CellChannelWidth(Channel);
    if constexpr (width == 4) {
        memcpy(cell + CellChannelOffset(Channel), &value, 4);
    } else if constexpr (width == 2) {
        u16 v = u16(value);
        memcpy(cell + CellChannelOffset(Channel), &v, 2);
    } else {
        cell[CellChannelOffset(Channel)] = u8(value);
    }
}

template<i32 Channel>
bool NeedsTile(u32 value)
{
    if constexpr (Channel == eCellColour)
        return (value >> 24) != 0;
    else
        return value != 0;
}

// Stores a row of values a tile's stretch at a time; a missing tile is
// made only for a stretch that holds a value needing one.
template<i32 Channel>
void StoreRowOf(CPaintCellNav& nav, i32 row, const u32* values, i32 width)
{
    nav.MoveTo(0, row);
    for (i32 x = 0; x < width;) {
        i32 n = std::min(width - x, nav.RunLength());
        bool needed = false;
        for (i32 i = 0; i < n && !needed; ++i)
            needed = NeedsTile<Channel>(values[x + i]);
        i32 got = 0;
        u8* c = reinterpret_cast<u8*>(nav.NextRun(n, &got, !needed));
        if (got <= 0)
            break;
        if (c) {
            for (i32 i = 0; i < got; ++i, c += CPaintCellMap::kCellBytes)
                StoreChannel<Channel>(c, values[x + i]);
        }
        x += got;
    }
}

inline void GatherRow(CPaintCellNav& nav, i32 channel, i32 row, u32* values, i32 width)
{
    WithChannel(channel, [&](auto c) { GatherRowOf<decltype(c)::value>(nav, row, values, width); });
}

inline u32 TakeValue(const u8* in, i32 valueWidth)
{
    switch (valueWidth) {
    case 4: {
        u32 v;
        memcpy(&v, in, 4);
        return v;
    }
    case 2: {
        u16 v;
        memcpy(&v, in, 2);
        return v;
    }
    default:
        return *in;
    }
}

inline u8* PutCount(u8* out, u32 count)
{
    memcpy(out, &count, 4);
    return out + 4;
}

template<i32 Width>
u8* PutValueOf(u8* out, u32 value)
{
    if constexpr (Width == 4) {
        memcpy(out, &value, 4);
    } else if constexpr (Width == 2) {
        u16 v = u16(value);
        memcpy(out, &v, 2);
    } else {
        *out = u8(value);
    }
    return out + Width;
}

// Codes one row into out; answers the bytes used (at most width × (4 + vw)).
template<i32 Channel>
i64 CodeRowOf(const u32* values, i32 width, bool raw, u8* out)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    u8* p = out;
    if (raw) {
        for (i32 x = 0; x < width; ++x)
            p = PutValueOf<vw>(p, values[x]);
        return p - out;
    }
    ForEachRun(
        values, width, Channel,
        [&](i32 x, i32 r) {
            p = PutCount(p, u32(r));
            p = PutValueOf<vw>(p, values[x]);
            return true;
        },
        [&](i32 x, i32 n) {
            p = PutCount(p, 0x80000000u | u32(n));
            for (i32 i = 0; i < n; ++i)
                p = PutValueOf<vw>(p, values[x + i]);
            return true;
        });
    return p - out;
}

inline i64 CodeRow(const u32* values, i32 width, i32 channel, bool raw, u8* out)
{
    return WithChannel(channel, [&](auto c) { return CodeRowOf<decltype(c)::value>(values, width, raw, out); });
}

// The run-length bytes of one row, or -1 as soon as they pass `budget`.
inline i64 MeasureRow(const u32* values, i32 width, i32 channel, i64 budget)
{
    i64 vw = CellChannelWidth(channel);
    i64 bytes = 0;
    ForEachRun(
        values, width, channel,
        [&](i32, i32) {
            bytes += 4 + vw;
            return bytes <= budget;
        },
        [&](i32, i32 n) {
            bytes += 4 + n * vw;
            return bytes <= budget;
        });
    return bytes <= budget ? bytes : -1;
}

// The values one run-length row decodes to, checked before any of them is
// stored: *end is where the row's runs end in the buffer, or -1 when they
// do not all fit in it (the row waits for the next fill).
inline eResult ScanCodedRow(const u8* data, i64 start, i64 length, i32 width, i32 valueWidth, i64* end)
{
    i64 p = start;
    i64 x = 0;
    while (x < width) {
        if (length - p < 4) {
            *end = -1;
            return eSuccess;
        }
        u32 word;
        memcpy(&word, data + p, 4);
        p += 4;
        bool literal = (word & 0x80000000u) != 0;
        i64 run = word & 0x7FFFFFFFu;
        // A run may not reach past its row (and so past the map).
        if (x + run > width)
            return eFileIOError;
        i64 payload = literal ? run * valueWidth : valueWidth;
        if (length - p < payload) {
            *end = -1;
            return eSuccess;
        }
        p += payload;
        x += run;
    }
    *end = p;
    return eSuccess;
}

// Expands a row whose runs ScanCodedRow has checked, then stores it.
template<i32 Channel>
void StoreCodedRowOf(const u8* data, i64 start, CPaintCellNav& nav, i32 row, i32 width, u32* values)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    const u8* p = data + start;
    i32 x = 0;
    while (x < width) {
        u32 word;
        memcpy(&word, p, 4);
        p += 4;
        i32 run = i32(word & 0x7FFFFFFFu);
        if (word & 0x80000000u) {
            for (i32 i = 0; i < run; ++i, p += vw)
                values[x + i] = TakeValue(p, vw);
        } else {
            u32 value = TakeValue(p, vw);
            p += vw;
            std::fill(values + x, values + x + run, value);
        }
        x += run;
    }
    StoreRowOf<Channel>(nav, row, values, width);
}

inline void StoreCodedRow(const u8* data, i64 start, CPaintCellNav& nav, i32 channel, i32 row, i32 width, u32* values)
{
    WithChannel(channel,
        [&](auto c) { StoreCodedRowOf<decltype(c)::value>(data, start, nav, row, width, values); });
}

template<i32 Channel>
void StoreRawRowsOf(const u8* p, CPaintCellNav& nav, i32 firstRow, i32 rows, i32 width, u32* values)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    for (i32 row = firstRow; row < firstRow + rows; ++row) {
        for (i32 x = 0; x < width; ++x, p += vw)
            values[x] = TakeValue(p, vw);
        StoreRowOf<Channel>(nav, row, values, width);
    }
}

// Fills the read buffer with what is left of the stream from at, up to the
// buffer's size; *shortFill when less came.
inline eResult FillReadBuffer(vCStream* stream, i64 at, vCMemFile& buffer, bool* shortFill)
{
    i32 capacity = buffer.block->count;
    i64 left = stream->GetLength() - at;
    i32 want = left < capacity ? i32(left > 0 ? left : 0) : capacity;
    i32 got = 0;
    if (want > 0) {
        eResult read = stream->Read(buffer.block->data, want, &got);
        if (read != eSuccess && got == 0)
            return read;
    }
    *shortFill = got < capacity;
    buffer.length = got;
    buffer.position = 0;
    return eSuccess;
}

inline eResult ReadCodedBody(CPaintCellMap& map, vCStream* stream, vCMemFile& buffer, CPaintCellNav& nav, i32 channel,
    i32 height)
{
    i64 p = stream->GetPosition();
    i32 row = 0;
    bool shortFill = false;
    while (row < height && !shortFill) {
        eResult result = FillReadBuffer(stream, p, buffer, &shortFill);
        if (result != eSuccess)
            return result;
        i64 rowStart = 0;
        result = map.ReadChannelRowsRLE(buffer, nav, channel, &row, &rowStart);
        if (result != eSuccess)
            return result;
        if (row < height && rowStart <= 0) {
            // Not even one row fits the buffer; a short fill simply ends.
            return shortFill ? eSuccess : eFileIOError;
        }
        p += rowStart;
        result = stream->Seek(p);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

inline eResult ReadRawBody(CPaintCellMap& map, vCStream* stream, vCMemFile& buffer, CPaintCellNav& nav, i32 channel,
    i32 width, i32 height, i32 chunkRows)
{
    return ForEachChunk(height, chunkRows, [&](i32 row, i32 rows) {
        return map.ReadChannelRowsRaw(stream, buffer, nav, channel, width, row, rows);
    });
}


inline eResult WriteChannelHeader(vCStream* stream, i32 width, i32 height, i32 channel, bool raw)
{
    eResult result = stream->WriteLong(width);
    if (result == eSuccess)
        result = stream->WriteLong(height);
    if (result == eSuccess)
        result = stream->WriteLong(channel);
    if (result == eSuccess)
        result = stream->WriteBool(raw ? 0 : 1);
    return result;
}

// The raw rows [from, end) of a body of height rows into out, chunk by
// chunk as the plain reader reads them (so a cut body keeps the same whole
// chunks); *done is how many whole rows came.
inline eResult ReadRawChunks(vCStream* stream, i64 rowBytes, i32 height, i32 chunkRows, u8* out, i32 from, i32 end,
    i32* done)
{
    eResult result = eSuccess;
    i32 row = from;
    while (result == eSuccess && row < end) {
        i32 rows = std::min(ChunkRowsAt(row, chunkRows, height), end - row);
        i64 want = rows * rowBytes;
        i32 got = 0;
        result = stream->Read(out + (row - from) * rowBytes, i32(want), &got);
        if (result == eSuccess && got != want)
            result = eFileIOError;
        if (result == eSuccess)
            row += rows;
    }
    *done = row - from;
    return result;
}

// Reads and checks a block's header, sizing the map when resize is set.
inline eResult ReadChannelHeader(CPaintCellMap& map, vCStream* stream, i32 expectedChannel, bool resize, i32* width,
    i32* height, u32* coded)
{
    if (!stream || CellChannelWidth(expectedChannel) == 0)
        return eBadParameter;
    i32 channel = 0;
    eResult result = stream->ReadLong(*width);
    if (result == eSuccess)
        result = stream->ReadLong(*height);
    if (result != eSuccess)
        return result;
    // Every size the writer stores is read back; sizes whose cell count
    // does not fit 32 bits are no painting's.
    if (*width < 1 || *height < 1 || i64(*width) * *height > INT32_MAX)
        return eFileIOError;
    if (!resize && (*width != map.Width() || *height != map.Height()))
        return eFileIOError;
    result = stream->ReadLong(channel);
    if (result == eSuccess)
        result = stream->ReadBool(*coded);
    if (result != eSuccess)
        return result;
    if (channel != expectedChannel)
        return eFileIOError;
    if (resize)
        return map.Resize(*width, *height);
    return eSuccess;
}


// One row of zeros: a single repeat run.
template<i32 Channel>
u8* PutZeroRow(u8* out, i32 width)
{
    return PutValueOf<CellChannelWidth(Channel)>(PutCount(out, u32(width)), 0);
}

}
