// The dissolve's row forms against its plain forms, bit for bit, over random
// sizes, seeds, offsets, progresses and pictures with clear pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Widgets/Transitions/DissolveDrawing.h"

namespace {

using DissolveDrawing::eForm;
using TransitionPixels::MakeSnapshot;
using TransitionPixels::Snapshot;

std::vector<u16> NoiseOf(const CImage16& noise)
{
    const u16* map = reinterpret_cast<const u16*>(noise.pixels);
    return std::vector<u16>(map, map + size_t(noise.width) * noise.height);
}

// Opaque pixels with clear islands and a few translucent ones, so that
// both the opaque mix and the clear-neighbour rules are reached; or, when
// opaque, no clear pixel at all, so that whole groups of pixels take the
// widest path.
void FillPicture(CImage& image, std::mt19937& random, bool opaque)
{
    std::uniform_int_distribution<u32> any;
    for (i32 y = 0; y < image.height; ++y) {
        for (i32 x = 0; x < image.width; ++x) {
            CPixel p = any(random);
            const u32 kind = any(random) % 8;
            if (opaque)
                p |= 0x01000000u;
            else if (kind == 0 || ((x / 5 + y / 4) % 5 == 0))
                p &= kPixelColourMask;
            else if (kind > 2)
                p |= kPixelAlphaMask;
            image.PixelRow(y)[x] = p;
        }
    }
}

// A noise map either smooth (the generator's) or rough (any values), so that
// pushes run from a pixel or two to far beyond the picture.
void FillNoise(CImage16& noise, std::mt19937& random, bool rough)
{
    std::uniform_int_distribution<u32> any;
    if (!rough) {
        DissolveDrawing::GenerateNoise(&noise, any(random) & 0xFFFF, any(random) & 0xFFFF, any(random));
        return;
    }
    u16* map = reinterpret_cast<u16*>(noise.pixels);
    for (i64 i = 0; i < i64(noise.width) * noise.height; ++i)
        map[i] = u16(any(random));
}

}

TEST(DissolveDrawing, NoiseRowsMatchThePlainSamplesForRandomSizesAndSeeds)
{
    std::mt19937 random(2718);
    std::uniform_int_distribution<i32> size(1, 90);
    std::uniform_int_distribution<u32> any;
    for (int round = 0; round < 60; ++round) {
        const i32 w = size(random);
        const i32 h = size(random);
        const u32 r1 = any(random) & 0xFFFF;
        const u32 r2 = any(random) & 0xFFFF;
        const u32 seed = round % 7 == 0 ? 0u : any(random);
        CImage16 rows(w, h);
        CImage16 plain(w, h);
        DissolveDrawing::GenerateNoise(&rows, r1, r2, seed, eForm::kRows);
        DissolveDrawing::GenerateNoise(&plain, r1, r2, seed, eForm::kPlain);
        ASSERT_EQ(NoiseOf(rows), NoiseOf(plain)) << w << "x" << h << " r1 " << r1 << " r2 " << r2 << " seed " << seed;
    }
}

TEST(DissolveDrawing, FrameRowsMatchThePlainSamplesForRandomPicturesAndProgress)
{
    std::mt19937 random(31415);
    std::uniform_int_distribution<i32> size(1, 96);
    std::uniform_int_distribution<i32> place(-24, 48);
    std::uniform_int_distribution<i32> near(-6, 6);
    const f32 progresses[] = { -0.6f, 0.0f, 0.05f, 0.19f, 0.2f, 0.37f, 0.5f, 0.79f, 0.8f, 0.93f, 1.0f, 1.7f };
    for (int round = 0; round < 240; ++round) {
        const i32 w = size(random);
        const i32 h = size(random);
        CImage16 noise(w, h);
        FillNoise(noise, random, round % 3 == 0);
        // Every other round a picture larger than the image, opaque, over
        // all of it, as a pane's snapshot lies in the transition.
        const bool cover = round % 2 == 1;
        auto pictureSize = [&](i32 side) { return cover ? side + 12 : size(random); };
        auto at = [&] { return cover ? CIntPoint(-6 + near(random) / 2, -6 + near(random) / 2) : CIntPoint(place(random), place(random)); };
        CImage first(pictureSize(w), pictureSize(h));
        CImage second(pictureSize(w), pictureSize(h));
        FillPicture(first, random, cover);
        FillPicture(second, random, cover);
        // From only, to only, or both.
        const int slots = round % 3;
        const Snapshot from = slots == 1 ? Snapshot() : MakeSnapshot(&first, at());
        const Snapshot to = slots == 0 ? Snapshot() : MakeSnapshot(&second, at());
        const f32 p = progresses[round % std::size(progresses)];
        CImage rows(w, h);
        CImage plain(w, h);
        for (i32 y = 0; y < h; ++y) {
            std::fill(rows.PixelRow(y), rows.PixelRow(y) + w, 0x5A5A5A5Au);
            std::fill(plain.PixelRow(y), plain.PixelRow(y) + w, 0x5A5A5A5Au);
        }
        DissolveDrawing::DrawFrame(&rows, &noise, from, to, p, eForm::kRows);
        DissolveDrawing::DrawFrame(&plain, &noise, from, to, p, eForm::kPlain);
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x)
                ASSERT_EQ(rows.PixelRow(y)[x], plain.PixelRow(y)[x])
                    << "round " << round << " " << w << "x" << h << " p " << p << " at " << x << "," << y;
    }
}
