#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// The integer weights (16-bit alphas, a destination weight and a combined
// coverage that are each floored) can be off from the exact ones by a couple
// of units in 65535, which moves linear light by up to 4095 × 3 / coverage
// levels. The channel must lie between the table entries for the exact linear
// value widened by that much.
void ExpectWithinLinearError(u32 channel, double linear, double coverage16, const char* what)
{
    double slack = 1.0 + 4095.0 * 3.0 / coverage16;
    double lowL = std::floor(linear - slack);
    double highL = std::ceil(linear + slack);
    u32 low = gGammaTables.fromLinear[u32(std::max(0.0, lowL))];
    u32 high = gGammaTables.fromLinear[u32(std::min(4095.0, highL))];
    EXPECT_TRUE(channel >= low && channel <= high) << what << ": " << channel << " for linear " << linear;
}

}


TEST(PixelMath, SplitsAndGrey)
{
    CPixel p = 0x80C04020;
    u32 a, r, g, b;
    SplitARGB(&p, &a, &r, &g, &b);
    EXPECT_EQ(a, 0x80u);
    EXPECT_EQ(r, 0xC0u);
    EXPECT_EQ(g, 0x40u);
    EXPECT_EQ(b, 0x20u);
    SplitRGB(&p, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0xC0u + 0x40u + 0x20u);
    EXPECT_EQ(PixelGrey(&p), (0xC0u + 0x40u + 0x20u) / 3);
    u16 wide[4];
    ExpandPixelTo16(wide, &p);
    EXPECT_EQ(wide[0], 0x2020);
    EXPECT_EQ(wide[1], 0x4040);
    EXPECT_EQ(wide[2], 0xC0C0);
    EXPECT_EQ(wide[3], 0x8080);
}

TEST(PixelMath, LinearMixes)
{
    CPixel a = 0x10203040;
    CPixel b = 0xF0E0D0C0;
    CPixel out;
    EXPECT_EQ(*LerpPixel(&out, &a, &b, 256), b);
    EXPECT_EQ(*LerpPixel(&out, &a, &b, 0), a);
    LerpPixelInPlace(&a, &b, 128);
    EXPECT_EQ(a, 0x80808080u);

    struct Case {
        CPixel a, b;
        u32 t;
        CPixel expected;
    } cases[] = {
        { 0x00112233, 0xFF445566, 128, 0x7F445566 },  // only b has alpha
        { 0xFF112233, 0x00445566, 64, 0xBF112233 },   // only a has alpha: 255 × 192 >> 8
        { 0x00112233, 0x00445566, 200, 0x00112233 },  // neither: a unchanged
        { 0xFF000000, 0x81FFFFFF, 256, 0x81FFFFFF },  // both: a plain mix
    };
    for (const Case& c : cases)
        EXPECT_EQ(*LerpPixelAlphaAware(&out, &c.a, &c.b, c.t), c.expected) << std::hex << c.a << " " << c.b;
}

TEST(PixelMath, MoveTowardBlendsAtTheirLimits)
{
    CPixel src = 0x40FFFFFF;
    CPixel dst = 0x80000000;
    BlendPixel(&dst, 0, &src);
    EXPECT_EQ(dst, 0x80000000u);
    BlendPixel(&dst, 254, &src);
    EXPECT_EQ(dst, 0x80FEFEFEu);
    BlendPixel(&dst, 255, &src);
    EXPECT_EQ(dst, src);

    CPixel out;
    CPixel d = 0x7F102030;
    CPixel s = 0x00FFFFFF;
    EXPECT_EQ(*BlendPixelOverTo(&out, &d, &s), d);
    s = 0xFFA0B0C0;
    EXPECT_EQ(*BlendPixelOverTo(&out, &d, &s), s);
    EXPECT_EQ(*BlendPixelOverKeepAlpha(&out, &s, &d), 0x7FA0B0C0u);
    s = 0x00A0B0C0;
    EXPECT_EQ(*BlendPixelOverKeepAlpha(&out, &s, &d), d);
}

TEST(PixelMath, CoverageOverAtItsLimits)
{
    CPixel src = 0x80204060;
    CPixel clear = 0x00FFFFFF;
    BlendPixelOver(&clear, &src);
    EXPECT_EQ(clear, src);

    CPixel opaque = 0xFF000000;
    BlendPixelOver(&opaque, &src);
    EXPECT_EQ(PixelAlpha(opaque), 255u);
    EXPECT_EQ(opaque, 0xFF102030u);

    CPixel dst = 0x80112233;
    BlendPixelOverCoverage(&dst, 0, &src);
    EXPECT_EQ(dst, 0x80112233u);
    BlendPixelOverCoverage(&dst, 255, &src);
    EXPECT_EQ(dst, src);
    CPixel empty = 0x00445566;
    BlendPixelOverCoverage(&empty, 33, &src);
    EXPECT_EQ(empty, 0x21204060u);
}

// Against straight-alpha compositing in real numbers: out alpha is
// 1 - (1 - a)(1 - b), out colour (cs × a + cd × b × (1 - a)) / out alpha.
// The destination weight and the reciprocal 0x01010101 / coverage are both
// floored before the final floor, so a colour may land up to two levels
// below the exact value, never more than one above. Every product stays
// below 2^32: an overflow would show as a wildly wrong channel.
TEST(PixelMath, CoverageOverMatchesRealCompositing)
{
    const u32 channels[][2] = { { 255, 255 }, { 0, 255 }, { 255, 0 }, { 128, 64 }, { 1, 254 } };
    u64 failures = 0;
    for (u32 coverage = 1; coverage < 255; ++coverage) {
        for (u32 dstAlpha = 1; dstAlpha < 255; ++dstAlpha) {
            for (const auto& c : channels) {
                CPixel src = MakePixel(77, c[0], c[1], c[0]);
                CPixel dst = MakePixel(dstAlpha, c[1], c[0], c[1]);
                BlendPixelOverCoverage(&dst, coverage, &src);
                double a = coverage / 255.0;
                double b = dstAlpha / 255.0;
                double outAlpha = 1.0 - (1.0 - a) * (1.0 - b);
                double red = (c[0] * a + c[1] * b * (1.0 - a)) / outAlpha;
                double green = (c[1] * a + c[0] * b * (1.0 - a)) / outAlpha;
                auto near = [](u32 got, double exact) { return got - exact <= 1.0 && exact - got <= 2.0; };
                bool ok = std::fabs(PixelAlpha(dst) - outAlpha * 255.0) <= 1.0 && near(PixelRed(dst), red)
                    && near(PixelGreen(dst), green) && PixelBlue(dst) == PixelRed(dst);
                if (!ok && failures++ < 10)
                    ADD_FAILURE() << "coverage " << coverage << " dst alpha " << dstAlpha << " gives " << std::hex << dst;
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(PixelMath, GammaOverAtItsLimits)
{
    const GammaTables* t = &gGammaTables;
    CPixel opaqueSrc = 0xFF123456;
    CPixel dst = 0x80FFFFFF;
    BlendPixelOverGamma(&dst, &opaqueSrc, t);
    EXPECT_EQ(dst, opaqueSrc);

    CPixel clearSrc = 0x00123456;
    dst = 0x80FFFFFF;
    BlendPixelOverGamma(&dst, &clearSrc, t);
    EXPECT_EQ(dst, 0x80FFFFFFu);

    CPixel halfSrc = 0x80000000;
    CPixel emptyDst = 0x00FFFFFF;
    BlendPixelOverGamma(&emptyDst, &halfSrc, t);
    EXPECT_EQ(emptyDst, halfSrc);

    CPixel out;
    CPixel partDst = 0x40FFFFFF;
    EXPECT_EQ(*BlendPixelOverGammaTo(&out, &partDst, &clearSrc, t), partDst);
    EXPECT_EQ(*BlendPixelOverOpaqueGammaTo(&out, &partDst, &clearSrc, t), partDst);
    EXPECT_EQ(*BlendPixelOverOpaqueGammaTo(&out, &partDst, &opaqueSrc, t), opaqueSrc);
    EXPECT_EQ(PixelAlpha(*BlendPixelOverOpaqueGammaTo(&out, &partDst, &halfSrc, t)), 255u);

    // Half black over white in linear light: 4095 × (1 - 128 × 257 / 65536)
    // = 2039 (floored), which the table maps to 169; gamma space would say 127.
    CPixel white = 0xFFFFFFFF;
    BlendPixelOverGamma(&white, &halfSrc, t);
    EXPECT_EQ(white, 0xFFA9A9A9u);
    CPixel white2 = 0xFFFFFFFF;
    BlendPixelOverOpaqueGamma(&white2, &halfSrc, t);
    EXPECT_EQ(white2, white);
}

// Against the same compositing in real numbers, done in linear light.
TEST(PixelMath, GammaOverMatchesRealCompositing)
{
    const GammaTables* t = &gGammaTables;
    const u32 channels[][2] = { { 255, 255 }, { 0, 255 }, { 255, 0 }, { 200, 30 }, { 3, 128 } };
    for (u32 srcAlpha = 1; srcAlpha < 255; ++srcAlpha) {
        for (u32 dstAlpha = 1; dstAlpha <= 255; ++dstAlpha) {
            for (const auto& c : channels) {
                CPixel src = MakePixel(srcAlpha, c[0], c[0], c[0]);
                CPixel dst = MakePixel(dstAlpha, c[1], c[1], c[1]);
                CPixel out;
                BlendPixelOverGammaTo(&out, &dst, &src, t);
                double a = srcAlpha / 255.0;
                double b = dstAlpha / 255.0;
                double outAlpha = 1.0 - (1.0 - a) * (1.0 - b);
                double ls = t->toLinear[c[0]];
                double ld = t->toLinear[c[1]];
                double linear = (ls * a + ld * b * (1.0 - a)) / outAlpha;
                ExpectWithinLinearError(PixelRed(out), linear, outAlpha * 65535.0, "colour");
                ASSERT_LE(std::fabs(PixelAlpha(out) - outAlpha * 255.0), 1.0)
                    << srcAlpha << " over " << dstAlpha;
            }
        }
    }
}

TEST(PixelMath, PaintCellLayout)
{
    EXPECT_EQ(offsetof(CPaintCell, colour), 0u);
    EXPECT_EQ(offsetof(CPaintCell, thickness), 4u);
    EXPECT_EQ(offsetof(CPaintCell, wetness), 6u);
    EXPECT_EQ(offsetof(CPaintCell, gloss), 8u);
    EXPECT_EQ(offsetof(CPaintCell, valueLevel), 9u);
}

TEST(PixelMath, PaintCellDeposit)
{
    const GammaTables* t = &gGammaTables;
    // Cells in a tile sit at odd offsets; use one that is not 4-byte aligned.
    CPaintCell cells[2] = {};
    CPaintCell* cell = &cells[1];
    auto reset = [&](CPixel colour, u8 gloss, u8 level) {
        cell->colour = colour;
        cell->thickness = 1234;
        cell->wetness = 4321;
        cell->gloss = gloss;
        cell->valueLevel = level;
    };

    CPixel clear = 0x00FFFFFF;
    reset(0x80102030, 10, 20);
    BlendIntoPaintCellGamma(cell, &clear, 200, 200, t);
    EXPECT_EQ(cell->colour, 0x80102030u);
    EXPECT_EQ(cell->gloss, 10);

    for (u32 alpha = 1; alpha < 256; ++alpha) {
        CPixel src = MakePixel(alpha, 9, 8, 7);
        reset(0x00FFFFFF, 10, 20);
        BlendIntoPaintCellGamma(cell, &src, 200, 150, t);
        ASSERT_EQ(cell->colour, src);
        ASSERT_EQ(cell->gloss, 200);
        ASSERT_EQ(cell->valueLevel, 150);
        ASSERT_EQ(cell->thickness, 1234);
        ASSERT_EQ(cell->wetness, 4321);
    }

    // Opaque cell: the colour as over an opaque pixel, gloss moved by
    // floor((g' - g) × α / 65536) in either direction.
    CPixel half = 0x80000000;
    reset(0xFFFFFFFF, 100, 100);
    BlendIntoPaintCellGamma(cell, &half, 0, 200, t);
    CPixel expected = 0xFFFFFFFF;
    BlendPixelOverOpaqueGamma(&expected, &half, t);
    EXPECT_EQ(cell->colour, expected);
    EXPECT_EQ(cell->gloss, 100 - 51);       // floor(-100 × 32896 / 65536) = -51
    EXPECT_EQ(cell->valueLevel, 100 + 50);  // floor(100 × 32896 / 65536) = 50
    EXPECT_EQ(cell->thickness, 1234);

    // Partly covered cell: weights (α, w) with w = β(65535 - α) >> 16.
    reset(0x80FFFFFF, 0, 255);
    BlendIntoPaintCellGamma(cell, &half, 255, 0, t);
    u32 alpha = 128 * 257;
    u32 beta = 128 * 257;
    u32 gamma = 65535 - (((65535 - beta) * (65535 - alpha)) >> 16);
    u32 w = (beta * (65535 - alpha)) >> 16;
    EXPECT_EQ(cell->gloss, 255 * alpha / gamma);
    EXPECT_EQ(cell->valueLevel, 255 * w / gamma);
    EXPECT_EQ(PixelAlpha(cell->colour), gamma >> 8);
    EXPECT_EQ(cell->wetness, 4321);
}

// A partly covered cell against real mixing: the colour as in the full
// form, gloss and level (g' × a + g × b × (1 - a)) / (1 - (1 - a)(1 - b)).
// The byte results must never wrap, whatever the two alphas.
TEST(PixelMath, PaintCellPartialDepositMatchesRealMixing)
{
    const GammaTables* t = &gGammaTables;
    const u8 levels[][2] = { { 255, 255 }, { 0, 255 }, { 255, 0 }, { 90, 160 } };
    for (u32 srcAlpha = 1; srcAlpha < 255; ++srcAlpha) {
        for (u32 cellAlpha = 1; cellAlpha < 255; ++cellAlpha) {
            for (const auto& g : levels) {
                CPaintCell cell = { MakePixel(cellAlpha, 255, 0, g[1]), 7, 9, g[1], g[0] };
                CPixel src = MakePixel(srcAlpha, 255, 255, g[0]);
                BlendIntoPaintCellGamma(&cell, &src, g[0], g[1], t);
                double a = srcAlpha / 255.0;
                double b = cellAlpha / 255.0;
                double outAlpha = 1.0 - (1.0 - a) * (1.0 - b);
                double slack = 1.0 + 255.0 * 3.0 / (outAlpha * 65535.0);
                double gloss = (g[0] * a + g[1] * b * (1.0 - a)) / outAlpha;
                double level = (g[1] * a + g[0] * b * (1.0 - a)) / outAlpha;
                ASSERT_LE(std::fabs(cell.gloss - gloss), slack) << srcAlpha << " into " << cellAlpha;
                ASSERT_LE(std::fabs(cell.valueLevel - level), slack) << srcAlpha << " into " << cellAlpha;
                ASSERT_LE(std::fabs(PixelAlpha(cell.colour) - outAlpha * 255.0), 1.0);
                ExpectWithinLinearError(PixelRed(cell.colour), 4095.0, outAlpha * 65535.0, "red");
                ExpectWithinLinearError(PixelGreen(cell.colour), 4095.0 * a / outAlpha, outAlpha * 65535.0, "green");
                ASSERT_EQ(cell.thickness, 7);
                ASSERT_EQ(cell.wetness, 9);
            }
        }
    }
}

namespace {

struct HookRecord {
    CPixel dst;
    CPixel src;
    const GammaTables* tables;
};
HookRecord gHookRecord;

CPixel* RecordingHook(CPixel* out, const CPixel* dst, const CPixel* src, const GammaTables* t)
{
    gHookRecord = { *dst, *src, t };
    *out = 0x12345678;
    return out;
}

}

TEST(PixelMath, BlendHooks)
{
    EXPECT_EQ(PixelCompositeHook, &BlendPixelOverOpaqueGammaTo);
    EXPECT_EQ(PixelBlendHook, &BlendPixelOverOpaqueGammaTo);

    PixelCompositeFunc saved = PixelBlendHook;
    PixelBlendHook = RecordingHook;
    CPixel base = 0xFF0000FF;
    CPixel layer = 0x80FF0000;
    // out is the base itself: the hook must still see the original values.
    CPixel* result = BlendThroughHook(&base, &base, &layer, &gGammaTables);
    PixelBlendHook = saved;
    EXPECT_EQ(result, &base);
    EXPECT_EQ(base, 0x12345678u);
    EXPECT_EQ(gHookRecord.dst, 0xFF0000FFu);
    EXPECT_EQ(gHookRecord.src, 0x80FF0000u);
    EXPECT_EQ(gHookRecord.tables, &gGammaTables);

    CPixel out = 0;
    CPixel dst = 0xFFFFFFFF;
    CPixel src = 0x01020304;
    EXPECT_EQ(*ReplacePixelTo(&out, &dst, &src, &gGammaTables), src);
}

TEST(PixelMath, Multiply)
{
    CPixel out;
    CPixel white = 0xFFFFFFFF;
    CPixel clear = 0x00000000;
    for (CPixel base : { 0x80123456u, 0x00FFFFFFu, 0xFF000000u, 0xFFFFFFFFu }) {
        EXPECT_EQ(*MultiplyPixel(&out, &white, &base), base);
        EXPECT_EQ(*MultiplyPixel(&out, &clear, &base), base);
    }
    // A half-transparent tint over a full base: each channel stays in its byte.
    CPixel halfWhite = 0x80FFFFFF;
    CPixel full = 0x7FFFFFFF;
    EXPECT_EQ(*MultiplyPixel(&out, &halfWhite, &full), 0x7FFFFFFFu);
    CPixel halfBlack = 0x80000000;
    EXPECT_EQ(*MultiplyPixel(&out, &halfBlack, &full), 0x7F7F7F7Fu); // 255 + floor((0 - 255) × 128 / 256)

    CPixel a = 0xFF808080;
    CPixel b = 0x40FF0080;
    EXPECT_EQ(*MultiplyPixelTruncated(&out, &a, &b), 0x407F0040u);
    a = 0x80000000;
    EXPECT_EQ(*MultiplyPixelTruncated(&out, &a, &b), 0x407F0040u); // 255 + floor(128 × (0 - 255) / 256)
}

TEST(PixelMath, BilinearWithTransparentCorners)
{
    EXPECT_EQ(BilinearPixelAlpha(0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 100, 100), 0u);
    for (u32 f : { 0u, 1u, 128u, 255u }) {
        CPixel out = BilinearPixelAlpha(0xFFFF0000, 0x00000000, 0x00000000, 0x00000000, f, f);
        EXPECT_EQ(out & kPixelColourMask, 0xFF0000u) << f;
        auto mix = [](i32 a, i32 b, i32 frac) {
            i32 n = (b - a) * frac;
            return a + (n >= 0 ? n / 256 : -((-n + 255) / 256));
        };
        EXPECT_EQ(i32(PixelAlpha(out)), mix(mix(255, 0, i32(f)), 0, i32(f))) << f;
    }
    // A transparent bottom row borrows the top row's colours.
    CPixel out = BilinearPixelAlpha(0xFF00FF00, 0xFF0000FF, 0x00FF0000, 0x00FF0000, 0, 128);
    EXPECT_EQ(out, 0x7F00FF00u);
    EXPECT_EQ(BilinearPixel(0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 128, 128), 0x7F7F7F7Fu);
}
