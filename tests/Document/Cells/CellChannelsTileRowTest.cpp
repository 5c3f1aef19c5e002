// The layer reader that puts each row of tiles together from its decoded
// rows against the one that stores every block's rows in turn: the same
// answer, the same tiles and every byte of every tile the same (the columns
// and rows past the map's edge too), for whole, cut and damaged streams,
// into fresh maps, maps painted before, and maps whose new tiles land in
// memory a painting left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CellLayerBlocks.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintCellSlab.h"
#include "Document/Cells/CellChannels.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/CellFixtures.h"

using namespace cell_fixtures;

namespace {

using Bytes = std::vector<u8>;

enum class ePaint { Empty, Sparse, Patches, Random, FewValues, LateTile };

struct Shape {
    i32 w, h;
};

// Widths and heights on both sides of the tiles' edges.
const Shape kShapes[] = { { 1, 1 }, { 9, 9 }, { 127, 20 }, { 128, 128 }, { 129, 131 }, { 255, 129 },
    { 256, 40 }, { 257, 257 }, { 300, 260 }, { 20, 385 }, { 640, 130 } };

// Cells whose only paint lies deep in their row of tiles: transparent
// colours with RGB above, then a tile needed first by the wetness or by
// the colour, so a new tile's colours above its first opaque one must come
// out as zeros.
void PaintLateTiles(CPaintCellMap& map, u32 seed)
{
    std::mt19937 random(seed);
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        i32 inTile = y & CPaintCellMap::kTileMask;
        for (i32 x = 0; x < nav.width; ++x) {
            i32 column = x >> CPaintCellMap::kTileShift;
            u32 colour = u32(random()) & 0x00FFFFFF;
            u16 wetness = 0;
            if (column % 3 == 1 && inTile >= 70)
                colour |= 0xFF000000;
            if (column % 3 == 2 && inTile >= 90)
                wetness = u16(1 + random() % 100);
            CPaintCell c { colour, 0, wetness, 0, 0 };
            nav.SetCell(&c);
        }
    }
}

void PaintByKind(CPaintCellMap& map, ePaint paint, u32 seed)
{
    switch (paint) {
    case ePaint::Empty:
        break;
    case ePaint::Sparse:
        PaintPatches(map, seed, 0.1);
        break;
    case ePaint::Patches:
        PaintPatches(map, seed, 0.7);
        break;
    case ePaint::Random:
        PaintRandomCells(map, seed, false);
        break;
    case ePaint::FewValues:
        PaintRandomCells(map, seed, true);
        break;
    case ePaint::LateTile:
        PaintLateTiles(map, seed);
        break;
    }
}

// What a read leaves: its answer, which tiles exist, and every byte of
// each tile.
struct Outcome {
    eResult result { eSuccess };
    std::vector<bool> tiles;
    Bytes tileBytes;
};

Outcome Look(const CPaintCellMap& map, eResult result)
{
    Outcome out;
    out.result = result;
    for (i32 i = 0; i < map.TileCount(); ++i) {
        const CPaintCellMap::CPaintCellTile* tile = map.PeekTile(i);
        out.tiles.push_back(tile != nullptr);
        if (tile)
            out.tileBytes.insert(out.tileBytes.end(), tile->pixels, tile->pixels + CPaintCellMap::kTileBytes);
    }
    return out;
}

// Where the map being read into stands first.
enum class eStart { Fresh, Painted, OverOldCells };

// Leaves slabs full of non-zero bytes as spares of the living Reserve, so
// the next map's new tiles take memory that held cells.
void LeaveOldCells(i32 w, i32 h)
{
    CPaintCellMap old(w, h);
    for (i32 i = 0; i < old.TileCount(); ++i) {
        CPaintCellMap::CPaintCellTile* tile = old.GetTile(i, false);
        ASSERT_NE(tile, nullptr);
        memset(tile->pixels, 0xA5, size_t(CPaintCellMap::kTileBytes));
    }
}

Outcome Read(const Shape& s, const LayerBlocks& blocks, eStart start, bool inTurn, u32 seed)
{
    if (start == eStart::OverOldCells)
        LeaveOldCells(s.w, s.h);
    CPaintCellMap map(s.w, s.h);
    if (start == eStart::Painted)
        PaintPatches(map, seed + 100, 0.3);
    vCMemFile stream;
    FillStream(stream, blocks.bytes);
    eResult result = inTurn ? ReadChannelsInTurn(map, &stream, blocks.starts, kCellChannelCount)
                            : ReadChannels(map, &stream, blocks.starts, kCellChannelCount);
    return Look(map, result);
}

void ExpectSameTileRowRead(const Shape& s, const LayerBlocks& blocks, u32 seed, const std::string& what)
{
    for (eStart start : { eStart::Fresh, eStart::Painted, eStart::OverOldCells }) {
        // The spares live while the reads do, as during an open.
        CPaintCellSlab::Reserve reuse;
        Outcome fast = Read(s, blocks, start, false, seed);
        Outcome reference = Read(s, blocks, start, true, seed);
        std::string where = what + " start " + std::to_string(int(start));
        EXPECT_EQ(fast.result, reference.result) << where;
        EXPECT_EQ(fast.tiles, reference.tiles) << where;
        EXPECT_TRUE(fast.tileBytes == reference.tileBytes) << where;
    }
}

std::string TileRowCaseName(const Shape& s, ePaint paint, u32 rawMask)
{
    return std::to_string(s.w) + "x" + std::to_string(s.h) + " paint " + std::to_string(int(paint)) + " raw mask " +
        std::to_string(rawMask);
}

const ePaint kPaints[] = { ePaint::Empty, ePaint::Sparse, ePaint::Patches, ePaint::Random, ePaint::FewValues,
    ePaint::LateTile };
const u32 kRawMasks[] = { 0x1Fu, 0x00u, 0x15u, 0x0Au };

// The sanitizer build tries a sample of each table that reaches every line
// and branch of the readers the whole table reaches (as gcov counts them):
// here each shape with each paint under one mix of raw and coded blocks that
// turns from one to the next. The whole table runs in the optimised build
// (the ...Exhaustive tests).
bool InSample(size_t shape, size_t paint, size_t mask)
{
    return (shape + paint + mask) % 4 == 0;
}

void ExpectWholeLayersMatch(bool wholeTable)
{
    u32 seed = 1;
    for (size_t si = 0; si < std::size(kShapes); ++si) {
        const Shape& s = kShapes[si];
        for (size_t pi = 0; pi < std::size(kPaints); ++pi) {
            ePaint paint = kPaints[pi];
            CPaintCellMap map(s.w, s.h);
            PaintByKind(map, paint, ++seed);
            for (size_t mi = 0; mi < std::size(kRawMasks); ++mi) {
                if (!wholeTable && !InSample(si, pi, mi))
                    continue;
                u32 rawMask = kRawMasks[mi];
                LayerBlocks blocks = WriteLayerBlocks(map, rawMask);
                ExpectSameTileRowRead(s, blocks, seed, TileRowCaseName(s, paint, rawMask));
            }
        }
    }
}

// The sample of the cut and damaged layers: the smaller shape with each
// paint under one mix of raw and coded blocks, and with two more pairs whose
// damage reaches header and late-tile branches the first four miss; and the
// larger shape's late tiles, all raw and all coded, for the wetness, gloss
// and level tiles of its third tile column, which the smaller shape lacks.
bool InCutSample(size_t shape, size_t paint, size_t mask)
{
    static const size_t kSample[][3] = { { 0, 0, 0 }, { 0, 1, 1 }, { 0, 2, 2 }, { 0, 3, 3 }, { 0, 1, 2 }, { 0, 3, 0 },
        { 1, 3, 0 }, { 1, 3, 1 } };
    for (const auto& t : kSample)
        if (t[0] == shape && t[1] == paint && t[2] == mask)
            return true;
    return false;
}

void ExpectCutAndDamagedLayersMatch(bool wholeTable)
{
    const Shape shapes[] = { { 129, 131 }, { 300, 260 } };
    const ePaint paints[] = { ePaint::Patches, ePaint::Random, ePaint::FewValues, ePaint::LateTile };
    u32 seed = 50;
    for (size_t si = 0; si < std::size(shapes); ++si) {
        const Shape& s = shapes[si];
        for (size_t pi = 0; pi < std::size(paints); ++pi) {
            ePaint paint = paints[pi];
            CPaintCellMap map(s.w, s.h);
            PaintByKind(map, paint, ++seed);
            for (size_t mi = 0; mi < std::size(kRawMasks); ++mi) {
                if (!wholeTable && !InCutSample(si, pi, mi))
                    continue;
                u32 rawMask = kRawMasks[mi];
                LayerBlocks blocks = WriteLayerBlocks(map, rawMask);
                std::string what = TileRowCaseName(s, paint, rawMask);
                i64 size = i64(blocks.bytes.size());
                // Cut in every block's header, its first row, its middle and
                // its last bytes.
                std::vector<i64> cuts;
                for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
                    i64 from = blocks.starts[ch];
                    i64 to = ch + 1 < kCellChannelCount ? blocks.starts[ch + 1] : size;
                    for (i64 cut : { from + 5, from + kChannelHeaderBytes + 7, (from + to) / 2, to - 3 })
                        cuts.push_back(cut);
                }
                for (i64 cut : cuts) {
                    if (cut <= 0 || cut >= size)
                        continue;
                    LayerBlocks shorter = blocks;
                    shorter.bytes.resize(size_t(cut));
                    ExpectSameTileRowRead(s, shorter, seed, what + " cut at " + std::to_string(cut));
                }
                // Bytes changed at random in the bodies and headers: run
                // words past their rows, wrong channels, wrong sizes.
                std::mt19937 random(seed * 7 + rawMask);
                for (i32 trial = 0; trial < 4; ++trial) {
                    LayerBlocks damaged = blocks;
                    i32 ch = i32(random() % kCellChannelCount);
                    i64 from = blocks.starts[ch];
                    i64 to = ch + 1 < kCellChannelCount ? blocks.starts[ch + 1] : size;
                    i64 at = trial % 3 == 0 ? from + i64(random() % kChannelHeaderBytes)
                                            : from + kChannelHeaderBytes + i64(random() % u32(to - from - kChannelHeaderBytes));
                    damaged.bytes[size_t(at)] ^= u8(1u << (random() % 8));
                    ExpectSameTileRowRead(s, damaged, seed, what + " damaged at " + std::to_string(at));
                }
                // A run word that reaches past its row, deep in a coded body.
                for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
                    if ((rawMask >> ch) & 1)
                        continue;
                    LayerBlocks damaged = blocks;
                    u32 huge = 0x7FFFFFFF;
                    i64 at = blocks.starts[ch] + kChannelHeaderBytes;
                    memcpy(&damaged.bytes[size_t(at)], &huge, 4);
                    ExpectSameTileRowRead(s, damaged, seed, what + " long run in block " + std::to_string(ch));
                }
            }
        }
    }
}

}

TEST(CellChannelsTileRow, WholeLayersMatchStoringTheBlocksInTurn)
{
    ExpectWholeLayersMatch(false);
}

TEST(CellChannelsTileRowExhaustive, WholeLayersMatchStoringTheBlocksInTurn)
{
    ExpectWholeLayersMatch(true);
}

TEST(CellChannelsTileRow, CutAndDamagedLayersMatchStoringTheBlocksInTurn)
{
    ExpectCutAndDamagedLayersMatch(false);
}

TEST(CellChannelsTileRowExhaustive, CutAndDamagedLayersMatchStoringTheBlocksInTurn)
{
    ExpectCutAndDamagedLayersMatch(true);
}

// Fewer blocks than a cell has channels: the missing channels' bytes of a
// new tile are zero, as a cleared tile's are.
TEST(CellChannelsTileRow, FewerBlocksLeaveTheOtherChannelsZero)
{
    const Shape s { 257, 140 };
    CPaintCellMap map(s.w, s.h);
    PaintByKind(map, ePaint::Random, 77);
    LayerBlocks blocks = WriteLayerBlocks(map, 0x0A);
    for (i32 count = 0; count <= kCellChannelCount; ++count) {
        CPaintCellSlab::Reserve reuse;
        LeaveOldCells(s.w, s.h);
        CPaintCellMap fast(s.w, s.h), reference(s.w, s.h);
        vCMemFile a, b;
        FillStream(a, blocks.bytes);
        FillStream(b, blocks.bytes);
        Outcome got = Look(fast, ReadChannels(fast, &a, blocks.starts, count));
        Outcome want = Look(reference, ReadChannelsInTurn(reference, &b, blocks.starts, count));
        EXPECT_EQ(got.result, want.result) << count;
        EXPECT_EQ(got.tiles, want.tiles) << count;
        EXPECT_TRUE(got.tileBytes == want.tileBytes) << count;
    }
}
