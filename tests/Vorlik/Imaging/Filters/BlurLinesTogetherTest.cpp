#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

void FillNoise(CImage* image, u32 seed)
{
    u32 state = seed;
    for (i32 y = 0; y < image->height; ++y) {
        CPixel* row = image->PixelRow(y);
        for (i32 x = 0; x < image->width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Runs of one value and noise, so rounding meets both.
            row[x] = (state & 0x30000) ? state : (x > 0 ? row[x - 1] : state);
        }
    }
}

std::vector<CPixel> Words(const CImage& image)
{
    std::vector<CPixel> words;
    for (i32 y = 0; y < image.height; ++y)
        words.insert(words.end(), image.PixelRow(y), image.PixelRow(y) + image.width);
    return words;
}

struct Blur {
    const char* name;
    std::function<i32(CImage*, f32)> run;
};

} // namespace

// Rows blurred in blocks of adjacent chains, and columns blurred a row at a
// time, equal lines walked chain by chain, bit for bit, in every word
// layout, at radii whose steps run from 1 past the line length, on lines of
// every length around the block sizes.
TEST(BlurLinesTogether, EqualTheChainByChainWalk)
{
    const std::vector<Blur> blurs = {
        { "pairs", [](CImage* i, f32 r) { return BlurImagePairsHorizontal(i, r); } },
        { "pairs both ways", [](CImage* i, f32 r) { return BlurImagePairs(i, r); } },
        { "high half down", [](CImage* i, f32 r) { return BlurImageHalfVertical(i, r, 1); } },
        { "high half", [](CImage* i, f32 r) { return BlurImageHalfHorizontal(i, r, 1); } },
        { "low half", [](CImage* i, f32 r) { return BlurImageHalfHorizontal(i, r, 0); } },
        { "rgb", [](CImage* i, f32 r) { return BlurImageRGB(i, r, nullptr); } },
        { "argb", [](CImage* i, f32 r) { return BlurImageARGB(i, r, nullptr); } },
        { "words", [](CImage* i, f32 r) { return BlurImageWords(i, r); } },
    };
    u32 seed = 1;
    for (const Blur& blur : blurs) {
        for (i32 width : { 1, 3, 4, 5, 8, 17, 63, 64, 65, 300, 1031 }) {
            for (f32 radius : { 0.4f, 1.0f, 2.5f, 3.7f, 8.0f, 13.2f, 30.0f, 100.0f, 5000.0f }) {
                i32 height = 1 + (width * 7 + i32(radius)) % 70;
                SCOPED_TRACE(std::string(blur.name) + " " + std::to_string(width) + " x " + std::to_string(height) +
                    " radius " + std::to_string(radius));
                CImage blocks(width, height);
                FillNoise(&blocks, ++seed);
                CImage chains(width, height);
                memcpy(chains.pixels, blocks.pixels, size_t(width) * size_t(height) * 4);
                gBlurLinesTogether = true;
                ASSERT_EQ(blur.run(&blocks, radius), 1);
                gBlurLinesTogether = false;
                ASSERT_EQ(blur.run(&chains, radius), 1);
                gBlurLinesTogether = true;
                ASSERT_EQ(Words(blocks), Words(chains));
            }
        }
    }
}
