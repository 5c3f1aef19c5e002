// The height and grain rows of one layer, every path against the scalar
// form, over paper widths, grain steps, depths and weights at the edges of
// the ranges the lanes keep in 32 bits, and beyond them.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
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

// The whole tables: paper widths to past a register's 64 bytes and those of
// the built-in grains, grain steps about the powers the lanes' ranges turn
// on, depths, weights and entries at the edges of those ranges and past
// them, spans starting anywhere along the row and crossing its end, every
// paper part and opacity with cells of every alpha. The paper rows and the
// cells end where memory the process may not read begins, so that a form
// reading past them stops the test. The sanitizer build tries every
// seventeenth case, the optimised build all of them (HeightRowExhaustive).
namespace height_row_tables {

// Bytes that end where a page the process may not touch begins.
class FencedBytes {
public:
    explicit FencedBytes(size_t size)
    {
        size_t page = size_t(sysconf(_SC_PAGESIZE));
        span = (size + page - 1) / page * page + page;
        void* at = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return;
        base = static_cast<u8*>(at);
        if (mprotect(base + span - page, page, PROT_NONE) != 0)
            return;
        data = base + span - page - size;
    }
    ~FencedBytes()
    {
        if (base)
            munmap(base, span);
    }
    FencedBytes(const FencedBytes&) = delete;
    FencedBytes& operator=(const FencedBytes&) = delete;

    u8* data { nullptr };

private:
    u8* base { nullptr };
    size_t span { 0 };
};

bool Take(i64 index, bool wholeTable)
{
    return wholeTable || index % 17 == 0;
}

std::vector<i32> Paths()
{
    std::vector<i32> paths;
    for (i32 path = kShadePathScalar + 1; path <= BestShadePath(); ++path)
        paths.push_back(path);
    return paths;
}

// What earlier layers leave, mostly; now and then far out, or at the edges
// of what the lanes keep in 32 bits.
i32 Entry(std::mt19937& random, i32 near)
{
    const i32 edges[] = { INT32_MIN, INT32_MIN + 1, -near, -near + 1, near - 1, near, INT32_MAX };
    switch (random() % 8) {
    case 0:
        return edges[random() % std::size(edges)];
    case 1:
        return i32(random());
    default:
        return i32(random() % u32(2 * near)) - near;
    }
}

void ExpectGrainTable(bool wholeTable)
{
    std::mt19937 random(101);
    std::vector<i32> widths;
    for (i32 width = 1; width <= 70; ++width)
        widths.push_back(width);
    for (i32 width : { 127, 128, 129, 256, 640, 1664, 16384, 16385 })
        widths.push_back(width);
    const i64 steps[] = { 0, 1, 255, 4096, 32768, 65535, 65536, 65537, 98304, 131072, 262143, 1 << 20, (1 << 26) - 1,
        1 << 26, (1 << 26) + 1 };
    const i32 depths[] = { -4097, -4096, -1000, -1, 0, 1, 1000, 4096, 4097 };
    const i32 weights[] = { 0, 1, 128, 255, 256 };
    i64 index = 0;
    for (i32 width : widths) {
        FencedBytes top(static_cast<size_t>(width)), bottom(static_cast<size_t>(width));
        ASSERT_TRUE(top.data && bottom.data) << "no fenced memory";
        for (i32 i = 0; i < width; ++i) {
            top.data[i] = u8(random());
            bottom.data[i] = u8(random());
        }
        for (i64 step : steps)
            for (i32 depth : depths) {
                if (!Take(index++, wholeTable))
                    continue;
                CGrainRow grain { top.data, bottom.data, width, i32(random() & 255), step, depth,
                    weights[index % i64(std::size(weights))] };
                // From the row's start, from anywhere along it, and far on.
                i32 starts[] = { 0, i32(random() % u32(width + 16)), i32(random() % 4000) };
                for (i32 x0 : starts) {
                    i32 x1 = x0 + i32(random() % 100);
                    std::vector<i32> start(size_t(x1) + 1);
                    for (i32& e : start)
                        e = Entry(random, 1 << 21);
                    std::vector<i32> expected = start;
                    GrainRow(grain, expected.data(), x0, x1, kShadePathScalar);
                    for (i32 path : Paths()) {
                        std::vector<i32> got = start;
                        GrainRow(grain, got.data(), x0, x1, path);
                        ASSERT_EQ(got, expected) << "width " << width << " step " << step << " depth " << depth
                                                 << " weight " << grain.weight << " x0 " << x0 << " path " << path;
                    }
                }
            }
    }
}

void ExpectCellHeightTable(bool wholeTable)
{
    std::mt19937 random(103);
    const u32 ops[] = { 0, 1, 2, 127, 128, 129, 254, 255, 256, 257 };
    const u16 thicknesses[] = { 0, 1, 255, 256, 65534, 65535 };
    i64 index = 0;
    for (i32 pa = 0; pa <= 255; ++pa)
        for (u32 op : ops) {
            if (!Take(index++, wholeTable))
                continue;
            // Every length up to three groups of sixteen, so every short
            // last group of either width.
            i32 count = 1 + i32(index % 48);
            FencedBytes bytes(static_cast<size_t>(count) * sizeof(CPaintCell));
            ASSERT_TRUE(bytes.data) << "no fenced memory";
            CPaintCell* cells = reinterpret_cast<CPaintCell*>(bytes.data);
            for (i32 i = 0; i < count; ++i) {
                u32 alpha = u32(index * 7 + i * 37) & 255;
                u16 thickness = random() % 3 == 0 ? thicknesses[random() % std::size(thicknesses)] : u16(random());
                CPaintCell c { alpha << 24 | (u32(random()) & 0xFFFFFF), thickness, u16(random()), u8(random()),
                    u8(random()) };
                memcpy(&cells[i], &c, sizeof c);
            }
            std::vector<i32> start(static_cast<size_t>(count));
            for (i32& h : start)
                h = Entry(random, 1 << 25);
            // The keep of the layer's paper part, and one the lanes do not
            // take (down to 0).
            for (i32 keep : { 256 - pa, 255 - pa }) {
                std::vector<i32> expected = start, kept = start;
                CellHeightRow(cells, count, expected.data(), pa, op, keep, kShadePathScalar);
                KeepHeightRow(kept.data(), count, keep, kShadePathScalar);
                for (i32 path : Paths()) {
                    std::vector<i32> got = start;
                    CellHeightRow(cells, count, got.data(), pa, op, keep, path);
                    ASSERT_EQ(got, expected) << "count " << count << " pa " << pa << " op " << op << " keep " << keep
                                             << " path " << path;
                    got = start;
                    KeepHeightRow(got.data(), count, keep, path);
                    ASSERT_EQ(got, kept) << "count " << count << " keep " << keep << " path " << path;
                }
            }
        }
}

}

TEST(HeightRowTest, GrainOfEveryPathEqualsTheScalarFormOverASampleOfTheWholeTable)
{
    height_row_tables::ExpectGrainTable(false);
}

TEST(HeightRowExhaustive, GrainOfEveryPathEqualsTheScalarForm)
{
    height_row_tables::ExpectGrainTable(true);
}

TEST(HeightRowTest, CellHeightsOfEveryPathEqualTheScalarFormOverASampleOfTheWholeTable)
{
    height_row_tables::ExpectCellHeightTable(false);
}

TEST(HeightRowExhaustive, CellHeightsOfEveryPathEqualTheScalarForm)
{
    height_row_tables::ExpectCellHeightTable(true);
}
