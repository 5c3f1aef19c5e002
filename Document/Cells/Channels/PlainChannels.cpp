// The plain channel coder: a map's channel measured, written and read row
// by row through a navigator. The fast whole-layer forms
// (WholeLayerChannels.cpp, ChannelBlockReader.cpp, ChannelOneWalk.cpp,
// ChannelStream.cpp) must match it byte for byte and cell for cell.
#include "Document/Cells/CellChannels.h"

#include "Document/Cells/Channels/ChannelCoding.h"

// Each row is gathered through nav into values, coded into one scratch row and written before the
// next is touched, so a failed write leaves the earlier rows already in the stream.
eResult CPaintCellMap::WriteChannelRows(vCStream* stream, CPaintCellNav& nav, i32 channel, i32 width, i32 firstRow,
    i32 rows, bool raw) const
{
    i32 vw = CellChannelWidth(channel);
    if (!stream || vw == 0 || width <= 0)
        return eBadParameter;
    // The worst coded row gives every cell its own count word: 100 cells of a two-byte channel
    // need 100 * (4 + 2) = 600 bytes. A raw row takes less, so one scratch size serves both forms.
    i64 rowBytes = i64(width) * (4 + vw);
    // Checked while still 64-bit, because the block size and the write length below are narrowed
    // to i32.
    if (rowBytes > INT32_MAX)
        return eOutOfMemory;
    CMemBlockT<u32> values(width);
    CMemBlockT<u8> coded { i32(rowBytes) };
    if (!values.data || !coded.data)
        return eOutOfMemory;
    for (i32 row = firstRow; row < firstRow + rows; ++row) {
        GatherRow(nav, channel, row, values.data, width);
        i64 bytes = CodeRow(values.data, width, channel, raw, coded.data);
        eResult result = stream->Write(coded.data, i32(bytes));
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

// Reads exactly rows * width values from the source's current position. The caller's buffer must
// already hold that many bytes; it is not grown here.
eResult CPaintCellMap::ReadChannelRowsRaw(vCStream* source, vCMemFile& buffer, CPaintCellNav& nav, i32 channel,
    i32 width, i32 firstRow, i32 rows)
{
    i32 vw = CellChannelWidth(channel);
    i64 bytes = i64(width) * rows * vw;
    if (!source || !buffer.block || vw == 0 || bytes > buffer.block->count)
        return eBadParameter;
    i32 got = 0;
    eResult result = source->Read(buffer.block->data, i32(bytes), &got);
    if (result != eSuccess)
        return result;
    // A short read is refused before any cell is stored, so the map keeps what it had for the
    // whole chunk.
    if (got != bytes)
        return eFileIOError;
    buffer.length = got;
    buffer.position = bytes;
    CMemBlockT<u32> values { width };
    if (!values.data)
        return eOutOfMemory;
    const u8* p = buffer.block->data;
    WithChannel(channel,
        [&](auto c) { StoreRawRowsOf<decltype(c)::value>(p, nav, firstRow, rows, width, values.data); });
    return eSuccess;
}

// Stores as many whole coded rows as the buffer holds, starting at buffer.position. Success with
// *row still below nav.height means the bytes ran out: the caller refills from *rowStart and calls
// again with the same *row.
eResult CPaintCellMap::ReadChannelRowsRLE(vCMemFile& buffer, CPaintCellNav& nav, i32 channel, i32* row,
    i64* rowStart)
{
    i32 vw = CellChannelWidth(channel);
    if (!buffer.block || vw == 0)
        return eBadParameter;
    const u8* data = buffer.block->data;
    i64 length = buffer.length;
    i64 p = buffer.position;
    CMemBlockT<u32> values { nav.width };
    if (!values.data)
        return eOutOfMemory;
    for (; *row < nav.height; ++*row) {
        *rowStart = p;
        i64 end = 0;
        // The row is scanned to its end before any of it is stored, so a bad or cut row never
        // reaches the map in part.
        eResult result = ScanCodedRow(data, p, length, nav.width, vw, &end);
        if (result != eSuccess)
            return result;
        if (end < 0)
            return eSuccess;
        StoreCodedRow(data, p, nav, channel, *row, nav.width, values.data);
        p = end;
        // Moves only past stored rows, so an unfinished row is scanned again from its first word.
        buffer.position = p;
    }
    *rowStart = p;
    return eSuccess;
}

// Returns the block's size with its header. Running out of memory is no error here: the answer
// falls back to the raw size with *useRLE at 0.
i64 MeasureChannelPlain(const CPaintCellMap& map, i32 channel, u32* useRLE)
{
    i64 width = map.Width();
    i64 height = map.Height();
    i64 vw = CellChannelWidth(channel);
    i64 raw = width * height * vw;
    *useRLE = 0;
    if (width <= 8 || height <= 8 || raw <= 16 || vw == 0)
        return raw + kChannelHeaderBytes;
    CMemBlockT<u32> values { i32(width) };
    if (!values.data)
        return raw + kChannelHeaderBytes;
    CPaintCellNav nav(&map);
    i64 total = 0;
    for (i32 row = 0; row < height; ++row) {
        // Every row costs at least one run, so past this point the raw form
        // has already won.
        if (kChannelHeaderBytes + total >= raw - vw)
            return raw + kChannelHeaderBytes;
        GatherRow(nav, channel, row, values.data, i32(width));
        // Past this budget the run-length form cannot be the smaller one.
        i64 rowBytes = MeasureRow(values.data, i32(width), channel, raw - 10 - kChannelHeaderBytes - total);
        if (rowBytes < 0)
            return raw + kChannelHeaderBytes;
        total += rowBytes;
    }
    // Coding must save more than 10 bytes: with raw at 10000, a coded total of 9989 with header is
    // taken and 9990 stays raw.
    if (kChannelHeaderBytes + total < raw - 10) {
        *useRLE = 1;
        return kChannelHeaderBytes + total;
    }
    return raw + kChannelHeaderBytes;
}

// The header goes out first, even for an empty map, whose block then has no body.
eResult WriteChannelPlain(const CPaintCellMap& map, vCStream* stream, i32 channel, bool raw)
{
    if (!stream || CellChannelWidth(channel) == 0)
        return eBadParameter;
    i32 width = map.Width();
    i32 height = map.Height();
    eResult result = WriteChannelHeader(stream, width, height, channel, raw);
    if (result != eSuccess || width <= 0 || height <= 0)
        return result;
    vCMemFile buffer;
    i32 chunkRows = SizeChunkBuffer(buffer, width, &result);
    if (chunkRows == 0)
        return result;
    CPaintCellNav nav(&map);
    return ForEachChunk(height, chunkRows, [&](i32 firstRow, i32 rows) {
        // Rewinding lets each chunk overwrite the last; the position afterwards is the chunk's
        // byte count, which varies for coded rows.
        buffer.position = 0;
        eResult r = map.WriteChannelRows(&buffer, nav, channel, width, firstRow, rows, raw);
        if (r == eSuccess)
            r = stream->Write(buffer.block->data, i32(buffer.position));
        return r;
    });
}


eResult ReadChannelPlain(CPaintCellMap& map, vCStream* stream, i32 expectedChannel, bool resize)
{
    i32 width = 0, height = 0;
    u32 coded = 0;
    eResult result = ReadChannelHeader(map, stream, expectedChannel, resize, &width, &height, &coded);
    if (result != eSuccess)
        return result;
    vCMemFile buffer;
    i32 chunkRows = SizeChunkBuffer(buffer, width, &result);
    if (chunkRows == 0)
        return result;
    CPaintCellNav nav(&map);
    // Coded rows differ in length, so only the raw body can be read by a fixed chunkRows.
    if (coded)
        return ReadCodedBody(map, stream, buffer, nav, expectedChannel, height);
    return ReadRawBody(map, stream, buffer, nav, expectedChannel, width, height, chunkRows);
}
