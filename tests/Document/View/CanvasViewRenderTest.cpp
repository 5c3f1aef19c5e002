#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Document/View/ViewFixture.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

class CanvasViewRender : public ViewFixture {
protected:
    // The display widget drawn whole into a fresh target.
    void Draw()
    {
        ASSERT_EQ(target.SetSize(800, 600), eSuccess);
        ASSERT_EQ(CCanvas::ViewRenderProc(&canvas, view, CIntRect(0, 0, 800, 600), &target, 255), eSuccess);
    }
    CPixel At(i32 x, i32 y) const { return target.PixelRow(y)[x]; }

    // Raw RGBA bytes of an image, as ImageMagick and Pillow read them.
    static std::string Rgba(const CImage& image)
    {
        std::string out;
        for (i32 y = 0; y < image.height; ++y)
            for (i32 x = 0; x < image.width; ++x) {
                CPixel p = image.PixelRow(y)[x];
                out += char(PixelRed(p));
                out += char(PixelGreen(p));
                out += char(PixelBlue(p));
                out += char(PixelAlpha(p));
            }
        return out;
    }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    CImage target;
    TempFolder temp;
};

i32 ChannelDistance(CPixel a, u8 r, u8 g, u8 b)
{
    return std::max({ std::abs(i32(PixelRed(a)) - r), std::abs(i32(PixelGreen(a)) - g), std::abs(i32(PixelBlue(a)) - b) });
}

}

// Zoom 1 copies the display image exactly, mirrored as the flips say;
// around it lies the plain ground.
TEST_F(CanvasViewRender, ZoomOneCopiesTheDisplayImage)
{
    Show(120, 90, 300, 200);
    PaintNoise(7);
    canvas.backColour = 0xFF336699;
    for (u32 flips = 0; flips < 4; ++flips) {
        canvas.flipHorizontal = flips & 1;
        canvas.flipVertical = flips >> 1;
        Draw();
        for (i32 y = 0; y < 90; ++y)
            for (i32 x = 0; x < 120; ++x) {
                i32 sx = canvas.flipHorizontal ? 119 - x : x;
                i32 sy = canvas.flipVertical ? 89 - y : y;
                ASSERT_EQ(At(300 + x, 200 + y), canvas.displayImage->PixelRow(sy)[sx]) << x << "," << y;
            }
        EXPECT_EQ(At(10, 10), canvas.backColour);
        EXPECT_EQ(At(299, 250), canvas.backColour);
    }
}

// The shadow falls only outside the painting, at most 0x60 strong: the
// ground darkens towards black by no more than 96/255.
TEST_F(CanvasViewRender, TheShadowStaysOutsideAndLight)
{
    Show(200, 150, 300, 200);
    PaintNoise(3);
    canvas.backColour = 0xFFFFFFFF;
    canvas.UpdateViewArea(false);
    Draw();
    u32 darkest = 255;
    for (i32 y = 180; y < 380; ++y)
        for (i32 x = 280; x < 520; ++x)
            if (!canvas.viewRect.Contains(CIntPoint(x, y)) || x == canvas.viewRect.right || y == canvas.viewRect.bottom)
                darkest = std::min(darkest, PixelRed(At(x, y)));
    EXPECT_LT(darkest, 255u);
    EXPECT_GE(darkest, 255u - 96u);
    EXPECT_EQ(At(300 + 200 + 11, 260), 0xFFFFFFFFu);
}

// Zoom 0.5 and 0.25 show opaque block averages, as Pillow's reduce makes
// them (within one level for its rounding).
TEST_F(CanvasViewRender, SmallZoomsAverageBlocksAsPillowReduces)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    for (i32 factor : { 2, 4 }) {
        Show(160, 120, 0, 0);
        PaintNoise(11);
        canvas.zoom = 1.0f / f32(factor);
        canvas.viewRect = CIntRect(50, 40, 50 + 160 / factor, 40 + 120 / factor);
        Draw();
        std::string in = temp.Write("in.raw", Rgba(*canvas.displayImage));
        std::string out = RunPythonCode(R"(
import sys
from PIL import Image
im = Image.frombytes('RGBA', (160, 120), open(sys.argv[1], 'rb').read()).convert('RGB')
r = im.reduce(int(sys.argv[2]))
sys.stdout.write(r.tobytes().hex())
)",
            { in, std::to_string(factor) });
        i32 w = 160 / factor, h = 120 / factor;
        ASSERT_EQ(out.size(), size_t(w * h * 6));
        i32 worst = 0;
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) {
                size_t k = size_t(y * w + x) * 6;
                u8 r = u8(std::stoi(out.substr(k, 2), nullptr, 16));
                u8 g = u8(std::stoi(out.substr(k + 2, 2), nullptr, 16));
                u8 b = u8(std::stoi(out.substr(k + 4, 2), nullptr, 16));
                CPixel p = At(50 + x, 40 + y);
                EXPECT_EQ(PixelAlpha(p), 255u);
                worst = std::max(worst, ChannelDistance(p, r, g, b));
            }
        EXPECT_LE(worst, 1) << factor;
    }
}

// Zoomed and turned views against ImageMagick's -distort SRT of the display
// image with bilinear sampling, inside the painting away from its rim. The
// view's smooth weights differ from straight bilinear by a few levels on
// this slowly varying picture; the tolerance is 4 levels. At zoom 0.5 the
// view averages a 2 × 2 block whose centre may lie half a pixel from
// ImageMagick's point in each direction; with slopes of up to 100/9 levels
// per pixel that allows 8 levels more.
TEST_F(CanvasViewRender, TurnedAndZoomedViewsMatchImageMagick)
{
    SKIP_IF_MISSING(MissingTool("convert"));
    struct Case {
        f32 zoom, turns;
    };
    for (Case c : { Case { 1, 0.0833333f }, Case { 3, 0 }, Case { 2, 0.3f }, Case { 0.75f, 0.6f }, Case { 0.5f, 0.3f } }) {
        Show(200, 150, 0, 0);
        PaintSmooth();
        i32 w = i32(std::lround(200 * c.zoom)), h = i32(std::lround(150 * c.zoom));
        canvas.zoom = c.zoom;
        canvas.rotation = c.turns;
        canvas.viewRect = CIntRect(400 - w / 2, 300 - h / 2, 400 - w / 2 + w, 300 - h / 2 + h);
        Draw();
        std::string in = temp.Write("in.raw", Rgba(*canvas.displayImage));
        f64 mx = (canvas.viewRect.left + canvas.viewRect.right) >> 1;
        f64 my = (canvas.viewRect.top + canvas.viewRect.bottom) >> 1;
        char srt[256];
        std::snprintf(srt, sizeof srt, "%.6f,%.6f %.6f %.6f %.6f,%.6f", (mx - canvas.viewRect.left) / c.zoom + 0.5,
            (my - canvas.viewRect.top) / c.zoom + 0.5, f64(c.zoom), 360.0 * c.turns, mx + 0.5, my + 0.5);
        std::string outPath = temp.Path("out.rgb");
        int status = 0;
        RunCommand("convert -size 200x150 -depth 8 rgba:" + Quote(in) + " -alpha off -virtual-pixel edge -filter point"
                " -interpolate bilinear -define distort:viewport=800x600+0+0 -distort SRT " + Quote(srt) + " -depth 8 rgb:"
                + Quote(outPath),
            &status);
        ASSERT_EQ(status, 0);
        std::string oracle = ReadAll(outPath);
        ASSERT_EQ(oracle.size(), size_t(800 * 600 * 3));
        i32 worst = 0, compared = 0;
        for (i32 y = 0; y < 600; ++y)
            for (i32 x = 0; x < 800; ++x) {
                CFloatPoint p { f32(x), f32(y) };
                canvas.ViewToCanvas(p);
                if (p.x < 2 || p.y < 2 || p.x > 197 || p.y > 147)
                    continue;
                size_t k = size_t(y * 800 + x) * 3;
                worst = std::max(worst, ChannelDistance(At(x, y), u8(oracle[k]), u8(oracle[k + 1]), u8(oracle[k + 2])));
                ++compared;
            }
        EXPECT_GT(compared, 1000);
        EXPECT_LE(worst, c.zoom <= 0.5f ? 12 : 4) << c.zoom << " " << c.turns;
    }
}

// A white tracing image at opacity 0.4 moves every covered pixel 88/255 of
// the way towards white (each channel d gains floor((256 − d) × 88 / 256));
// hidden, it changes nothing.
TEST_F(CanvasViewRender, TracingAtOpacityPointFourMovesEightyEightSteps)
{
    Show(100, 80, 200, 100);
    PaintNoise(5);
    CImage* tracing = new CImage;
    ASSERT_EQ(tracing->SetSize(30, 20), eSuccess);
    for (i32 y = 0; y < 20; ++y)
        for (i32 x = 0; x < 30; ++x)
            tracing->PixelRow(y)[x] = 0xFFFFFFFFu;
    canvas.tracingImage = tracing;
    canvas.tracingMode = 0;
    canvas.tracingOpacity = 0.4f;
    canvas.tracingVisible = 0;
    Draw();
    EXPECT_EQ(At(250, 140), canvas.displayImage->PixelRow(40)[50]);
    canvas.tracingVisible = 1;
    Draw();
    for (i32 y = 10; y < 60; y += 7)
        for (i32 x = 10; x < 60; x += 5) {
            CPixel d = canvas.displayImage->PixelRow(y)[x];
            auto moved = [](u32 c) { return c + ((256 - c) * 88) / 256; };
            CPixel shown = At(200 + x, 100 + y);
            EXPECT_EQ(PixelRed(shown), moved(PixelRed(d))) << x << "," << y;
            EXPECT_EQ(PixelGreen(shown), moved(PixelGreen(d)));
            EXPECT_EQ(PixelBlue(shown), moved(PixelBlue(d)));
        }
    canvas.tracingImage = nullptr;
    delete tracing;
}

// The row forms of the unturned view give the very bits of the plain
// per-pixel form: block averages and smooth zooms, both flips, odd sizes,
// views hanging off either side and clips that cut blocks in two.
TEST_F(CanvasViewRender, FastRowsEqualThePerPixelForm)
{
    struct Size {
        i32 w, h;
    };
    struct Offset {
        i32 left, top;
    };
    const f32 zooms[] = { 0.05f, 0.1f, 0.13f, 0.25f, 0.3f, 0.5f, 0.5001f, 0.51f, 0.75f, 1.5f, 2.0f, 3.0f, 4.7f, 8.0f };
    const Size sizes[] = { { 37, 29 }, { 613, 457 }, { 1, 1 }, { 2, 9 } };
    const Offset offsets[] = { { -13, 7 }, { 5, -21 }, { 61, 43 } };
    const CIntRect clips[] = { CIntRect(0, 0, 300, 200), CIntRect(7, 3, 251, 177), CIntRect(150, 0, 151, 200) };
    i32 n = 0;
    for (const Size& size : sizes) {
        Show(size.w, size.h, 0, 0);
        PaintNoise(u32(size.w * 31 + size.h));
        for (f32 zoom : zooms)
            for (i32 flips = 0; flips < 4; ++flips, ++n) {
                const Offset& at = offsets[n % 3];
                const CIntRect& clip = clips[(n / 3) % 3];
                canvas.zoom = zoom;
                canvas.flipHorizontal = (flips & 1) != 0;
                canvas.flipVertical = (flips & 2) != 0;
                i32 vw = std::max(i32(std::lround(size.w * zoom)), 1), vh = std::max(i32(std::lround(size.h * zoom)), 1);
                canvas.viewRect = CIntRect(at.left, at.top, at.left + vw, at.top + vh);
                std::vector<CPixel> fast = DrawnAligned(canvas, clip, false), plain = DrawnAligned(canvas, clip, true);
                ASSERT_EQ(fast.size(), plain.size());
                size_t differ = 0, first = 0;
                for (size_t i = 0; i < fast.size(); ++i)
                    if (fast[i] != plain[i] && differ++ == 0)
                        first = i;
                EXPECT_EQ(differ, 0u) << size.w << "x" << size.h << " zoom " << zoom << " flips " << flips << " first at ("
                                      << first % 300 << ", " << first / 300 << ")";
            }
    }
}

// The largest blocks the fast rows take, about 255 pixels a side, of white:
// each channel's column sums come to the top of a 16-bit lane without
// wrapping, and the average is white again.
TEST_F(CanvasViewRender, WidestBlocksAverageWhiteToWhite)
{
    Show(520, 520, 0, 0);
    for (i32 y = 0; y < 520; ++y)
        for (i32 x = 0; x < 520; ++x)
            canvas.displayImage->PixelRow(y)[x] = 0xFFFFFFFFu;
    canvas.zoom = 1.0f / 255.0f;
    canvas.viewRect = CIntRect(10, 10, 12, 12);
    Draw();
    for (i32 y = 10; y < 12; ++y)
        for (i32 x = 10; x < 12; ++x)
            EXPECT_EQ(At(x, y), 0xFFFFFFFFu) << x << "," << y;
}
