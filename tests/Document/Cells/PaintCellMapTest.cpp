/*
 * Checks when a cell map makes, keeps, drops and refuses its tiles, and that cells keep their
 * values through writes, resizing and copying. Cells are written through a walk, which asks the
 * map for a tile only when a value needs one, and are read back through a walk over a const map,
 * which makes none. CountTiles and PeekTile then show which tiles really exist. The last tests
 * take tiles straight from the map, to check reused memory and what happens once an allocation is
 * refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintCellSlab.h"
#include "Document/Cells/CellTransfer.h"
#include "support/CappedHooks.h"
#include "support/CellFixtures.h"

using cell_fixtures::SameCell;

namespace {

CPaintCell Painted(u32 colour, u16 thickness = 0, u16 wetness = 0, u8 gloss = 0, u8 level = 0)
{
    return CPaintCell { colour, thickness, wetness, gloss, level };
}

// A cell value that differs at every position, for moved-content checks.
CPaintCell Pattern(i32 x, i32 y)
{
    // x sits in bits 12 to 23 and y in bits 0 to 11, so colours stay distinct while both are below
    // 4096. (5, 3) gives colour 0xFF005003, thickness 6, wetness 3, gloss 6 and level 8. The full
    // alpha means that each cell needs a tile, so none can be lost for being empty.
    return Painted(0xFF000000u | u32(x) << 12 | u32(y), u16(x + 1), u16(y), u8(x ^ y), u8(x + y));
}

void WriteCell(CPaintCellMap& map, i32 x, i32 y, const CPaintCell& c)
{
    CPaintCellNav nav(&map);
    nav.MoveTo(x, y);
    nav.SetCell(&c);
}

// A missing tile reads as a cell of zeros, so a caller that must tell it from a stored blank cell
// has to look at PeekTile or CountTiles.
CPaintCell ReadCell(const CPaintCellMap& map, i32 x, i32 y)
{
    CPaintCellNav nav(&map);
    nav.MoveTo(x, y);
    const CPaintCell* c = nav.NextCell(true);
    return c ? *c : CPaintCell {};
}

}

// The grid has size / 128 + 1 tiles each way, so 128 by 128 cells give 2 by 2 places, though cells
// up to (127, 127) all lie in tile 0.
TEST(PaintCellMap, GridHasASpareColumnAndRow)
{
    CPaintCellMap map(128, 128);
    EXPECT_EQ(map.valid, 1u);
    EXPECT_EQ(map.TileCount(), 4);
    EXPECT_EQ(map.TilesPerRow(), 2);

    WriteCell(map, 127, 127, Painted(0xFF102030));
    EXPECT_NE(map.PeekTile(0), nullptr);
    EXPECT_EQ(map.CountTiles(), 1);
    WriteCell(map, 0, 0, Painted(0xFF000001));
    EXPECT_EQ(map.CountTiles(), 1);

    // (0, 128) lies outside a 128-high map; in a 129-high one it is tile 2.
    CPaintCellMap taller(128, 129);
    WriteCell(taller, 0, 128, Painted(0xFF445566));
    EXPECT_EQ(taller.CountTiles(), 1);
    EXPECT_NE(taller.PeekTile(2), nullptr);
    EXPECT_EQ(ReadCell(taller, 0, 128).colour, 0xFF445566u);
}

TEST(PaintCellMap, WalkChangesTileAfterTheTileRowEnds)
{
    CPaintCellMap map(300, 10);
    CPaintCellNav nav(&map);
    nav.MoveTo(120, 0);
    CPaintCell c = Painted(0xFF808080);
    // Eight writes from x = 120 end at x = 127, the last column of tile 0. The walk must still
    // name tile 0 after the eighth, because it moves to the next tile only when the next cell is
    // used. Moving early would make a tile that nothing is written to.
    for (int i = 0; i < 8; ++i) {
        nav.SetCell(&c);
        EXPECT_EQ(nav.tileIndex, 0) << "cell " << i;
    }
    EXPECT_EQ(map.CountTiles(), 1);
    nav.SetCell(&c);
    EXPECT_EQ(nav.tileIndex, 1);
    EXPECT_EQ(map.CountTiles(), 2);
    EXPECT_EQ(ReadCell(map, 127, 0).colour, 0xFF808080u);
    EXPECT_EQ(ReadCell(map, 128, 0).colour, 0xFF808080u);
    EXPECT_EQ(ReadCell(map, 129, 0).colour, 0u);
}

TEST(PaintCellMap, EmptyValuesAndReadsMakeNoTile)
{
    CPaintCellMap map(300, 300);
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x)
            ASSERT_EQ(nav.NextCell(true), nullptr);
    }
    nav.MoveTo(5, 5);
    EXPECT_EQ(nav.CurrentCell(true), nullptr);
    // Even full wetness makes no tile when a whole cell is set, since wetness without body or
    // visible colour does not count as paint there.
    CPaintCell wetOnly = Painted(0x00FFFFFF, 0, 65535);
    nav.MoveTo(5, 5);
    nav.SetCell(&wetOnly);
    nav.MoveTo(5, 5);
    nav.SetChannel(0x00FFFFFF, eCellColour);
    nav.SetChannel(0, eCellThickness);
    nav.SetCell(nullptr);
    EXPECT_EQ(map.CountTiles(), 0);

    // Any other channel with a value, or a visible colour, makes its tile.
    struct Case {
        eCellChannel channel;
        u32 value;
    } cases[] = { { eCellColour, 0x01000000 }, { eCellThickness, 1 }, { eCellWetness, 1 }, { eCellGloss, 1 },
        { eCellValueLevel, 1 } };
    // Setting one channel follows a different rule from SetCell: here wetness of 1 is enough to
    // make the tile. For colour, 0x01000000 is the smallest visible value, with alpha 1 and no
    // RGB.
    for (const Case& c : cases) {
        CPaintCellMap fresh(50, 50);
        CPaintCellNav writer(&fresh);
        writer.MoveTo(3, 4);
        writer.SetChannel(c.value, c.channel);
        EXPECT_EQ(fresh.CountTiles(), 1) << "channel " << c.channel;
        CPaintCell stored = ReadCell(fresh, 3, 4);
        EXPECT_EQ(CPaintCellNav::ReadChannel(&stored, c.channel), c.value);
    }
}

TEST(PaintCellMap, ConstMapNavigatorNeverMakesTiles)
{
    CPaintCellMap map(200, 200);
    const CPaintCellMap& view = map;
    CPaintCellNav nav(&view);
    nav.MoveTo(0, 0);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(nav.NextCell(false), nullptr);
    EXPECT_EQ(map.CountTiles(), 0);
}

TEST(PaintCellMap, CompactKeepsBodyAndDropsStrayColour)
{
    CPaintCellMap map(256, 128);
    // Tile 0: only a transparent cell with thickness 1.
    WriteCell(map, 10, 10, Painted(0x00000000, 1));
    // Tile 1: made by paint, then overwritten with RGB alone.
    WriteCell(map, 200, 5, Painted(0xFF00FF00));
    // RGB alone would not have made tile 1, so the opaque write has to come first. Overwriting
    // that paint does not remove the tile; it stays until Compact.
    WriteCell(map, 200, 5, Painted(0x0012AB34));
    ASSERT_EQ(map.CountTiles(), 2);
    map.Compact();
    EXPECT_NE(map.PeekTile(0), nullptr);
    EXPECT_EQ(map.PeekTile(1), nullptr);
    EXPECT_EQ(ReadCell(map, 10, 10).thickness, 1);
}

TEST(PaintCellMap, WritesMatchAModelOfTiles)
{
    // An independent model: a cell array plus the set of tiles that exist,
    // applying "a tile is made only for a value that needs one".
    const i32 W = 333, H = 201;
    std::vector<CPaintCell> model(size_t(W) * H, CPaintCell {});
    std::map<int, bool> tiles;
    // Uses the same spare-column grid as the map: 333 / 128 + 1 = 3 tiles a row, so cell (200,
    // 130) lies in tile 1 * 3 + 1 = 4.
    auto tileOf = [&](i32 x, i32 y) { return (y / 128) * (W / 128 + 1) + x / 128; };
    CPaintCellMap map(W, H);
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        i32 x0 = i32(random() % W), y0 = i32(random() % H);
        // The area can reach past the map, for example from x = 300 with a width of 200. The loops
        // therefore go by the walk's own width and height, which must stay inside the map for the
        // model's index to hold.
        CIntRect area(x0, y0, x0 + 1 + i32(random() % 200), y0 + 1 + i32(random() % 50));
        CPaintCellNav nav(&map, &area);
        for (i32 y = 0; y < nav.height; ++y) {
            nav.MoveTo(0, y);
            for (i32 x = 0; x < nav.width; ++x) {
                CPaintCell c {};
                switch (random() % 4) {
                case 0: c.wetness = u16(random()); break;
                case 1: c.colour = u32(random()) & 0x00FFFFFF; break;
                case 2: c.colour = u32(random()); c.thickness = u16(random()); break;
                default: c.gloss = u8(random() | 1); break;
                }
                nav.SetCell(&c);
                i32 X = x0 + x, Y = y0 + y;
                bool needs = (c.colour >> 24) || c.thickness || c.gloss || c.valueLevel;
                int t = tileOf(X, Y);
                // The tile is marked before the cell is stored, so the value that makes a tile is
                // kept too. A value that needs no tile is dropped while the tile is missing, but
                // replaces the old cell once it exists. Nothing takes a tile out of the model
                // again.
                if (needs)
                    tiles[t] = true;
                if (tiles.count(t))
                    model[size_t(Y) * W + X] = c;
            }
        }
    }
    std::vector<u8> dump = cell_fixtures::DumpCells(map);
    for (i32 y = 0; y < H; ++y)
        for (i32 x = 0; x < W; ++x) {
            CPaintCell got;
            memcpy(&got, &dump[(size_t(y) * W + x) * 10], 10);
            ASSERT_TRUE(SameCell(got, model[size_t(y) * W + x])) << x << ", " << y;
        }
    EXPECT_EQ(map.CountTiles(), i32(tiles.size()));
}

TEST(PaintCellMap, ResizeContentMovesByOffset)
{
    struct Case {
        i32 newW, newH, dx, dy;
    } cases[] = { { 300, 200, -10, -10 }, { 300, 200, 17, 130 }, { 100, 90, -150, 3 }, { 500, 400, 0, 0 },
        { 300, 200, 400, 0 } };
    for (const Case& c : cases) {
        CPaintCellMap map(300, 200);
        {
            CPaintCellNav nav(&map);
            for (i32 y = 0; y < 200; ++y) {
                nav.MoveTo(0, y);
                for (i32 x = 0; x < 300; ++x) {
                    CPaintCell p = Pattern(x, y);
                    nav.SetCell(&p);
                }
            }
        }
        CResizeParams params;
        params.width = c.newW;
        params.height = c.newH;
        params.offset = CIntPoint(c.dx, c.dy);
        ASSERT_EQ(map.ResizeContent(params), eSuccess);
        ASSERT_EQ(map.Width(), c.newW);
        ASSERT_EQ(map.Height(), c.newH);
        for (i32 y = 0; y < c.newH; ++y)
            for (i32 x = 0; x < c.newW; ++x) {
                // The offset says where old cell (0, 0) lands. With (17, 130), new cell (17, 130)
                // shows old (0, 0); with (-150, 3), new (0, 3) shows old (150, 0). An offset of
                // 400 moves the whole 300-wide content out, so every cell must read blank.
                i32 ox = x - c.dx, oy = y - c.dy;
                bool inside = ox >= 0 && oy >= 0 && ox < 300 && oy < 200;
                CPaintCell want = inside ? Pattern(ox, oy) : CPaintCell {};
                ASSERT_TRUE(SameCell(ReadCell(map, x, y), want)) << c.dx << "," << c.dy << " at " << x << "," << y;
            }
    }
    CPaintCellMap map(10, 10);
    CResizeParams bad;
    bad.width = -1;
    EXPECT_EQ(map.ResizeContent(bad), eBadParameter);
}

TEST(PaintCellMap, ResizeContentScalesFlatPaintFlat)
{
    // A uniform field stays that colour under any rescale, box or bilinear.
    for (bool linear : { false, true })
        for (i32 size : { 41, 77, 260 }) {
            CPaintCellMap map(130, 130);
            {
                CPaintCellNav nav(&map);
                FillCells(nav, Painted(0xFF336699, 500, 40, 7, 9));
            }
            CResizeParams params { size, size, 1, CIntPoint(), linear ? 1u : 0u };
            ASSERT_EQ(map.ResizeContent(params), eSuccess);
            // Every third cell is enough for a flat field, and at size 260 it still looks on both
            // sides of a tile edge, at 126 and 129.
            for (i32 y = 0; y < size; y += 3)
                for (i32 x = 0; x < size; x += 3)
                    ASSERT_TRUE(SameCell(ReadCell(map, x, y), Painted(0xFF336699, 500, 40, 7, 9)))
                        << size << " at " << x << "," << y;
        }
}

TEST(PaintCellMap, CopyCompactCopiesOnlyPaintedTiles)
{
    CPaintCellMap source(400, 300);
    cell_fixtures::PaintPatches(source, 3, 0.3);
    WriteCell(source, 390, 290, Painted(0x00FFFFFF)); // a tile with stray RGB only
    CPaintCellMap copy;
    ASSERT_EQ(copy.CopyCompactFrom(source), eSuccess);
    EXPECT_EQ(copy.Width(), 400);
    EXPECT_EQ(copy.Height(), 300);
    // The source is compacted only after the copy. Done earlier, it would leave CopyCompactFrom
    // nothing to drop, and the equal tile counts would prove nothing.
    source.Compact();
    EXPECT_EQ(copy.CountTiles(), source.CountTiles());
    EXPECT_EQ(cell_fixtures::DumpCells(copy), cell_fixtures::DumpCells(source));
}

TEST(PaintCellMap, ResizeRefusesGridsPastMemory)
{
    CPaintCellMap map(10, 10);
    EXPECT_EQ(map.Resize(-1, 5), eBadParameter);
    EXPECT_EQ(map.valid, 0u);
    // This size needs 2147483647 / 128 + 1 = 16777216 tiles each way, a count far beyond 32 bits.
    // A refused resize leaves the map invalid with an empty grid, and a later good one must bring
    // it back.
    EXPECT_EQ(map.Resize(INT32_MAX, INT32_MAX), eOutOfMemory);
    EXPECT_EQ(map.valid, 0u);
    EXPECT_EQ(map.TileCount(), 0);
    EXPECT_EQ(map.Resize(6000, 4000), eSuccess);
    EXPECT_EQ(map.CountTiles(), 0);
}

// A tile made to be filled keeps the bytes its slot held (here a deleted
// tile's, its slab kept as a spare), takes only a missing place inside the
// grid, and counts as any other tile.
TEST(PaintCellMap, ATileMadeToFillKeepsItsSlotsBytes)
{
    CPaintCellSlab::Reserve reuse;
    CPaintCellMap map(300, 200);
    CPaintCellMap::CPaintCellTile* first = map.GetTile(0, false);
    ASSERT_NE(first, nullptr);
    // A non-zero byte tells kept memory from cleared memory. The tile must be deleted afterwards,
    // so that its slab is the spare from which the next tile is made.
    memset(first->pixels, 0x3C, size_t(CPaintCellMap::kTileBytes));
    map.DeleteAllTiles();
    ASSERT_EQ(CPaintCellSlab::CountSpares(), 1);
    EXPECT_EQ(map.MakeTileToFill(-1), nullptr);
    EXPECT_EQ(map.MakeTileToFill(map.TileCount()), nullptr);
    CPaintCellMap::CPaintCellTile* filled = map.MakeTileToFill(0);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(map.PeekTile(0), filled);
    EXPECT_EQ(map.CountTiles(), 1);
    // A place that already holds a tile is refused, just as the places outside the grid are.
    EXPECT_EQ(map.MakeTileToFill(0), nullptr);
    for (i64 i = 0; i < CPaintCellMap::kTileBytes; ++i)
        ASSERT_EQ(filled->pixels[i], 0x3C) << i;
    // A tile made the usual way over the same room starts cleared.
    map.DeleteAllTiles();
    CPaintCellMap::CPaintCellTile* cleared = map.GetTile(0, false);
    ASSERT_NE(cleared, nullptr);
    for (i64 i = 0; i < CPaintCellMap::kTileBytes; ++i)
        ASSERT_EQ(cleared->pixels[i], 0) << i;
}

// A fill watch open on a map (a layer read, which makes tiles through
// several walks and for itself): from the first tile the map cannot make,
// every later request is refused without an allocation being tried, the
// watch and the one around it say so, and once they are closed the map
// makes tiles again as soon as there is memory.
TEST(PaintCellMap, AFillWatchEndsTheTriesAtTheFirstRefusal)
{
    CPaintCellMap map(1024, 1024);
    const i32 count = map.TileCount();
    {
        CPaintCellMap::CFillWatch outer(map);
        CappedHooks hooks(CPaintCellMap::BytesForTiles(5) + CPaintCellMap::kTileBytes / 2);
        {
            CPaintCellMap::CFillWatch watch(map);
            // The cap leaves room for five tiles, so places 0 to 4 are filled and the request for
            // place 5 is the first refusal. index then marks the first missing place.
            i32 index = 0;
            while (index < count && map.GetTile(index, false))
                ++index;
            ASSERT_LT(index, count);
            EXPECT_EQ(index, 5);
            EXPECT_TRUE(watch.Refused());
            const i32 refused = hooks.refused;
            for (i32 i = index; i < count; ++i) {
                EXPECT_EQ(map.GetTile(i, false), nullptr);
                EXPECT_EQ(map.MakeTileToFill(i), nullptr);
            }
            CPaintCellNav nav(&map);
            nav.MoveTo(0, 1000);
            // The paint has to be opaque: a value that needs no tile would never ask for one, and
            // the walk would have nothing to be refused.
            const CPaintCell paint = Painted(0xFF804020u);
            nav.SetCell(&paint);
            EXPECT_TRUE(nav.Refused());
            EXPECT_EQ(hooks.refused, refused) << "tiles were tried after the watch was refused";
        }
        EXPECT_TRUE(outer.Refused());
    }
    // The cap and both earlier watches are closed by now, and a new watch starts without their
    // refusal. The places asked for, 80 and 79 of the 81, are still missing, so new tiles really
    // have to be made.
    CPaintCellMap::CFillWatch next(map);
    EXPECT_NE(map.GetTile(count - 1, false), nullptr);
    EXPECT_NE(map.MakeTileToFill(count - 2), nullptr);
    EXPECT_FALSE(next.Refused());
}
