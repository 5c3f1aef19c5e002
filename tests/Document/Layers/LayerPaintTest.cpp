#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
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
    void SetUp() override { CLayer::layersChanged = 0; }
    void TearDown() override
    {
        CLayer::displaySize = CIntPoint();
        CLayer::layersChanged = 0;
    }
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

namespace {
// The pixels of an image inside rect, row by row.
std::vector<CPixel> PixelsIn(const CImage& image, const CIntRect& rect)
{
    std::vector<CPixel> out;
    for (i32 y = rect.top; y < rect.bottom; ++y)
        for (i32 x = rect.left; x < rect.right; ++x)
            out.push_back(image.PixelRow(y)[x]);
    return out;
}

void FillImage(CImage& image, CPixel colour)
{
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x)
            image.PixelRow(y)[x] = colour;
}
}

// The thumbnail reaches an image widget: all of it after a resize, then
// only the stale area widened by a pixel; a forced update shows the old
// thumbnail again without redrawing it; a change of the layers' look
// redraws it whole.
TEST_F(LayerPaintTest, UpdateImageCopiesTheStaleAreaIntoTheWidget)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(40, 30), eSuccess);
    ASSERT_EQ(layer.ResizeImage(20, 15), eSuccess);
    Flood(layer, 0xFF204060);
    CImWidget widget;
    ASSERT_EQ(widget.SetSize(20, 15, 0), eSuccess);
    CImage* shown = widget.GetImage();
    ASSERT_NE(shown, nullptr);
    const CIntRect whole(0, 0, 20, 15);

    CLayerImageTarget target { &widget, 0, 0, {} };
    ASSERT_EQ(layer.UpdateImage(target), eSuccess);
    EXPECT_EQ(target.drawnRect, whole);
    EXPECT_TRUE(layer.dirtyRect.IsEmpty());
    {
        CLayer copy;
        ASSERT_EQ(copy.ResizeCells(40, 30), eSuccess);
        ASSERT_EQ(copy.ResizeImage(20, 15), eSuccess);
        Flood(copy, 0xFF204060);
        ASSERT_EQ(copy.InvalidateAll(), eSuccess);
        EXPECT_EQ(PixelsIn(*shown, whole), PixelsIn(*copy.GetDisplayImage(), whole));
    }

    // One cell at (10, 10) goes white: display pixels (4, 4)-(6, 6).
    FillImage(*shown, 0xFF00FF00);
    const CPixel oldPixel = layer.GetDisplayImage()->PixelRow(5)[5];
    CPaintCellNav nav(layer.GetCellMap());
    nav.MoveTo(10, 10);
    CPaintCell white { 0xFFFFFFFF, 0, 0, 0, 0 };
    nav.SetCell(&white);
    nav.Unlock();
    layer.GrowDirtyRect(CIntRect(10, 10, 11, 11));
    ASSERT_EQ(layer.UpdateImage(target), eSuccess);
    EXPECT_EQ(target.drawnRect, CIntRect(4, 4, 6, 6));
    for (i32 y = 0; y < 15; ++y)
        for (i32 x = 0; x < 20; ++x) {
            bool inside = x >= 4 && x < 6 && y >= 4 && y < 6;
            CPixel expected = inside ? layer.GetDisplayImage()->PixelRow(y)[x] : 0xFF00FF00;
            ASSERT_EQ(shown->PixelRow(y)[x], expected) << x << "," << y;
        }
    EXPECT_NE(layer.GetDisplayImage()->PixelRow(5)[5], oldPixel) << "the cell was redrawn";

    // Forced: the thumbnail as it stands, all of it, no redraw of the
    // cells painted meanwhile.
    const std::vector<CPixel> before = PixelsIn(*layer.GetDisplayImage(), whole);
    Flood(layer, 0xFF000000);
    layer.GrowDirtyRect(CIntRect(0, 0, 40, 30));
    target.forceAll = 1;
    FillImage(*shown, 0);
    ASSERT_EQ(layer.UpdateImage(target), eSuccess);
    EXPECT_EQ(target.drawnRect, whole);
    EXPECT_EQ(PixelsIn(*layer.GetDisplayImage(), whole), before);
    EXPECT_EQ(PixelsIn(*shown, whole), before);

    // The layers' look changed: redrawn whole even when forced.
    CLayer::layersChanged = 1;
    ASSERT_EQ(layer.UpdateImage(target), eSuccess);
    CLayer::layersChanged = 0;
    EXPECT_NE(PixelsIn(*layer.GetDisplayImage(), whole), before);
    EXPECT_EQ(PixelsIn(*shown, whole), PixelsIn(*layer.GetDisplayImage(), whole));

    // Without a widget nothing is drawn and the layer stays whole-stale.
    CLayerImageTarget none { nullptr, 0, 0, {} };
    layer.dirtyRect = CIntRect();
    EXPECT_EQ(layer.UpdateImage(none), eSuccess);
    EXPECT_EQ(layer.dirtyRect, CIntRect(0, 0, 40, 30));
    EXPECT_TRUE(none.drawnRect.IsEmpty());
}

// A widget image smaller than the thumbnail takes only what fits.
TEST_F(LayerPaintTest, UpdateImageKeepsWithinTheWidgetImage)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(40, 30), eSuccess);
    ASSERT_EQ(layer.ResizeImage(20, 15), eSuccess);
    CImWidget widget;
    ASSERT_EQ(widget.SetSize(8, 6, 0), eSuccess);
    CLayerImageTarget target { &widget, 0, 0, {} };
    ASSERT_EQ(layer.UpdateImage(target), eSuccess);
    EXPECT_EQ(target.drawnRect, CIntRect(0, 0, 8, 6));
    EXPECT_EQ(PixelsIn(*widget.GetImage(), target.drawnRect), PixelsIn(*layer.GetDisplayImage(), target.drawnRect));
}

namespace {

// A layer of the given sizes with patchy paint (missing tiles, transparent
// cells, flat and noisy areas), its thumbnail drawn whole.
void MakeThumbnailed(CLayer& layer, CIntPoint cells, CIntPoint display, u32 seed)
{
    ASSERT_EQ(layer.ResizeCells(cells.x, cells.y), eSuccess);
    cell_fixtures::PaintPatches(*layer.GetCellMap(), seed, 0.6);
    ASSERT_EQ(layer.ResizeImage(display.x, display.y), eSuccess);
    ASSERT_EQ(layer.InvalidateAll(), eSuccess);
}

// Paints rect of the layer with cells of its own, some transparent.
void Repaint(CLayer& layer, const CIntRect& rect, std::mt19937& random)
{
    CPaintCellNav nav(layer.GetCellMap());
    for (i32 y = rect.top; y < rect.bottom; ++y) {
        nav.MoveTo(rect.left, y);
        for (i32 x = rect.left; x < rect.right; ++x) {
            u32 v = u32(random());
            CPaintCell c { (v & 3) == 0 ? (v & 0x00FFFFFF) : v | 0x20000000u, 0, 0, 0, 0 };
            nav.SetCell(&c);
        }
    }
}

}

// Redrawing the pixels over changed cells leaves the thumbnail as a redraw
// of the whole image leaves it, whatever the scale (box averages whose
// steps are not whole cells, and interpolation in either direction) and
// wherever the changes lie (edges, corners, single cells, touching areas).
TEST_F(LayerPaintTest, RedrawOverChangedCellsMatchesAWholeRedraw)
{
    struct Case {
        CIntPoint cells, display;
    };
    const Case cases[] = {
        { { 997, 613 }, { 61, 43 } },
        { { 640, 480 }, { 64, 48 } },
        { { 403, 301 }, { 37, 22 } },
        { { 130, 131 }, { 100, 103 } },
        { { 40, 30 }, { 64, 48 } },
        { { 300, 20 }, { 64, 48 } },
    };
    std::mt19937 random(54);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.cells.x << "x" << k.cells.y << " into " << k.display.x << "x" << k.display.y);
        CLayer layer;
        MakeThumbnailed(layer, k.cells, k.display, 11);
        for (i32 round = 0; round < 4; ++round) {
            CRegion changed;
            const i32 w = k.cells.x, h = k.cells.y;
            std::vector<CIntRect> rects = { CIntRect(0, 0, 1, 1), CIntRect(w - 1, h - 1, w, h) };
            for (i32 i = 0; i < 6; ++i) {
                i32 left = i32(random() % u32(w)), top = i32(random() % u32(h));
                i32 side = 1 + i32(random() % u32(std::max(w / 5, 2)));
                rects.push_back(CIntRect(left, top, std::min(left + side, w), std::min(top + side, h)));
            }
            for (const CIntRect& r : rects) {
                Repaint(layer, r, random);
                ASSERT_EQ(changed.AddRect(r), eSuccess);
            }
            ASSERT_EQ(layer.RenderImageOver(changed), eSuccess);
            CLayer whole;
            ASSERT_EQ(whole.ResizeCells(w, h), eSuccess);
            ASSERT_EQ(whole.GetCellMap()->CopyCompactFrom(*layer.GetCellMap()), eSuccess);
            ASSERT_EQ(whole.ResizeImage(k.display.x, k.display.y), eSuccess);
            ASSERT_EQ(whole.InvalidateAll(), eSuccess);
            const CIntRect all(0, 0, k.display.x, k.display.y);
            ASSERT_EQ(PixelsIn(*layer.GetDisplayImage(), all), PixelsIn(*whole.GetDisplayImage(), all)) << round;
        }
    }
}

// Only the pixels whose boxes take changed cells are drawn; a stale area
// waiting for its update grows over them, an empty one stays empty (the
// thumbnail is current).
TEST_F(LayerPaintTest, RedrawOverChangedCellsDrawsOnlyTheirPixels)
{
    CLayer layer;
    MakeThumbnailed(layer, { 1000, 600 }, { 50, 30 }, 3);
    CImage& image = *layer.GetDisplayImage();
    FillImage(image, 0x01020304);
    layer.dirtyRect = CIntRect();
    // Cells 440..479 by 300..339 lie in the boxes of pixels 22..23 by 15..16.
    CRegion changed;
    ASSERT_EQ(changed.AddRect(CIntRect(440, 300, 480, 340)), eSuccess);
    ASSERT_EQ(layer.RenderImageOver(changed), eSuccess);
    EXPECT_TRUE(layer.dirtyRect.IsEmpty());
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 50; ++x) {
            bool inside = x >= 22 && x < 24 && y >= 15 && y < 17;
            EXPECT_EQ(image.PixelRow(y)[x] != 0x01020304u, inside) << x << "," << y;
        }

    layer.dirtyRect = CIntRect(0, 0, 10, 10);
    ASSERT_EQ(layer.RenderImageOver(changed), eSuccess);
    EXPECT_EQ(layer.dirtyRect, CIntRect(0, 0, 480, 340));
}

namespace {

// The box-averaged thumbnail pixels of area by the formula, cell by cell:
// boxes counted from the area's corner, alpha the mean alpha over the box,
// each colour channel weighted by alpha, over the centred checkerboard and
// the paper. Pixels whose box is empty keep `untouched`.
std::vector<CPixel> BoxThumbnail(const CLayer& layer, CIntPoint display, const CIntRect& area, CPixel untouched)
{
    const CPaintCellMap& cells = layer.cells;
    const i32 mw = cells.Width(), mh = cells.Height();
    i64 stepX = std::lround(65536.0f / (f32(display.x) / f32(mw)));
    i64 stepY = std::lround(65536.0f / (f32(display.y) / f32(mh)));
    i32 boxLeft = i32((area.left * stepX) >> 16), boxTop = i32((area.top * stepY) >> 16);
    i32 boxWidth = std::min(i32(((area.right + 1) * stepX) >> 16), mw) - boxLeft;
    i32 boxHeight = std::min(i32(((area.bottom + 1) * stepY) >> 16), mh) - boxTop;
    CPixel paper = layer.paperFill ? layer.paperColour : 0;
    if (layer.paperOpacity < 1.0f)
        paper = PixelWithAlpha(paper, ((u32(std::lround(layer.paperOpacity * 255.0f)) + 1) * PixelAlpha(paper)) >> 8);
    CPaintCellNav nav(&cells);
    std::vector<CPixel> out;
    for (i32 py = area.top; py < area.bottom; ++py)
        for (i32 px = area.left; px < area.right; ++px) {
            i64 xpos = (px - area.left) * stepX, ypos = (py - area.top) * stepY;
            i32 x0 = i32(xpos >> 16), x1 = std::min(i32((xpos + stepX) >> 16), boxWidth);
            i32 y0 = i32(ypos >> 16), y1 = std::min(i32((ypos + stepY) >> 16), boxHeight);
            if (x1 <= x0 || y1 <= y0) {
                out.push_back(untouched);
                continue;
            }
            u64 sa = 0, sr = 0, sg = 0, sb = 0;
            for (i32 y = y0; y < y1; ++y)
                for (i32 x = x0; x < x1; ++x) {
                    nav.MoveTo(boxLeft + x, boxTop + y);
                    const CPaintCell* c = nav.CurrentCell(true);
                    u32 colour = c ? c->colour : 0, a = PixelAlpha(colour);
                    sa += a;
                    sr += a * PixelRed(colour);
                    sg += a * PixelGreen(colour);
                    sb += a * PixelBlue(colour);
                }
            const i32 size = CLayer::checkerSize;
            bool first = ((px + display.x / 2) / size + (py + display.y / 2) / size) % 2 == 0;
            CPixel p = first ? CLayer::checkerColourA : CLayer::checkerColourB;
            BlendPixelOverOpaque(&p, &paper);
            if (sa != 0) {
                CPixel mean = MakePixel(u32(sa / u64((x1 - x0) * (y1 - y0))), u32(sr / sa), u32(sg / sa), u32(sb / sa));
                BlendPixelOverOpaque(&p, &mean);
            }
            out.push_back(p);
        }
    return out;
}

}

// The box-averaged thumbnail, drawn whole and in parts, is the formula's to
// the bit: random colours, many translucent or transparent, missing tiles,
// boxes of every width (so every tail of a four-cell step), with and
// without the paper.
TEST_F(LayerPaintTest, BoxAveragedThumbnailFollowsTheFormula)
{
    struct Case {
        CIntPoint cells, display;
        CIntRect part;
    };
    const Case cases[] = {
        { { 997, 613 }, { 61, 43 }, { 5, 7, 30, 20 } },
        { { 523, 389 }, { 100, 77 }, { 0, 0, 17, 77 } },
        { { 130, 131 }, { 100, 103 }, { 93, 98, 100, 103 } },
        { { 301, 300 }, { 7, 5 }, { 1, 1, 6, 4 } },
    };
    for (const Case& k : cases) {
        for (u32 fill : { 0u, 1u }) {
            SCOPED_TRACE(testing::Message() << k.cells.x << "x" << k.cells.y << " fill " << fill);
            CLayer layer;
            ASSERT_EQ(layer.ResizeCells(k.cells.x, k.cells.y), eSuccess);
            {
                // Cells 128 to 255 of every column are never written: their
                // tiles stay missing.
                std::mt19937 random(5 + fill);
                CPaintCellNav nav(layer.GetCellMap());
                for (i32 y = 0; y < k.cells.y; ++y) {
                    nav.MoveTo(0, y);
                    for (i32 x = 0; x < k.cells.x; ++x) {
                        u32 colour = u32(random());
                        colour = random() % 3 == 0 ? colour & 0x00FFFFFF : colour;
                        CPaintCell c { colour, 0, 0, 0, 0 };
                        if (x >= 128 && x < 256)
                            nav.NextCell(true);
                        else
                            nav.SetCell(&c);
                    }
                }
            }
            layer.paperFill = fill;
            layer.paperColour = 0xC0406080;
            layer.paperOpacity = 0.7f;
            ASSERT_EQ(layer.ResizeImage(k.display.x, k.display.y), eSuccess);
            const CIntRect all(0, 0, k.display.x, k.display.y);
            ASSERT_EQ(layer.RenderImage(all), eSuccess);
            EXPECT_EQ(PixelsIn(*layer.GetDisplayImage(), all), BoxThumbnail(layer, k.display, all, 0));
            FillImage(*layer.GetDisplayImage(), 0x01020304);
            ASSERT_EQ(layer.RenderImage(k.part), eSuccess);
            EXPECT_EQ(PixelsIn(*layer.GetDisplayImage(), k.part), BoxThumbnail(layer, k.display, k.part, 0x01020304));
        }
    }
}
