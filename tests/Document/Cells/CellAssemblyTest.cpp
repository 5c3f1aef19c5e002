// Cells put together from their channels: every path against the ten-byte
// layout taken field by field from CPaintCell, over random values, every
// count up to a tile's row and over a tile's row, at odd addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Document/Cells/CellAssembly.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

namespace {

struct Channels {
    std::vector<u8> colour, thickness, wetness, gloss, level;
};

// Values at an offset of `skew` bytes into each buffer, so no load is
// aligned by luck.
Channels RandomChannels(i32 n, u32 seed, i32 skew)
{
    std::mt19937 random(seed);
    Channels c;
    for (auto* v : { &c.colour, &c.thickness, &c.wetness, &c.gloss, &c.level })
        v->assign(size_t(skew), 0);
    for (i32 i = 0; i < n; ++i) {
        u32 colour = u32(random());
        u16 t = u16(random()), w = u16(random());
        c.colour.insert(c.colour.end(), reinterpret_cast<u8*>(&colour), reinterpret_cast<u8*>(&colour) + 4);
        c.thickness.insert(c.thickness.end(), reinterpret_cast<u8*>(&t), reinterpret_cast<u8*>(&t) + 2);
        c.wetness.insert(c.wetness.end(), reinterpret_cast<u8*>(&w), reinterpret_cast<u8*>(&w) + 2);
        c.gloss.push_back(u8(random()));
        c.level.push_back(u8(random()));
    }
    return c;
}

// The cells as the struct lays them out, field by field.
std::vector<u8> Expected(const Channels& c, i32 n, i32 skew)
{
    std::vector<u8> out;
    for (i32 i = 0; i < n; ++i) {
        CPaintCell cell {};
        memcpy(&cell.colour, &c.colour[size_t(skew + 4 * i)], 4);
        memcpy(&cell.thickness, &c.thickness[size_t(skew + 2 * i)], 2);
        memcpy(&cell.wetness, &c.wetness[size_t(skew + 2 * i)], 2);
        cell.gloss = c.gloss[size_t(skew + i)];
        cell.valueLevel = c.level[size_t(skew + i)];
        const u8* bytes = reinterpret_cast<const u8*>(&cell);
        out.insert(out.end(), bytes, bytes + sizeof cell);
    }
    return out;
}

}

TEST(CellAssembly, EveryPathLaysCellsOutAsThePaintCell)
{
    static_assert(sizeof(CPaintCell) == 10);
    std::vector<eCellAssemblyPath> paths;
    for (eCellAssemblyPath path : { kCellAssemblyPlain, kCellAssemblySSSE3, kCellAssemblyAVX2, kCellAssemblyAVX512 }) {
        if (CellAssemblyPathRuns(path))
            paths.push_back(path);
        else
            GTEST_LOG_(INFO) << "path " << path << " does not run here: not checked";
    }
    u32 seed = 1;
    for (i32 n = 0; n <= 300; n += n < 140 ? 1 : 37) {
        for (i32 skew : { 0, 1, 3 }) {
            Channels c = RandomChannels(n, ++seed, skew);
            std::vector<u8> want = Expected(c, n, skew);
            for (eCellAssemblyPath path : paths) {
                // One guard byte on each side must stay as it was.
                std::vector<u8> out(size_t(n) * 10 + 2 + size_t(skew), 0x5A);
                AssembleCells(out.data() + 1 + skew, c.colour.data() + skew, c.thickness.data() + skew,
                    c.wetness.data() + skew, c.gloss.data() + skew, c.level.data() + skew, n, path);
                EXPECT_EQ(out[size_t(skew)], 0x5A) << n << " path " << path;
                EXPECT_EQ(out.back(), 0x5A) << n << " path " << path;
                EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin() + 1 + skew)) << n << " path " << path;
            }
        }
    }
}
