#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintCellSlab.h"
#include "Vorlik/Core/MemHooks.h"
#include "support/CellFixtures.h"

using cell_fixtures::DumpCells;

namespace {

constexpr i64 kTileBytes = CPaintCellMap::kTileBytes;

// Wraps the hooks for its lifetime: every new block is filled with a byte
// that is not zero (as reused memory may be), blocks of a tile's size or
// more are tracked while they are out, and such blocks above `refuseAbove`
// bytes are refused.
class SlabHooks {
public:
    explicit SlabHooks(size_t refuse = SIZE_MAX)
    {
        previousAlloc = MemHookAlloc;
        previousRealloc = MemHookRealloc;
        previousFree = MemHookFree;
        refuseAbove = refuse;
        largeOut.clear();
        largeMade = 0;
        MemHookAlloc = Alloc;
        MemHookRealloc = Realloc;
        MemHookFree = Free;
    }
    ~SlabHooks()
    {
        MemHookAlloc = previousAlloc;
        MemHookRealloc = previousRealloc;
        MemHookFree = previousFree;
    }
    SlabHooks(const SlabHooks&) = delete;
    SlabHooks& operator=(const SlabHooks&) = delete;

    static size_t LargeOut() { return largeOut.size(); }
    static int largeMade;
    static size_t refuseAbove;

private:
    static void* Alloc(size_t bytes)
    {
        if (bytes > refuseAbove)
            return nullptr;
        void* block = previousAlloc(bytes);
        if (block) {
            memset(block, 0xA5, bytes);
            if (i64(bytes) >= kTileBytes) {
                largeOut.insert(block);
                ++largeMade;
            }
        }
        return block;
    }
    static void* Realloc(void* block, size_t bytes)
    {
        void* moved = previousRealloc(block, bytes);
        if (moved) {
            largeOut.erase(block);
            if (i64(bytes) >= kTileBytes)
                largeOut.insert(moved);
        }
        return moved;
    }
    static void Free(void* block)
    {
        largeOut.erase(block);
        previousFree(block);
    }

    static MemAllocFunc previousAlloc;
    static MemReallocFunc previousRealloc;
    static MemFreeFunc previousFree;
    static std::set<void*> largeOut;
};

MemAllocFunc SlabHooks::previousAlloc = nullptr;
MemReallocFunc SlabHooks::previousRealloc = nullptr;
MemFreeFunc SlabHooks::previousFree = nullptr;
std::set<void*> SlabHooks::largeOut;
int SlabHooks::largeMade = 0;
size_t SlabHooks::refuseAbove = SIZE_MAX;

bool Empty(const CPaintCell& c)
{
    return (c.colour >> 24) == 0 && c.thickness == 0 && c.wetness == 0 && c.gloss == 0 && c.valueLevel == 0;
}

// One painted cell in every tile of the map, so each tile exists.
void TouchEveryTile(CPaintCellMap& map, u32 colour)
{
    CPaintCell c { colour, 1, 0, 0, 0 };
    for (i32 y = 0; y < map.Height(); y += CPaintCellMap::kTileSide)
        for (i32 x = 0; x < map.Width(); x += CPaintCellMap::kTileSide) {
            CPaintCellNav nav(&map);
            nav.MoveTo(x, y);
            nav.SetCell(&c);
        }
}

// Whether every byte of every existing tile that lies outside the map is
// zero, as a tile made zero-filled and written only inside the map keeps it.
bool MarginsAreZero(const CPaintCellMap& map)
{
    for (i32 i = 0; i < map.TileCount(); ++i) {
        const CPaintCellMap::CPaintCellTile* tile = map.PeekTile(i);
        if (!tile)
            continue;
        i32 left = (i % map.TilesPerRow()) * CPaintCellMap::kTileSide;
        i32 top = (i / map.TilesPerRow()) * CPaintCellMap::kTileSide;
        for (i32 y = 0; y < CPaintCellMap::kTileSide; ++y)
            for (i32 x = 0; x < CPaintCellMap::kTileSide; ++x) {
                if (left + x < map.Width() && top + y < map.Height())
                    continue;
                const u8* cell = tile->pixels + (i64(y) * CPaintCellMap::kTileSide + x) * CPaintCellMap::kCellBytes;
                for (i32 b = 0; b < CPaintCellMap::kCellBytes; ++b)
                    if (cell[b] != 0)
                        return false;
            }
    }
    return true;
}

}

TEST(PaintCellSlab, HandsOutDistinctSlotsAndTakesThemBack)
{
    EXPECT_EQ(CPaintCellSlab::Make(0, 4), nullptr);
    EXPECT_EQ(CPaintCellSlab::Make(100, 0), nullptr);
    EXPECT_EQ(CPaintCellSlab::Make(100, 65), nullptr);
    EXPECT_EQ(CPaintCellSlab::Make(i64(INT32_MAX) + 1, 1), nullptr);

    for (i32 slots : { 1, 3, 64 }) {
        CPaintCellSlab* slab = CPaintCellSlab::Make(1000, slots);
        ASSERT_NE(slab, nullptr);
        std::vector<u8*> taken;
        for (i32 i = 0; i < slots; ++i) {
            u8* slot = slab->Take();
            ASSERT_NE(slot, nullptr) << slots;
            memset(slot, i + 1, 1000);
            taken.push_back(slot);
        }
        EXPECT_TRUE(slab->IsFull());
        EXPECT_EQ(slab->Take(), nullptr);
        // No slot overlaps another: each kept the byte written into it.
        for (i32 i = 0; i < slots; ++i)
            for (i32 b = 0; b < 1000; b += 333)
                ASSERT_EQ(taken[size_t(i)][b], u8(i + 1));
        // A pointer the slab never gave, or gives back twice, changes nothing.
        u8 stranger = 0;
        slab->Give(&stranger);
        slab->Give(taken[0] + 1);
        EXPECT_EQ(slab->SlotsInUse(), slots);
        slab->Give(taken.back());
        slab->Give(taken.back());
        EXPECT_EQ(slab->SlotsInUse(), slots - 1);
        EXPECT_EQ(slab->Take(), taken.back());
        for (u8* slot : taken)
            slab->Give(slot);
        EXPECT_TRUE(slab->IsEmpty());
        delete slab;
    }
}

TEST(PaintCellSlab, LargeSlabsStartOnAHugePage)
{
    CPaintCellSlab* slab = CPaintCellSlab::Make(kTileBytes, 64);
    ASSERT_NE(slab, nullptr);
    u8* first = slab->Take();
    u8* second = slab->Take();
    EXPECT_EQ(uintptr_t(first) % (2u << 20), 0u);
    EXPECT_GE(second - first, kTileBytes);
    // The last slot's bytes are all writable.
    u8* last = nullptr;
    while (u8* slot = slab->Take())
        last = slot;
    ASSERT_NE(last, nullptr);
    memset(last, 1, size_t(kTileBytes));
    delete slab;
}

TEST(PaintCellSlab, AFilledLayerTakesAFewBlocks)
{
    SlabHooks hooks;
    {
        CPaintCellMap map(2000, 1500);
        TouchEveryTile(map, 0xFF204080);
        // 16 × 12 tiles: slabs of 1, 4, 16, 64, 64 and one more.
        EXPECT_EQ(map.CountTiles(), 192);
        EXPECT_EQ(map.CountSlabs(), 6);
        EXPECT_EQ(SlabHooks::largeMade, 6);
        EXPECT_EQ(SlabHooks::LargeOut(), 6u);
        EXPECT_TRUE(MarginsAreZero(map));
    }
    EXPECT_EQ(SlabHooks::LargeOut(), 0u);
}

// Painting, erasing, compacting, clearing and resizing against a model of
// cells and tiles: tiles made in reused memory start empty, tiles of one
// slab never share cells, and a tile dropped by Compact loses what it held.
TEST(PaintCellSlab, ReusedRoomMatchesAModelOfTiles)
{
    SlabHooks hooks;
    const i32 W = 700, H = 530;
    const i32 columns = W / 128 + 1;
    std::vector<CPaintCell> model(size_t(W) * H, CPaintCell {});
    std::set<int> tiles;
    auto tileOf = [&](i32 x, i32 y) { return (y / 128) * columns + x / 128; };
    CPaintCellMap map(W, H);
    std::mt19937 random(11);
    for (int round = 0; round < 80; ++round) {
        switch (random() % 8) {
        case 0: {
            map.Compact();
            std::set<int> kept;
            for (int t : tiles) {
                bool paint = false;
                for (i32 y = (t / columns) * 128; y < std::min(H, (t / columns + 1) * 128) && !paint; ++y)
                    for (i32 x = (t % columns) * 128; x < std::min(W, (t % columns + 1) * 128) && !paint; ++x)
                        paint = !Empty(model[size_t(y) * W + x]);
                if (paint) {
                    kept.insert(t);
                    continue;
                }
                for (i32 y = (t / columns) * 128; y < std::min(H, (t / columns + 1) * 128); ++y)
                    for (i32 x = (t % columns) * 128; x < std::min(W, (t % columns + 1) * 128); ++x)
                        model[size_t(y) * W + x] = CPaintCell {};
            }
            tiles = kept;
            break;
        }
        case 1:
            if (random() % 3 == 0) {
                map.DeleteAllTiles();
                tiles.clear();
                std::fill(model.begin(), model.end(), CPaintCell {});
            }
            break;
        default: {
            // A rectangle of paint, or of cells that are empty but for stray
            // RGB, which later compacting drops.
            bool erase = random() % 2 == 0;
            i32 x0 = i32(random() % W), y0 = i32(random() % H);
            CIntRect area(x0, y0, x0 + 1 + i32(random() % 400), y0 + 1 + i32(random() % 300));
            CPaintCellNav nav(&map, &area);
            for (i32 y = 0; y < nav.height; ++y) {
                nav.MoveTo(0, y);
                for (i32 x = 0; x < nav.width; ++x) {
                    CPaintCell c {};
                    if (erase)
                        c.colour = u32(random()) & 0x00FFFFFF;
                    else
                        c = CPaintCell { u32(random()) | 0x01000000u, u16(random()), u16(random()), u8(random()),
                            u8(random()) };
                    nav.SetCell(&c);
                    i32 X = nav.rect.left + x, Y = nav.rect.top + y;
                    if (!erase)
                        tiles.insert(tileOf(X, Y));
                    if (tiles.count(tileOf(X, Y)))
                        model[size_t(Y) * W + X] = c;
                }
            }
            break;
        }
        }
        std::vector<u8> dump = DumpCells(map);
        for (size_t i = 0; i < model.size(); ++i) {
            CPaintCell got;
            memcpy(&got, &dump[i * 10], 10);
            ASSERT_TRUE(cell_fixtures::SameCell(got, model[i])) << "round " << round << " cell " << i;
        }
        ASSERT_EQ(map.CountTiles(), i32(tiles.size())) << "round " << round;
        ASSERT_TRUE(MarginsAreZero(map)) << "round " << round;
        // Every block out holds tiles: slabs whose tiles are gone went back.
        ASSERT_EQ(SlabHooks::LargeOut(), size_t(map.CountSlabs())) << "round " << round;
    }
}

TEST(PaintCellSlab, FreedTilesGiveTheirRoomBack)
{
    SlabHooks hooks;
    CPaintCellMap map(2000, 1500);
    TouchEveryTile(map, 0xFF000001);
    ASSERT_EQ(SlabHooks::LargeOut(), 6u);

    // Half the tiles lose their paint and are compacted away; painting them
    // again takes their room in the slabs instead of new blocks.
    CPaintCell stray { 0x00FFFFFF, 0, 0, 0, 0 };
    for (i32 y = 0; y < 1500; y += 256) {
        CIntRect band(0, y, 2000, std::min(1500, y + 128));
        CPaintCellNav nav(&map, &band);
        for (i32 row = 0; row < nav.height; ++row) {
            nav.MoveTo(0, row);
            for (i32 x = 0; x < nav.width; ++x)
                nav.SetCell(&stray);
        }
    }
    map.Compact();
    EXPECT_EQ(map.CountTiles(), 96);
    // The slabs of one and of four tiles held only tiles of the first row.
    EXPECT_EQ(map.CountSlabs(), 4);
    EXPECT_EQ(SlabHooks::LargeOut(), 4u);
    int made = SlabHooks::largeMade;
    TouchEveryTile(map, 0xFF000002);
    EXPECT_EQ(map.CountTiles(), 192);
    EXPECT_EQ(SlabHooks::largeMade, made);
    EXPECT_EQ(SlabHooks::LargeOut(), 4u);
    EXPECT_TRUE(MarginsAreZero(map));

    // Clearing, or sizing the grid anew, gives every block back.
    map.DeleteAllTiles();
    EXPECT_EQ(SlabHooks::LargeOut(), 0u);
    EXPECT_EQ(map.CountSlabs(), 0);
    TouchEveryTile(map, 0xFF000003);
    EXPECT_EQ(map.Resize(300, 300), eSuccess);
    EXPECT_EQ(SlabHooks::LargeOut(), 0u);
}

TEST(PaintCellSlab, ResizeContentTakesOverTheNewSlabs)
{
    SlabHooks hooks;
    CPaintCellMap map(900, 700);
    cell_fixtures::PaintPatches(map, 5, 0.8);
    std::vector<u8> before = DumpCells(map);
    CResizeParams params { 900, 700, 0, CIntPoint(130, -140), 0 };
    ASSERT_EQ(map.ResizeContent(params), eSuccess);
    EXPECT_EQ(SlabHooks::LargeOut(), size_t(map.CountSlabs()));
    std::vector<u8> after = DumpCells(map);
    for (i32 y = 0; y < 700; ++y)
        for (i32 x = 0; x < 900; ++x) {
            i32 sx = x - 130, sy = y + 140;
            const u8* got = &after[(size_t(y) * 900 + x) * 10];
            std::vector<u8> want(10, 0);
            if (sx >= 0 && sy < 700)
                memcpy(want.data(), &before[(size_t(sy) * 900 + sx) * 10], 10);
            ASSERT_EQ(memcmp(got, want.data(), 10), 0) << x << ", " << y;
        }
    EXPECT_TRUE(MarginsAreZero(map));
    map.Compact();
    EXPECT_EQ(SlabHooks::LargeOut(), size_t(map.CountSlabs()));
}

TEST(PaintCellSlab, ATileMadeAnewLeavesItsSlab)
{
    SlabHooks hooks;
    {
        CPaintCellMap map(300, 300);
        CPaintCellMap::CPaintCellTile* tile = map.GetTile(4, false);
        ASSERT_NE(tile, nullptr);
        ASSERT_EQ(tile->Create(128, 128), eSuccess);
        ASSERT_NE(tile->pixels, nullptr);
        memset(tile->pixels, 0, size_t(kTileBytes));
        CPaintCell c { 0xFF00FF00, 3, 0, 0, 0 };
        CPaintCellNav nav(&map);
        nav.MoveTo(200, 200);
        nav.SetCell(&c);
        EXPECT_EQ(nav.tileIndex, 4);
        nav.Unlock();
        // The tile's own block and the next tile's slab are both out.
        map.GetTile(0, false);
        EXPECT_EQ(map.CountTiles(), 2);
        map.Compact();
        EXPECT_EQ(map.CountTiles(), 1);
        EXPECT_EQ(map.PeekTile(4), tile);
    }
    EXPECT_EQ(SlabHooks::LargeOut(), 0u);
}

TEST(PaintCellSlab, ShortOfMemoryTilesComeOneByOneOrNotAtAll)
{
    {
        // Blocks above 1 MB refused: every tile still comes, in a slab of
        // its own.
        SlabHooks hooks(1u << 20);
        CPaintCellMap map(1000, 600);
        TouchEveryTile(map, 0xFF112233);
        EXPECT_EQ(map.CountTiles(), 40);
        EXPECT_EQ(SlabHooks::LargeOut(), size_t(map.CountSlabs()));
        EXPECT_EQ(DumpCells(map)[0], 0x33);
    }
    SlabHooks hooks(size_t(kTileBytes) - 1);
    CPaintCellMap map(300, 300);
    EXPECT_EQ(map.GetTile(0, false), nullptr);
    CPaintCell c { 0xFF010203, 1, 0, 0, 0 };
    CPaintCellNav nav(&map);
    nav.MoveTo(5, 5);
    nav.SetCell(&c);
    nav.Unlock();
    EXPECT_EQ(map.CountTiles(), 0);
    EXPECT_EQ(map.CountSlabs(), 0);
    SlabHooks::refuseAbove = SIZE_MAX;
    nav.MoveTo(5, 5);
    nav.SetCell(&c);
    nav.Unlock();
    EXPECT_EQ(map.CountTiles(), 1);
}

// While a reserve lives, a map's emptied slabs wait for the next maps
// instead of going back; their tiles start empty all the same, and the
// last reserve to end gives back what nobody took.
TEST(PaintCellSlab, AReserveHandsOnePaintingsRoomToTheNext)
{
    SlabHooks hooks;
    {
        CPaintCellSlab::Reserve outer;
        auto old = std::make_unique<CPaintCellMap>(2000, 1500);
        TouchEveryTile(*old, 0xFF000001);
        for (i32 t = 0; t < old->TileCount(); ++t)
            memset(old->PeekTile(t)->pixels, 0x5A, size_t(kTileBytes));
        ASSERT_EQ(SlabHooks::largeMade, 6);
        old.reset();
        EXPECT_EQ(CPaintCellSlab::CountSpares(), 6);
        EXPECT_EQ(SlabHooks::LargeOut(), 6u);

        CPaintCellMap smaller(900, 700);
        {
            CPaintCellSlab::Reserve inner;
            TouchEveryTile(smaller, 0xFF0000FF);
        }
        // The 8 × 6 tiles took spares, no new block, and the inner reserve
        // left the other spares alone.
        EXPECT_EQ(SlabHooks::largeMade, 6);
        EXPECT_GT(CPaintCellSlab::CountSpares(), 0);
        EXPECT_EQ(CPaintCellSlab::CountSpares() + smaller.CountSlabs(), 6);
        std::vector<u8> cells = DumpCells(smaller);
        for (i32 y = 0; y < 700; ++y)
            for (i32 x = 0; x < 900; ++x) {
                bool touched = x % 128 == 0 && y % 128 == 0;
                CPaintCell got;
                memcpy(&got, &cells[(size_t(y) * 900 + x) * 10], 10);
                ASSERT_EQ(got.colour, touched ? 0xFF0000FFu : 0u) << x << ", " << y;
                ASSERT_EQ(got.thickness, touched ? 1 : 0) << x << ", " << y;
                ASSERT_TRUE(touched || Empty(got)) << x << ", " << y;
            }
        EXPECT_TRUE(MarginsAreZero(smaller));
        // Emptying the new map hands its slab back to the spares too.
        smaller.DeleteAllTiles();
        EXPECT_EQ(CPaintCellSlab::CountSpares(), 6);
        TouchEveryTile(smaller, 0xFF00FF00);
        EXPECT_TRUE(MarginsAreZero(smaller));
    }
    EXPECT_EQ(CPaintCellSlab::CountSpares(), 0);
    EXPECT_EQ(SlabHooks::LargeOut(), 0u);

    // Without a reserve an emptied slab goes back at once.
    CPaintCellMap alone(300, 300);
    TouchEveryTile(alone, 0xFF000001);
    alone.DeleteAllTiles();
    EXPECT_EQ(CPaintCellSlab::CountSpares(), 0);
    EXPECT_EQ(SlabHooks::LargeOut(), 0u);
}

// A reader's working memory: given back without a reserve it goes at once;
// while one lives the largest block waits for the next reader, who takes it
// whole when it is large enough, and the last reserve frees it.
TEST(PaintCellSlab, ScratchWaitsForTheNextReaderWhileAReserveLives)
{
    SlabHooks hooks;
    i64 got = 0;
    u8* alone = CPaintCellSlab::TakeScratch(200000, &got);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(got, 200000);
    CPaintCellSlab::GiveScratch(alone, got);
    EXPECT_EQ(CPaintCellSlab::KeptScratch(), 0);
    EXPECT_EQ(SlabHooks::LargeOut(), 0u);
    {
        CPaintCellSlab::Reserve reuse;
        u8* first = CPaintCellSlab::TakeScratch(300000, &got);
        ASSERT_NE(first, nullptr);
        CPaintCellSlab::GiveScratch(first, got);
        EXPECT_EQ(CPaintCellSlab::KeptScratch(), 300000);
        int made = SlabHooks::largeMade;
        // A smaller ask takes the kept block whole.
        u8* again = CPaintCellSlab::TakeScratch(200000, &got);
        EXPECT_EQ(again, first);
        EXPECT_EQ(got, 300000);
        EXPECT_EQ(SlabHooks::largeMade, made);
        EXPECT_EQ(CPaintCellSlab::KeptScratch(), 0);
        // A larger one gets a block of its own; the larger of the two stays.
        u8* larger = CPaintCellSlab::TakeScratch(400000, &got);
        ASSERT_NE(larger, nullptr);
        EXPECT_NE(larger, first);
        CPaintCellSlab::GiveScratch(larger, got);
        CPaintCellSlab::GiveScratch(again, 300000);
        EXPECT_EQ(CPaintCellSlab::KeptScratch(), 400000);
        EXPECT_EQ(SlabHooks::LargeOut(), 1u);
    }
    EXPECT_EQ(CPaintCellSlab::KeptScratch(), 0);
    EXPECT_EQ(SlabHooks::LargeOut(), 0u);
    // Out of memory: nothing, and nothing to give back.
    SlabHooks::refuseAbove = 100000;
    EXPECT_EQ(CPaintCellSlab::TakeScratch(200000, &got), nullptr);
    EXPECT_EQ(got, 0);
    CPaintCellSlab::GiveScratch(nullptr, 0);
    SlabHooks::refuseAbove = SIZE_MAX;
}
