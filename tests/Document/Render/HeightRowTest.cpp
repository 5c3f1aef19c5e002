// The height and grain rows of one layer, every path against the scalar
// form, over paper widths, grain steps, depths and weights at the edges of
// the ranges the lanes keep in 32 bits, and beyond them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Document/Render/HeightRow.h"
#include "Document/Render/ShadeTermsRow.h"

namespace {

std::vector<i32> FastShadePaths()
{
    std::vector<i32> paths;
    for (i32 path = kShadePathScalar + 1; path <= BestShadePath(); ++path)
        paths.push_back(path);
    return paths;
}

}

TEST(HeightRowTest, GrainOfEveryPathEqualsTheScalarForm)
{
    std::mt19937 random(19);
    const i32 widths[] = { 1, 2, 3, 17, 63, 64, 65, 256, 1000 };
    const i64 steps[] = { 0, 1, 255, 32768, 65536, 65537, 100000, 131072, 65536 * 70, 1 << 26, (1 << 26) + 1 };
    const i32 depths[] = { -5000, -4096, -512, -1, 0, 1, 300, 512, 4096, 5000 };
    const i32 weights[] = { 0, 1, 128, 255 };
    for (i32 width : widths) {
        std::vector<u8> paper(size_t(width) * 2);
        for (u8& b : paper)
            b = u8(random());
        for (i64 step : steps) {
            for (i32 depth : depths) {
                CGrainRow grain { paper.data(), paper.data() + width, width, i32(random() & 255), step, depth,
                    weights[random() % 4] };
                i32 x0 = i32(random() % 3 == 0 ? random() % 32000 : random() % 40);
                i32 x1 = x0 + i32(random() % 300);
                std::vector<i32> start(static_cast<size_t>(x1) + 1);
                for (i32& e : start) {
                    // Mostly what earlier layers leave; sometimes far out.
                    e = random() % 16 == 0 ? i32(random()) : i32(random() % (1 << 21)) - (1 << 20);
                }
                std::vector<i32> expected = start;
                GrainRow(grain, expected.data(), x0, x1, kShadePathScalar);
                for (i32 path : FastShadePaths()) {
                    std::vector<i32> got = start;
                    GrainRow(grain, got.data(), x0, x1, path);
                    ASSERT_EQ(got, expected) << "width " << width << " step " << step << " depth " << depth
                                             << " x0 " << x0 << " path " << path;
                }
            }
        }
    }
}

TEST(HeightRowTest, CellHeightsOfEveryPathEqualTheScalarForm)
{
    std::mt19937 random(23);
    const i32 pas[] = { 0, 1, 128, 254, 255 };
    const u32 ops[] = { 0, 1, 128, 255, 256 };
    for (i32 count : { 1, 2, 7, 15, 16, 17, 31, 33, 128 }) {
        for (i32 pa : pas) {
            for (u32 op : ops) {
                std::vector<CPaintCell> cells(static_cast<size_t>(count) + 1);
                for (CPaintCell& c : cells) {
                    u32 alphaClass = random() % 4;
                    c.colour = (alphaClass == 0 ? 0u : alphaClass == 1 ? 0xFF000000u : u32(random()) & 0xFF000000u)
                        | (u32(random()) & 0xFFFFFF);
                    c.thickness = random() % 5 == 0 ? 65535 : u16(random());
                    c.wetness = u16(random());
                    c.gloss = u8(random());
                    c.valueLevel = u8(random());
                }
                std::vector<i32> start(static_cast<size_t>(count));
                for (i32& h : start)
                    h = i32(random() % (1 << 25));
                std::vector<i32> expected = start;
                CellHeightRow(cells.data(), count, expected.data(), pa, op, 256 - pa, kShadePathScalar);
                std::vector<i32> kept = start;
                KeepHeightRow(kept.data(), count, 256 - pa, kShadePathScalar);
                for (i32 path : FastShadePaths()) {
                    std::vector<i32> got = start;
                    CellHeightRow(cells.data(), count, got.data(), pa, op, 256 - pa, path);
                    ASSERT_EQ(got, expected) << "count " << count << " pa " << pa << " op " << op << " path " << path;
                    got = start;
                    KeepHeightRow(got.data(), count, 256 - pa, path);
                    ASSERT_EQ(got, kept) << "count " << count << " pa " << pa << " path " << path;
                }
            }
        }
    }
    // The height below kept in parts over the whole 32-bit range.
    std::vector<i32> start(1000);
    for (i32& h : start)
        h = i32(random());
    start[0] = INT32_MIN;
    start[1] = INT32_MAX;
    for (i32 keep : { 0, 1, 127, 255 }) {
        std::vector<i32> expected = start;
        KeepHeightRow(expected.data(), 1000, keep, kShadePathScalar);
        for (i32 path : FastShadePaths()) {
            std::vector<i32> got = start;
            KeepHeightRow(got.data(), 1000, keep, path);
            ASSERT_EQ(got, expected) << "keep " << keep << " path " << path;
        }
    }
}
