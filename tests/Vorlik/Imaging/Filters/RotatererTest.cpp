/*
 * Checks rotated, scaled and tiled drawing against hand-computed samples and Pillow's affine
 * transform. The static draws take source, angle, scale and centre in one call, the centre being a
 * fraction of the destination size. The object form is given its source by SetSourceImage, then
 * reads the public zoom, rotation, offset and invert fields at each render, so a case sets them
 * before drawing. Rendering without a source fails. Sources made with new are handed over and not
 * deleted here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Filters/CRotaterer.h"
#include "support/ImageFixtures.h"
#include "support/Oracles.h"

namespace {

void Fill(CImage& image, CPixel value)
{
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x)
            At(image, x, y) = value;
}

// Forces alpha to 255 after the noise is written, so weighting colour by alpha changes nothing and
// mixed samples inside the image stay opaque.
void FillOpaqueNoise(CImage& image, u32 seed)
{
    FillNoise(image, seed);
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x)
            At(image, x, y) |= kPixelAlphaMask;
}

// Returns the largest difference over the four channels, not their sum: channels off by 3 and 5
// give 5.
int ChannelDistance(CPixel a, CPixel b)
{
    int worst = 0;
    for (u32 c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(int(PixelChannel(a, c)) - int(PixelChannel(b, c))));
    return worst;
}

// Pillow's affine transform maps each output pixel centre through (a b c; d
// e f) and samples bilinearly about input pixel centres.
const char* kAffineScript = R"PY(
import sys
from PIL import Image
src, w, h, dw, dh, a, b, c, d, e, f, out = sys.argv[1:]
w, h, dw, dh = int(w), int(h), int(dw), int(dh)
image = Image.frombytes('RGBA', (w, h), open(src, 'rb').read(), 'raw', 'BGRA')
m = tuple(float(v) for v in (a, b, c, d, e, f))
result = image.transform((dw, dh), Image.AFFINE, m, resample=Image.BILINEAR)
open(out, 'wb').write(result.tobytes('raw', 'BGRA'))
)PY";

}

TEST(Rotaterer, UnrotatedDrawSamplesHalfwayBetweenFourPixels)
{
    CImage src(10, 10);
    FillOpaqueNoise(src, 21);
    CImage dst(20, 20);
    Fill(dst, 0x12345678);
    CIntRect touched;
    ASSERT_EQ(CRotaterer::DrawRotated(&dst, &src, 0.0f, 1.0f, 0.5f, 0.5f, &touched, 0), eSuccess);
    EXPECT_EQ(touched, CIntRect(3, 3, 17, 17));
    // Destination (X, Y) samples the source at (X - 5.5, Y - 5.5): half way
    // between four source pixels.
    for (i32 y = 6; y < 15; ++y) {
        for (i32 x = 6; x < 15; ++x) {
            for (u32 c = 0; c < 3; ++c) {
                int mean = int(PixelChannel(At(src, x - 6, y - 6), c) + PixelChannel(At(src, x - 5, y - 6), c)
                    + PixelChannel(At(src, x - 6, y - 5), c) + PixelChannel(At(src, x - 5, y - 5), c));
                EXPECT_NEAR(int(PixelChannel(At(dst, x, y), c)), mean / 4.0, 1.0) << x << "," << y;
            }
        }
    }
    // More than a pixel outside the source: cleared by a replacing draw, left
    // by a compositing one; outside the rectangle nothing changes.
    EXPECT_EQ(At(dst, 3, 3), 0u);
    EXPECT_EQ(At(dst, 16, 10), 0u);
    EXPECT_EQ(At(dst, 2, 2), 0x12345678u);
    EXPECT_EQ(At(dst, 17, 17), 0x12345678u);
    Fill(dst, 0x12345678);
    ASSERT_EQ(CRotaterer::DrawRotatedSmooth(&dst, &src, 0.0f, 1.0f, 0.5f, 0.5f, &touched), eSuccess);
    EXPECT_EQ(At(dst, 3, 3), 0x12345678u);
    EXPECT_EQ(PixelAlpha(At(dst, 10, 10)), 255u);
}

TEST(Rotaterer, OffTheDestinationNothingIsWritten)
{
    CImage src(10, 10);
    FillOpaqueNoise(src, 1);
    CImage dst(20, 20);
    Fill(dst, 0xFF00FF00);
    CIntRect touched;
    // The centre lies at 5 × 20 = 100, far off the 20 × 20 destination. That counts as success,
    // reported through a rectangle that is empty along at least one axis.
    ASSERT_EQ(CRotaterer::DrawRotated(&dst, &src, 0.3f, 1.0f, 5.0f, 5.0f, &touched, 0), eSuccess);
    EXPECT_TRUE(touched.left >= touched.right || touched.top >= touched.bottom);
    for (CPixel p : PixelsOf(dst))
        ASSERT_EQ(p, 0xFF00FF00u);
    // NaN compares false with everything, so a bare test for scale <= 0 would let it through; it
    // must be refused like zero and negative scales.
    for (f32 scale : { 0.0f, -1.0f, NAN })
        EXPECT_EQ(CRotaterer::DrawRotated(&dst, &src, 0.0f, scale, 0.5f, 0.5f, &touched, 0), eBadParameter);
}

TEST(Rotaterer, CompositingKeepsStraightAlpha)
{
    CImage src(4, 4);
    Fill(src, 0x80FF0000);
    struct Case {
        CPixel under;
        bool copied;
    } cases[] = { { 0x00000000, true }, { 0xFF0000FF, false } };
    for (const Case& c : cases) {
        CImage dst(8, 8);
        Fill(dst, c.under);
        ASSERT_EQ(CRotaterer::DrawRotatedSmooth(&dst, &src, 0.0f, 1.0f, 0.5f, 0.5f, nullptr), eSuccess);
        // (4, 4) samples source (1.5, 1.5): inside, all four neighbours alike.
        CPixel p = At(dst, 4, 4);
        // Over a transparent pixel the source must arrive unchanged, not multiplied by its alpha,
        // which would turn red 255 into 128. Over opaque blue, alpha 128 gives red 128 and blue
        // 255 - 128 = 127.
        if (c.copied) {
            EXPECT_EQ(p, 0x80FF0000u);
        } else {
            EXPECT_EQ(PixelAlpha(p), 255u);
            EXPECT_NEAR(int(PixelRed(p)), 128, 2);
            EXPECT_NEAR(int(PixelBlue(p)), 127, 2);
        }
    }
}

TEST(Rotaterer, AgreesWithPillowsAffineTransform)
{
    SKIP_IF_MISSING(MissingPython({ "PIL.Image" }));
    CImage src(37, 29);
    FillOpaqueNoise(src, 1234);
    struct Case {
        f32 angle, scale, cx, cy;
    } cases[] = {
        { 0.0f, 1.0f, 0.5f, 0.5f }, { 0.4f, 1.0f, 0.5f, 0.5f }, { 1.3f, 1.7f, 0.45f, 0.55f },
        { -2.2f, 0.8f, 0.5f, 0.4f }, { 3.14159265f, 2.5f, 0.52f, 0.5f }, { 0.05f, 0.6f, 0.3f, 0.7f },
    };
    for (const Case& c : cases) {
        CImage dst(64, 56);
        Fill(dst, 0);
        ASSERT_EQ(CRotaterer::DrawRotated(&dst, &src, c.angle, c.scale, c.cx, c.cy, nullptr, 0), eSuccess);
        // The matrix runs backwards, from destination to source, hence the inverse scale. The
        // constants cc and ff are chosen so that the point (cx + 0.5, cy + 0.5) lands on the
        // source centre: in the first case, a destination x of 32.5 maps to 37 / 2 = 18.5.
        double inv = 1.0 / c.scale, sn = std::sin(double(c.angle)), cs = std::cos(double(c.angle));
        double cx = c.cx * dst.width, cy = c.cy * dst.height;
        double a = cs * inv, b = -sn * inv, d = sn * inv, e = cs * inv;
        double cc = src.width / 2.0 - a * (cx + 0.5) - b * (cy + 0.5);
        double ff = src.height / 2.0 - d * (cx + 0.5) - e * (cy + 0.5);
        TempFolder folder;
        ASSERT_TRUE(WriteFileBytes(folder.Path("in.raw"), src.pixels, size_t(src.width) * src.height * 4));
        std::vector<std::string> args { folder.Path("in.raw"), std::to_string(src.width), std::to_string(src.height),
            std::to_string(dst.width), std::to_string(dst.height) };
        for (double v : { a, b, cc, d, e, ff }) {
            char text[64];
            // Seventeen significant digits carry a double through text without loss.
            snprintf(text, sizeof text, "%.17g", v);
            args.push_back(text);
        }
        args.push_back(folder.Path("out.raw"));
        ASSERT_TRUE(PythonSucceeds(kAffineScript, args));
        std::vector<u8> reference;
        ASSERT_TRUE(ReadFileBytes(folder.Path("out.raw"), &reference));
        ASSERT_EQ(reference.size(), size_t(dst.width) * dst.height * 4);
        int compared = 0, worst = 0;
        for (i32 y = 0; y < dst.height; ++y) {
            for (i32 x = 0; x < dst.width; ++x) {
                // Interior: the sample and its neighbours lie a pixel inside.
                double u = a * (x + 0.5) + b * (y + 0.5) + cc - 0.5;
                // Subtracting 0.5 turns a position measured between pixel edges into one measured
                // between pixel centres, so u = 1.0 means exactly column 1.
                double v = d * (x + 0.5) + e * (y + 0.5) + ff - 0.5;
                if (u < 1.0 || v < 1.0 || u > src.width - 2.0 || v > src.height - 2.0)
                    continue;
                CPixel expected;
                memcpy(&expected, &reference[(size_t(y) * dst.width + x) * 4], 4);
                worst = std::max(worst, ChannelDistance(At(dst, x, y), expected));
                ++compared;
            }
        }
        // Keeps the comparison from passing merely because nearly every pixel was skipped as too
        // close to the border.
        EXPECT_GT(compared, 200) << c.angle;
        EXPECT_LE(worst, 2) << "angle " << c.angle << " scale " << c.scale;
    }
}

TEST(Rotaterer, TiledDefaultsReproduceTheSource)
{
    CImage* src = new CImage(12, 7);
    FillNoise(*src, 8);
    // Taken before the source is handed over, as the reference for every render below.
    std::vector<CPixel> original = PixelsOf(*src);
    CRotaterer rotaterer;
    EXPECT_EQ(rotaterer.Scale(0), 1.0f);
    ASSERT_EQ(rotaterer.SetSourceImage(src), eSuccess);
    CImage same(12, 7);
    ASSERT_EQ(rotaterer.Render(&same, 0, nullptr), eSuccess);
    EXPECT_EQ(PixelsOf(same), original);

    CImage twice(24, 7);
    ASSERT_EQ(rotaterer.RenderTiled(&twice, 0, 12.0f, 7.0f, 0.0f, 0.0f, nullptr), eSuccess);
    for (i32 y = 0; y < 7; ++y)
        for (i32 x = 0; x < 24; ++x)
            ASSERT_EQ(At(twice, x, y), original[size_t(y) * 12 + x % 12]);

    // Full inversion maps each colour channel c to 255 - c, which equals flipping its eight bits;
    // the mask leaves alpha alone.
    rotaterer.invert = 1.0f;
    ASSERT_EQ(rotaterer.Render(&same, 0, nullptr), eSuccess);
    for (size_t i = 0; i < original.size(); ++i)
        ASSERT_EQ(PixelsOf(same)[i], original[i] ^ kPixelColourMask);
    // Half way between c and 255 - c is 127.5 whatever c is, so every colour turns mid-grey while
    // alpha still follows the source.
    rotaterer.invert = 0.5f;
    ASSERT_EQ(rotaterer.Render(&same, 0, nullptr), eSuccess);
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(PixelAlpha(PixelsOf(same)[i]), PixelAlpha(original[i]));
        for (u32 c = 0; c < 3; ++c)
            EXPECT_NEAR(int(PixelChannel(PixelsOf(same)[i], c)), 128, 1);
    }
}

TEST(Rotaterer, ResettingTheSourceKeepsIt)
{
    CImage* src = new CImage(9, 9);
    Fill(*src, 0xFF102030);
    CRotaterer rotaterer;
    ASSERT_EQ(rotaterer.SetSourceImage(src), eSuccess);
    // Setting the same image again must not release it as a replaced source; the render below
    // reads its pixels to confirm that.
    ASSERT_EQ(rotaterer.SetSourceImage(src), eSuccess);
    EXPECT_EQ(rotaterer.source, src);
    CImage out(9, 9);
    ASSERT_EQ(rotaterer.Render(&out, 0, nullptr), eSuccess);
    EXPECT_EQ(At(out, 4, 4), 0xFF102030u);
    // A pooled source belongs to its pool and survives being replaced.
    CImage pooled(2, 2);
    // This image lives on the stack, so the rotaterer must never delete it; the flag marks it as
    // owned elsewhere. It is also destroyed before the rotaterer, so it is replaced by null while
    // it still exists.
    pooled.pooled = 1;
    ASSERT_EQ(rotaterer.SetSourceImage(&pooled), eSuccess);
    ASSERT_EQ(rotaterer.SetSourceImage(nullptr), eSuccess);
    EXPECT_EQ(pooled.width, 2);
    EXPECT_EQ(rotaterer.Render(&out, 0, nullptr), eObjectDamaged);
}

TEST(Rotaterer, TinySourcesTileInsideThemselves)
{
    struct Case {
        i32 w, h;
        f32 zoom, rotation;
    } cases[] = {
        { 1, 1, 0.5f, 0.0f }, { 2, 1, 0.5f, 0.1f }, { 1, 2, 0.9f, 0.37f }, { 2, 2, 0.5f, 0.25f }, { 2, 2, 0.95f, 0.6f },
    };
    for (const Case& c : cases) {
        CRotaterer rotaterer;
        CImage* src = new CImage(c.w, c.h);
        FillOpaqueNoise(*src, 4);
        ASSERT_EQ(rotaterer.SetSourceImage(src), eSuccess);
        rotaterer.zoom = c.zoom;
        rotaterer.rotation = c.rotation;
        rotaterer.offsetX = 0.3f;
        CImage out(23, 17);
        ASSERT_EQ(rotaterer.Render(&out, 0, nullptr), eSuccess) << c.w << "x" << c.h;
        // Every source pixel is opaque, so an alpha below 255 would show that a sample reached
        // outside the one or two pixels instead of wrapping.
        for (CPixel p : PixelsOf(out))
            ASSERT_EQ(PixelAlpha(p), 255u);
        if (c.w == 1 && c.h == 1) {
            for (CPixel p : PixelsOf(out))
                ASSERT_EQ(p, At(*src, 0, 0));
        }
    }
}

TEST(Rotaterer, MinifiedDrawingSamplesThePyramid)
{
    // A one-pixel checkerboard skipped through shows pure black or white; its
    // first level is grey (mid-grey inside, lighter or darker at its edges).
    CImage* src = new CImage(64, 64);
    for (i32 y = 0; y < 64; ++y)
        for (i32 x = 0; x < 64; ++x)
            At(*src, x, y) = ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000;
    CRotaterer rotaterer;
    ASSERT_EQ(rotaterer.SetSourceImage(src), eSuccess);
    rotaterer.zoom = 0.33f;
    f32 s = rotaterer.Scale(0);
    EXPECT_NEAR(s, 0.323f, 0.001f);
    EXPECT_EQ(rotaterer.pyramid.GetLevel(s), rotaterer.pyramid.level[0]);

    CImage tiled(40, 40);
    ASSERT_EQ(rotaterer.Render(&tiled, 0, nullptr), eSuccess);
    CImage once(60, 60);
    Fill(once, 0xFF0000FF);
    rotaterer.offsetX = rotaterer.offsetY = 0.5f;
    ASSERT_EQ(rotaterer.DrawScaled(&once, 0, 60.0f, 60.0f, 0.0f, 0.0f), eSuccess);
    // The scaled side is about 64 × 0.323 = 20.7, centred on 30, so it spans roughly 19.7 to 40.3,
    // and whole pixels widen that to 19 to 41.
    EXPECT_EQ(rotaterer.drawnRect, CIntRect(19, 19, 41, 41));
    for (CImage* image : { &tiled, &once }) {
        // The untiled draw is checked two pixels inside its rectangle, clear of the border where
        // it mixes with the blue background. The tolerance of 60 accepts 67 to 187, which shuts
        // out pure black and white.
        i32 x0 = image == &once ? 21 : 0, x1 = image == &once ? 39 : 40;
        for (i32 y = x0; y < x1; ++y)
            for (i32 x = x0; x < x1; ++x)
                ASSERT_NEAR(int(PixelGreen(At(*image, x, y))), 127, 60) << x << "," << y;
    }
    EXPECT_EQ(At(once, 5, 5), 0xFF0000FFu);
}

TEST(Rotaterer, OnePixelSidesScaleWithoutDividingByZero)
{
    for (auto [w, h] : { std::pair { 1, 9 }, { 9, 1 }, { 1, 1 } }) {
        CRotaterer rotaterer;
        CImage* src = new CImage(w, h);
        Fill(*src, 0xFF406080);
        ASSERT_EQ(rotaterer.SetSourceImage(src), eSuccess);
        rotaterer.zoom = 0.3f;
        rotaterer.offsetX = rotaterer.offsetY = 0.5f;
        CImage dst(20, 20);
        Fill(dst, 0);
        ASSERT_EQ(rotaterer.DrawScaled(&dst, 0, 20.0f, 20.0f, 0.0f, 0.0f), eSuccess);
        // A pixel is either untouched or has exactly the source colour; alpha is masked out
        // because it may fade at the border. A division by zero in the scaling would not leave
        // such clean values.
        for (CPixel p : PixelsOf(dst))
            ASSERT_TRUE(p == 0 || (p & kPixelColourMask) == 0x406080) << std::hex << p;
    }
}
