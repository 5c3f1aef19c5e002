/*
 * Checks the routines that fill a cell map from an image or from another map against values worked
 * out on their own. For the image and scaling tests, Python scripts write the expected values to a
 * file in a temporary folder, and the test reads them back and compares cell by cell. A script's
 * status or output size is checked before its bytes are indexed, since a failed run leaves them
 * missing. The other tests work out the expected cells in place, from coordinates or from the
 * source map.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellTransfer.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/CappedHooks.h"
#include "support/CellFixtures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"
#include "support/Oracles.h"

using namespace cell_fixtures;

namespace {

// Pillow's RGBA bytes of an image file, with its size.
struct Rgba {
    // Both stay 0 when the script fails, so a check on width catches that before At reads the
    // empty bytes.
    int width = 0, height = 0;
    std::vector<u8> bytes;
    CPixel At(int x, int y) const
    {
        // The bytes run R, G, B, A, while MakePixel takes alpha first. In a 96-wide image, pixel
        // (2, 1) starts at byte (96 + 2) * 4 = 392.
        const u8* p = &bytes[(size_t(y) * width + x) * 4];
        return MakePixel(p[3], p[0], p[1], p[2]);
    }
};

// The script prints the size and leaves the pixels in the file raw, so raw must be the same path
// that the arguments name. A non-zero status gives back an empty Rgba.
Rgba PillowRgba(const std::vector<std::string>& arguments, const std::string& raw)
{
    Rgba out;
    int status = -1;
    std::string text = RunPythonScript(SupportScript("pillow_cells.py"), arguments, &status);
    if (status != 0)
        return out;
    std::istringstream(text) >> out.width >> out.height;
    out.bytes = ReadFileBytes(raw);
    return out;
}

bool LoadImage(const std::string& path, CImage& image)
{
    vCFRef ref(Utf8String(path));
    return LoadImageFromRef(&ref, &image) == eSuccess;
}

// Opens a new read-only walk on each call, so calls can come in any order. A place with no tile
// gives a null cell and reads as 0, the same as a stored transparent black.
CPixel CellColour(const CPaintCellMap& map, i32 x, i32 y)
{
    CPaintCellNav nav(&map);
    nav.MoveTo(x, y);
    const CPaintCell* c = nav.NextCell(true);
    return c ? c->colour : 0;
}

// Keeps the largest difference among the four bytes, not their sum: 0xFF102030 against 0xFF112233
// differs by 0, 1, 2 and 3, so the answer is 3. Alpha counts like the colours.
int ChannelDistance(CPixel a, CPixel b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return worst;
}

}

// The factors divide both 96 and 72, giving 48x36, 32x24, 24x18 and 16x12, so each cell covers a
// whole block of source pixels. One unit of difference per channel is allowed for rounding.
TEST(CellTransfer, ReductionsAgreeWithPillow)
{
    TempFolder folder;
    std::string png = folder.Path("source.png");
    int status = -1;
    RunPythonScript(SupportScript("pillow_cells.py"), { "make", png, "96", "72", "5" }, &status);
    ASSERT_EQ(status, 0);
    CImage image;
    ASSERT_TRUE(LoadImage(png, image));
    CImNav pixels(&image);
    for (int factor : { 2, 3, 4, 6 }) {
        std::string raw = folder.Path("reduced.raw");
        Rgba want = PillowRgba({ "reduce", png, std::to_string(factor), raw }, raw);
        ASSERT_EQ(want.width, 96 / factor);
        CPaintCellMap map(96 / factor, 72 / factor);
        CPaintCellNav nav(&map);
        ScaleImageToCells(nav, pixels);
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x)
                ASSERT_LE(ChannelDistance(CellColour(map, x, y), want.At(x, y)), 1)
                    << "factor " << factor << " at " << x << "," << y;
    }
}

// At 150 by 131 the map runs past column and row 128, so both transfers cross tile edges each way.
// Scaling to the same size has to be as exact as the copy.
TEST(CellTransfer, SameSizeScaleAndCopyKeepEveryPixel)
{
    TempFolder folder;
    std::string png = folder.Path("source.png");
    int status = -1;
    RunPythonScript(SupportScript("pillow_cells.py"), { "make", png, "150", "131", "9" }, &status);
    ASSERT_EQ(status, 0);
    CImage image;
    ASSERT_TRUE(LoadImage(png, image));
    CImNav pixels(&image);
    std::string raw = folder.Path("pixels.raw");
    Rgba want = PillowRgba({ "rgba", png, raw }, raw);
    ASSERT_EQ(want.width, 150);
    CPaintCellMap scaled(150, 131), copied(150, 131);
    CPaintCellNav toScaled(&scaled), toCopied(&copied);
    ScaleImageToCells(toScaled, pixels);
    CopyImageToCells(toCopied, pixels);
    for (int y = 0; y < 131; ++y)
        for (int x = 0; x < 150; ++x) {
            ASSERT_EQ(CellColour(copied, x, y), want.At(x, y)) << x << "," << y;
            ASSERT_EQ(CellColour(scaled, x, y), want.At(x, y)) << x << "," << y;
        }
}

TEST(CellTransfer, CorpusImagesSurviveCopying)
{
    REQUIRE_CORPORA();
    std::vector<std::string> files;
    std::string png = CorporaPath("pngsuite/png/");
    for (const char* name : { "basn6a08.png", "basi6a08.png", "basn4a08.png", "bgan6a16.png", "basn6a16.png" })
        files.push_back(png + name);
    files.push_back(CorporaPath("jpeg/libjpeg-turbo/testorig.jpg"));
    for (const std::string& path : files) {
        CImage image;
        ASSERT_TRUE(LoadImage(path, image)) << path;
        TempFolder folder;
        std::string raw = folder.Path("pixels.raw");
        Rgba want = PillowRgba({ "rgba", path, raw }, raw);
        ASSERT_EQ(want.width, image.width) << path;
        CPaintCellMap map(image.width, image.height);
        CPaintCellNav nav(&map);
        CImNav pixels(&image);
        CopyImageToCells(nav, pixels);
        bool jpeg = path.ends_with(".jpg");
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                CPixel got = CellColour(map, x, y);
                CPixel expected = want.At(x, y);
                // A colour with alpha 0 makes no tile by itself, so its RGB may be gone and
                // CellColour then gives 0. Only the alpha can be compared for such pixels.
                if (PixelAlpha(expected) == 0) {
                    ASSERT_EQ(PixelAlpha(got), 0u) << path;
                    continue;
                }
                // Two JPEG decoders may differ by a unit or two.
                ASSERT_LE(ChannelDistance(got, expected), jpeg ? 3 : 1) << path << " at " << x << "," << y;
            }
    }
}

TEST(CellTransfer, TiledFillAnchors)
{
    // A 5 × 3 image of distinct pixels tiled over 12 × 7 cells: the cell
    // (x, y) shows pixel ((sx + x) mod 5, (sy + y) mod 3).
    CImage image(5, 3);
    CImNav pixels(&image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            pixels.Row32(y)[x] = MakePixel(255, u32(x), u32(y), 7);
    // sx and sy name the image pixel expected in cell (0, 0). With 12 mod 5 = 2 and 7 mod 3 = 1,
    // anchor 1 starts at column 5 - 2 - 1 = 2 and anchor 2 at row 3 - 1 - 1 = 1; anchor 3 joins
    // the two. Anchor 4 halves the leftover room first: 7 / 2 = 3 gives column 1, and 4 / 2 = 2
    // gives row 0.
    struct Case {
        i32 anchor, sx, sy;
    } cases[] = { { 0, 0, 0 }, { 1, 5 - 12 % 5 - 1, 0 }, { 2, 0, 3 - 7 % 3 - 1 }, { 3, 2, 1 },
        { 4, 5 - ((12 - 5) / 2) % 5 - 1, 3 - ((7 - 3) / 2) % 3 - 1 } };
    for (const Case& c : cases) {
        CPaintCellMap map(12, 7);
        CPaintCellNav nav(&map);
        FillCellsTiled(nav, pixels, c.anchor);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(CellColour(map, x, y), MakePixel(255, u32((c.sx + x) % 5), u32((c.sy + y) % 3), 7))
                    << "anchor " << c.anchor << " at " << x << "," << y;
    }
}

// Every fill into a map whose tiles run out part way (allocations capped at
// the slabs of 21 tiles of the 128 it needs) ends at the row where the first
// tile was refused: it answers 5 after the two refused allocations of that
// tile, not two more per cell left, and no tile below that row is made. The
// same fill with the memory back, through a new walk, fills the whole map.
TEST(CellTransfer, EveryFillEndsAtItsFirstRefusedTile)
{
    // These sizes make 8 by 16 tiles. The image pixels all get alpha 255, so a fill from them
    // needs every tile it passes.
    constexpr i32 kWidth = 1024, kHeight = 2048;
    CImage whole(kWidth, kHeight), half(kWidth / 2, kHeight / 2), tile(16, 16);
    for (CImage* image : { &whole, &half, &tile })
        for (i32 y = 0; y < image->height; ++y)
            for (i32 x = 0; x < image->width; ++x)
                image->PixelRow(y)[x] = MakePixel(255, u32(x & 255), u32(y & 255), 90);
    // Painted before any cap is set, so running out of memory later hits the target map and not
    // these.
    CPaintCellMap source(kWidth, kHeight), halfSource(kWidth / 2, kHeight / 2);
    FillMapPaint(source, 3);
    FillMapPaint(halfSource, 4);
    using Fill = std::function<eResult(CPaintCellNav&)>;
    struct Case {
        const char* name;
        Fill fill;
    };
    // Each fill is wrapped to take only the target walk, so one loop can run them all, first under
    // the cap and then without it.
    const Case cases[] = {
        { "FillCells", [](CPaintCellNav& to) { return FillCells(to, CPaintCell { 0xFF102030u, 40, 0, 2, 0 }); } },
        { "CopyImageToCells", [&](CPaintCellNav& to) { return CopyImageToCells(to, CImNav(&whole)); } },
        { "FillCellsTiled", [&](CPaintCellNav& to) { return FillCellsTiled(to, CImNav(&tile), 4); } },
        { "ScaleImageToCells", [&](CPaintCellNav& to) { return ScaleImageToCells(to, CImNav(&half)); } },
        { "CopyCells", [&](CPaintCellNav& to) {
             CPaintCellNav from(static_cast<const CPaintCellMap*>(&source));
             return CopyCells(to, from);
         } },
        { "ScaleCells", [&](CPaintCellNav& to) {
             CPaintCellNav from(static_cast<const CPaintCellMap*>(&halfSource));
             return ScaleCells(to, from, true);
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(kWidth, kHeight);
        {
            // Half a tile beyond the 21 is too little for another whole one. The cap ends with
            // this block, so the second fill below has its memory back.
            CappedHooks hooks(CPaintCellMap::BytesForTiles(21) + CPaintCellMap::kTileBytes / 2);
            CPaintCellNav nav(&map);
            EXPECT_EQ(c.fill(nav), eOutOfMemory);
            EXPECT_TRUE(nav.Refused());
            EXPECT_GT(hooks.refused, 0);
            EXPECT_LE(hooks.refused, 4) << "tiles were tried again after the first refusal";
        }
        const i32 made = map.CountTiles();
        EXPECT_GT(made, 0);
        EXPECT_LT(made, 40);
        const i32 lastTileRow = (kHeight - 1) >> CPaintCellMap::kTileShift;
        // The grid has a spare column, so TilesPerRow is 9 though a fill uses 8. With 21 tiles
        // made, the fill stopped in row 2 (8 + 8 + 5); the check starts at row 21 / 9 + 2 = 4 and
        // runs to row 15.
        for (i32 row = (made / map.TilesPerRow()) + 2; row <= lastTileRow; ++row)
            for (i32 column = 0; column < map.TilesPerRow(); ++column)
                ASSERT_EQ(map.PeekTile(row * map.TilesPerRow() + column), nullptr) << column << "," << row;
        // The first walk remembers its refusal, so the second try needs its own. It runs over the
        // tiles already made and must end with 8 * 16 = 128.
        CPaintCellNav again(&map);
        EXPECT_EQ(c.fill(again), eSuccess);
        EXPECT_FALSE(again.Refused());
        EXPECT_EQ(map.CountTiles(), (kWidth >> 7) * (kHeight >> 7));
    }
}

TEST(CellTransfer, CopyCellsCoversTheSmallerArea)
{
    CPaintCellMap source(50, 40), target(30, 60);
    PaintPatches(source, 4, 1.0);
    // The areas are 40 by 35 and 28 by 57, so the copy covers 28 by 35. Target cell (2, 3) takes
    // source cell (10, 5), and the last one, (29, 37), takes (37, 39).
    CIntRect from(10, 5, 50, 40), to(2, 3, 30, 60);
    CPaintCellNav src(&source, &from), dst(&target, &to);
    EXPECT_EQ(CopyCells(dst, src), eSuccess);
    std::vector<u8> a = DumpCells(source), b = DumpCells(target);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 30; ++x) {
            bool inside = x >= 2 && y >= 3 && x - 2 < 28 && y - 3 < 35;
            CPaintCell got, want {};
            memcpy(&got, &b[(size_t(y) * 30 + x) * 10], 10);
            if (inside)
                memcpy(&want, &a[(size_t(y - 3 + 5) * 50 + (x - 2 + 10)) * 10], 10);
            // Cells carrying only wetness are not copied into missing tiles.
            bool needsTile = (want.colour >> 24) || want.thickness || want.gloss || want.valueLevel;
            // Wetness alone survives only where another cell has made the tile, so both outcomes
            // are accepted. Cells outside the copied area also pass through here, and still fail
            // if they gained thickness or visible colour.
            if (!needsTile && got.thickness == 0 && (got.colour >> 24) == 0)
                continue;
            ASSERT_TRUE(SameCell(got, want)) << x << "," << y;
        }
}

TEST(CellTransfer, ScaleCellsMatchesTheRescalingRules)
{
    // Opaque cells (so none is empty) with random amounts; the independent
    // script rescales the amounts from the rules alone.
    std::mt19937 random(23);
    const i32 sw = 37, sh = 23;
    CPaintCellMap source(sw, sh);
    std::vector<u8> amounts;
    {
        CPaintCellNav nav(&source);
        for (i32 y = 0; y < sh; ++y) {
            nav.MoveTo(0, y);
            for (i32 x = 0; x < sw; ++x) {
                CPaintCell c { 0xFF808080u, u16(random()), u16(random()), u8(random()), u8(random()) };
                nav.SetCell(&c);
                // Each amount goes out as two bytes, low byte first, with gloss and value level
                // widened to match. That makes 8 bytes a cell, while DumpCells below gives 10
                // because it includes the colour.
                for (u16 v : { c.thickness, c.wetness, u16(c.gloss), u16(c.valueLevel) }) {
                    amounts.push_back(u8(v));
                    amounts.push_back(u8(v >> 8));
                }
            }
        }
    }
    TempFolder folder;
    std::string in = folder.Path("cells.bin"), out = folder.Path("scaled.bin");
    ASSERT_TRUE(WriteFileBytes(in, amounts));
    // The sizes grow both ways, shrink both ways, stay the same, and in 100 by 9 grow one way
    // while shrinking the other.
    struct Case {
        i32 dw, dh;
    } cases[] = { { 50, 40 }, { 80, 60 }, { 30, 20 }, { 37, 23 }, { 12, 7 }, { 100, 9 } };
    for (const Case& c : cases)
        for (bool linear : { true, false }) {
            int status = -1;
            RunPythonScript(SupportScript("scale_cells_oracle.py"),
                { in, std::to_string(sw), std::to_string(sh), std::to_string(c.dw), std::to_string(c.dh),
                    linear ? "1" : "0", out },
                &status);
            ASSERT_EQ(status, 0);
            std::vector<u8> want = ReadFileBytes(out);
            ASSERT_EQ(want.size(), size_t(c.dw * c.dh * 8));
            CPaintCellMap target(c.dw, c.dh);
            CPaintCellNav to(&target);
            CPaintCellNav from(static_cast<const CPaintCellMap*>(&source));
            ASSERT_EQ(ScaleCells(to, from, linear), eSuccess);
            std::vector<u8> got = DumpCells(target);
            for (i32 i = 0; i < c.dw * c.dh; ++i) {
                u16 expect[4];
                memcpy(expect, &want[size_t(i) * 8], 8);
                CPaintCell cell;
                memcpy(&cell, &got[size_t(i) * 10], 10);
                ASSERT_EQ(cell.thickness, expect[0]) << c.dw << "x" << c.dh << " linear " << linear << " cell " << i;
                ASSERT_EQ(cell.wetness, expect[1]) << c.dw << "x" << c.dh << " cell " << i;
                ASSERT_EQ(cell.gloss, expect[2]) << c.dw << "x" << c.dh << " cell " << i;
                ASSERT_EQ(cell.valueLevel, expect[3]) << c.dw << "x" << c.dh << " cell " << i;
            }
        }
}

TEST(CellTransfer, BilinearImageScalingMatchesTheRescalingRules)
{
    TempFolder folder;
    std::string png = folder.Path("small.png");
    int status = -1;
    RunPythonScript(SupportScript("pillow_cells.py"), { "make", png, "23", "17", "12" }, &status);
    ASSERT_EQ(status, 0);
    CImage image;
    ASSERT_TRUE(LoadImage(png, image));
    CImNav pixels(&image);
    // No size is smaller than the 23 by 17 source in either direction, so this covers enlarging,
    // where ReductionsAgreeWithPillow covers shrinking.
    struct Case {
        i32 w, h;
    } cases[] = { { 50, 40 }, { 70, 18 }, { 30, 20 }, { 23, 17 }, { 40, 33 } };
    for (const Case& c : cases) {
        std::string out = folder.Path("scaled.rgb");
        RunPythonScript(SupportScript("scale_image_oracle.py"), { png, std::to_string(c.w), std::to_string(c.h), out },
            &status);
        ASSERT_EQ(status, 0);
        std::vector<u8> want = ReadFileBytes(out);
        ASSERT_EQ(want.size(), size_t(c.w * c.h * 3));
        CPaintCellMap map(c.w, c.h);
        CPaintCellNav nav(&map);
        ScaleImageToCells(nav, pixels);
        for (i32 y = 0; y < c.h; ++y)
            for (i32 x = 0; x < c.w; ++x) {
                // The script's output has no alpha, so 3 bytes make a pixel and the expected alpha
                // is a fixed 255. The match must be exact, without the unit allowed against
                // Pillow.
                const u8* rgb = &want[size_t(y * c.w + x) * 3];
                ASSERT_EQ(CellColour(map, x, y), MakePixel(255, rgb[0], rgb[1], rgb[2]))
                    << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}
