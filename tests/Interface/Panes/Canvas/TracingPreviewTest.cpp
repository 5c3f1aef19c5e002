#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Interface/Panes/Canvas/TracingPreview.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

// The tracing controls' preview geometry and drawing, against ImageMagick's
// resize geometry and a NumPy tiling written from the sampling rule alone.

namespace {

struct Fit {
    i32 w, h, iw, ih;
};

// Wide, tall, odd, tiny and larger-than-preview images.
const Fit kFits[] = { { 80, 60, 800, 600 }, { 400, 60, 333, 77 }, { 60, 60, 17, 91 }, { 123, 45, 1, 1 },
    { 97, 60, 1000, 13 }, { 200, 60, 59, 61 } };

// ImageMagick's width and height for an iw × ih image resized to the
// geometry.
CIntPoint MagickSize(i32 iw, i32 ih, const std::string& geometry)
{
    std::string out = RunCommand("convert -size " + std::to_string(iw) + "x" + std::to_string(ih) + " xc:white -resize " +
        Quote(geometry) + " -format '%w %h' info: 2>/dev/null");
    std::istringstream words(out);
    CIntPoint size(-1, -1);
    words >> size.x >> size.y;
    return size;
}

}

TEST(TracingPreview, FitAndFillMatchImageMagick)
{
    SKIP_IF_MISSING(MissingTool("convert"));
    for (const Fit& f : kFits) {
        SCOPED_TRACE(testing::Message() << f.iw << "x" << f.ih << " in " << f.w << "x" << f.h);
        const std::string box = std::to_string(f.w) + "x" + std::to_string(f.h);
        for (u32 mode : { 1u, 2u }) {
            CIntPoint magick = MagickSize(f.iw, f.ih, mode == 1 ? box : box + "^");
            ASSERT_GT(magick.x, 0);
            CIntRect r = FitTracingPreview(mode, f.w, f.h, f.iw, f.ih);
            EXPECT_NEAR(r.right - r.left, magick.x, 1) << "mode " << mode;
            EXPECT_NEAR(r.bottom - r.top, magick.y, 1) << "mode " << mode;
            // Centred in the preview, within a pixel.
            EXPECT_LE(std::abs((r.left + r.right) - f.w), 1);
            EXPECT_LE(std::abs((r.top + r.bottom) - f.h), 1);
        }
    }
    EXPECT_EQ(FitTracingPreview(1, 0, 60, 10, 10), CIntRect());
    EXPECT_EQ(FitTracingPreview(2, 80, 60, 0, 10), CIntRect());
}

// A placed image larger than the preview is cut at the preview's edges; the
// shown part of the image shrinks by each cut over the zoom, and the pixels
// drawn are that part's.
TEST(TracingPreview, PlacedImageIsCutAtTheFrame)
{
    const i32 iw = 100, ih = 50;
    CTracingPreviewPlace place;
    place.zoom = 2.0f;
    place.position = CFloatPoint(-30.0f, -10.0f);
    CTracingCut cut;
    ASSERT_TRUE(CutTracingPreview(place, 80, 60, iw, ih, cut));
    // Shown over [-30, 170] × [-10, 90]: cut by 30 left, 90 right, 10 top
    // and 30 bottom.
    EXPECT_EQ(cut.destination.left, 0.0f);
    EXPECT_EQ(cut.destination.right, 80.0f);
    EXPECT_EQ(cut.destination.top, 0.0f);
    EXPECT_EQ(cut.destination.bottom, 60.0f);
    EXPECT_FLOAT_EQ(cut.source.left, 30.0f / 2.0f);
    EXPECT_FLOAT_EQ(cut.source.right, f32(iw) - 90.0f / 2.0f);
    EXPECT_FLOAT_EQ(cut.source.top, 10.0f / 2.0f);
    EXPECT_FLOAT_EQ(cut.source.bottom, f32(ih) - 30.0f / 2.0f);

    // The image's red is its column × 2 and its green its row × 4, so each
    // preview pixel names the image pixel it came from.
    CImage image(iw, ih);
    for (i32 y = 0; y < ih; ++y) {
        for (i32 x = 0; x < iw; ++x)
            image.PixelRow(y)[x] = 0xFF000000u | u32(x * 2) << 16 | u32(y * 4) << 8;
    }
    CImage preview(80, 60);
    ASSERT_EQ(DrawPlacedTracing(&preview, &image, place), eSuccess);
    int worst = 0;
    for (i32 y = 0; y < 60; ++y) {
        for (i32 x = 0; x < 80; ++x) {
            const u32 p = preview.PixelRow(y)[x];
            const f64 column = 15.0 + (x + 0.5) / 2.0 - 0.5;
            const f64 row = 5.0 + (y + 0.5) / 2.0 - 0.5;
            worst = std::max(worst, int(std::abs(f64((p >> 16) & 255) - column * 2.0)));
            worst = std::max(worst, int(std::abs(f64((p >> 8) & 255) - row * 4.0)));
        }
    }
    EXPECT_LE(worst, 4) << "each pixel from its own part of the image";

    // Entirely outside: nothing is drawn and the preview is cleared.
    place.position = CFloatPoint(500.0f, 0.0f);
    EXPECT_FALSE(CutTracingPreview(place, 80, 60, iw, ih, cut));
    ASSERT_EQ(DrawPlacedTracing(&preview, &image, place), eSuccess);
    EXPECT_EQ(preview.PixelRow(30)[40], 0u);
}

// The tiled preview against NumPy's bilinear tiling (a sample at u mixes
// pixels floor(u) and the next by u's fraction, wrapping), within a pixel of shift: an offset of 10
// painting pixels starts the tiles 10 / ratio preview pixels right.
TEST(TracingPreview, TiledPreviewMatchesNumPy)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    TempFolder folder;
    const i32 iw = 23, ih = 17, w = 400, h = 60, paintingWidth = 1600;
    CImage image(iw, ih);
    std::ofstream raw(folder.Path("tile.raw"), std::ios::binary);
    for (i32 y = 0; y < ih; ++y) {
        for (i32 x = 0; x < iw; ++x) {
            const u32 r = u32(x * 11), g = u32(y * 15), b = u32(x * 5 + y * 3);
            image.PixelRow(y)[x] = 0xFF000000u | r << 16 | g << 8 | b;
            const char rgb[3] = { char(r), char(g), char(b) };
            raw.write(rgb, 3);
        }
    }
    raw.close();
    const char* kScript = R"(
import sys, numpy as np
iw, ih, w, h, zoom, px, py = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7]), float(sys.argv[8])
img = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(ih, iw, 3).astype(np.float64)
xs = (np.arange(w) - px) / zoom
ys = (np.arange(h) - py) / zoom
x0 = np.floor(xs).astype(int); fx = xs - x0
y0 = np.floor(ys).astype(int); fy = ys - y0
c0, c1 = x0 % iw, (x0 + 1) % iw
r0, r1 = y0 % ih, (y0 + 1) % ih
top = img[r0][:, c0] * (1 - fx)[None, :, None] + img[r0][:, c1] * fx[None, :, None]
bot = img[r1][:, c0] * (1 - fx)[None, :, None] + img[r1][:, c1] * fx[None, :, None]
out = top * (1 - fy)[:, None, None] + bot * fy[:, None, None]
np.rint(out).astype(np.uint8).tofile(sys.argv[9])
)";
    for (i32 offsetX : { 0, 10, -37 }) {
        SCOPED_TRACE(offsetX);
        CTracingPreviewPlace place;
        ASSERT_TRUE(PlaceTracingPreview(0.7f, CIntPoint(offsetX, 3), paintingWidth, w, h, iw, ih, place));
        const f32 ratio = f32(paintingWidth) / f32(w);
        CTracingPreviewPlace centred;
        ASSERT_TRUE(PlaceTracingPreview(0.7f, CIntPoint(0, 0), paintingWidth, w, h, iw, ih, centred));
        EXPECT_FLOAT_EQ(place.position.x - centred.position.x, f32(offsetX) / ratio);
        CImage preview(w, h);
        ASSERT_EQ(DrawTiledTracing(&preview, &image, place), eSuccess);
        const std::string expected = folder.Path("expected.raw");
        int status = -1;
        RunPythonCode(kScript,
            { folder.Path("tile.raw"), std::to_string(iw), std::to_string(ih), std::to_string(w), std::to_string(h),
                std::to_string(place.zoom), std::to_string(place.position.x), std::to_string(place.position.y), expected },
            &status);
        ASSERT_EQ(status, 0);
        std::ifstream in(expected, std::ios::binary);
        std::vector<unsigned char> numpy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(numpy.size(), size_t(w * h * 3));
        // Each pixel equals NumPy's at its own place or one pixel either
        // side, within the 8-bit fractions' rounding.
        int off = 0;
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = 0; x < w; ++x) {
                const u32 p = preview.PixelRow(y)[x];
                int best = 1 << 30;
                for (i32 dx = -1; dx <= 1; ++dx) {
                    const i32 nx = std::clamp(x + dx, 0, w - 1);
                    const unsigned char* n = &numpy[size_t((y * w + nx) * 3)];
                    int d = std::abs(int((p >> 16) & 255) - n[0]) + std::abs(int((p >> 8) & 255) - n[1]) +
                        std::abs(int(p & 255) - n[2]);
                    best = std::min(best, d);
                }
                off += best > 9;
            }
        }
        EXPECT_EQ(off, 0);
    }
}
