#pragma once

// A band's values gathered with their pair bits (the seams between tiles
// found from each tile's first and last value), raw bands gathered and
// scattered, and the whole-layer measuring, writing and raw reading of a
// channel band by band.
// Only the channel coder's own files include this. Its helpers stay in an
// unnamed namespace, as they were when the coder was one file: each file
// gets its own copy to inline, and no name reaches the rest of the program.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Document/Cells/Channels/ChannelRunBits.h"
#include "Document/Cells/Channels/ChannelTileRows.h"

namespace {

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

// A gathered band's run-length rows (u32 values, width a row) from their
// pair bits into out; answers the bytes.
template<i32 Channel>
i64 CodeBandRuns(const Band& band, bool empty, const u8* values, const BandBits& bits, i32 width, u8* out)
{
    u8* p = out;
    for (i32 r = 0; r < band.rows; ++r) {
        if (empty)
            p = PutZeroRow<Channel>(p, width);
        else
            p += CodeRunsByBits<Channel>(values + i64(r) * width * 4, bits.RowWords(r), width, p);
    }
    return p - out;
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
            for (i32 r = 0; r < band.rows; ++r)
                bytes = PutZeroRow<Channel>(out + bytes, width) - out;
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

// One band of a raw body, chunk by chunk as the plain reader reads it (so a
// cut body keeps the same whole chunks); the bytes read are added to *read.
template<i32 Channel>
eResult ReadRawBandOf(CPaintCellMap& map, vCStream* stream, i32 width, i32 height, i32 chunkRows, u8* band,
    const Band& b, i64* read)
{
    i64 rowBytes = i64(width) * CellChannelWidth(Channel);
    i32 done = 0;
    eResult result = ReadRawChunks(stream, rowBytes, height, chunkRows, band, b.firstRow, b.firstRow + b.rows, &done);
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
