#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Document/View/ViewFixture.h"
#include "support/PaintedCanvas.h"

// The small-zoom view drawn from the kept 4 × 4 sums must give the very bits
// of the per-pixel block averages of the display image, however the image
// changed since the sums were last taken.

namespace {

// How many pixels of the two views differ.
size_t Differences(CCanvas& canvas, const CIntRect& clip)
{
    std::vector<CPixel> kept = DrawnAligned(canvas, clip, false), plain = DrawnAligned(canvas, clip, true);
    size_t differ = 0;
    for (size_t i = 0; i < kept.size(); ++i)
        differ += kept[i] != plain[i];
    return differ;
}

void PlaceView(CCanvas& canvas, f32 zoom, i32 left, i32 top)
{
    canvas.zoom = zoom;
    i32 vw = std::max(i32(std::lround(canvas.width * zoom)), 1), vh = std::max(i32(std::lround(canvas.height * zoom)), 1);
    canvas.viewRect = CIntRect(left, top, left + vw, top + vh);
}

// Random pixels over a random rectangle of the display image; answers it.
CIntRect Scribble(CCanvas& canvas, std::mt19937& random)
{
    i32 w = canvas.width, h = canvas.height;
    i32 x0 = i32(random() % u32(w)), y0 = i32(random() % u32(h));
    i32 x1 = std::min(w, x0 + 1 + i32(random() % 40)), y1 = std::min(h, y0 + 1 + i32(random() % 40));
    // Some edits white out, so the sums meet their largest values too.
    bool white = random() % 4 == 0;
    for (i32 y = y0; y < y1; ++y)
        for (i32 x = x0; x < x1; ++x)
            canvas.displayImage->PixelRow(y)[x] = white ? 0xFFFFFFFFu : u32(random());
    return CIntRect(x0, y0, x1, y1);
}

class CanvasViewLevel : public ViewFixture {
};

}

// Zooms whose blocks stand on cell edges (a quarter, an eighth, a twelfth,
// a twentieth, a sixteenth) and ones that do not, over sizes that end in
// partial cells, both flips and clips that cut blocks: after each edit that
// is reported, the view equals the per-pixel averages.
TEST_F(CanvasViewLevel, ViewFromKeptSumsFollowsReportedEdits)
{
    struct Size {
        i32 w, h;
    };
    const Size sizes[] = { { 613, 457 }, { 37, 29 }, { 4, 4 }, { 5, 3 }, { 1, 1 }, { 1203, 9 } };
    const f32 zooms[] = { 0.25f, 0.125f, 1.0f / 12.0f, 0.05f, 0.0625f, 0.3f, 0.5f, 1.0f / 255.0f };
    const CIntRect clips[] = { CIntRect(0, 0, 300, 200), CIntRect(7, 3, 251, 177), CIntRect(150, 0, 151, 200) };
    std::mt19937 random(20);
    i32 n = 0;
    for (const Size& size : sizes) {
        Show(size.w, size.h, 0, 0);
        PaintNoise(u32(size.w * 7 + size.h));
        for (f32 zoom : zooms)
            for (i32 flips = 0; flips < 4; ++flips, ++n) {
                canvas.flipHorizontal = (flips & 1) != 0;
                canvas.flipVertical = (flips & 2) != 0;
                PlaceView(canvas, zoom, (n % 3) * 17 - 13, (n % 5) * 9 - 11);
                for (i32 edit = 0; edit < 4; ++edit) {
                    const CIntRect& clip = clips[(n + edit) % 3];
                    canvas.DisplayImageChanged(Scribble(canvas, random));
                    EXPECT_EQ(Differences(canvas, clip), 0u) << size.w << "x" << size.h << " zoom " << zoom << " flips "
                                                             << flips << " edit " << edit;
                }
            }
    }
}

// The view does draw from the kept sums: an edit nobody reports stays out
// of it, and reporting the edit brings it in. A new size or a resize to the
// same size makes every cell stale.
TEST_F(CanvasViewLevel, UnreportedEditsStayOutAndResizesRenew)
{
    Show(400, 300, 0, 0);
    PaintNoise(3);
    PlaceView(canvas, 0.25f, 10, 10);
    const CIntRect clip(0, 0, 300, 200);
    ASSERT_EQ(Differences(canvas, clip), 0u);
    for (i32 y = 100; y < 140; ++y)
        for (i32 x = 200; x < 240; ++x)
            canvas.displayImage->PixelRow(y)[x] = 0xFF000000u;
    EXPECT_GT(Differences(canvas, clip), 0u);
    canvas.DisplayImageChanged(CIntRect(200, 100, 240, 140));
    EXPECT_EQ(Differences(canvas, clip), 0u);

    ASSERT_EQ(canvas.SetSize(400, 300), eSuccess);
    PaintNoise(4);
    EXPECT_EQ(Differences(canvas, clip), 0u);
    ASSERT_EQ(canvas.SetSize(401, 299), eSuccess);
    PaintNoise(5);
    PlaceView(canvas, 0.25f, 10, 10);
    EXPECT_EQ(Differences(canvas, clip), 0u);
}

// Paint lit by the renderer reaches the view from the kept sums: each
// render of the dirty box marks what it wrote.
TEST(CanvasViewLevelRender, RenderedDabsReachTheKeptSums)
{
    canvas_fixtures::PaintedCanvas p(517, 381, 2);
    CCanvas& canvas = p.canvas;
    ASSERT_EQ(canvas.Render(canvas.displayImage, true, -1), eSuccess);
    PlaceView(canvas, 0.25f, 3, 5);
    const CIntRect clip(0, 0, 300, 200);
    ASSERT_EQ(Differences(canvas, clip), 0u);
    std::mt19937 random(9);
    for (i32 i = 0; i < 12; ++i) {
        CIntRect touched = p.Dab(i32(random() % 2), i32(random() % 517), i32(random() % 381), i32(random() % 30 + 1),
            0xFF000000u | u32(random()), u16(random() % 3000), u8(random() % 256));
        p.MarkDirty(touched);
        ASSERT_EQ(canvas.Render(canvas.displayImage, false, -1), eSuccess);
        canvas.ResetDirtySpans();
        EXPECT_EQ(Differences(canvas, clip), 0u) << "dab " << i;
    }
}

// The vector sums of whole cells equal the byte-by-byte sums, over random
// and white images whose sides end in every kind of partial cell.
TEST(CanvasViewLevelSums, VectorSumsEqualPlainSums)
{
    std::mt19937 random(77);
    for (i32 h = 1; h <= 13; h += 3)
        for (i32 w = 1; w <= 41; w += (w < 12 ? 1 : 7))
            for (bool white : { false, true }) {
                CImage image;
                ASSERT_EQ(image.SetSize(w, h), eSuccess);
                for (i32 y = 0; y < h; ++y)
                    for (i32 x = 0; x < w; ++x)
                        image.PixelRow(y)[x] = white ? 0xFFFFFFFFu : u32(random());
                CCanvasViewLevel vector, plain;
                plain.plainSums = true;
                ASSERT_TRUE(vector.Refresh(&image, 0, 1 << 20, 0, 1 << 20));
                ASSERT_TRUE(plain.Refresh(&image, 0, 1 << 20, 0, 1 << 20));
                ASSERT_EQ(vector.CellsWide(), (w + 3) / 4);
                ASSERT_EQ(vector.CellsHigh(), (h + 3) / 4);
                for (i32 cy = 0; cy < vector.CellsHigh(); ++cy)
                    for (i32 k = 0; k < vector.CellsWide() * 4; ++k)
                        ASSERT_EQ(vector.CellRow(cy)[k], plain.CellRow(cy)[k]) << w << "x" << h << " cell row " << cy;
                if (white && w % 4 == 0 && h % 4 == 0) {
                    EXPECT_EQ(vector.CellRow(0)[0], 16 * 255);
                }
            }
}
