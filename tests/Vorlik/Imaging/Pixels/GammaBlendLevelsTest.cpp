#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Vorlik/Imaging/Pixels/GammaBlendLevel.h"
#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"
#include "Vorlik/Imaging/Pixels/GammaBlendRows.h"
#include "Vorlik/Imaging/Pixels/GammaBlendRowsAvx2.h"

// The row forms at every level this processor has (scalar, AVX2, AVX-512)
// against the per-pixel forms, which stay the reference.

namespace {

struct SourceDestRows {
    std::vector<CPixel> src;
    std::vector<CPixel> dst;
};

u32 Next(u32& state)
{
    return state = state * 1664525u + 1013904223u;
}

// Every pair of source and destination alphas, colours from a generator.
SourceDestRows EveryAlphaPairRows(u32 seed)
{
    SourceDestRows rows;
    u32 state = seed;
    for (u32 a = 0; a < 256; ++a) {
        for (u32 b = 0; b < 256; ++b) {
            rows.src.push_back(PixelWithAlpha(Next(state) >> 8, a));
            rows.dst.push_back(PixelWithAlpha(Next(state) >> 8, b));
        }
    }
    return rows;
}

// Every alpha pair over the channel extremes, where the tables' ends and
// the largest quotients are reached.
SourceDestRows ExtremeColourRows()
{
    SourceDestRows rows;
    for (u32 a = 0; a < 256; ++a) {
        for (u32 b = 0; b < 256; ++b) {
            u32 k = (a * 7 + b) % 4;
            rows.src.push_back(PixelWithAlpha(k & 1 ? 0xFFFFFF : 0x00FF00, a));
            rows.dst.push_back(PixelWithAlpha(k & 2 ? 0x000000 : 0xFF00FF, b));
        }
    }
    return rows;
}

// Runs of one alpha class each (clear, opaque, partial, any), lengths 1 to
// 40, so that whole blocks need no arithmetic, all of it, or a few lanes.
SourceDestRows AlphaClassRuns(u32 seed, i32 n)
{
    SourceDestRows rows;
    u32 state = seed;
    auto alphaOf = [&state](u32 kind) -> u32 {
        u32 r = Next(state) >> 24;
        return kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? 1 + r % 254 : r;
    };
    while (i32(rows.src.size()) < n) {
        u32 run = 1 + (Next(state) >> 8) % 40;
        u32 srcKind = (Next(state) >> 12) % 4;
        u32 dstKind = (Next(state) >> 12) % 4;
        for (u32 k = 0; k < run && i32(rows.src.size()) < n; ++k) {
            rows.src.push_back(PixelWithAlpha(Next(state) >> 8, alphaOf(srcKind)));
            rows.dst.push_back(PixelWithAlpha(Next(state) >> 8, alphaOf(dstKind)));
        }
    }
    return rows;
}

std::vector<SourceDestRows> LevelInputs()
{
    std::vector<SourceDestRows> inputs { EveryAlphaPairRows(3), ExtremeColourRows() };
    for (u32 seed = 1; seed <= 12; ++seed)
        inputs.push_back(AlphaClassRuns(seed, 1500 + i32(seed)));
    return inputs;
}

std::vector<GammaBlendLevel> LevelsHere()
{
    std::vector<GammaBlendLevel> levels;
    for (GammaBlendLevel level : { GammaBlendLevel::Scalar, GammaBlendLevel::Avx2, GammaBlendLevel::Avx512 }) {
        if (u8(level) <= u8(gamma_blend_level::Best()))
            levels.push_back(level);
    }
    return levels;
}

// Runs the row forms at one level for the life of the object.
class AtLevel {
public:
    explicit AtLevel(GammaBlendLevel level) { gamma_blend_level::Force(level); }
    ~AtLevel() { gamma_blend_level::Force(GammaBlendLevel::Avx512); }
};

std::vector<CPaintCell> CellsUnder(const std::vector<CPixel>& colours, u32 seed)
{
    std::vector<CPaintCell> cells(colours.size(), CPaintCell {});
    u32 state = seed;
    for (size_t i = 0; i < colours.size(); ++i) {
        u32 r = Next(state);
        cells[i] = { colours[i], u16(r >> 16), u16(r), u8(r >> 8), u8(r >> 24) };
    }
    return cells;
}

bool SameCells(const std::vector<CPaintCell>& a, const std::vector<CPaintCell>& b)
{
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(CPaintCell)) == 0);
}

} // namespace

TEST(GammaBlendLevels, ForcedLevelIsCappedAtTheProcessorsBest)
{
    GammaBlendLevel best = gamma_blend_level::Best();
    EXPECT_EQ(gamma_blend_level::InUse(), best);
    for (GammaBlendLevel level : { GammaBlendLevel::Scalar, GammaBlendLevel::Avx2, GammaBlendLevel::Avx512 }) {
        AtLevel forced(level);
        EXPECT_EQ(gamma_blend_level::InUse(), u8(level) <= u8(best) ? level : best);
    }
    EXPECT_EQ(gamma_blend_level::InUse(), best);
    if (best != GammaBlendLevel::Scalar) {
        EXPECT_TRUE(gamma_blend_avx2::Available());
    }
}

// Every pixel row form at every level equals the per-pixel form, into a
// separate row, over the destination row and over the source row, with
// rows starting off the vector alignment and of every length modulo 16.
TEST(GammaBlendLevels, PixelRowsEqualPerPixelFormsAtEveryLevel)
{
    const GammaTables* t = &gGammaTables;
    for (GammaBlendLevel level : LevelsHere()) {
        AtLevel forced(level);
        for (const SourceDestRows& rows : LevelInputs()) {
            for (i32 start : { 0, 5 }) {
                i32 n = i32(rows.src.size()) - start - start * 3;
                const CPixel* src = rows.src.data() + start;
                const CPixel* dst = rows.dst.data() + start;
                std::vector<CPixel> over(static_cast<size_t>(n)), opaque(static_cast<size_t>(n));
                for (i32 i = 0; i < n; ++i) {
                    over[size_t(i)] = gamma_blend::OverGamma(dst[i], src[i], t);
                    opaque[size_t(i)] = gamma_blend::OverOpaqueGamma(dst[i], src[i], t);
                }
                std::vector<CPixel> out(size_t(n), CPixel(0x5A5A5A5Au));
                BlendRowOverGammaTo(out.data(), dst, src, n, t);
                ASSERT_EQ(out, over) << "level " << int(level);
                BlendRowOverOpaqueGammaTo(out.data(), dst, src, n, t);
                ASSERT_EQ(out, opaque) << "level " << int(level);

                std::vector<CPixel> inPlace(dst, dst + n);
                BlendRowOverGamma(inPlace.data(), src, n, t);
                ASSERT_EQ(inPlace, over) << "level " << int(level);
                inPlace.assign(dst, dst + n);
                BlendRowOverOpaqueGamma(inPlace.data(), src, n, t);
                ASSERT_EQ(inPlace, opaque) << "level " << int(level);

                std::vector<CPixel> overSource(src, src + n);
                BlendRowOverGammaTo(overSource.data(), dst, overSource.data(), n, t);
                ASSERT_EQ(overSource, over) << "level " << int(level);
                overSource.assign(src, src + n);
                BlendRowOverOpaqueGammaTo(overSource.data(), dst, overSource.data(), n, t);
                ASSERT_EQ(overSource, opaque) << "level " << int(level);
            }
        }
    }
}

TEST(GammaBlendLevels, ShortRowsOfEveryLengthEqualPerPixelFormsAtEveryLevel)
{
    const GammaTables* t = &gGammaTables;
    for (GammaBlendLevel level : LevelsHere()) {
        AtLevel forced(level);
        for (i32 n = 0; n < 70; ++n) {
            SourceDestRows rows = AlphaClassRuns(u32(n) + 900, n);
            std::vector<CPixel> expected(static_cast<size_t>(n)), out(size_t(n), CPixel(0));
            for (i32 i = 0; i < n; ++i)
                expected[size_t(i)] = gamma_blend::OverGamma(rows.dst[size_t(i)], rows.src[size_t(i)], t);
            BlendRowOverGammaTo(out.data(), rows.dst.data(), rows.src.data(), n, t);
            ASSERT_EQ(out, expected) << "level " << int(level) << ", " << n << " pixels";

            std::vector<CPaintCell> cells = CellsUnder(rows.dst, u32(n));
            std::vector<CPaintCell> expectedCells(cells);
            for (i32 i = 0; i < n; ++i)
                gamma_blend::IntoCell(&expectedCells[size_t(i)], rows.src[size_t(i)], 17, 240, t);
            BlendRowIntoPaintCellsGamma(cells.data(), rows.src.data(), n, 17, 240, t);
            ASSERT_TRUE(SameCells(cells, expectedCells)) << "level " << int(level) << ", " << n << " cells";
        }
    }
}

// The paint-cell deposit at every level equals the per-cell one, thickness
// and wetness left as they were, for two pairs of gloss and level.
TEST(GammaBlendLevels, PaintCellRowsEqualPerCellDepositsAtEveryLevel)
{
    const GammaTables* t = &gGammaTables;
    for (GammaBlendLevel level : LevelsHere()) {
        AtLevel forced(level);
        for (const SourceDestRows& rows : LevelInputs()) {
            std::vector<CPaintCell> start = CellsUnder(rows.dst, 41);
            for (i32 offset : { 0, 3 }) {
                for (auto [gloss, lvl] : { std::pair<u8, u8> { 200, 100 }, std::pair<u8, u8> { 0, 255 } }) {
                    std::vector<CPaintCell> expected(start.begin() + offset, start.end());
                    std::vector<CPaintCell> cells(expected);
                    i32 n = i32(cells.size());
                    for (i32 i = 0; i < n; ++i)
                        gamma_blend::IntoCell(&expected[size_t(i)], rows.src[size_t(i + offset)], gloss, lvl, t);
                    BlendRowIntoPaintCellsGamma(cells.data(), rows.src.data() + offset, n, gloss, lvl, t);
                    ASSERT_TRUE(SameCells(cells, expected))
                        << "level " << int(level) << ", offset " << offset << ", gloss " << int(gloss);
                }
            }
        }
    }
}

// The hook's row form follows the installed blend at every level.
TEST(GammaBlendLevels, HookRowEqualsPerPixelHookAtEveryLevel)
{
    PixelCompositeFunc saved = PixelBlendHook;
    SourceDestRows rows = EveryAlphaPairRows(11);
    i32 n = i32(rows.src.size());
    for (GammaBlendLevel level : LevelsHere()) {
        AtLevel forced(level);
        for (PixelCompositeFunc hook :
            { PixelCompositeFunc(BlendPixelOverGammaTo), PixelCompositeFunc(BlendPixelOverOpaqueGammaTo) }) {
            PixelBlendHook = hook;
            std::vector<CPixel> expected(static_cast<size_t>(n));
            for (i32 i = 0; i < n; ++i)
                BlendThroughHook(&expected[size_t(i)], &rows.dst[size_t(i)], &rows.src[size_t(i)], &gGammaTables);
            std::vector<CPixel> over(rows.dst);
            BlendRowThroughHook(over.data(), over.data(), rows.src.data(), n, &gGammaTables);
            EXPECT_EQ(over, expected) << "level " << int(level);
        }
    }
    PixelBlendHook = saved;
}

// The eight-pixel forms do the leading multiple of eight and leave the
// rest of the row to the caller, untouched.
TEST(GammaBlendLevels, Avx2FormsDoWholeBlocksOnly)
{
    if (!gamma_blend_avx2::Available())
        GTEST_SKIP() << "this processor lacks AVX2";
    SourceDestRows rows = AlphaClassRuns(7, 203);
    i32 n = i32(rows.src.size());
    for (bool opaqueDst : { false, true }) {
        std::vector<CPixel> out(size_t(n), CPixel(0xDEADBEEFu));
        ASSERT_EQ(gamma_blend_avx2::OverRow(out.data(), rows.dst.data(), rows.src.data(), n, &gGammaTables, opaqueDst),
            200);
        for (i32 i = 0; i < 200; ++i) {
            CPixel d = rows.dst[size_t(i)], s = rows.src[size_t(i)];
            ASSERT_EQ(out[size_t(i)], opaqueDst ? gamma_blend::OverOpaqueGamma(d, s, &gGammaTables)
                                                : gamma_blend::OverGamma(d, s, &gGammaTables));
        }
        for (i32 i = 200; i < n; ++i)
            ASSERT_EQ(out[size_t(i)], 0xDEADBEEFu);
        EXPECT_EQ(
            gamma_blend_avx2::OverRow(out.data(), rows.dst.data(), rows.src.data(), 7, &gGammaTables, opaqueDst), 0);
    }
    std::vector<CPaintCell> cells = CellsUnder(rows.dst, 5);
    std::vector<CPaintCell> expected(cells);
    for (i32 i = 0; i < 200; ++i)
        gamma_blend::IntoCell(&expected[size_t(i)], rows.src[size_t(i)], 9, 99, &gGammaTables);
    ASSERT_EQ(gamma_blend_avx2::IntoCellsRow(cells.data(), rows.src.data(), n, 9, 99, &gGammaTables), 200);
    EXPECT_TRUE(SameCells(cells, expected));
}

// The eight-lane division at the edges of its quotients: for every pair of
// byte alphas that reaches a division, with the destination weights of the
// pixel and paint-cell blends, the first and last numerator of the two
// largest quotients, and of every quotient for a spread of pairs; and the
// division by 65536 of the lanes over opaque destinations, at every
// quotient's edges.
TEST(GammaBlendLevels, Avx2DivisionIsExactAtEveryQuotientEdge)
{
    if (!gamma_blend_avx2::Available())
        GTEST_SKIP() << "this processor lacks AVX2";
    std::vector<u32> numerators;
    std::vector<u32> divisors;
    auto edges = [&](u64 q, u32 g, u64 largest) {
        for (u64 n : { q * g, std::min(q * g + g - 1, largest) }) {
            numerators.push_back(u32(n));
            divisors.push_back(g);
        }
    };
    for (u32 a = 1; a < 255; ++a) {
        for (u32 b = 1; b < 255; ++b) {
            u32 alpha = a * 257;
            u32 beta = b * 257;
            u32 gamma = gamma_blend::CombinedCoverage(alpha, beta);
            bool everyQuotient = a % 17 == 0 && b % 13 == 0;
            for (u32 w : { (beta * (65536 - alpha)) >> 16, (beta * (65535 - alpha)) >> 16 }) {
                u64 largest = 4095 * u64(alpha + w);
                ASSERT_LT(largest, u64(1) << 28);
                u64 last = largest / gamma;
                for (u64 q = everyQuotient || last < 1 ? 0 : last - 1; q <= last; ++q)
                    edges(q, gamma, largest);
            }
        }
    }
    for (u64 q = 0; q < 4096; ++q)
        edges(q, 65536, 4095 * u64(65536));
    std::vector<u32> quotients(numerators.size());
    gamma_blend_avx2::DivideRow(numerators.data(), divisors.data(), quotients.data(), i32(numerators.size()));
    for (size_t i = 0; i < numerators.size(); ++i)
        ASSERT_EQ(quotients[i], numerators[i] / divisors[i]) << numerators[i] << " / " << divisors[i];
}
