#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "Document/Cells/CCellSum.h"
#include "Document/Cells/CLoadCell.h"
#include "Document/Cells/CellArithmetic.h"
#include "support/ShellCommands.h"

TEST(CellArithmetic, SumEdgeCases)
{
    // An alpha that rounds to 0 takes the thickness with it.
    CCellSum faint { 0.4f, 10, 20, 30, 900.0f, 3.0f, 4.0f, 0 };
    CPaintCell out { 0, 0, 1234, 0, 0 };
    faint.ToPaintCell(out);
    EXPECT_EQ(out.thickness, 0);
    EXPECT_EQ(out.wetness, 1234);
    EXPECT_EQ(out.colour, 0x000A141Eu);

    // Normalise without alpha clears only the total.
    CCellSum clear { 0, 5, 6, 7, 8, 9, 10, 3 };
    clear.Normalise();
    EXPECT_EQ(clear.red, 5);
    EXPECT_EQ(clear.gloss, 9);
    EXPECT_EQ(clear.totalWeight, 0);

    // Blending an empty sum toward a painted one copies the colour exactly.
    CCellSum empty {};
    CCellSum painted { 200, 11, 22, 33, 400, 50, 60, 1 };
    empty.Blend(painted, 0.25f);
    EXPECT_EQ(empty.alphaWeight, 50);
    EXPECT_EQ(empty.red, 11);
    EXPECT_EQ(empty.blue, 33);
    EXPECT_EQ(empty.thickness, 100);
    EXPECT_EQ(empty.valueLevel, 15);

    // Averaging transparent and opaque cells: colour from the opaque one
    // only, gloss diluted by the transparent one.
    CCellSum sum {};
    sum.AddCell(CLoadCell { 0xFF204060, 1000, 100, 50 });
    sum.AddCell(CLoadCell { 0x00FFFFFF, 9999, 0, 0 });
    sum.Normalise();
    CPaintCell mean {};
    sum.ToPaintCell(mean);
    EXPECT_EQ(mean.colour, 0x80204060u); // 127.5 rounds away from zero
    EXPECT_EQ(mean.thickness, 1000);
    EXPECT_EQ(mean.gloss, 50);
    EXPECT_EQ(mean.valueLevel, 25);
}

TEST(CellArithmetic, WideColourAverages)
{
    u32 a[2] = { 0x12345678, 0x0100ABCD };
    u32 out[2];
    AverageWideColours(out, a, a);
    EXPECT_EQ(out[0], a[0]);
    EXPECT_EQ(out[1], a[1]);
    u32 none[2] = { 0xFFFFFFFF, 0x0000FFFF };
    AverageWideColours(out, a, none);
    EXPECT_EQ(out[0], a[0]);
    EXPECT_EQ(out[1], 0x0080ABCDu);
    AverageWideColours(out, none, none);
    EXPECT_EQ(out[0] | out[1], 0u);
}

TEST(CellArithmetic, WideColourMeansAreTruncatedQuotients)
{
    // Both weights non-zero: each channel is the weighted sum divided by
    // the total, truncated, as a plain 64-bit division gives it. Extreme
    // weights and channels are where a reciprocal would slip by one.
    auto expectPlain = [](const u32 a[2], const u32 b[2]) {
        u64 wa = a[1] >> 16, wb = b[1] >> 16, total = wa + wb;
        auto mean = [&](u32 ca, u32 cb) { return u32((wa * ca + wb * cb) / total); };
        u32 out[2];
        AverageWideColours(out, a, b);
        EXPECT_EQ(out[0], mean(a[0] >> 16, b[0] >> 16) << 16 | mean(a[0] & 0xFFFF, b[0] & 0xFFFF))
            << std::hex << a[0] << ' ' << a[1] << ' ' << b[0] << ' ' << b[1];
        EXPECT_EQ(out[1], u32(total >> 1) << 16 | mean(a[1] & 0xFFFF, b[1] & 0xFFFF));
    };
    const u32 edges[] = { 1, 2, 3, 255, 256, 257, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF };
    for (u32 wa : edges)
        for (u32 wb : edges)
            for (u32 ca : { 0u, 1u, 0x7FFFu, 0xFFFEu, 0xFFFFu })
                for (u32 cb : { 0u, 1u, 0x8000u, 0xFFFFu }) {
                    u32 a[2] = { ca << 16 | cb, wa << 16 | ca };
                    u32 b[2] = { cb << 16 | ca, wb << 16 | cb };
                    expectPlain(a, b);
                    expectPlain(a, a);
                }
    std::mt19937 random(23);
    for (i32 i = 0; i < 200000; ++i) {
        u32 a[2] = { u32(random()), u32(random()) | 0x10000 };
        u32 b[2] = { u32(random()), u32(random()) | 0x10000 };
        expectPlain(a, b);
        expectPlain(b, b);
    }
}

TEST(CellArithmetic, BilerpOfCellChannelsMatchesFlooredFormula)
{
    // Python computes lerp(lerp(tl, tr, fx), lerp(bl, br, fx), fy) with
    // floor shifts, independently, for the thickness, wetness, gloss and
    // level of random cells.
    std::mt19937 random(12);
    std::ostringstream cases;
    std::vector<CPaintCell> outs;
    for (int i = 0; i < 300; ++i) {
        CPaintCell c[4];
        for (CPaintCell& cell : c)
            cell = CPaintCell { u32(random()), u16(random()), u16(random()), u8(random()), u8(random()) };
        u8 fx = u8(random()), fy = u8(random());
        CPaintCell out;
        BilerpPaintCells(&out, c[0], c[1], c[2], c[3], fx, fy);
        outs.push_back(out);
        for (const CPaintCell& cell : c)
            cases << cell.thickness << ' ' << cell.wetness << ' ' << unsigned(cell.gloss) << ' '
                  << unsigned(cell.valueLevel) << ' ';
        cases << unsigned(fx) << ' ' << unsigned(fy) << '\n';
    }
    const char* code = R"(
import sys
def lerp(a, b, f): return a + (((b - a) * f) >> 8)
for line in sys.argv[1].strip().split('\n'):
    v = list(map(int, line.split()))
    fx, fy = v[16], v[17]
    out = []
    for k in range(4):
        tl, tr, bl, br = v[k], v[4 + k], v[8 + k], v[12 + k]
        out.append(lerp(lerp(tl, tr, fx) & 0xFFFF, lerp(bl, br, fx) & 0xFFFF, fy))
    print(*out)
)";
    int status = -1;
    std::string text = RunPythonCode(code, { cases.str() }, &status);
    ASSERT_EQ(status, 0);
    std::istringstream lines(text);
    for (const CPaintCell& out : outs) {
        unsigned t, w, g, l;
        ASSERT_TRUE(lines >> t >> w >> g >> l);
        EXPECT_EQ(out.thickness, t);
        EXPECT_EQ(out.wetness, w);
        EXPECT_EQ(out.gloss, g);
        EXPECT_EQ(out.valueLevel, l);
    }
}

// A load entry's second word holds the brush's reserve in its high half
// (the oil brush and the smudge tool keep their store of paint there); only
// the low half is paint. Whatever the reserve, averaging, interpolating and
// unpacking loads give a cell the thickness they give with no reserve at
// all, and that thickness is the alpha-weighted mean of the low halves.
TEST(CellArithmetic, ALoadsReserveNeverReachesACell)
{
    std::mt19937 random(43);
    const u32 reserves[] = { 1, 0x0D6E, 0x8000, 0xFFFF };
    for (int round = 0; round < 400; ++round) {
        CLoadCell load[4];
        for (CLoadCell& c : load)
            c = CLoadCell { 0xFF000000u | u32(random() & 0xFFFFFF), u32(random() % 4000), 250, 90 };
        // Some entries faint, one now and then clear.
        load[round % 4].colour = PixelWithAlpha(load[round % 4].colour, u32(random() % 256));
        const f32 weights[2] = { f32(random() % 1000) / 1000.0f, f32(random() % 1000) / 1000.0f };
        const u8 fx = u8(random()), fy = u8(random());
        // Every reader of a load, on the entries as given.
        auto cells = [&](const CLoadCell* entries, CPaintCell* summed, CPaintCell* bilerped, CPaintCell* unpacked) {
            CCellSum sum {};
            sum.AddCell(entries[0]);
            sum.AddCell(entries[1]);
            sum.AddWeighted(entries[2], weights[0]);
            sum.AddWeighted(entries[3], weights[1]);
            sum.Normalise();
            sum.ToPaintCell(*summed);
            CLoadCell mixed {};
            BilerpLoadCells(&mixed, entries[0], entries[1], entries[2], entries[3], fx, fy);
            mixed.ToPaintCell(*bilerped);
            entries[round % 4].ToPaintCell(*unpacked);
        };
        CPaintCell plain[3] {};
        cells(load, &plain[0], &plain[1], &plain[2]);
        f64 paint = 0, alphas = 0;
        for (int i = 0; i < 4; ++i) {
            f64 w = i < 2 ? 1.0 : f64(weights[i - 2]);
            paint += f64(load[i].thickness) * f64(PixelAlpha(load[i].colour)) * w;
            alphas += f64(PixelAlpha(load[i].colour)) * w;
        }
        if (PixelAlpha(plain[0].colour) != 0) {
            EXPECT_NEAR(f64(plain[0].thickness), paint / alphas, 1.0) << "round " << round;
        }
        for (u32 reserve : reserves) {
            CLoadCell stored[4];
            for (int i = 0; i < 4; ++i) {
                stored[i] = load[i];
                stored[i].thickness |= (reserve + u32(i) * 977) % 0x10000 << 16;
            }
            CPaintCell got[3] {};
            cells(stored, &got[0], &got[1], &got[2]);
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(got[k].thickness, plain[k].thickness)
                    << "reader " << k << " round " << round << " reserve " << reserve;
        }
    }
}
