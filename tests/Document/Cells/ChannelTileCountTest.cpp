// The tiles a layer's channel blocks will make, counted from the blocks
// alone, against the tiles the reader really makes from them: the same for
// every whole layer, and never fewer for a cut one (the count is what an
// open weighs against the machine's memory before it gives up the painting
// in hand).
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "CellLayerBlocks.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellChannels.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/CellFixtures.h"

using namespace cell_fixtures;

namespace {

struct Shape {
    i32 w, h;
};

// Widths and heights on both sides of the tiles' edges.
const Shape kShapes[] = { { 1, 1 }, { 9, 9 }, { 127, 20 }, { 128, 128 }, { 129, 131 }, { 257, 257 },
    { 300, 260 }, { 20, 385 }, { 640, 130 } };
const u32 kRawMasks[] = { 0x1Fu, 0x00u, 0x15u, 0x0Au };

// Only what a tile is made for: transparent colours with RGB everywhere,
// and in a few tiles a single cell of one other channel.
void PaintOneChannelCells(CPaintCellMap& map, u32 seed)
{
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPaintCell c { 0x00FFFFFFu & (u32(x) * 2654435761u ^ seed), 0, 0, 0, 0 };
            u32 h = (u32(x) * 73856093u) ^ (u32(y) * 19349663u) ^ seed;
            if (h % 997 == 0) {
                switch (h % 5) {
                case 0:
                    c.colour = CPixel(0x01000000u);
                    break;
                case 1:
                    c.thickness = 1;
                    break;
                case 2:
                    c.wetness = 1;
                    break;
                case 3:
                    c.gloss = 1;
                    break;
                default:
                    c.valueLevel = 1;
                    break;
                }
            }
            nav.SetCell(&c);
        }
    }
}

void Paint(CPaintCellMap& map, i32 kind, u32 seed)
{
    switch (kind) {
    case 0:
        break;
    case 1:
        PaintPatches(map, seed, 0.1);
        break;
    case 2:
        PaintPatches(map, seed, 0.7);
        break;
    case 3:
        PaintRandomCells(map, seed, false);
        break;
    default:
        PaintOneChannelCells(map, seed);
        break;
    }
}

i64 Counted(const Shape& s, const LayerBlocks& blocks)
{
    vCMemFile stream;
    FillStream(stream, blocks.bytes);
    i64 tiles = -1;
    EXPECT_EQ(CountChannelTiles(&stream, blocks.starts, kCellChannelCount, s.w, s.h, &tiles), eSuccess);
    return tiles;
}

i64 Made(const Shape& s, const LayerBlocks& blocks)
{
    CPaintCellMap map(s.w, s.h);
    vCMemFile stream;
    FillStream(stream, blocks.bytes);
    ReadChannels(map, &stream, blocks.starts, kCellChannelCount);
    return map.CountTiles();
}

// Each shape with each paint under every mix of raw and coded blocks; the
// sanitizer build tries one mix a case, turning from one case to the next.
void ExpectCountsOfTheReader(bool wholeTable)
{
    u32 seed = 1;
    for (size_t si = 0; si < std::size(kShapes); ++si) {
        const Shape& s = kShapes[si];
        for (i32 kind = 0; kind < 5; ++kind) {
            CPaintCellMap map(s.w, s.h);
            Paint(map, kind, ++seed);
            for (size_t mi = 0; mi < std::size(kRawMasks); ++mi) {
                if (!wholeTable && (si + size_t(kind)) % std::size(kRawMasks) != mi)
                    continue;
                u32 rawMask = kRawMasks[mi];
                std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) + " paint " +
                    std::to_string(kind) + " raw mask " + std::to_string(rawMask);
                LayerBlocks blocks = WriteLayerBlocks(map, rawMask);
                EXPECT_EQ(Counted(s, blocks), Made(s, blocks)) << what;
                // A painting of a different size reads none of the blocks.
                vCMemFile stream;
                FillStream(stream, blocks.bytes);
                i64 tiles = -1;
                EXPECT_EQ(CountChannelTiles(&stream, blocks.starts, kCellChannelCount, s.w + 1, s.h, &tiles),
                    eSuccess);
                EXPECT_EQ(tiles, 0) << what;
                // Cut short, the blocks never make more tiles than counted.
                i64 size = i64(blocks.bytes.size());
                for (i64 cut : { size / 3, size / 2, size - 3 }) {
                    LayerBlocks shorter = blocks;
                    shorter.bytes.resize(size_t(cut));
                    EXPECT_GE(Counted(s, shorter), Made(s, shorter)) << what << " cut at " << cut;
                }
            }
        }
    }
}

TEST(ChannelTileCount, CountsTheTilesTheReaderMakes)
{
    ExpectCountsOfTheReader(false);
}

TEST(ChannelTileCountExhaustive, CountsTheTilesTheReaderMakes)
{
    ExpectCountsOfTheReader(true);
}

}
