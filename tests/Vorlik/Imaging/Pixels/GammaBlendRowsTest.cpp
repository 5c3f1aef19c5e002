#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"
#include "Vorlik/Imaging/Pixels/GammaBlendRows.h"
#include "Vorlik/Imaging/Pixels/GammaBlendRowsWide.h"

namespace {

// Two rows in which every pair of source and destination alphas meets,
// each with colours from a generator, so every alpha class and every
// division of the blends is reached.
struct RowPair {
    std::vector<CPixel> src;
    std::vector<CPixel> dst;
};

RowPair EveryAlphaPair(u32 seed)
{
    RowPair rows;
    u32 state = seed;
    for (u32 a = 0; a < 256; ++a) {
        for (u32 b = 0; b < 256; ++b) {
            state = state * 1664525u + 1013904223u;
            rows.src.push_back(MakePixel(a, state >> 24, state >> 16, state >> 8));
            state = state * 1664525u + 1013904223u;
            rows.dst.push_back(MakePixel(b, state >> 24, state >> 16, state >> 8));
        }
    }
    return rows;
}

// Extreme channel values against every alpha pair: black over white and
// white over black, where the tables' ends are reached.
RowPair ExtremeColours()
{
    RowPair rows;
    for (u32 a = 0; a < 256; ++a) {
        for (u32 b = 0; b < 256; ++b) {
            bool flip = (a + b) & 1;
            rows.src.push_back(MakePixel(a, flip ? 255 : 0, flip ? 0 : 255, flip ? 255 : 0));
            rows.dst.push_back(MakePixel(b, flip ? 0 : 255, flip ? 255 : 0, flip ? 0 : 255));
        }
    }
    return rows;
}

std::vector<RowPair> Inputs()
{
    return { EveryAlphaPair(1), EveryAlphaPair(77), ExtremeColours() };
}

i32 Count(const RowPair& rows)
{
    return i32(rows.src.size());
}

// A layer blend that has no row form: a plain per-pixel function.
CPixel* SwapRedBlue(CPixel* out, const CPixel* dst, const CPixel* src, const GammaTables*)
{
    CPixel s = *src;
    *out = (s & 0xFF00FF00u) | ((s >> 16) & 0xFF) | ((s & 0xFF) << 16) | (*dst & 0x00010000u);
    return out;
}

} // namespace

// Every row form gives the bytes of its per-pixel form over every pair of
// alphas, into a separate output row and in place.
TEST(GammaBlendRows, RowFormsEqualPerPixelFormsForEveryAlphaPair)
{
    for (const RowPair& rows : Inputs()) {
        i32 n = Count(rows);
        std::vector<CPixel> expected(rows.dst);
        for (i32 i = 0; i < n; ++i)
            BlendPixelOverGamma(&expected[size_t(i)], &rows.src[size_t(i)], &gGammaTables);
        std::vector<CPixel> inPlace(rows.dst);
        BlendRowOverGamma(inPlace.data(), rows.src.data(), n, &gGammaTables);
        EXPECT_EQ(inPlace, expected);
        std::vector<CPixel> out(size_t(n), CPixel(0x12345678u));
        BlendRowOverGammaTo(out.data(), rows.dst.data(), rows.src.data(), n, &gGammaTables);
        EXPECT_EQ(out, expected);

        for (i32 i = 0; i < n; ++i)
            BlendPixelOverOpaqueGammaTo(&expected[size_t(i)], &rows.dst[size_t(i)], &rows.src[size_t(i)],
                &gGammaTables);
        BlendRowOverOpaqueGammaTo(out.data(), rows.dst.data(), rows.src.data(), n, &gGammaTables);
        EXPECT_EQ(out, expected);
        inPlace = rows.dst;
        BlendRowOverOpaqueGamma(inPlace.data(), rows.src.data(), n, &gGammaTables);
        EXPECT_EQ(inPlace, expected);
    }
}

TEST(GammaBlendRows, PaintCellRowEqualsPerCellDeposits)
{
    for (const RowPair& rows : Inputs()) {
        i32 n = Count(rows);
        std::vector<CPaintCell> start { size_t(n), CPaintCell {} };
        for (i32 i = 0; i < n; ++i)
            start[size_t(i)] = { rows.dst[size_t(i)], u16(i), u16(i * 7), u8(i * 13), u8(i >> 3) };
        for (auto [gloss, level] : { std::pair<u8, u8> { 200, 100 }, std::pair<u8, u8> { 0, 255 } }) {
            std::vector<CPaintCell> expected(start);
            for (i32 i = 0; i < n; ++i)
                BlendIntoPaintCellGamma(&expected[size_t(i)], &rows.src[size_t(i)], gloss, level, &gGammaTables);
            std::vector<CPaintCell> cells(start);
            BlendRowIntoPaintCellsGamma(cells.data(), rows.src.data(), n, gloss, level, &gGammaTables);
            ASSERT_EQ(memcmp(cells.data(), expected.data(), cells.size() * sizeof(CPaintCell)), 0);
        }
    }
}

// The row through the hook equals the per-pixel call through it, for the
// blends with a row form, for the replacing blend and for one without,
// with the output row apart or over the base row.
TEST(GammaBlendRows, HookRowFollowsTheInstalledBlend)
{
    PixelCompositeFunc saved = PixelBlendHook;
    RowPair rows = EveryAlphaPair(5);
    i32 n = Count(rows);
    for (PixelCompositeFunc hook : { PixelCompositeFunc(BlendPixelOverGammaTo),
             PixelCompositeFunc(BlendPixelOverOpaqueGammaTo), PixelCompositeFunc(ReplacePixelTo),
             PixelCompositeFunc(SwapRedBlue) }) {
        PixelBlendHook = hook;
        std::vector<CPixel> expected(size_t(n), CPixel(0));
        for (i32 i = 0; i < n; ++i)
            BlendThroughHook(&expected[size_t(i)], &rows.dst[size_t(i)], &rows.src[size_t(i)], &gGammaTables);
        std::vector<CPixel> out(size_t(n), CPixel(0));
        BlendRowThroughHook(out.data(), rows.dst.data(), rows.src.data(), n, &gGammaTables);
        EXPECT_EQ(out, expected);
        std::vector<CPixel> over(rows.dst);
        BlendRowThroughHook(over.data(), over.data(), rows.src.data(), n, &gGammaTables);
        EXPECT_EQ(over, expected);
    }
    PixelBlendHook = saved;
}

// The row forms divide by the combined coverage g through a multiplier m.
// For every pair of byte alphas that reaches a division, with the
// destination weights of both the pixel and the paint-cell blends, it must
// give the true quotient for every numerator up to 4095 × (α + w), the most
// the blends can form. (n × m) >> 48 never falls below n / g and never
// decreases as n grows, so only the last numerator of each quotient q can
// fail, and its margin (q + 1) × 2^48 - (q × g + g - 1) × m shrinks as q
// grows: the largest quotient of every pair is checked, and every quotient
// of a spread of pairs besides.
TEST(GammaBlendRows, CoverageMultiplierDividesExactlyForEveryAlphaPair)
{
    u64 checked = 0;
    for (u32 a = 1; a < 255; ++a) {
        for (u32 b = 1; b < 255; ++b) {
            u32 alpha = a * 257;
            u32 beta = b * 257;
            u32 gamma = 65535 - (((65535 - beta) * (65535 - alpha)) >> 16);
            u64 m = gamma_blend::CoverageMultiplier(gamma);
            bool everyQuotient = a % 17 == 0 && b % 13 == 0;
            for (u32 w : { (beta * (65536 - alpha)) >> 16, (beta * (65535 - alpha)) >> 16 }) {
                u64 largest = 4095 * u64(alpha + w);
                ASSERT_LT(largest, u64(1) << 32);
                u64 last = largest / gamma;
                for (u64 q = everyQuotient ? 0 : last; q <= last; ++q) {
                    u64 n = std::min(q * gamma + gamma - 1, largest);
                    ASSERT_EQ(gamma_blend::DivideByCoverage(u32(n), m), u32(n / gamma))
                        << "alphas " << a << ", " << b << " numerator " << n;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 254u * 254 * 2);
}

namespace {

// A row with runs of each alpha class, so that whole blocks of sixteen are
// left alone, taken from the source, laid over opaque destinations only or
// mixed: run lengths from 1 to 40, each run one class of source and of
// destination alpha, colours from a generator.
RowPair ClassRuns(u32 seed, i32 n)
{
    RowPair rows;
    u32 state = seed;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    auto alphaOf = [&next](u32 kind) -> u32 {
        u32 r = next() >> 24;
        return kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? 1 + r % 254 : r;
    };
    while (i32(rows.src.size()) < n) {
        u32 run = 1 + (next() >> 8) % 40;
        u32 srcKind = (next() >> 12) % 4;
        u32 dstKind = (next() >> 12) % 4;
        for (u32 k = 0; k < run && i32(rows.src.size()) < n; ++k) {
            rows.src.push_back(PixelWithAlpha(next() >> 8, alphaOf(srcKind)));
            rows.dst.push_back(PixelWithAlpha(next() >> 8, alphaOf(dstKind)));
        }
    }
    return rows;
}

} // namespace

// The sixteen-pixel forms against the per-pixel forms: every alpha pair,
// runs of alpha classes, rows that start off the vector alignment and end
// within a block (the pixels past the blocks are left for the caller).
TEST(GammaBlendRows, WideFormsEqualPerPixelForms)
{
    if (!gamma_blend_wide::Available())
        GTEST_SKIP() << "this processor lacks AVX-512 with VBMI";
    std::vector<RowPair> inputs = Inputs();
    for (u32 seed = 1; seed <= 40; ++seed)
        inputs.push_back(ClassRuns(seed, 3000 + i32(seed)));
    for (const RowPair& rows : inputs) {
        for (i32 start : { 0, 3 }) {
            i32 n = Count(rows) - start;
            const CPixel* src = rows.src.data() + start;
            const CPixel* dst = rows.dst.data() + start;
            for (bool opaqueDst : { false, true }) {
                std::vector<CPixel> expected(size_t(n), CPixel(0xDEADBEEFu));
                std::vector<CPixel> out(expected);
                i32 done = gamma_blend_wide::OverRow(out.data(), dst, src, n, &gGammaTables, opaqueDst);
                ASSERT_EQ(done, n / 16 * 16);
                for (i32 i = 0; i < done; ++i) {
                    expected[size_t(i)] = opaqueDst ? gamma_blend::OverOpaqueGamma(dst[i], src[i], &gGammaTables)
                                                    : gamma_blend::OverGamma(dst[i], src[i], &gGammaTables);
                }
                ASSERT_EQ(out, expected) << "opaque destination " << opaqueDst << ", start " << start;
                std::vector<CPixel> inPlace(dst, dst + n);
                gamma_blend_wide::OverRow(inPlace.data(), inPlace.data(), src, n, &gGammaTables, opaqueDst);
                std::copy(dst + done, dst + n, expected.begin() + done);
                ASSERT_EQ(inPlace, expected);
            }
        }
    }
}

// The row forms with the wide forms in them and without (the per-pixel
// arithmetic alone, as on processors without them), over rows of class
// runs whose lengths leave every remainder of sixteen.
TEST(GammaBlendRows, RowFormsEqualPerPixelFormsOverClassRuns)
{
    bool saved = gamma_blend_wide::InUse();
    for (i32 k = 0; k < 160; ++k) {
        i32 n = k % 80;
        gamma_blend_wide::SetInUse(k < 80);
        RowPair rows = ClassRuns(u32(n) + 100, n);
        std::vector<CPixel> expected(rows.dst);
        for (i32 i = 0; i < n; ++i)
            BlendPixelOverGamma(&expected[size_t(i)], &rows.src[size_t(i)], &gGammaTables);
        std::vector<CPixel> out(size_t(n), CPixel(0));
        BlendRowOverGammaTo(out.data(), rows.dst.data(), rows.src.data(), n, &gGammaTables);
        ASSERT_EQ(out, expected) << n;
        for (i32 i = 0; i < n; ++i)
            BlendPixelOverOpaqueGammaTo(&expected[size_t(i)], &rows.dst[size_t(i)], &rows.src[size_t(i)],
                &gGammaTables);
        std::vector<CPixel> inPlace(rows.dst);
        BlendRowOverOpaqueGamma(inPlace.data(), rows.src.data(), n, &gGammaTables);
        ASSERT_EQ(inPlace, expected) << n;
        std::vector<CPaintCell> cells(size_t(n), CPaintCell {});
        for (i32 i = 0; i < n; ++i)
            cells[size_t(i)] = { rows.dst[size_t(i)], u16(i), u16(3 * i), u8(7 * i), u8(i >> 1) };
        std::vector<CPaintCell> expectedCells(cells);
        for (i32 i = 0; i < n; ++i)
            BlendIntoPaintCellGamma(&expectedCells[size_t(i)], &rows.src[size_t(i)], 90, 30, &gGammaTables);
        BlendRowIntoPaintCellsGamma(cells.data(), rows.src.data(), n, 90, 30, &gGammaTables);
        if (n > 0) {
            ASSERT_EQ(memcmp(cells.data(), expectedCells.data(), cells.size() * sizeof(CPaintCell)), 0) << n;
        }
    }
    gamma_blend_wide::SetInUse(saved);
}

// The wide division at the edges of its quotients: for every pair of byte
// alphas that reaches a division, with the destination weights of the
// pixel and paint-cell blends, the first and last numerator of the two
// largest quotients (where the reciprocal's error is largest), and of
// every quotient for a spread of pairs.
TEST(GammaBlendRows, WideDivisionIsExactAtEveryQuotientEdge)
{
    if (!gamma_blend_wide::Available())
        GTEST_SKIP() << "this processor lacks AVX-512 with VBMI";
    std::vector<u32> numerators;
    std::vector<u32> divisors;
    for (u32 a = 1; a < 255; ++a) {
        for (u32 b = 1; b < 255; ++b) {
            u32 alpha = a * 257;
            u32 beta = b * 257;
            u32 gamma = 65535 - (((65535 - beta) * (65535 - alpha)) >> 16);
            bool everyQuotient = a % 17 == 0 && b % 13 == 0;
            for (u32 w : { (beta * (65536 - alpha)) >> 16, (beta * (65535 - alpha)) >> 16 }) {
                u64 largest = 4095 * u64(alpha + w);
                ASSERT_LT(largest, u64(1) << 28);
                u64 last = largest / gamma;
                for (u64 q = everyQuotient || last < 1 ? 0 : last - 1; q <= last; ++q) {
                    for (u64 n : { q * gamma, std::min(q * gamma + gamma - 1, largest) }) {
                        numerators.push_back(u32(n));
                        divisors.push_back(gamma);
                    }
                }
            }
        }
    }
    std::vector<u32> quotients(numerators.size());
    gamma_blend_wide::DivideRow(numerators.data(), divisors.data(), quotients.data(), i32(numerators.size()));
    for (size_t i = 0; i < numerators.size(); ++i)
        ASSERT_EQ(quotients[i], numerators[i] / divisors[i]) << numerators[i] << " / " << divisors[i];
    EXPECT_GT(numerators.size(), 254u * 254 * 8);
}

// The sixteen-cell deposit against the per-cell one, over every alpha pair
// and runs of alpha classes, with rows off the vector alignment and cells
// past the blocks left untouched.
TEST(GammaBlendRows, WideCellDepositsEqualPerCellDeposits)
{
    if (!gamma_blend_wide::Available())
        GTEST_SKIP() << "this processor lacks AVX-512 with VBMI";
    std::vector<RowPair> inputs = Inputs();
    for (u32 seed = 1; seed <= 40; ++seed)
        inputs.push_back(ClassRuns(seed, 3000 + i32(seed)));
    for (const RowPair& rows : inputs) {
        i32 count = Count(rows);
        std::vector<CPaintCell> start(size_t(count), CPaintCell {});
        u32 state = 9;
        for (i32 i = 0; i < count; ++i) {
            state = state * 1664525u + 1013904223u;
            start[size_t(i)] = { rows.dst[size_t(i)], u16(state >> 16), u16(state), u8(state >> 8), u8(state >> 24) };
        }
        for (i32 offset : { 0, 3 }) {
            i32 n = count - offset;
            for (auto [gloss, level] : { std::pair<u8, u8> { 200, 100 }, std::pair<u8, u8> { 0, 255 } }) {
                std::vector<CPaintCell> expected(start.begin() + offset, start.end());
                std::vector<CPaintCell> cells(expected);
                i32 done = gamma_blend_wide::IntoCellsRow(
                    cells.data(), rows.src.data() + offset, n, gloss, level, &gGammaTables);
                ASSERT_EQ(done, n / 16 * 16);
                for (i32 i = 0; i < done; ++i)
                    gamma_blend::IntoCell(&expected[size_t(i)], rows.src[size_t(i + offset)], gloss, level, &gGammaTables);
                ASSERT_EQ(memcmp(cells.data(), expected.data(), cells.size() * sizeof(CPaintCell)), 0)
                    << "offset " << offset << ", gloss " << int(gloss);
            }
        }
    }
}

// The multiplier's floor through a double division equals the integer
// quotient for every divisor a coverage can be.
TEST(GammaBlendRows, CoverageMultiplierEqualsTheIntegerQuotientForEveryDivisor)
{
    for (u32 g = 1; g <= 65535; ++g)
        ASSERT_EQ(gamma_blend::CoverageMultiplier(g), ((u64(1) << 48) / g) + 1) << g;
}
