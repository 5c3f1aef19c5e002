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
