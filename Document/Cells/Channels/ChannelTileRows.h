#pragma once

// The bands of rows the fast forms work through, each inside one row of
// tiles, and the walk over the band's tiles (one at a time or a few side
// by side) that takes or narrows their values in memory order.
// Only the channel coder's own files include this. Its helpers stay in an
// unnamed namespace, as they were when the coder was one file: each file
// gets its own copy to inline, and no name reaches the rest of the program.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Document/Cells/Channels/ChannelCoding.h"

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
inline i32 BandRows(i64 rowBytes)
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

}
