// The tracing image's row form over the unturned view against the plain
// per-pixel form it stands for: the same bits for every mode, offset,
// scale, opacity, image and painting size, zoom, flip and clip.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Document/View/ViewFixture.h"
#include "support/Oracles.h"
#include "support/WholeFiles.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"

namespace {

const std::string kSuite = CorporaPath("pngsuite/png/");

// Odd sizes from one to forty pixels, interlaced, with alpha and with
// fully transparent parts (whose colour the sample borrows).
const char* const kSuiteImages[] = { "s01n3p01.png", "s02i3p01.png", "s03n3p01.png", "s07n3p02.png", "s09i3p02.png",
    "s33n3p04.png", "s39i3p04.png", "basn6a08.png", "tbbn3p08.png", "tp1n3p08.png" };

std::unique_ptr<CImage> LoadSuiteImage(const char* name)
{
    std::string bytes = ReadFileText(kSuite + name);
    CMemBlock block(i32(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(block.data));
    auto image = std::make_unique<CImage>();
    EXPECT_EQ(LoadImageFromBlock(&block, image.get()), eSuccess) << name;
    return image;
}

// A w × h image of noise whose alpha is now opaque, now faint, now zero.
std::unique_ptr<CImage> NoiseImage(i32 w, i32 h, u32 seed)
{
    auto image = std::make_unique<CImage>(w, h);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            u32 alpha = (seed >> 29) < 4 ? 255u : (seed >> 29) < 6 ? 0u : (seed >> 3) & 255u;
            image->PixelRow(y)[x] = (alpha << 24) | (seed >> 8 & 0xFFFFFF);
        }
    return image;
}

struct ViewCase {
    f32 zoom;
    i32 left, top;
};
const ViewCase kViews[] = { { 1.0f, 0, 0 }, { 1.0f, -13, 7 }, { 0.5f, 5, -21 }, { 0.37f, 61, 43 }, { 2.0f, -1, 1 },
    { 3.3f, 11, -3 }, { 0.0625f, 1, 0 } };
struct PaintingSize {
    i32 w, h;
};
const PaintingSize kPaintings[] = { { 37, 29 }, { 1, 1 }, { 260, 190 }, { 3, 151 }, { 301, 2 } };
const CIntRect kClips[] = { CIntRect(0, 0, 300, 200), CIntRect(7, 3, 251, 177), CIntRect(20, 0, 21, 200),
    CIntRect(0, 15, 300, 16) };
const CIntPoint kOffsets[] = { CIntPoint(0, 0), CIntPoint(1, -1), CIntPoint(-1, 1), CIntPoint(7, -13),
    CIntPoint(-333, 251) };
const f32 kScales[] = { 0.001f, 0.25f, 0.5f, 0.6f, 1.0f };
const f32 kOpacities[] = { 1.0f, 0.4f, 1.3f, 0.003f };

class TracingOverlayRows : public ViewFixture {
protected:
    // The overlay by one form over a 300 × 200 target of noise with every
    // alpha, whose top-left lies at widget point (ox, oy).
    std::vector<CPixel> Overlaid(const CIntRect& clip, i32 ox, i32 oy, bool reference)
    {
        CImage out(300, 200);
        out.offsetX = ox;
        out.offsetY = oy;
        u32 seed = 99;
        for (i32 y = 0; y < 200; ++y)
            for (i32 x = 0; x < 300; ++x) {
                seed = seed * 1664525u + 1013904223u;
                out.PixelRow(y)[x] = seed;
            }
        EXPECT_EQ(canvas.RenderTracingOverlay(clip, &out, reference), eSuccess);
        std::vector<CPixel> pixels;
        for (i32 y = 0; y < 200; ++y)
            pixels.insert(pixels.end(), out.PixelRow(y), out.PixelRow(y) + 300);
        return pixels;
    }

    // Every mode, offset and scale of one image, each over the next view
    // of the tables (zoom, flips, place, clip, painting, opacity, a turned
    // view now and then); with `everyCase` false, one case in `sample`.
    void ExpectRowsEqualPixels(CImage* image, const std::string& name, bool everyCase, u32 sample)
    {
        canvas.tracingImage = image;
        canvas.tracingVisible = 1;
        for (u32 mode = 0; mode < 5; ++mode)
            for (const CIntPoint& offset : kOffsets)
                for (f32 scale : kScales) {
                    u32 n = caseNumber++;
                    if (!everyCase && ((n * 2654435761u) >> 20) % sample != 0)
                        continue;
                    const ViewCase& view = kViews[n % std::size(kViews)];
                    const PaintingSize& size = kPaintings[(n / 3) % std::size(kPaintings)];
                    const CIntRect& clip = kClips[(n / 2) % std::size(kClips)];
                    ASSERT_EQ(canvas.SetSize(size.w, size.h), eSuccess);
                    canvas.zoom = view.zoom;
                    canvas.flipHorizontal = (n / 7) % 2 != 0;
                    canvas.flipVertical = (n / 14) % 2 != 0;
                    canvas.rotation = n % 11 == 5 ? 0.125f : 0.0f;
                    i32 vw = std::max(i32(std::lround(size.w * view.zoom)), 1);
                    i32 vh = std::max(i32(std::lround(size.h * view.zoom)), 1);
                    canvas.viewRect = CIntRect(view.left, view.top, view.left + vw, view.top + vh);
                    canvas.tracingMode = mode;
                    canvas.tracingOffset = offset;
                    canvas.tracingScale = scale;
                    canvas.tracingOpacity = kOpacities[(n / 5) % std::size(kOpacities)];
                    i32 ox = n % 4 == 3 ? 5 : 0, oy = n % 4 == 3 ? -3 : 0;
                    std::vector<CPixel> rows = Overlaid(clip, ox, oy, false);
                    std::vector<CPixel> pixels = Overlaid(clip, ox, oy, true);
                    size_t differ = 0, first = 0;
                    for (size_t i = 0; i < rows.size(); ++i)
                        if (rows[i] != pixels[i] && differ++ == 0)
                            first = i;
                    EXPECT_EQ(differ, 0u) << name << " mode " << mode << " offset " << offset.x << "," << offset.y
                                          << " scale " << scale << " case " << n << " first at (" << first % 300
                                          << ", " << first / 300 << ")";
                    ++compared;
                    // Count the cases where the overlay showed at all, so that
                    // a table of views that all miss the image (or a mode
                    // that draws nothing) cannot pass.
                    std::vector<CPixel> untouched = Overlaid(CIntRect(), ox, oy, true);
                    shownByMode[mode] += pixels != untouched;
                }
        canvas.tracingImage = nullptr;
    }

    void ExpectEveryImage(bool everyCase, u32 sample)
    {
        REQUIRE_CORPORA();
        for (const char* name : kSuiteImages) {
            std::unique_ptr<CImage> image = LoadSuiteImage(name);
            ASSERT_GT(image->width, 0) << name;
            ExpectRowsEqualPixels(image.get(), name, everyCase, sample);
        }
        for (const PaintingSize& size : { PaintingSize { 1, 1 }, PaintingSize { 640, 480 }, PaintingSize { 2, 97 } }) {
            std::unique_ptr<CImage> image = NoiseImage(size.w, size.h, u32(size.w * 7 + size.h));
            ExpectRowsEqualPixels(image.get(), "noise " + std::to_string(size.w) + "x" + std::to_string(size.h),
                everyCase, sample);
        }
        for (u32 mode = 0; mode < 5; ++mode)
            EXPECT_GT(shownByMode[mode], compared / 50) << "mode " << mode;
    }

    u32 caseNumber { 0 };
    u32 compared { 0 };
    u32 shownByMode[5] {};
};

class TracingOverlayRowsExhaustive : public TracingOverlayRows { };

}

// The sanitizer build tries about one case in seven of the table, picked
// by a hash of the case's number so that every mode, image, view and
// opacity still comes up.
TEST_F(TracingOverlayRows, SampleOfTheTableEqualsThePerPixelForm)
{
    ExpectEveryImage(false, 7);
}

TEST_F(TracingOverlayRowsExhaustive, EveryCaseEqualsThePerPixelForm)
{
    ExpectEveryImage(true, 1);
}
