/*
 * Drives the fade, dissolve and spin effects through SetProgress and compares the pixels, the
 * dirty rectangle and the noise map they leave with known pictures, or with the same arithmetic
 * done by Python and Pillow. The fixture puts a patterned picture straight into the from slot, so
 * no capture takes part, and keeps the original to compare against. SetProgress both sizes the
 * widget's image and runs the effect, so a test that marks the image runs one frame, marks, then
 * runs the frame it examines.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Transitions/TransitionFixture.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"

namespace {

struct EffectFixture : ::testing::Test {
    TestRootWidget root { 100, 80 };
    CTransitionWidget* widget { nullptr };
    CImage picture { 40, 30 };

    // Places the widget at the root's corner and gives the slot an allocated copy, so that picture
    // stays with the fixture as the reference. With the default offset the 40 × 30 picture covers
    // x 7 to 46 and y 5 to 34. Nothing is drawn until SetProgress.
    void Make(i32 w, i32 h, TransitionEffectProc effect, CIntPoint offset = CIntPoint(7, 5))
    {
        widget = AddTransition(&root, 0, 0, w, h);
        FillPattern(picture, 9);
        widget->fromSnapshot = CopyOf(picture);
        widget->fromOffset = offset;
        widget->effect = effect;
    }

    // Fills the image with a marker so that untouched pixels show.
    void Mark(CPixel marker)
    {
        // Callers run SetProgress first, which gives the image its size; the marker then lasts
        // until a later frame writes over it.
        CImage* image = widget->GetImage();
        for (i32 y = 0; y < image->height; ++y)
            std::fill(image->PixelRow(y), image->PixelRow(y) + image->width, marker);
    }
    CPixel At(i32 x, i32 y) const { return widget->GetImage()->PixelRow(y)[x]; }
};

void WriteRaw(const std::string& path, const CImage& image)
{
    // Bare 4-byte pixels in memory order with no header, so the reader has to be told the size.
    std::ofstream out(path, std::ios::binary);
    for (i32 y = 0; y < image.height; ++y)
        out.write(reinterpret_cast<const char*>(image.PixelRow(y)), std::streamsize(image.width) * 4);
}

}

TEST_F(EffectFixture, FadeOfOneSnapshotFollowsTheProgress)
{
    Make(60, 50, TransitionFade);
    ASSERT_EQ(widget->SetProgress(0.0f, 0), eSuccess);
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 40; ++x)
            ASSERT_EQ(At(x + 7, y + 5), picture.PixelRow(y)[x]);
    // Only the picture's own area is reported, not the widget's: 7 + 40 = 47 and 5 + 30 = 35.
    EXPECT_EQ(widget->lastDirty, CIntRect(7, 5, 47, 35));
    ASSERT_EQ(widget->SetProgress(1.0f, 0), eSuccess);
    // At the end the fade takes away the alpha but leaves the colour bits as they were.
    for (i32 y = 0; y < 30; ++y)
        for (i32 x = 0; x < 40; ++x)
            ASSERT_EQ(At(x + 7, y + 5), picture.PixelRow(y)[x] & kPixelColourMask);
}

TEST_F(EffectFixture, FadeOfTwoOpaquePicturesMatchesPillowsBlend)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    Make(40, 30, TransitionFade, CIntPoint(0, 0));
    CImage second(40, 30);
    FillPattern(second, 77);
    widget->toSnapshot = CopyOf(second);
    TempFolder temp;
    WriteRaw(temp.Path("from.raw"), picture);
    WriteRaw(temp.Path("to.raw"), second);
    for (f32 p : { 0.1f, 0.35f, 0.5f, 0.8f }) {
        ASSERT_EQ(widget->SetProgress(p, 0), eSuccess);
        // Pillow has to get the weight the fade really uses, which is rounded to a whole step of
        // 255. For p = 0.35, 0.65 × 255 = 165.75 rounds to 166, so b is 89 and the weight passed
        // is 89 / 255, about 0.349.
        const i32 b = 255 - RoundFloatToInt((1.0f - p) * 255.0f);
        int status = -1;
        RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/Transitions/pillow_blend.py",
            { "40", "30", std::to_string(b / 255.0), temp.Path("from.raw"), temp.Path("to.raw"), temp.Path("out.raw") },
            &status);
        ASSERT_EQ(status, 0);
        std::ifstream in(temp.Path("out.raw"), std::ios::binary);
        for (i32 y = 0; y < 30; ++y) {
            for (i32 x = 0; x < 40; ++x) {
                CPixel theirs = 0;
                in.read(reinterpret_cast<char*>(&theirs), 4);
                // One step of difference is allowed in each channel, since the two blends may
                // round differently.
                for (u32 c = 0; c < 4; ++c)
                    ASSERT_NEAR(double(PixelChannel(At(x, y), c)), double(PixelChannel(theirs, c)), 1.0)
                        << p << " at " << x << "," << y << " channel " << c;
            }
        }
    }
}

TEST_F(EffectFixture, DissolveAtRestCopiesAndAtTheEndFadesOut)
{
    Make(60, 50, TransitionDissolve);
    // This frame only gets the image to its size, so that the marker can be laid before the frame
    // under test.
    ASSERT_EQ(widget->SetProgress(0.5f, 0), eSuccess);
    Mark(0x12345678);
    ASSERT_EQ(widget->SetProgress(0.0f, 0), eSuccess);
    for (i32 y = 0; y < 50; ++y) {
        for (i32 x = 0; x < 60; ++x) {
            // The dissolve leaves the outermost ring of pixels alone, so the marker survives
            // there, while between the ring and the picture it must have been cleared to
            // transparent.
            const bool ring = x == 0 || y == 0 || x == 59 || y == 49;
            const bool inside = x >= 7 && x < 47 && y >= 5 && y < 35;
            if (ring)
                ASSERT_EQ(At(x, y), 0x12345678u) << x << "," << y;
            else if (inside)
                ASSERT_EQ(At(x, y), picture.PixelRow(y - 5)[x - 7]) << x << "," << y;
            else
                ASSERT_EQ(PixelAlpha(At(x, y)), 0u) << x << "," << y;
        }
    }
    // The whole widget is reported dirty, the unwritten ring included.
    EXPECT_EQ(widget->lastDirty, CIntRect(0, 0, 60, 50));
    ASSERT_EQ(widget->SetProgress(1.0f, 0), eSuccess);
    for (i32 y = 1; y < 49; ++y)
        for (i32 x = 1; x < 59; ++x)
            ASSERT_LE(PixelAlpha(At(x, y)), 1u) << x << "," << y;
}

TEST_F(EffectFixture, DissolveKeepsItsPatternUntilResized)
{
    Make(60, 50, TransitionDissolve);
    ASSERT_EQ(widget->SetProgress(0.3f, 0), eSuccess);
    ASSERT_NE(widget->noise, nullptr);
    std::vector<u16> first;
    for (i32 y = 0; y < 50; ++y)
        for (i32 x = 0; x < 60; ++x)
            first.push_back(reinterpret_cast<u16*>(widget->noise->pixels)[y * 60 + x]);
    // The noise varies: not one value all over.
    EXPECT_NE(std::count(first.begin(), first.end(), first[62]), i64(first.size()));
    ASSERT_EQ(widget->SetProgress(0.6f, 0), eSuccess);
    std::vector<u16> again(reinterpret_cast<u16*>(widget->noise->pixels),
        reinterpret_cast<u16*>(widget->noise->pixels) + 3000);
    EXPECT_EQ(again, first);
    // A new width makes the next frame build a new map. Its rows are 62 values long, hence y * 62
    // below, and only the 60 × 50 part both maps have is compared.
    widget->axisX.size = 62.0f;
    ASSERT_EQ(widget->UpdateLayout(0), eSuccess);
    ASSERT_EQ(widget->SetProgress(0.6f, 0), eSuccess);
    std::vector<u16> resized;
    for (i32 y = 0; y < 50; ++y)
        for (i32 x = 0; x < 60; ++x)
            resized.push_back(reinterpret_cast<u16*>(widget->noise->pixels)[y * 62 + x]);
    EXPECT_NE(resized, first);
}

TEST_F(EffectFixture, DissolveOfATinyImageWritesNothing)
{
    Make(2, 2, TransitionDissolve, CIntPoint(0, 0));
    // In a 2 × 2 image every pixel belongs to the outer ring, so the marker must survive
    // everywhere.
    ASSERT_EQ(widget->SetProgress(0.2f, 0), eSuccess);
    Mark(0x55AA55AA);
    ASSERT_EQ(widget->SetProgress(0.0f, 0), eSuccess);
    for (i32 y = 0; y < 2; ++y)
        for (i32 x = 0; x < 2; ++x)
            EXPECT_EQ(At(x, y), 0x55AA55AAu);
    EXPECT_EQ(widget->lastDirty, CIntRect(0, 0, 2, 2));
}

TEST_F(EffectFixture, SpinAtTheEndDrawsNothingAndErasesTheLastFrame)
{
    Make(60, 50, TransitionSpinSwap);
    ASSERT_EQ(widget->SetProgress(0.0f, 0), eSuccess);
    // A copy, because later frames change lastDirty. A centred 40 × 30 picture in 60 × 50 starts
    // at (60 - 40) / 2 = 10 and (50 - 30) / 2 = 10, so the from offset of (7, 5) plays no part.
    const CIntRect drawn = widget->lastDirty;
    ASSERT_FALSE(drawn.IsEmpty());
    // At rest the picture lies centred at full size (the rotater reports a
    // pixel of margin each way).
    EXPECT_NEAR(drawn.left, 10, 2);
    EXPECT_NEAR(drawn.top, 10, 2);
    EXPECT_NEAR(drawn.right, 50, 2);
    EXPECT_NEAR(drawn.bottom, 40, 2);
    // The half-way frame leaves pixels behind that the empty last frame has to erase.
    ASSERT_EQ(widget->SetProgress(0.5f, 0), eSuccess);
    ASSERT_EQ(widget->SetProgress(1.0f, 0), eSuccess);
    for (i32 y = 0; y < 50; ++y)
        for (i32 x = 0; x < 60; ++x)
            ASSERT_EQ(At(x, y), 0u) << x << "," << y;
    EXPECT_TRUE(widget->lastDirty.IsEmpty());
}

TEST(TransitionRandom, StepsBothWordsModulo32Bits)
{
    // The multiply-with-carry step written out in Python's integers.
    SKIP_IF_MISSING(MissingPython());
    // A generator of its own, so the shared one is not moved. The first step takes z to 36969 ×
    // 65535 + 65535 + 214013 = 2423042963, beyond a signed 32-bit integer, so signed arithmetic
    // would not do.
    CTransitionRandom random;
    random.z = 0xFFFFFFFF;
    random.w = 0x12345678;
    std::string expected = RunPythonCode(
        "z, w = 0xFFFFFFFF, 0x12345678\n"
        "for _ in range(5):\n"
        "    z = (36969 * (z & 0xFFFF) + (z >> 16) + 214013) % 2**32\n"
        "    w = (18000 * (w & 0xFFFF) + (w >> 16) + 0x9E3779B9) % 2**32\n"
        "    print((z ^ w) & 0xFFFF)\n");
    std::string got;
    for (int i = 0; i < 5; ++i)
        got += std::to_string(random.Step()) + "\n";
    EXPECT_EQ(got, expected);
}

TEST(DissolveNoise, MatchesTheRulesWrittenOutInPython)
{
    SKIP_IF_MISSING(MissingPython());
    const struct {
        u32 z, w;
        i32 width, height;
    } cases[] = { { 0, 0, 33, 20 }, { 0xDEADBEEF, 0x01234567, 18, 17 }, { 0xFFFFFFFF, 0xFFFF0000, 7, 6 } };
    for (const auto& c : cases) {
        TestRootWidget root(64, 64);
        CTransitionWidget* widget = AddTransition(&root, 0, 0, c.width, c.height);
        // The content does not matter: a snapshot is there only because SetProgress skips the
        // effect without one.
        widget->fromSnapshot = new CImage(3, 3);
        widget->effect = TransitionDissolve;
        // The seeds must be in place before the first frame, which is when the noise map is
        // filled.
        TransitionRandom.z = c.z;
        TransitionRandom.w = c.w;
        ASSERT_EQ(widget->SetProgress(0.5f, 0), eSuccess);
        std::string ours;
        const u16* map = reinterpret_cast<const u16*>(widget->noise->pixels);
        for (i32 y = 0; y < c.height; ++y) {
            for (i32 x = 0; x < c.width; ++x)
                ours += (x ? " " : "") + std::to_string(map[y * c.width + x]);
            ours += "\n";
        }
        int status = -1;
        std::string theirs = RunPythonScript(
            std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/Transitions/dissolve_noise.py",
            { std::to_string(c.z), std::to_string(c.w), std::to_string(c.width), std::to_string(c.height) }, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(ours, theirs) << c.z << " " << c.width << "x" << c.height;
    }
}

TEST_F(EffectFixture, DissolveOfTwoSnapshotsShowsEachWholeAtItsEnd)
{
    Make(50, 40, TransitionDissolve, CIntPoint(4, 3));
    CImage second(40, 30);
    FillPattern(second, 55);
    widget->toSnapshot = CopyOf(second);
    widget->toOffset = CIntPoint(6, 8);
    // At each end one picture must be whole and the other gone: at 1, pixel (5, 4) lies only in
    // the first picture and must be transparent. Both pictures keep clear of the outer ring, which
    // the loops leave out.
    for (f32 p : { 0.0f, 1.0f }) {
        ASSERT_EQ(widget->SetProgress(p, 0), eSuccess);
        const CImage& shown = p == 0.0f ? picture : second;
        const CIntPoint at = p == 0.0f ? CIntPoint(4, 3) : CIntPoint(6, 8);
        for (i32 y = 1; y < 39; ++y) {
            for (i32 x = 1; x < 49; ++x) {
                const i32 sx = x - at.x;
                const i32 sy = y - at.y;
                if (sx >= 0 && sy >= 0 && sx < 40 && sy < 30)
                    ASSERT_EQ(At(x, y), shown.PixelRow(sy)[sx]) << p << " at " << x << "," << y;
                else
                    ASSERT_EQ(PixelAlpha(At(x, y)), 0u) << p << " at " << x << "," << y;
            }
        }
    }
}
