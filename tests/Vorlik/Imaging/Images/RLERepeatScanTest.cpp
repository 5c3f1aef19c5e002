// The 32-bit coder finds the end of a repeat run four pixels at a time; its
// runs and its estimate are held to the pixel-by-pixel splitting over random
// sizes and rows of repeats, clear stretches of mixed colour and literals.
#include <gtest/gtest.h>

#include <vector>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/RLERuns.h"
#include "support/ImageFixtures.h"

namespace {

struct CodedRun {
    bool repeat;
    std::vector<CPixel> pixels;

    bool operator==(const CodedRun&) const = default;
};

bool Pairs(const CPixel* row, i32 a, i32 b)
{
    if (PixelAlpha(row[a]) == 0)
        return PixelAlpha(row[b]) == 0;
    return row[a] == row[b];
}

std::vector<CodedRun> PlainRuns(const CPixel* row, i32 width)
{
    std::vector<CodedRun> runs;
    SplitRowIntoRuns(
        width, INT32_MAX, [row](i32 a, i32 b) { return Pairs(row, a, b); },
        [&](bool repeat, i32 first, i32 length) {
            // A repeat holds its first pixel as many times as it runs.
            if (repeat)
                runs.push_back({ true, std::vector<CPixel>(size_t(length), row[first]) });
            else
                runs.push_back({ false, std::vector<CPixel>(row + first, row + first + length) });
            return true;
        });
    return runs;
}

// The runs of row y as the coder wrote them.
std::vector<CodedRun> CodedRuns(const CRLE& rle, i32 y)
{
    std::vector<CodedRun> runs;
    const CPixel* at = rle.data + rle.data[y];
    for (i32 x = 0; x < rle.width;) {
        const u32 header = *at++;
        const i32 n = i32(header & 0x7FFFFFFF);
        if (header & 0x80000000u) {
            runs.push_back({ false, std::vector<CPixel>(at, at + n) });
            at += n;
        } else {
            runs.push_back({ true, std::vector<CPixel>(size_t(n), *at) });
            ++at;
        }
        x += n;
    }
    return runs;
}

// Rows of segments 1 to 40 long: one repeated colour, clear pixels of
// differing colour, or every pixel different.
void FillSegments(CImage& image, TestRandom& random)
{
    for (i32 y = 0; y < image.height; ++y) {
        CPixel* row = image.PixelRow(y);
        for (i32 x = 0; x < image.width;) {
            const i32 length = i32(1 + random.Next() % 40);
            const u32 kind = random.Next() % 3;
            const CPixel value = random.Next() | 0x01000000u;
            for (i32 i = 0; i < length && x < image.width; ++i, ++x)
                row[x] = kind == 0 ? value : kind == 1 ? (random.Next() & kPixelColourMask) : random.Next() | 0x01000000u;
        }
    }
}

}

TEST(RLERepeatScan, RunsAndEstimateMatchThePixelByPixelSplitting)
{
    TestRandom random(4242);
    for (int round = 0; round < 80; ++round) {
        const i32 w = i32(1 + random.Next() % 150);
        const i32 h = i32(1 + random.Next() % 24);
        CImage image(w, h);
        FillSegments(image, random);
        i64 size = i64(h);
        std::vector<std::vector<CodedRun>> expected;
        for (i32 y = 0; y < h; ++y) {
            expected.push_back(PlainRuns(image.PixelRow(y), w));
            for (const CodedRun& run : expected.back())
                size += run.repeat ? 2 : 1 + i64(run.pixels.size());
        }
        const i64 plain = i64(w) * h;
        const i64 estimate = w < 9 || h < 9 || size >= plain - 10 ? plain : size + 1;
        ASSERT_EQ(CRLE::Estimate(image), estimate) << w << "x" << h;
        CRLE rle;
        ASSERT_EQ(rle.Encode(image), eSuccess);
        if (!rle.encoded)
            continue;
        for (i32 y = 0; y < h; ++y)
            ASSERT_EQ(CodedRuns(rle, y), expected[size_t(y)]) << w << "x" << h << " row " << y;
    }
}
