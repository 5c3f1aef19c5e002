// A row lit from its weights, every path against the scalar form, over sums
// that spill through every branch of the spill and weights past the lanes'
// 32-bit ranges.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Document/Render/LitRow.h"
#include "Document/Render/ShadeTermsRow.h"

TEST(LitRowTest, EveryPathLightsAndSpillsAsTheScalarForm)
{
    std::mt19937 random(29);
    // Channels mostly at the ends, where spills start and stop.
    auto channel = [&]() -> u32 {
        u32 kind = random() % 4;
        return kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? 250 + random() % 6 : random() % 256;
    };
    for (i32 count : { 1, 15, 16, 17, 33, 4000 }) {
        std::vector<CPixel> pixels(static_cast<size_t>(count));
        std::vector<i32> weight(static_cast<size_t>(count)), specular(static_cast<size_t>(count));
        for (i32 i = 0; i < count; ++i) {
            u32 alpha = random() % 8 == 0 ? 0 : 1 + random() % 255;
            pixels[size_t(i)] = MakePixel(alpha, channel(), channel(), channel());
            // Flat light, bright light, the lanes' limits and past them.
            const i32 weights[] = { 65536, 70000, 90000, 200000, (1 << 22) - 1, 1 << 22 };
            const i32 speculars[] = { 0, 1, 5000, 30000, (1 << 20) - 1, 1 << 20 };
            u32 pick = random() % 8;
            weight[size_t(i)] = pick < 6 ? weights[pick] : i32(random() % (1 << 22));
            specular[size_t(i)] = random() % 3 == 0 ? speculars[random() % 6] : i32(random() % 40000);
            if (i % 997 == 5)
                weight[size_t(i)] = (1 << 23) + 17;
        }
        std::vector<CPixel> expected = pixels;
        LitRow(expected.data(), weight.data(), specular.data(), count, kShadePathScalar);
        for (i32 path = kShadePathScalar + 1; path <= BestShadePath(); ++path) {
            std::vector<CPixel> got = pixels;
            LitRow(got.data(), weight.data(), specular.data(), count, path);
            for (i32 i = 0; i < count; ++i)
                ASSERT_EQ(got[size_t(i)], expected[size_t(i)])
                    << "pixel " << std::hex << pixels[size_t(i)] << std::dec << " weight " << weight[size_t(i)]
                    << " specular " << specular[size_t(i)] << " path " << path;
        }
    }
}

// The spill's branches, by sums built for them: red alone over, green over
// with red full, blue over with green taking the rest, and all three far
// over, which ends white.
TEST(LitRowTest, SpillsReachEveryBranch)
{
    const i64 f = 0xFFFFFF;
    EXPECT_EQ(SpillChannels(f + 2 * 0x10000, 0, 0, 0xFF), MakePixel(0xFF, 0xFF, 0x01, 0x01));
    EXPECT_EQ(SpillChannels(f, f + 4 * 0x10000, 0, 0x80), MakePixel(0x80, 0xFF, 0xFF, 0x04));
    EXPECT_EQ(SpillChannels(0, 0, f + 0x40000, 0x10), MakePixel(0x10, 0x02, 0x02, 0xFF));
    EXPECT_EQ(SpillChannels(3 * f, 3 * f, 3 * f, 0xFF), MakePixel(0xFF, 0xFF, 0xFF, 0xFF));
}
