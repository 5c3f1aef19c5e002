#include "Document/Cells/CellChannels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintCellSlab.h"
#include "Document/Cells/CellAssembly.h"
#include "Document/Cells/ChannelRuns.h"
#include "Vorlik/Core/CMemBlockT.h"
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
i32 SizeChunkBuffer(vCMemFile& buffer, i32 width, eResult* result)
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

void GatherRow(CPaintCellNav& nav, i32 channel, i32 row, u32* values, i32 width)
{
    WithChannel(channel, [&](auto c) { GatherRowOf<decltype(c)::value>(nav, row, values, width); });
}

u32 TakeValue(const u8* in, i32 valueWidth)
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

u8* PutCount(u8* out, u32 count)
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

i64 CodeRow(const u32* values, i32 width, i32 channel, bool raw, u8* out)
{
    return WithChannel(channel, [&](auto c) { return CodeRowOf<decltype(c)::value>(values, width, raw, out); });
}

// The run-length bytes of one row, or -1 as soon as they pass `budget`.
i64 MeasureRow(const u32* values, i32 width, i32 channel, i64 budget)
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
eResult ScanCodedRow(const u8* data, i64 start, i64 length, i32 width, i32 valueWidth, i64* end)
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

void StoreCodedRow(const u8* data, i64 start, CPaintCellNav& nav, i32 channel, i32 row, i32 width, u32* values)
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

eResult ReadCodedBody(CPaintCellMap& map, vCStream* stream, vCMemFile& buffer, CPaintCellNav& nav, i32 channel,
    i32 height)
{
    i32 capacity = buffer.block->count;
    i64 p = stream->GetPosition();
    i32 row = 0;
    bool shortFill = false;
    while (row < height && !shortFill) {
        i64 left = stream->GetLength() - p;
        i32 want = left < capacity ? i32(left > 0 ? left : 0) : capacity;
        i32 got = 0;
        if (want > 0) {
            eResult read = stream->Read(buffer.block->data, want, &got);
            if (read != eSuccess && got == 0)
                return read;
        }
        shortFill = got < capacity;
        buffer.length = got;
        buffer.position = 0;
        i64 rowStart = 0;
        eResult result = map.ReadChannelRowsRLE(buffer, nav, channel, &row, &rowStart);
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

eResult ReadRawBody(CPaintCellMap& map, vCStream* stream, vCMemFile& buffer, CPaintCellNav& nav, i32 channel,
    i32 width, i32 height, i32 chunkRows)
{
    i32 row = 0;
    for (; row + chunkRows <= height; row += chunkRows) {
        eResult result = map.ReadChannelRowsRaw(stream, buffer, nav, channel, width, row, chunkRows);
        if (result != eSuccess)
            return result;
    }
    for (; row < height; ++row) {
        eResult result = map.ReadChannelRowsRaw(stream, buffer, nav, channel, width, row, 1);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

}

eResult CPaintCellMap::WriteChannelRows(vCStream* stream, CPaintCellNav& nav, i32 channel, i32 width, i32 firstRow,
    i32 rows, bool raw) const
{
    i32 vw = CellChannelWidth(channel);
    if (!stream || vw == 0 || width <= 0)
        return eBadParameter;
    i64 rowBytes = i64(width) * (4 + vw);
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
        eResult result = ScanCodedRow(data, p, length, nav.width, vw, &end);
        if (result != eSuccess)
            return result;
        if (end < 0)
            return eSuccess;
        StoreCodedRow(data, p, nav, channel, *row, nav.width, values.data);
        p = end;
        buffer.position = p;
    }
    *rowStart = p;
    return eSuccess;
}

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
    if (kChannelHeaderBytes + total < raw - 10) {
        *useRLE = 1;
        return kChannelHeaderBytes + total;
    }
    return raw + kChannelHeaderBytes;
}

eResult WriteChannelPlain(const CPaintCellMap& map, vCStream* stream, i32 channel, bool raw)
{
    if (!stream || CellChannelWidth(channel) == 0)
        return eBadParameter;
    i32 width = map.Width();
    i32 height = map.Height();
    eResult result = stream->WriteLong(width);
    if (result == eSuccess)
        result = stream->WriteLong(height);
    if (result == eSuccess)
        result = stream->WriteLong(channel);
    if (result == eSuccess)
        result = stream->WriteBool(raw ? 0 : 1);
    if (result != eSuccess || width <= 0 || height <= 0)
        return result;
    vCMemFile buffer;
    i32 chunkRows = SizeChunkBuffer(buffer, width, &result);
    if (chunkRows == 0)
        return result;
    CPaintCellNav nav(&map);
    auto writeChunk = [&](i32 firstRow, i32 rows) {
        buffer.position = 0;
        eResult r = map.WriteChannelRows(&buffer, nav, channel, width, firstRow, rows, raw);
        if (r == eSuccess)
            r = stream->Write(buffer.block->data, i32(buffer.position));
        return r;
    };
    i32 row = 0;
    for (; row + chunkRows <= height && result == eSuccess; row += chunkRows)
        result = writeChunk(row, chunkRows);
    for (; row < height && result == eSuccess; ++row)
        result = writeChunk(row, 1);
    return result;
}

namespace {

// Reads and checks a block's header, sizing the map when resize is set.
eResult ReadChannelHeader(CPaintCellMap& map, vCStream* stream, i32 expectedChannel, bool resize, i32* width,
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
    if (coded)
        return ReadCodedBody(map, stream, buffer, nav, expectedChannel, height);
    return ReadRawBody(map, stream, buffer, nav, expectedChannel, width, height, chunkRows);
}

namespace {

// The run rule again, walked over a bit per neighbouring pair (bit i: values
// i and i + 1 are equal) rather than value by value. The rule is an
// equivalence, so a repeat run lasts while its pairs are equal and a
// literal run until the first equal pair, as ForEachRun finds them.
struct RunBits {
    explicit RunBits(i32 width)
        : words((width >> 6) + 1)
    {
    }
    CMemBlockT<u64> words;
};

u32 LoadU32(const u8* p)
{
    u32 v;
    memcpy(&v, p, 4);
    return v;
}

#if defined(__SSE2__)
// The bits of the 64 pairs from the u32 at values, built in a register:
// four pairs a step. Two transparent colours are equal whatever their RGB.
template<bool Colour>
u64 PairWord(const u8* values)
{
    const __m128i alpha = _mm_set1_epi32(i32(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    u64 word = 0;
    for (i32 k = 0; k < 64; k += 4) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4 * k));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4 * k + 4));
        __m128i eq = _mm_cmpeq_epi32(a, b);
        if constexpr (Colour)
            eq = _mm_or_si128(eq, _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(a, b), alpha), zero));
        word |= u64(u32(_mm_movemask_ps(_mm_castsi128_ps(eq)))) << k;
    }
    return word;
}
#endif

// The pair bits of a row of u32 values at any address.
void FillPairBits(const u8* values, i32 width, i32 channel, u64* bits)
{
    memset(bits, 0, size_t((width >> 6) + 1) * sizeof *bits);
    i32 pairs = width - 1;
    i32 i = 0;
#if defined(__SSE2__)
    // Whole words of pairs (the last pair of a word reads one value past
    // it, which the row holds while a pair is left).
    if (channel == eCellColour) {
        for (; i + 64 <= pairs; i += 64)
            bits[i >> 6] = PairWord<true>(values + i64(i) * 4);
    } else {
        for (; i + 64 <= pairs; i += 64)
            bits[i >> 6] = PairWord<false>(values + i64(i) * 4);
    }
#endif
    for (; i < pairs; ++i)
        if (ChannelValuesEqual(channel, LoadU32(values + i64(i) * 4), LoadU32(values + i64(i) * 4 + 4)))
            bits[i >> 6] |= u64(1) << (i & 63);
}

void FillRunBits(const u32* values, i32 width, i32 channel, u64* bits)
{
    FillPairBits(reinterpret_cast<const u8*>(values), width, channel, bits);
}

// The first pair from `from` whose bit is `want`, or end when none is.
i32 FindPair(const u64* bits, i32 from, i32 end, bool want)
{
    for (i32 j = from; j < end; j = (j | 63) + 1) {
        u64 w = want ? bits[j >> 6] : ~bits[j >> 6];
        w >>= (j & 63);
        if (w) {
            i32 k = j + __builtin_ctzll(w);
            return k < end ? k : end;
        }
    }
    return end;
}

template<typename Repeat, typename Literal>
void ForEachRunByBits(const u64* bits, i32 width, Repeat repeat, Literal literal)
{
    i32 end = width - 1;
    i32 x = 0;
    while (x < width) {
        if (x < end && ((bits[x >> 6] >> (x & 63)) & 1)) {
            i32 r = FindPair(bits, x, end, false) - x + 1;
            if (!repeat(x, r))
                return;
            x += r;
            continue;
        }
        i32 n = FindPair(bits, x, end, true) - x + 1;
        if (!literal(x, n))
            return;
        x += n;
    }
}

// The run-length bytes of a row from its pair bits, or -1 as soon as they
// pass budget.
i64 RunBytesByBits(const u64* bits, i32 width, i64 vw, i64 budget)
{
    i64 bytes = 0;
    ForEachRunByBits(
        bits, width,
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

// Codes a row of u32 values (at any address) from its pair bits into out;
// answers the bytes.
template<i32 Channel>
i64 CodeRunsByBits(const u8* values, const u64* bits, i32 width, u8* out)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    u8* p = out;
    ForEachRunByBits(
        bits, width,
        [&](i32 x, i32 r) {
            p = PutCount(p, u32(r));
            p = PutValueOf<vw>(p, LoadU32(values + i64(x) * 4));
            return true;
        },
        [&](i32 x, i32 n) {
            p = PutCount(p, 0x80000000u | u32(n));
            if constexpr (vw == 4) {
                memcpy(p, values + i64(x) * 4, size_t(n) * 4);
                p += i64(n) * 4;
            } else {
                for (i32 i = 0; i < n; ++i)
                    p = PutValueOf<vw>(p, LoadU32(values + i64(x + i) * 4));
            }
            return true;
        });
    return p - out;
}

// The run-length half of CodeRowOf by the pair bits.
template<i32 Channel>
i64 CodeRowByBitsOf(const u32* values, i32 width, u8* out, RunBits& runBits)
{
    if (!runBits.words.data)
        return CodeRowOf<Channel>(values, width, false, out);
    FillRunBits(values, width, Channel, runBits.words.data);
    return CodeRunsByBits<Channel>(reinterpret_cast<const u8*>(values), runBits.words.data, width, out);
}

}

// The fast forms work a band of rows at a time inside one row of tiles,
// walking each tile's rows in memory order instead of hopping across the
// tiles of one row, and see a missing tile's stretch as zeros without
// touching any cell.
namespace {

// Rows inside one row of tiles, at most this many buffer bytes a band.
constexpr i64 kBandBudget = i64(1) << 19;

struct Band {
    i32 firstRow;
    i32 rows;
};

// Rows a band may hold for rowBytes per row: a whole tile row where it
// fits the budget, else fewer (0 when not even one row does).
i32 BandRows(i64 rowBytes)
{
    if (rowBytes <= 0 || rowBytes > kBandBudget)
        return 0;
    i64 rows = kBandBudget / rowBytes;
    return i32(rows < CPaintCellMap::kTileSide ? rows : CPaintCellMap::kTileSide);
}

// Calls f(band) for bands of at most bandRows rows, none crossing a row of
// tiles; stops at the first result that is not eSuccess.
template<typename F>
eResult ForEachBand(i32 height, i32 bandRows, F f, i32 from = 0)
{
    for (i32 y = from; y < height;) {
        i32 tileEnd = (y | CPaintCellMap::kTileMask) + 1;
        i32 end = std::min({ height, tileEnd, y + bandRows });
        eResult result = f(Band { y, end - y });
        if (result != eSuccess)
            return result;
        y = end;
    }
    return eSuccess;
}

// The locked cells of one tile, unlocked when it goes.
class TileCells {
public:
    explicit TileCells(CPaintCellMap::CPaintCellTile* tile)
        : tile_(tile)
    {
        void* base = nullptr;
        if (tile_ && tile_->Lock(&base) == eSuccess && base)
            bytes = static_cast<u8*>(base);
    }
    ~TileCells()
    {
        if (bytes)
            tile_->Unlock();
    }
    TileCells(const TileCells&) = delete;
    TileCells& operator=(const TileCells&) = delete;

    // Cell (x, y) of the tile.
    u8* At(i32 x, i32 y) const
    {
        return bytes + (i64(y) * CPaintCellMap::kTileSide + x) * CPaintCellMap::kCellBytes;
    }

    u8* bytes { nullptr };

private:
    CPaintCellMap::CPaintCellTile* tile_;
};

// Calls f(tileIndex, x0, n) for each tile column of the band's tile row;
// n is how many map columns the tile covers.
template<typename F>
void ForEachTileColumn(const CPaintCellMap& map, const Band& band, i32 width, F f)
{
    i32 tileRow = band.firstRow >> CPaintCellMap::kTileShift;
    i32 index = tileRow * map.TilesPerRow();
    for (i32 x0 = 0; x0 < width; x0 += CPaintCellMap::kTileSide, ++index)
        f(index, x0, std::min(CPaintCellMap::kTileSide, width - x0));
}

// Up to kGroupTiles neighbouring tiles of a band's row of tiles, locked
// together (missing ones, or ones that do not lock, have no bytes).
constexpr i32 kGroupTiles = 4;

class TileGroup {
public:
    TileGroup(const CPaintCellMap& map, i32 index, i32 count)
    {
        for (i32 k = 0; k < count; ++k) {
            tiles_[k] = map.PeekTile(index + k);
            void* base = nullptr;
            if (tiles_[k] && tiles_[k]->Lock(&base) == eSuccess && base)
                bytes[k] = static_cast<u8*>(base);
        }
    }
    ~TileGroup()
    {
        for (i32 k = 0; k < kGroupTiles; ++k)
            if (bytes[k])
                tiles_[k]->Unlock();
    }
    TileGroup(const TileGroup&) = delete;
    TileGroup& operator=(const TileGroup&) = delete;

    u8* bytes[kGroupTiles] {};

private:
    CPaintCellMap::CPaintCellTile* tiles_[kGroupTiles] {};
};

// Calls f(cells, x0, n, r) for every band row r of every tile column: cells
// is the row's first cell in the tile (null for a missing tile), x0 the
// tile's first map column and n how many columns it covers. A group of
// tiles is walked row by row, a row of each tile in turn: one core reads
// faster from four memory streams than from one, whose prefetching alone
// leaves it waiting.
template<typename F>
void ForEachTileRowInGroups(const CPaintCellMap& map, const Band& band, i32 width, F f)
{
    constexpr i32 side = CPaintCellMap::kTileSide;
    i32 y0 = band.firstRow & CPaintCellMap::kTileMask;
    i32 index = (band.firstRow >> CPaintCellMap::kTileShift) * map.TilesPerRow();
    for (i32 x0 = 0; x0 < width; x0 += side * kGroupTiles, index += kGroupTiles) {
        i32 count = std::min<i64>(kGroupTiles, (i64(width) - x0 + side - 1) / side);
        TileGroup group(map, index, count);
        for (i32 r = 0; r < band.rows; ++r) {
            i32 y = y0 + r;
            for (i32 k = 0; k < count; ++k) {
                i32 x = x0 + k * side;
                const u8* cells = nullptr;
                if (group.bytes[k]) {
                    cells = group.bytes[k] + i64(y) * CPaintCellMap::kTileRowBytes;
                    // The tile row after next is asked for ahead of its use:
                    // the hardware's own prefetching stalls at each of the
                    // row's page crossings.
                    if (y + 2 < side)
                        for (i32 b = 0; b < CPaintCellMap::kTileRowBytes; b += 64)
                            __builtin_prefetch(cells + 2 * CPaintCellMap::kTileRowBytes + b);
                }
                f(cells, x, std::min(side, width - x), r);
            }
        }
    }
}

#if defined(__SSE2__)
// The channel values of four cells from c, zero-extended, in one register.
template<i32 Channel>
inline __m128i FourValues(const u8* c)
{
    constexpr i32 cb = CPaintCellMap::kCellBytes;
    __m128i a = _mm_cvtsi32_si128(i32(LoadChannel<Channel>(c)));
    __m128i b = _mm_cvtsi32_si128(i32(LoadChannel<Channel>(c + cb)));
    __m128i d = _mm_cvtsi32_si128(i32(LoadChannel<Channel>(c + 2 * cb)));
    __m128i e = _mm_cvtsi32_si128(i32(LoadChannel<Channel>(c + 3 * cb)));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(d, e));
}
#endif

// The channel values of n cells from c as u32s at out (any address), four
// cells put together in a register and stored at once: values stored one
// by one and read back as a vector (as a compiler makes of an array filled
// value by value) stall on every such read.
template<i32 Channel>
void TakeValues(const u8* c, i32 n, void* out)
{
    u8* o = static_cast<u8*>(out);
    i32 i = 0;
#if defined(__SSE2__)
    constexpr i32 cb = CPaintCellMap::kCellBytes;
    for (; i + 8 <= n; i += 8, c += 8 * cb, o += 32) {
        __m128i lo = FourValues<Channel>(c);
        __m128i hi = FourValues<Channel>(c + 4 * cb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
    }
#endif
    for (; i < n; ++i, c += CPaintCellMap::kCellBytes, o += 4) {
        u32 v = LoadChannel<Channel>(c);
        memcpy(o, &v, 4);
    }
}

// The low vw bytes of each of n values, one after another at out, as
// PutValueOf puts them: eight or sixteen values packed a step. Values wider
// than the channel never come here (the gathers zero-extend them).
template<i32 vw>
void NarrowValues(const u32* in, i64 n, u8* out)
{
    i64 i = 0;
#if defined(__SSE2__)
    auto load = [&](i64 at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)); };
    if constexpr (vw == 2) {
        // The pack saturates signed: shift the values into its range and
        // back by flipping each result's top bit.
        const __m128i bias = _mm_set1_epi32(0x8000);
        const __m128i flip = _mm_set1_epi16(i16(0x8000));
        for (; i + 8 <= n; i += 8) {
            __m128i packed = _mm_packs_epi32(_mm_sub_epi32(load(i), bias), _mm_sub_epi32(load(i + 4), bias));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 2), _mm_xor_si128(packed, flip));
        }
    } else if constexpr (vw == 1) {
        for (; i + 16 <= n; i += 16) {
            __m128i low = _mm_packs_epi32(load(i), load(i + 4));
            __m128i high = _mm_packs_epi32(load(i + 8), load(i + 12));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
        }
    }
#endif
    if constexpr (vw == 4) {
        memcpy(out, in, size_t(n) * 4);
        return;
    }
    for (; i < n; ++i)
        PutValueOf<vw>(out + i * vw, in[i]);
}

// Where a gather leaves the pair bits of its band's rows (as FillPairBits
// would make them): row r's words from words + r * wordsPerRow. The pairs
// across tile seams are found from the first and last value of every
// tile's stretch, seams[2 * (r * tilesAcross + t)] and the one after.
struct BandBits {
    u64* words;
    i64 wordsPerRow;
    u32* seams;
    i64 tilesAcross;

    u64* RowWords(i32 r) const { return words + i64(r) * wordsPerRow; }
    u32* Seam(i32 r, i32 x0) const { return seams + 2 * (i64(r) * tilesAcross + (x0 >> CPaintCellMap::kTileShift)); }
};

// The pair bits and seam values of a band of at most rows rows.
struct BandBitsBlock {
    BandBitsBlock(i32 width, i32 rows)
        : wordsPerRow((width >> 6) + 1)
        , tilesAcross((i64(width) + CPaintCellMap::kTileMask) >> CPaintCellMap::kTileShift)
        , words(i32(wordsPerRow * rows))
        , seams(i32(2 * tilesAcross * rows))
    {
    }
    bool Usable() const { return words.data && seams.data; }
    BandBits Bits() const { return BandBits { words.data, wordsPerRow, seams.data, tilesAcross }; }
    i64 wordsPerRow;
    i64 tilesAcross;
    CMemBlockT<u64> words;
    CMemBlockT<u32> seams;
};

#if defined(__SSE2__)
// Lanes whose two values are equal by the run rule.
template<i32 Channel>
inline __m128i EqualLanes(__m128i a, __m128i b)
{
    __m128i eq = _mm_cmpeq_epi32(a, b);
    if constexpr (Channel == eCellColour) {
        const __m128i alpha = _mm_set1_epi32(i32(0xFF000000u));
        eq = _mm_or_si128(eq, _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(a, b), alpha), _mm_setzero_si128()));
    }
    return eq;
}
#endif

// Stores a stretch's pair bits from `ends` (bit j: values j - 1 and j of
// the stretch are equal, j ≥ 1) into the row's words from x0, a tile's
// first column. The pair that crosses into the next tile is left to
// MarkTileSeams.
inline void PutStretchPairs(u64* rowWords, i64 wordsPerRow, i32 x0, const u64 ends[2])
{
    i64 k = x0 >> 6;
    rowWords[k] = (ends[0] >> 1) | (ends[1] << 63);
    if (k + 1 < wordsPerRow)
        rowWords[k + 1] = ends[1] >> 1;
}

// What a gather does with the values it takes besides finding their pair
// bits: stores them, streams them past the caches (a raw body not read
// again, where a store through the caches would first read the line it
// lands in), or drops them (a measurer needs only the bits).
enum class eKeepValues { Store, Stream, Drop };

// The values of n ≤ kTileSide cells from c as u32s at out, as TakeValues
// takes them, with their pair bits compared while the values are still in
// registers instead of read back; the stretch's first and last value go to
// seam.
template<i32 Channel, eKeepValues Keep>
void TakeValuesAndPairs(const u8* c, i32 n, u8* out, u64* rowWords, i64 wordsPerRow, i32 x0, u32* seam)
{
    u64 ends[2] = { 0, 0 };
    i32 i = 0;
    u32 previous = 0;
    seam[0] = LoadChannel<Channel>(c);
#if defined(__SSE2__)
    constexpr i32 cb = CPaintCellMap::kCellBytes;
    __m128i last = _mm_setzero_si128();
    bool streamed = Keep == eKeepValues::Stream && (reinterpret_cast<uintptr_t>(out) & 15) == 0;
    for (; i + 8 <= n; i += 8, c += 8 * cb) {
        __m128i lo = FourValues<Channel>(c);
        __m128i hi = FourValues<Channel>(c + 4 * cb);
        if constexpr (Keep != eKeepValues::Drop) {
            __m128i* o = reinterpret_cast<__m128i*>(out + i64(i) * 4);
            if (streamed) {
                _mm_stream_si128(o, lo);
                _mm_stream_si128(o + 1, hi);
            } else {
                _mm_storeu_si128(o, lo);
                _mm_storeu_si128(o + 1, hi);
            }
        }
        // Each lane against the value before it.
        __m128i beforeLo = _mm_or_si128(_mm_srli_si128(last, 12), _mm_slli_si128(lo, 4));
        __m128i beforeHi = _mm_or_si128(_mm_srli_si128(lo, 12), _mm_slli_si128(hi, 4));
        u32 bits = u32(_mm_movemask_ps(_mm_castsi128_ps(EqualLanes<Channel>(beforeLo, lo)))) |
            u32(_mm_movemask_ps(_mm_castsi128_ps(EqualLanes<Channel>(beforeHi, hi)))) << 4;
        ends[i >> 6] |= u64(bits) << (i & 63);
        last = hi;
    }
    ends[0] &= ~u64(1);
    previous = u32(_mm_cvtsi128_si32(_mm_srli_si128(last, 12)));
#endif
    for (; i < n; ++i, c += CPaintCellMap::kCellBytes) {
        u32 v = LoadChannel<Channel>(c);
        if constexpr (Keep != eKeepValues::Drop)
            memcpy(out + i64(i) * 4, &v, 4);
        if (i > 0 && ChannelValuesEqual(Channel, previous, v))
            ends[i >> 6] |= u64(1) << (i & 63);
        previous = v;
    }
    seam[1] = previous;
    PutStretchPairs(rowWords, wordsPerRow, x0, ends);
}

// The pair bits and seam values of a missing tile's stretch of n zeros:
// its pairs 0 … n - 2 are all equal.
inline void MissingStretchPairs(u64* rowWords, i64 wordsPerRow, i32 x0, i32 n, u32* seam)
{
    auto lowBits = [](i32 count) { return count >= 64 ? ~u64(0) : count <= 0 ? 0 : (u64(1) << count) - 1; };
    i64 k = x0 >> 6;
    rowWords[k] = lowBits(n - 1);
    if (k + 1 < wordsPerRow)
        rowWords[k + 1] = lowBits(n - 1 - 64);
    seam[0] = seam[1] = 0;
}

// The pairs across the band's tile seams, once both sides are gathered.
template<i32 Channel>
void MarkTileSeams(const Band& band, i32 width, const BandBits& bits)
{
    for (i32 r = 0; r < band.rows; ++r) {
        u64* words = bits.RowWords(r);
        for (i32 x = CPaintCellMap::kTileSide; x < width; x += CPaintCellMap::kTileSide)
            if (ChannelValuesEqual(Channel, bits.Seam(r, x - 1)[1], bits.Seam(r, x)[0]))
                words[(x - 1) >> 6] |= u64(1) << ((x - 1) & 63);
        // Words past the last pair no stretch wrote.
        for (i64 k = ((width - 2) >> 6) + 1; k < bits.wordsPerRow; ++k)
            words[k] = 0;
    }
}

// Walks a band's tile stretches for a gather: the stretch's values (u32s)
// into values + (r × width + x0) × 4 as Keep says, with their pair bits
// into bits when given (else the plain TakeValues); answers whether every
// tile of the band is missing.
template<i32 Channel, eKeepValues Keep>
bool GatherWithPairs(const CPaintCellMap& map, const Band& band, i32 width, u8* values, const BandBits* bits)
{
    bool allMissing = true;
    ForEachTileRowInGroups(map, band, width, [&](const u8* c, i32 x0, i32 n, i32 r) {
        u8* out = values ? values + (i64(r) * width + x0) * 4 : nullptr;
        if (!c) {
            if constexpr (Keep != eKeepValues::Drop)
                memset(out, 0, size_t(n) * 4);
            if (bits)
                MissingStretchPairs(bits->RowWords(r), bits->wordsPerRow, x0, n, bits->Seam(r, x0));
            return;
        }
        allMissing = false;
        if (bits)
            TakeValuesAndPairs<Channel, Keep>(c, n, out, bits->RowWords(r), bits->wordsPerRow, x0,
                bits->Seam(r, x0));
        else if constexpr (Keep != eKeepValues::Drop)
            TakeValues<Channel>(c, n, out);
    });
    if (bits)
        MarkTileSeams<Channel>(band, width, *bits);
    return allMissing;
}

// The band's values, rows × width, into values, with their pair bits into
// bits when given; answers whether every tile of the band is missing (all
// values 0).
template<i32 Channel>
bool GatherBandOf(const CPaintCellMap& map, const Band& band, i32 width, u32* values,
    const BandBits* bits = nullptr)
{
    return GatherWithPairs<Channel, eKeepValues::Store>(map, band, width, reinterpret_cast<u8*>(values), bits);
}

// Only the band's pair bits, for a measurer.
template<i32 Channel>
bool GatherBandPairsOf(const CPaintCellMap& map, const Band& band, i32 width, const BandBits& bits)
{
    return GatherWithPairs<Channel, eKeepValues::Drop>(map, band, width, nullptr, &bits);
}

// The band's raw channel bytes, rows × width × value width, into out;
// four-byte values with their pair bits into bits when given, and then
// streamed past the caches (see eKeepValues); answers whether every tile
// of the band is missing.
template<i32 Channel>
bool GatherRawBandOf(const CPaintCellMap& map, const Band& band, i32 width, u8* out,
    const BandBits* bits = nullptr)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    if constexpr (vw == 4) {
        if (bits)
            return GatherWithPairs<Channel, eKeepValues::Stream>(map, band, width, out, bits);
        return GatherWithPairs<Channel, eKeepValues::Store>(map, band, width, out, nullptr);
    }
    bool allMissing = true;
    ForEachTileRowInGroups(map, band, width, [&](const u8* c, i32 x0, i32 n, i32 r) {
        u8* o = out + (i64(r) * width + x0) * vw;
        if (!c) {
            memset(o, 0, size_t(n) * vw);
            return;
        }
        allMissing = false;
        u32 values[CPaintCellMap::kTileSide];
        TakeValues<Channel>(c, n, values);
        NarrowValues<vw>(values, n, o);
    });
    return allMissing;
}

// The first band row whose stretch of a missing tile holds a value needing
// a tile (band.rows when none does).
template<i32 Channel>
i32 FirstRowNeedingTile(const Band& band, i32 width, i32 x0, i32 n, const u8* in)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    for (i32 r = 0; r < band.rows; ++r) {
        const u8* p = in + (i64(r) * width + x0) * vw;
        for (i32 i = 0; i < n; ++i, p += vw)
            if (NeedsTile<Channel>(TakeValue(p, vw)))
                return r;
    }
    return band.rows;
}

// Stores the band's raw bytes into the tiles by the row writer's rule: a
// missing tile is made at the first row whose stretch holds a value needing
// one, and takes that row's stretch and every later one. Like the gathers
// it goes four tiles at a time, a row of each in turn.
template<i32 Channel>
void ScatterRawBandOf(CPaintCellMap& map, const Band& band, i32 width, const u8* in)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    constexpr i32 offset = CellChannelOffset(Channel);
    constexpr i32 side = CPaintCellMap::kTileSide;
    i32 y0 = band.firstRow & CPaintCellMap::kTileMask;
    i32 index = (band.firstRow >> CPaintCellMap::kTileShift) * map.TilesPerRow();
    for (i32 x0 = 0; x0 < width; x0 += side * kGroupTiles, index += kGroupTiles) {
        i32 count = std::min<i64>(kGroupTiles, (i64(width) - x0 + side - 1) / side);
        i32 first[kGroupTiles] = {};
        for (i32 k = 0; k < count; ++k) {
            i32 x = x0 + k * side;
            if (!map.PeekTile(index + k))
                first[k] = FirstRowNeedingTile<Channel>(band, width, x, std::min(side, width - x), in);
            if (first[k] < band.rows)
                map.GetTile(index + k, false);
        }
        TileGroup group(map, index, count);
        for (i32 r = 0; r < band.rows; ++r) {
            i32 y = y0 + r;
            for (i32 k = 0; k < count; ++k) {
                if (r < first[k] || !group.bytes[k])
                    continue;
                i32 x = x0 + k * side;
                i32 n = std::min(side, width - x);
                u8* row = group.bytes[k] + i64(y) * CPaintCellMap::kTileRowBytes;
                if (y + 2 < side)
                    for (i32 b = 0; b < CPaintCellMap::kTileRowBytes; b += 64)
                        __builtin_prefetch(row + 2 * CPaintCellMap::kTileRowBytes + b, 1);
                const u8* p = in + (i64(r) * width + x) * vw;
                u8* c = row + offset;
                for (i32 i = 0; i < n; ++i, c += CPaintCellMap::kCellBytes, p += vw)
                    memcpy(c, p, vw);
            }
        }
    }
}

// The buffers of the fast writer and measurer for one map width.
struct BandBuffers {
    BandBuffers(i32 width, i32 valueWidth, bool raw)
    {
        i64 rowBytes = i64(width) * (raw ? valueWidth : 4 + valueWidth);
        i64 rowValues = raw ? 0 : i64(width) * 4;
        rows = BandRows(std::max(rowBytes, rowValues));
        if (rows == 0)
            return;
        if (!raw && !values.SetSize(i32(i64(width) * rows), false))
            rows = 0;
        if (rowBytes > 0 && !coded.SetSize(i32(rowBytes * rows), false))
            rows = 0;
    }
    i32 rows { 0 };
    CMemBlockT<u32> values;
    CMemBlockT<u8> coded;
};

// Adds the run-length bytes of a gathered band's rows to *total with the
// plain measurer's budgets; false, with *total -1, once the raw form has
// won.
template<i32 Channel>
bool MeasureBandRowsOf(const Band& band, bool empty, const BandBits& bits, i32 width, i64 raw, i64* total)
{
    constexpr i64 vw = CellChannelWidth(Channel);
    for (i32 r = 0; r < band.rows; ++r) {
        if (kChannelHeaderBytes + *total >= raw - vw) {
            *total = -1;
            return false;
        }
        i64 budget = raw - 10 - kChannelHeaderBytes - *total;
        // A row of zeros is one repeat run (the map is wider than 8).
        i64 rowBytes = empty ? (4 + vw <= budget ? 4 + vw : -1)
                             : RunBytesByBits(bits.RowWords(r), width, vw, budget);
        if (rowBytes < 0) {
            *total = -1;
            return false;
        }
        *total += rowBytes;
    }
    return true;
}

template<i32 Channel>
i64 MeasureBandsOf(const CPaintCellMap& map, i32 width, i32 height, i64 raw, i32 bandRows, const BandBits& bits)
{
    i64 total = 0;
    ForEachBand(height, bandRows, [&](const Band& band) {
        bool empty = GatherBandPairsOf<Channel>(map, band, width, bits);
        return MeasureBandRowsOf<Channel>(band, empty, bits, width, raw, &total) ? eSuccess : eFileIOError;
    });
    return total;
}

template<i32 Channel>
eResult WriteBandsOf(const CPaintCellMap& map, vCStream* stream, i32 width, i32 height, bool raw,
    BandBuffers& buffers)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    RunBits runBits(width);
    // The run-length rows are coded from the pair bits the gather finds.
    BandBitsBlock bits { width, raw ? 0 : buffers.rows };
    BandBits pairs = bits.Bits();
    const BandBits* withPairs = !raw && bits.Usable() ? &pairs : nullptr;
    return ForEachBand(height, buffers.rows, [&](const Band& band) {
        u8* out = buffers.coded.data;
        i64 bytes = 0;
        if (raw) {
            GatherRawBandOf<Channel>(map, band, width, out);
            bytes = i64(band.rows) * width * vw;
        } else if (GatherBandOf<Channel>(map, band, width, buffers.values.data, withPairs) && width >= 2) {
            for (i32 r = 0; r < band.rows; ++r) {
                u8* p = PutCount(out + bytes, u32(width));
                bytes = PutValueOf<vw>(p, 0) - out;
            }
        } else {
            for (i32 r = 0; r < band.rows; ++r) {
                const u32* row = buffers.values.data + i64(r) * width;
                bytes += withPairs
                    ? CodeRunsByBits<Channel>(reinterpret_cast<const u8*>(row), pairs.RowWords(r), width, out + bytes)
                    : CodeRowByBitsOf<Channel>(row, width, out + bytes, runBits);
            }
        }
        return stream->Write(out, i32(bytes));
    });
}

eResult WriteChannelHeader(vCStream* stream, i32 width, i32 height, i32 channel, bool raw)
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

// One band of a raw body, chunk by chunk as the plain reader reads it (so a
// cut body keeps the same whole chunks); the bytes read are added to *read.
template<i32 Channel>
eResult ReadRawBandOf(CPaintCellMap& map, vCStream* stream, i32 width, i32 height, i32 chunkRows, u8* band,
    const Band& b, i64* read)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    i64 rowBytes = i64(width) * vw;
    i32 done = 0;
    eResult result = eSuccess;
    while (done < b.rows && result == eSuccess) {
        i32 row = b.firstRow + done;
        // Whole chunks while they fit the map, then single rows.
        i32 rows = row + chunkRows <= height ? chunkRows : 1;
        rows = std::min(rows, b.rows - done);
        i64 want = rows * rowBytes;
        i32 got = 0;
        result = stream->Read(band + done * rowBytes, i32(want), &got);
        if (result == eSuccess && got != want)
            result = eFileIOError;
        if (result == eSuccess)
            done += rows;
    }
    if (read)
        *read += done * rowBytes;
    ScatterRawBandOf<Channel>(map, Band { b.firstRow, done }, width, band);
    return result;
}

// Reads the raw body chunk by chunk as the plain reader does (so a cut body
// keeps the same whole chunks), storing each band once it is read.
template<i32 Channel>
eResult ReadRawBandsOf(CPaintCellMap& map, vCStream* stream, i32 width, i32 height, i32 chunkRows, u8* band,
    i32 bandRows)
{
    return ForEachBand(height, bandRows,
        [&](const Band& b) { return ReadRawBandOf<Channel>(map, stream, width, height, chunkRows, band, b, nullptr); });
}

}

i64 MeasureChannel(const CPaintCellMap& map, i32 channel, u32* useRLE)
{
    i64 width = map.Width();
    i64 height = map.Height();
    i64 vw = CellChannelWidth(channel);
    i64 raw = width * height * vw;
    *useRLE = 0;
    if (width <= 8 || height <= 8 || raw <= 16 || vw == 0)
        return raw + kChannelHeaderBytes;
    // Only the pair bits: the measurer keeps no values.
    i32 bandRows = BandRows(width * 4);
    BandBitsBlock bits { i32(width), bandRows };
    if (bandRows == 0 || !bits.Usable())
        return MeasureChannelPlain(map, channel, useRLE);
    i64 total = WithChannel(channel, [&](auto c) {
        return MeasureBandsOf<decltype(c)::value>(map, i32(width), i32(height), raw, bandRows, bits.Bits());
    });
    if (total >= 0 && kChannelHeaderBytes + total < raw - 10) {
        *useRLE = 1;
        return kChannelHeaderBytes + total;
    }
    return raw + kChannelHeaderBytes;
}

void MeasureChannels(const CPaintCellMap& map, i64 sizes[kCellChannelCount], u32 useRLE[kCellChannelCount])
{
    i64 width = map.Width();
    i64 height = map.Height();
    i64 raw[kCellChannelCount];
    i64 totals[kCellChannelCount];
    for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
        raw[ch] = width * height * CellChannelWidth(ch);
        totals[ch] = -1;
        useRLE[ch] = 0;
        sizes[ch] = raw[ch] + kChannelHeaderBytes;
    }
    // The narrowest channel's raw size is width × height, past 16 here.
    if (width <= 8 || height <= 8)
        return;
    // Bands whose cells stay in the cache while every channel is taken
    // from them: only the first channel's gather waits for memory.
    i32 bandRows = BandRows(width * 8);
    BandBitsBlock bits { i32(width), bandRows };
    if (bandRows == 0 || !bits.Usable()) {
        for (i32 ch = 0; ch < kCellChannelCount; ++ch)
            sizes[ch] = MeasureChannel(map, ch, &useRLE[ch]);
        return;
    }
    for (i64& total : totals)
        total = 0;
    ForEachBand(i32(height), bandRows, [&](const Band& band) {
        bool measuring = false;
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            if (totals[ch] < 0)
                continue;
            WithChannel(ch, [&](auto c) {
                constexpr i32 channel = decltype(c)::value;
                bool empty = GatherBandPairsOf<channel>(map, band, i32(width), bits.Bits());
                MeasureBandRowsOf<channel>(band, empty, bits.Bits(), i32(width), raw[ch], &totals[ch]);
            });
            measuring = measuring || totals[ch] >= 0;
        }
        // Every channel has gone raw: the rest of the map cannot change that.
        return measuring ? eSuccess : eFileIOError;
    });
    for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
        if (totals[ch] >= 0 && kChannelHeaderBytes + totals[ch] < raw[ch] - 10) {
            useRLE[ch] = 1;
            sizes[ch] = kChannelHeaderBytes + totals[ch];
        }
    }
}

eResult WriteChannel(const CPaintCellMap& map, vCStream* stream, i32 channel, bool raw)
{
    if (!stream || CellChannelWidth(channel) == 0)
        return eBadParameter;
    i32 width = map.Width();
    i32 height = map.Height();
    BandBuffers buffers(width, CellChannelWidth(channel), raw);
    if (width <= 0 || height <= 0 || buffers.rows == 0)
        return WriteChannelPlain(map, stream, channel, raw);
    eResult result = WriteChannelHeader(stream, width, height, channel, raw);
    if (result != eSuccess)
        return result;
    return WithChannel(channel,
        [&](auto c) { return WriteBandsOf<decltype(c)::value>(map, stream, width, height, raw, buffers); });
}

eResult ReadChannel(CPaintCellMap& map, vCStream* stream, i32 expectedChannel, bool resize)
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
    i64 rowBytes = i64(width) * CellChannelWidth(expectedChannel);
    // Bands of whole chunks, so a cut body keeps what the plain reader keeps.
    i32 bandRows = BandRows(rowBytes);
    bandRows -= bandRows % chunkRows;
    CMemBlockT<u8> band;
    if (!coded && bandRows > 0 && band.SetSize(i32(rowBytes * bandRows), false)) {
        return WithChannel(expectedChannel, [&](auto c) {
            return ReadRawBandsOf<decltype(c)::value>(map, stream, width, height, chunkRows, band.data, bandRows);
        });
    }
    CPaintCellNav nav(&map);
    if (coded)
        return ReadCodedBody(map, stream, buffer, nav, expectedChannel, height);
    return ReadRawBody(map, stream, buffer, nav, expectedChannel, width, height, chunkRows);
}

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
            if (result != eSuccess)
                return result;
            i32 capacity = buffer.block->count;
            i64 left = stream->GetLength() - block.position;
            i32 want = left < capacity ? i32(left > 0 ? left : 0) : capacity;
            i32 got = 0;
            if (want > 0) {
                eResult read = stream->Read(buffer.block->data, want, &got);
                if (read != eSuccess && got == 0)
                    return read;
            }
            block.shortFill = got < capacity;
            buffer.length = got;
            buffer.position = 0;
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
    eResult result = stream->Seek(block.position);
    i32 row = rowFrom;
    while (result == eSuccess && row < rowEnd) {
        i32 rows = row + block.chunkRows <= height ? block.chunkRows : 1;
        rows = std::min(rows, rowEnd - row);
        i64 want = rows * rowBytes;
        i32 got = 0;
        result = stream->Read(plane + (row - rowFrom) * rowBytes, i32(want), &got);
        if (result == eSuccess && got != want)
            result = eFileIOError;
        if (result == eSuccess) {
            row += rows;
            block.position += want;
        }
    }
    *reach = row - rowFrom;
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
            FirstRowNeeding<eCellThickness>(planes, x0, n) < planes.reach[eCellThickness] ||
            FirstRowNeeding<eCellWetness>(planes, x0, n) < planes.reach[eCellWetness] ||
            FirstRowNeeding<eCellGloss>(planes, x0, n) < planes.reach[eCellGloss] ||
            FirstRowNeeding<eCellValueLevel>(planes, x0, n) < planes.reach[eCellValueLevel];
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

namespace {

// What the one-walk coder holds of one band: its raw bytes in their place
// in the body, its run-length rows in the side buffer, or both.
struct CodedBand {
    Band band;
    u8 empty;
    u8 rawDone;
    u8 rleDone;
    i64 rleAt;
    i64 rleBytes;
};

// The one-walk coder's state over one channel. Each band is gathered once
// and measured by the plain measurer's budgets (so the same form wins),
// then kept in the form it favours: raw in the body, or run-length rows in
// a side buffer, coded from the pair bits the measuring found. Only the
// bands kept in the form that loses overall are redone at the end:
// run-length rows coded from their raw bytes, or raw bytes gathered again
// from the cells. A map that favours one form all over is walked once.
struct OneWalk {
    OneWalk(const CPaintCellMap& map_, i32 width_, i32 height_, i32 vw, u8* body_)
        : map(map_)
        , width(width_)
        , height(height_)
        , raw(i64(width_) * height_ * vw)
        , body(body_)
        , bandRows(BandRows(i64(width_) * 4))
        , values(i32(i64(width_) * bandRows))
        , bits(width_, bandRows)
        , bands(height_)
    {
    }
    bool Usable() const { return bandRows > 0 && values.data && bits.Usable() && bands.data; }
    u8* RawAt(const Band& band, i32 vw) const { return body + i64(band.firstRow) * width * vw; }
    u64* BitsOf(i32 r) const { return bits.Bits().RowWords(r); }
    // Room for bytes more in the side buffer.
    bool ReserveRle(i64 bytes)
    {
        i64 want = rleUsed + bytes;
        if (want <= rle.count)
            return true;
        i64 grown = std::max(want, std::min<i64>(i64(rle.count) * 2, INT32_MAX));
        return grown <= INT32_MAX && rle.SetSize(i32(grown), false);
    }

    const CPaintCellMap& map;
    i32 width, height;
    i64 raw;
    u8* body;
    i32 bandRows;
    CMemBlockT<u32> values;
    // The pair bits of the band's rows.
    BandBitsBlock bits;
    CMemBlockT<CodedBand> bands;
    i32 bandCount { 0 };
    CMemBlockT<u8> rle;
    i64 rleUsed { 0 };
    // Run-length bytes so far, -1 once the raw form has won.
    i64 total { 0 };
};

// Adds the run-length bytes of a gathered band's rows to w.total from the
// pair bits the gather left in w.bits; answers the band's share, or -1
// once the raw form has won.
template<i32 Channel>
i64 MeasureCodedBand(OneWalk& w, const CodedBand& b)
{
    constexpr i64 vw = CellChannelWidth(Channel);
    i64 bytes = 0;
    for (i32 r = 0; r < b.band.rows; ++r) {
        i64 sofar = w.total + bytes;
        i64 budget = w.raw - 10 - kChannelHeaderBytes - sofar;
        // Every row costs at least one run: past raw - vw the raw form has
        // already won.
        bool rawWon = kChannelHeaderBytes + sofar >= w.raw - vw;
        i64 rowBytes = -1;
        if (!rawWon && b.empty) {
            // A row of zeros is one repeat run (the map is wider than 8).
            rowBytes = 4 + vw <= budget ? 4 + vw : -1;
        } else if (!rawWon) {
            rowBytes = RunBytesByBits(w.BitsOf(r), w.width, vw, budget);
        }
        if (rowBytes < 0) {
            w.total = -1;
            return -1;
        }
        bytes += rowBytes;
    }
    w.total += bytes;
    return bytes;
}

// One row of zeros: a single repeat run.
template<i32 Channel>
u8* PutZeroRow(u8* out, i32 width)
{
    return PutValueOf<CellChannelWidth(Channel)>(PutCount(out, u32(width)), 0);
}

// The band's run-length rows into the side buffer, from the pair bits the
// measuring left.
template<i32 Channel>
bool KeepCodedBand(OneWalk& w, CodedBand& b, const u8* rows)
{
    if (!w.ReserveRle(b.rleBytes))
        return false;
    u8* p = w.rle.data + w.rleUsed;
    for (i32 r = 0; r < b.band.rows; ++r) {
        if (b.empty)
            p = PutZeroRow<Channel>(p, w.width);
        else
            p += CodeRunsByBits<Channel>(rows + i64(r) * w.width * 4, w.BitsOf(r), w.width, p);
    }
    b.rleAt = w.rleUsed;
    w.rleUsed += b.rleBytes;
    b.rleDone = 1;
    return true;
}

// Gathers, measures and keeps one band. Colours go straight into the body
// while the bands before favoured raw: a map painted all over never passes
// through the band buffer.
template<i32 Channel>
eResult WalkBand(OneWalk& w, const Band& band, bool* rawFavoured)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    CodedBand& b = w.bands.data[w.bandCount++];
    b = CodedBand { band, 0, 0, 0, 0, 0 };
    u8* rawAt = w.RawAt(band, vw);
    const u8* rows = reinterpret_cast<const u8*>(w.values.data);
    // The pair bits only while the run-length form can still win.
    BandBits bits = w.bits.Bits();
    const BandBits* measuring = w.total >= 0 ? &bits : nullptr;
    if (vw == 4 && *rawFavoured) {
        b.empty = GatherRawBandOf<Channel>(w.map, band, w.width, rawAt, measuring);
        b.rawDone = 1;
        rows = rawAt;
    } else {
        b.empty = GatherBandOf<Channel>(w.map, band, w.width, w.values.data, measuring);
    }
    b.rleBytes = w.total >= 0 ? MeasureCodedBand<Channel>(w, b) : -1;
    *rawFavoured = b.rleBytes < 0 || b.rleBytes >= i64(band.rows) * w.width * vw;
    if (!*rawFavoured)
        return KeepCodedBand<Channel>(w, b, rows) ? eSuccess : eOutOfMemory;
    if (!b.rawDone) {
        u8* out = rawAt;
        i64 cells = i64(band.rows) * w.width;
        for (i64 i = 0; i < cells; ++i)
            out = PutValueOf<vw>(out, w.values.data[i]);
        b.rawDone = 1;
    }
    return eSuccess;
}

// The run-length body from the kept bands, coding those kept raw from
// their raw bytes; into out, total bytes.
template<i32 Channel>
void AssembleCoded(OneWalk& w, u8* out)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    u8* p = out;
    for (i32 i = 0; i < w.bandCount; ++i) {
        const CodedBand& b = w.bands.data[i];
        if (b.rleDone) {
            memcpy(p, w.rle.data + b.rleAt, size_t(b.rleBytes));
            p += b.rleBytes;
            continue;
        }
        const u8* in = w.RawAt(b.band, vw);
        for (i32 r = 0; r < b.band.rows; ++r) {
            if (b.empty) {
                p = PutZeroRow<Channel>(p, w.width);
                continue;
            }
            u32* values = w.values.data;
            for (i32 x = 0; x < w.width; ++x, in += vw)
                values[x] = TakeValue(in, vw);
            const u8* row = reinterpret_cast<const u8*>(values);
            FillPairBits(row, w.width, Channel, w.BitsOf(0));
            p += CodeRunsByBits<Channel>(row, w.BitsOf(0), w.width, p);
        }
    }
}

// The raw body: the bands kept only run-length coded are gathered again.
template<i32 Channel>
void AssembleRaw(OneWalk& w)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    for (i32 i = 0; i < w.bandCount; ++i) {
        const CodedBand& b = w.bands.data[i];
        if (b.rawDone)
            continue;
        u8* at = w.RawAt(b.band, vw);
        if (b.empty)
            memset(at, 0, size_t(i64(b.band.rows) * w.width * vw));
        else
            GatherRawBandOf<Channel>(w.map, b.band, w.width, at);
    }
}

// Walks the map and leaves the chosen form's body in place; answers the
// body's bytes in *bodyBytes and whether it is run-length coded.
template<i32 Channel>
eResult CodeOneWalkOf(OneWalk& w, i64* bodyBytes, u32* useRLE)
{
    bool rawFavoured = true;
    eResult result = ForEachBand(w.height, w.bandRows, [&](const Band& band) {
        return WalkBand<Channel>(w, band, &rawFavoured);
    });
#if defined(__SSE2__)
    // The streamed stores are ordered before whatever reads the block next.
    _mm_sfence();
#endif
    if (result != eSuccess)
        return result;
    *useRLE = w.total >= 0 && kChannelHeaderBytes + w.total < w.raw - 10;
    if (!*useRLE) {
        AssembleRaw<Channel>(w);
        *bodyBytes = w.raw;
        return eSuccess;
    }
    *bodyBytes = w.total;
    if (w.rleUsed == w.total) {
        // Every band was kept coded: the side buffer is the body.
        memcpy(w.body, w.rle.data, size_t(w.total));
        return eSuccess;
    }
    CMemBlockT<u8> coded;
    if (!coded.SetSize(i32(w.total), false))
        return eOutOfMemory;
    AssembleCoded<Channel>(w, coded.data);
    memcpy(w.body, coded.data, size_t(w.total));
    return eSuccess;
}

}

eResult CodeChannel(const CPaintCellMap& map, i32 channel, vCMemFile& block, u32* useRLE)
{
    *useRLE = 0;
    i32 vw = CellChannelWidth(channel);
    if (vw == 0)
        return eBadParameter;
    i64 width = map.Width();
    i64 height = map.Height();
    i64 raw = width * height * vw;
    i64 blockBytes = kChannelHeaderBytes + raw;
    bool oneWalk = width > 8 && height > 8 && raw > 16 && blockBytes < INT32_MAX - 4096 &&
        block.position == block.length && block.block;
    if (oneWalk && BandRows(width * 4) == 0)
        oneWalk = false;
    if (!oneWalk) {
        MeasureChannel(map, channel, useRLE);
        return WriteChannel(map, &block, channel, !*useRLE);
    }
    i64 start = block.length;
    eResult result = block.ExtendSize(i32(blockBytes));
    if (result != eSuccess)
        return result;
    OneWalk walk(map, i32(width), i32(height), vw, block.block->data + start + kChannelHeaderBytes);
    i64 bodyBytes = 0;
    result = walk.Usable() ? eSuccess : eOutOfMemory;
    if (result == eSuccess)
        result = WithChannel(channel,
            [&](auto c) { return CodeOneWalkOf<decltype(c)::value>(walk, &bodyBytes, useRLE); });
    if (result != eSuccess) {
        *useRLE = 0;
        block.length = start;
        return result;
    }
    block.length = start + kChannelHeaderBytes + bodyBytes;
    vCMemFile header;
    result = WriteChannelHeader(&header, i32(width), i32(height), channel, !*useRLE);
    if (result != eSuccess)
        return result;
    memcpy(block.block->data + start, header.block->data, kChannelHeaderBytes);
    block.position = block.length;
    return eSuccess;
}

namespace {

// The streaming writer's state over one channel. Each band is gathered
// once, measured by the plain measurer's budgets and, while it is still in
// the cache, written in the form the first band favoured. The guess is
// written only while it cannot leave bytes past the block's final end: when
// the measuring ends in the other form, the block is written again from its
// start over what the guess left, and nothing the guess wrote outlasts it.
struct StreamWalk {
    StreamWalk(const CPaintCellMap& map_, vCStream* stream_, i32 width_, i32 height_, i32 vw)
        : map(map_)
        , stream(stream_)
        , width(width_)
        , height(height_)
        , raw(i64(width_) * height_ * vw)
        , bandRows(BandRows(i64(width_) * 4))
        , values(i32(i64(width_) * bandRows))
        , coded(i32(i64(width_) * bandRows * (4 + vw)))
        , bits(width_, bandRows)
    {
    }
    bool Usable() const { return bandRows > 0 && values.data && coded.data && bits.Usable(); }

    const CPaintCellMap& map;
    vCStream* stream;
    i32 width, height;
    i64 raw;
    i32 bandRows;
    CMemBlockT<u32> values;
    CMemBlockT<u8> coded;
    BandBitsBlock bits;
    // Run-length bytes so far, -1 once the raw form has won.
    i64 total { 0 };
    // Body bytes written in the guessed form.
    i64 written { 0 };
    bool started { false };
    bool guessRLE { false };
    bool writing { true };
    // The raw form has won and the guess was not raw: the walk ends early.
    bool stopped { false };
};

// Whether the band may be written in the guessed form: no byte of it may
// land past the end of the block the measuring will settle on. Raw then
// ends at raw; run-length at the final total, at least what is counted so
// far and one repeat run for every row left.
template<i32 Channel>
bool GuessStillSafe(const StreamWalk& w, const Band& band, i64 bandBytes)
{
    constexpr i64 vw = CellChannelWidth(Channel);
    if (w.guessRLE)
        return bandBytes >= 0 && w.written + bandBytes <= w.raw;
    if (w.total < 0)
        return true;
    i64 rowsLeft = i64(w.height) - band.firstRow - band.rows;
    return w.written + bandBytes <= w.total + rowsLeft * (4 + vw);
}

template<i32 Channel>
eResult StreamBand(StreamWalk& w, const Band& band)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    BandBits pairs = w.bits.Bits();
    bool measuring = w.total >= 0;
    if (!measuring && !w.writing) {
        w.stopped = true;
        return eFileIOError;
    }
    i64 rawBytes = i64(band.rows) * w.width * vw;
    bool empty = false;
    i64 bandRle = -1;
    if (measuring) {
        empty = w.writing ? GatherBandOf<Channel>(w.map, band, w.width, w.values.data, &pairs)
                          : GatherBandPairsOf<Channel>(w.map, band, w.width, pairs);
        i64 before = w.total;
        MeasureBandRowsOf<Channel>(band, empty, pairs, w.width, w.raw, &w.total);
        bandRle = w.total >= 0 ? w.total - before : -1;
    } else {
        // Raw has won and raw is being written: the values alone, narrowed.
        GatherRawBandOf<Channel>(w.map, band, w.width, w.coded.data);
    }
    if (!w.started) {
        w.started = true;
        w.guessRLE = bandRle >= 0 && bandRle < rawBytes;
        eResult result = WriteChannelHeader(w.stream, w.width, w.height, Channel, !w.guessRLE);
        if (result != eSuccess)
            return result;
    }
    if (w.writing)
        w.writing = GuessStillSafe<Channel>(w, band, w.guessRLE ? bandRle : rawBytes);
    if (!w.writing) {
        if (w.total < 0) {
            w.stopped = true;
            return eFileIOError;
        }
        return eSuccess;
    }
    const u8* out = w.coded.data;
    i64 bytes = 0;
    if (w.guessRLE) {
        u8* p = w.coded.data;
        for (i32 r = 0; r < band.rows; ++r) {
            if (empty)
                p = PutZeroRow<Channel>(p, w.width);
            else
                p += CodeRunsByBits<Channel>(reinterpret_cast<const u8*>(w.values.data + i64(r) * w.width),
                    pairs.RowWords(r), w.width, p);
        }
        bytes = p - w.coded.data;
    } else if (measuring) {
        if constexpr (vw == 4)
            out = reinterpret_cast<const u8*>(w.values.data);
        else
            NarrowValues<vw>(w.values.data, i64(band.rows) * w.width, w.coded.data);
        bytes = rawBytes;
    } else {
        bytes = rawBytes;
    }
    eResult result = w.stream->Write(out, i32(bytes));
    if (result == eSuccess)
        w.written += bytes;
    return result;
}

// Whether the stream can go back to a place it has passed.
bool CanSeekBack(vCStream* stream)
{
    i64 at = stream->GetPosition();
    return at >= 0 && stream->Seek(at) == eSuccess;
}

}

eResult StreamChannel(const CPaintCellMap& map, vCStream* stream, i32 channel, i64* size, u32* useRLE)
{
    *useRLE = 0;
    *size = 0;
    i32 vw = CellChannelWidth(channel);
    if (!stream || vw == 0)
        return eBadParameter;
    i64 width = map.Width();
    i64 height = map.Height();
    i64 raw = width * height * vw;
    if (width <= 8 || height <= 8 || raw <= 16) {
        *size = raw + kChannelHeaderBytes;
        return WriteChannel(map, stream, channel, true);
    }
    i64 start = stream->GetPosition();
    // A plain memory stream written at its end takes the body straight
    // into its block (CodeChannel): no band passes through the band buffer
    // and is then copied in. Streams made from it may count or refuse
    // writes, so they go the way every other stream goes.
    if (typeid(*stream) == typeid(vCMemFile)) {
        vCMemFile* memory = static_cast<vCMemFile*>(stream);
        if (memory->block && memory->position == memory->length &&
            kChannelHeaderBytes + raw < INT32_MAX - 4096 && BandRows(width * 4) > 0) {
            eResult result = CodeChannel(map, channel, *memory, useRLE);
            if (result == eSuccess)
                *size = memory->length - start;
            // Short of memory for its worst-case block, the bands are
            // streamed through the buffer instead.
            if (result != eOutOfMemory)
                return result;
        }
    }
    StreamWalk walk(map, stream, i32(width), i32(height), vw);
    if (!walk.Usable() || !CanSeekBack(stream)) {
        *size = MeasureChannel(map, channel, useRLE);
        return WriteChannel(map, stream, channel, !*useRLE);
    }
    eResult result = WithChannel(channel, [&](auto c) {
        return ForEachBand(i32(height), walk.bandRows,
            [&](const Band& band) { return StreamBand<decltype(c)::value>(walk, band); });
    });
    if (result != eSuccess && !walk.stopped)
        return result;
    *useRLE = walk.total >= 0 && kChannelHeaderBytes + walk.total < raw - 10;
    *size = *useRLE ? kChannelHeaderBytes + walk.total : raw + kChannelHeaderBytes;
    if (walk.stopped || !walk.writing || walk.guessRLE != bool(*useRLE)) {
        // The guess lost: the block again from its start, in the form that won.
        result = stream->Seek(start);
        if (result == eSuccess)
            result = WriteChannel(map, stream, channel, !*useRLE);
        if (result != eSuccess)
            return result;
    }
    return stream->GetPosition() - start == *size ? eSuccess : eFileIOError;
}
