// The paper row's eight-at-a-time grains against one cell at a time, over
// narrow and wide papers, every row, grain depths of both signs, steps
// below a column, past the paper and backwards, and starts at the row's
// last columns, where the wide reads must not leave the row.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Tools/Base/CGrainRow.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"

namespace {

i64 Wrapped(i64 value, i64 size) { return ((value % size) + size) % size; }

}

TEST(GrainRow, EightAtATimeMatchesOneAtATime)
{
    if (!CGrainRow::WideAvailable())
        GTEST_SKIP() << "this processor has no AVX2; only the one-at-a-time form runs";
    std::mt19937 random(4711);
    const i32 widths[] = { 4, 5, 6, 7, 8, 9, 17, 64, 255, 256 };
    const i32 depths[] = { -512, -1, 0, 1, 300, 511 };
    int compared = 0;
    for (i32 width : widths)
        for (i32 height : { 1, 2, 7 }) {
            CImage8 image(width, height);
            CImNav8 paper(&image);
            for (i32 y = 0; y < height; ++y)
                for (i32 x = 0; x < width; ++x)
                    paper.Row8(y)[x] = u8(random());
            const i64 paperWidth = i64(width) << 16;
            const i64 steps[] = { 0, 1, 0x8000, 0xFFFF, 0x10000, 0x10001, 0x3FFFF, -0x8000, paperWidth,
                9 * paperWidth + 3, -3 * paperWidth - 0x123 };
            for (i32 depth : depths)
                for (i64 step : steps)
                    for (int trial = 0; trial < 6; ++trial) {
                        i64 gy = i64(random() % u32(height << 16));
                        // Half the starts in the last four columns.
                        i64 gx = trial % 2 ? paperWidth - 1 - i64(random() % 0x40000u % u64(paperWidth))
                                           : i64(random() % u64(paperWidth));
                        i32 count = i32(random() % 70);
                        CGrainRow row(&paper, depth, gy);
                        // Room for eight more on odd trials: the grains
                        // past the count may be written, not those before.
                        const i32 room = trial % 3 ? count : count + 8;
                        std::vector<i32> wide(size_t(room) + 1, -12345), narrow(size_t(room) + 1, -12345);
                        row.Fill(gx, step, paperWidth, wide.data(), count, room);
                        // Without room, the entry after the count must
                        // keep its mark.
                        const size_t kept = room == count ? size_t(count) + 1 : size_t(count);
                        wide.resize(kept);
                        narrow.resize(kept);
                        i64 g = gx;
                        for (i32 j = 0; j < count; ++j, g = Wrapped(g + step, paperWidth))
                            narrow[size_t(j)] = row.At(g);
                        ASSERT_EQ(wide, narrow) << "room " << room << "width " << width << " depth " << depth << " step " << step
                                                << " from " << gx << " count " << count;
                        compared += count;
                    }
        }
    EXPECT_GT(compared, 100000);
}
