#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "support/CellFixtures.h"
#include "support/FakeAppServices.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

void Flood(CLayer& layer, CPixel colour)
{
    CPaintCellNav nav(layer.GetCellMap());
    CPaintCell c { colour, 0, 0, 0, 0 };
    for (i32 y = 0; y < layer.GetHeight(); ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < layer.GetWidth(); ++x)
            nav.SetCell(&c);
    }
}

// Restores the display size the layer class keeps for every layer.
class LayerPaintTest : public ::testing::Test {
protected:
    void TearDown() override { CLayer::displaySize = CIntPoint(); }
};

}

TEST_F(LayerPaintTest, ReliefNeedsEveryCellCovered)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(20, 12), eSuccess);
    Flood(layer, 0xFF808080);
    CPaintCellNav nav(layer.GetCellMap());
    nav.MoveTo(7, 5);
    CPaintCell hole { 0x00808080, 0, 0, 0, 0 };
    nav.SetCell(&hole);
    nav.Unlock();
    std::vector<u8> before = cell_fixtures::DumpCells(*layer.GetCellMap());
    ASSERT_EQ(layer.RaisePaintRelief(60), eSuccess);
    EXPECT_EQ(cell_fixtures::DumpCells(*layer.GetCellMap()), before);

    Flood(layer, 0xFE102030);
    ASSERT_EQ(layer.RaisePaintRelief(60), eSuccess);
    CPaintCellNav read(static_cast<const CPaintCellMap*>(layer.GetCellMap()));
    for (i32 y = 0; y < 12; ++y) {
        read.MoveTo(0, y);
        for (i32 x = 0; x < 20; ++x) {
            const CPaintCell* c = read.NextCell(true);
            ASSERT_NE(c, nullptr);
            EXPECT_GE(c->thickness, 60);
            EXPECT_EQ(c->gloss, 250);
            EXPECT_EQ(c->wetness, 65535);
            EXPECT_EQ(c->valueLevel, 0);
        }
    }
}

// A copied private paper image ends in the image pool, shared by both
// layers and freed by the pool alone (the leak checker sees the rest).
TEST_F(LayerPaintTest, CopyingSharesAPooledPaper)
{
    FakeAppServices app;
    CLayer source;
    ASSERT_EQ(source.ResizeCells(10, 10), eSuccess);
    CImage8* paper = new CImage8(4, 4);
    source.SetPaperImage(paper);
    source.opacity = 0.5f;
    source.blendMode = 7;
    Flood(source, 0xFF445566);
    {
        CLayer copy;
        ASSERT_EQ(copy.CopyFrom(source), eSuccess);
        EXPECT_EQ(copy.GetPaperImage(), paper);
        EXPECT_TRUE(paper->pooled);
        EXPECT_EQ(copy.opacity, 0.5f);
        EXPECT_EQ(copy.blendMode, 7u);
        EXPECT_EQ(cell_fixtures::DumpCells(*copy.GetCellMap()), cell_fixtures::DumpCells(*source.GetCellMap()));
    }
    EXPECT_EQ(app.pools[kImagePool].objects.count, 1);
    EXPECT_EQ(source.GetPaperImage(), paper);
}

TEST_F(LayerPaintTest, EmptyThumbnailIsACentredCheckerboardUnderThePaper)
{
    for (u32 fill : { 0u, 1u }) {
        CLayer::displaySize = CIntPoint(37, 22);
        CLayer layer;
        layer.paperFill = fill;
        layer.paperColour = 0xFF2040A0;
        layer.paperOpacity = 0.5f;
        ASSERT_EQ(layer.ResizeCells(74, 44), eSuccess);
        ASSERT_EQ(layer.InvalidateAll(), eSuccess);
        const CImage& image = *layer.GetDisplayImage();
        u32 paperAlpha = ((u32(128) + 1) * 255) >> 8;
        for (i32 y = 0; y < 22; ++y)
            for (i32 x = 0; x < 37; ++x) {
                bool a = ((x + 18) / 4 + (y + 11) / 4) % 2 == 0;
                CPixel want = a ? CLayer::checkerColourA : CLayer::checkerColourB;
                if (fill) {
                    CPixel paper = PixelWithAlpha(0xFF2040A0, paperAlpha);
                    BlendPixelOverOpaque(&want, &paper);
                }
                ASSERT_EQ(image.PixelRow(y)[x], want) << fill << " " << x << "," << y;
            }
    }
}

// The thumbnail of an opaque painting is its box reduction.
TEST_F(LayerPaintTest, ThumbnailOfAnOpaqueLayerIsItsBoxReduction)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const i32 w = 4000, h = 3000;
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(w, h), eSuccess);
    std::vector<u8> rgb(size_t(w) * h * 3);
    std::mt19937 random(12);
    CPaintCellNav nav(layer.GetCellMap());
    for (i32 y = 0; y < h; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < w; ++x) {
            // Smooth bands with noise, so boxes differ from each other.
            u8 r = u8((x / 7 + random() % 40) & 255), g = u8((y / 5 + random() % 40) & 255), b = u8((x + y) / 29);
            CPaintCell c { MakePixel(255, r, g, b), 0, 0, 0, 0 };
            nav.SetCell(&c);
            u8* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    nav.Unlock();
    ASSERT_EQ(layer.ResizeImage(40, 30), eSuccess);
    ASSERT_EQ(layer.RenderImage(CIntRect(0, 0, 40, 30)), eSuccess);
    TempFolder folder;
    std::string in = folder.Path("cells.rgb"), out = folder.Path("reduced.rgb");
    ASSERT_TRUE(WriteFileBytes(in, rgb));
    rgb.clear();
    rgb.shrink_to_fit();
    int status = -1;
    RunPythonScript(cell_fixtures::SupportScript("thumb_oracle.py"),
        { in, std::to_string(w), std::to_string(h), "100", out }, &status);
    ASSERT_EQ(status, 0);
    std::vector<u8> want = ReadFileBytes(out);
    ASSERT_EQ(want.size(), size_t(40 * 30 * 3));
    const CImage& image = *layer.GetDisplayImage();
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 40; ++x) {
            CPixel got = image.PixelRow(y)[x];
            const u8* p = &want[size_t(y * 40 + x) * 3];
            EXPECT_EQ(PixelAlpha(got), 255u);
            EXPECT_NEAR(i32(PixelRed(got)), p[0], 1) << x << "," << y;
            EXPECT_NEAR(i32(PixelGreen(got)), p[1], 1) << x << "," << y;
            EXPECT_NEAR(i32(PixelBlue(got)), p[2], 1) << x << "," << y;
        }
}

// A thumbnail larger than the layer mixes neighbouring cells: flat paint
// stays flat, and across a left/right edge the colour runs from one side's
// colour to the other's without overshooting.
TEST_F(LayerPaintTest, EnlargedThumbnailMixesNeighbouringCells)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(6, 4), eSuccess);
    CPaintCellNav nav(layer.GetCellMap());
    for (i32 y = 0; y < 4; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < 6; ++x) {
            CPaintCell c { x < 3 ? 0xFF2040F0u : 0xFFF0A020u, 0, 0, 0, 0 };
            nav.SetCell(&c);
        }
    }
    nav.Unlock();
    ASSERT_EQ(layer.ResizeImage(24, 16), eSuccess);
    ASSERT_EQ(layer.RenderImage(CIntRect(0, 0, 24, 16)), eSuccess);
    const CImage& image = *layer.GetDisplayImage();
    for (i32 y = 0; y < 16; ++y) {
        EXPECT_EQ(image.PixelRow(y)[0], 0xFF2040F0u) << y;
        EXPECT_EQ(image.PixelRow(y)[23], 0xFFF0A020u) << y;
        u32 lastRed = 0;
        for (i32 x = 0; x < 24; ++x) {
            CPixel p = image.PixelRow(y)[x];
            EXPECT_EQ(PixelAlpha(p), 255u);
            EXPECT_GE(PixelRed(p), lastRed) << x << "," << y;
            EXPECT_GE(PixelRed(p), 0x20u);
            EXPECT_LE(PixelRed(p), 0xF0u);
            EXPECT_EQ(p, image.PixelRow(0)[x]) << "rows differ at " << x << "," << y;
            lastRed = PixelRed(p);
        }
    }
    // Somewhere in between the two colours mix.
    bool mixed = false;
    for (i32 x = 0; x < 24; ++x) {
        u32 r = PixelRed(image.PixelRow(5)[x]);
        mixed = mixed || (r > 0x20 && r < 0xF0);
    }
    EXPECT_TRUE(mixed);
}
