#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Vorlik/Widgets/Kinds/ImageMixing.h"

// The row form of the image widgets' cross-fade against the formula pixel
// by pixel: every opaque pair of channel values at every weight a fade
// uses, groups that mix opaque and see-through pixels, and the ends.

namespace {

// The weights of the fade's levels 1 to 254, and the ends of the range.
std::vector<i64> Weights()
{
    std::vector<i64> weights { 1, 257, 32767, 32768, 65535, 65536 };
    for (i64 level = 1; level <= 254; ++level)
        weights.push_back(257 * level + 1);
    return weights;
}

}

// Opaque pairs: all 256 × 256 values of one channel (the channels are
// mixed alike and apart), laid out so that every group of four is opaque,
// with the other channels carrying values of their own.
TEST(ImageMixing, OpaquePairsMixAsTheFormulaAtEveryWeight)
{
    std::vector<CPixel> a(65536), b(65536), out(65536);
    for (u32 i = 0; i < 65536; ++i) {
        u32 ca = i >> 8;
        u32 cb = i & 0xFF;
        a[i] = 0xFF000000u | ca << 16 | cb << 8 | (ca ^ 0x5A);
        b[i] = 0xFF000000u | cb << 16 | ca << 8 | (cb ^ 0xA5);
    }
    for (i64 w : Weights()) {
        MixPixelRow(out.data(), a.data(), b.data(), 65536, w);
        for (u32 i = 0; i < 65536; ++i)
            ASSERT_EQ(out[i], MixPixels(a[i], b[i], w)) << "weight " << w << " pair " << i;
    }
}

// See-through pixels anywhere in a row, groups of four broken by them, a
// row not a multiple of four, and the row written over one of its inputs.
TEST(ImageMixing, SeeThroughPixelsAndRaggedRowsMixAsTheFormula)
{
    std::mt19937 random(44);
    std::uniform_int_distribution<u32> any;
    for (i32 count : { 0, 1, 3, 4, 5, 7, 33, 250 }) {
        const size_t size = static_cast<size_t>(count);
        std::vector<CPixel> a(size), b(size), out(size);
        for (i32 i = 0; i < count; ++i) {
            a[size_t(i)] = any(random);
            b[size_t(i)] = any(random);
            // Mostly opaque, as a button's pictures are, with clear and
            // half-clear ones between.
            switch (any(random) % 4) {
            case 0:
                break;
            case 1:
                a[size_t(i)] &= 0x00FFFFFFu;
                break;
            default:
                a[size_t(i)] |= 0xFF000000u;
                b[size_t(i)] |= 0xFF000000u;
                break;
            }
        }
        for (i64 w : Weights()) {
            MixPixelRow(out.data(), a.data(), b.data(), count, w);
            for (i32 i = 0; i < count; ++i)
                ASSERT_EQ(out[size_t(i)], MixPixels(a[size_t(i)], b[size_t(i)], w)) << count << " " << w << " " << i;
            std::vector<CPixel> inPlace = a;
            MixPixelRow(inPlace.data(), inPlace.data(), b.data(), count, w);
            ASSERT_EQ(inPlace, out);
        }
    }
}
