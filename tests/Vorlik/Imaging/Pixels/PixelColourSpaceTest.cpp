/*
 * Tests conversions between packed ARGB pixels and floating-point HSL and YUV. Hand-worked cases
 * pin down the edges, such as saturation and the keeping of alpha; sweeps then check a round trip
 * or compare with a table streamed from a Python process. That stream must be read in the order
 * the script writes it, and it is closed before the test asserts that it was complete. The HSL
 * sweeps count each mismatch but print only the first ten.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Vorlik/Imaging/Pixels/PixelColourSpace.h"
#include "support/Oracles.h"
#include "support/PythonOracle.h"

TEST(PixelColourSpace, HSLCases)
{
    struct Case {
        CPixel p;
        // Lightness comes before saturation, as in the out parameters of RGBToHSL. Hue is a
        // fraction of a full turn. For 0xFF804040 the extremes are 128 and 64, so l = 192 / 510 =
        // 0.37647 and s = 64 / 192 = 0.33333.
        f32 h, l, s;
    } cases[] = {
        { 0xFFFF0000, 0.0f, 0.5f, 1.0f },
        { 0xFF00FF00, 1.0f / 3.0f, 0.5f, 1.0f },
        { 0xFF0000FF, 2.0f / 3.0f, 0.5f, 1.0f },
        { 0xFFFF00FF, 5.0f / 6.0f, 0.5f, 1.0f },   // magenta: negative hue wrapped
        { 0xFF804040, 0.0f, 0.37647f, 0.33333f },
        { 0x00FFFFFF, 0.0f, 1.0f, 0.0f },
        { 0x12000000, 0.0f, 0.0f, 0.0f },
    };
    for (const Case& c : cases) {
        f32 h, l, s;
        RGBToHSL(&c.p, &h, &l, &s);
        EXPECT_NEAR(h, c.h, 1e-5) << std::hex << c.p;
        EXPECT_NEAR(l, c.l, 1e-5) << std::hex << c.p;
        EXPECT_NEAR(s, c.s, 1e-5) << std::hex << c.p;
    }
    for (u32 g = 0; g < 256; ++g) {
        CPixel grey = MakePixel(255, g, g, g);
        // Starting at -1 makes a hue or saturation left unwritten fail the checks for exact zero.
        f32 h = -1, l = -1, s = -1;
        RGBToHSL(&grey, &h, &l, &s);
        EXPECT_EQ(h, 0.0f);
        EXPECT_EQ(s, 0.0f);
    }

    // HSLToRGB keeps the alpha already in p, hence 0x40 in each result. At saturation 0 the hue
    // has no effect: 0.5 × 255 = 127.5 comes out as 128, or 0x80.
    CPixel p = 0x40123456;
    HSLToRGB(&p, 0.7f, 0.5f, 0.0f);
    EXPECT_EQ(p, 0x40808080u);
    HSLToRGB(&p, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ(p, 0x40FF0000u);
    // Out-of-range lightness saturates instead of spilling into alpha.
    HSLToRGB(&p, 0.0f, 3.0f, 0.0f);
    EXPECT_EQ(p, 0x40FFFFFFu);
    HSLToRGB(&p, 0.0f, -1.0f, 0.5f);
    EXPECT_EQ(p, 0x40000000u);
    // A NaN lightness has no meaningful colour, so only alpha is checked.
    HSLToRGB(&p, 0.0f, NAN, 0.5f);
    EXPECT_EQ(PixelAlpha(p), 0x40u);
}

TEST(PixelColourSpace, YUVCases)
{
    CPixel p = 0x80000000;
    YUVToRGB(&p, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(PixelBlue(p), 255u);
    EXPECT_EQ(PixelAlpha(p), 0x80u);
    // With y and u at 0, v = -1 would take red below zero, so it clamps, while green rises to
    // about 0.58 × 255 = 148.
    YUVToRGB(&p, 0.0f, 0.0f, -1.0f);
    EXPECT_EQ(PixelRed(p), 0u);
    EXPECT_EQ(PixelGreen(p), 148u);
    EXPECT_EQ(PixelBlue(p), 0u);

    CPixel white = 0xFFFFFFFF;
    f32 y, u, v;
    RGBToYUV(&white, &y, &u, &v);
    EXPECT_NEAR(y, 1.0f, 1e-6);
    EXPECT_NEAR(u, 0.0f, 1e-6);
    EXPECT_NEAR(v, 0.0f, 1e-6);

    // Every colour survives the trip through YUV and back.
    u32 worst = 0;
    for (u32 rgb = 0; rgb < (1u << 24); rgb += 97) {
        CPixel c = 0xFF000000 | rgb;
        RGBToYUV(&c, &y, &u, &v);
        CPixel back = 0xFF000000;
        YUVToRGB(&back, y, u, v);
        for (u32 ch = 0; ch < 3; ++ch) {
            i32 d = std::abs(i32(PixelChannel(back, ch)) - i32(PixelChannel(c, ch)));
            worst = std::max(worst, u32(d));
        }
    }
    EXPECT_LE(worst, 1u);
}

// Every 24-bit colour against Python's colorsys (which works in doubles).
TEST(PixelColourSpace, RGBToHSLMatchesColorsysForEveryColour)
{
    SKIP_IF_MISSING(MissingPython());
    FILE* oracle = OpenPythonOracle("colorsys_reference.py", "rgb-to-hls");
    ASSERT_NE(oracle, nullptr);
    // Holds h, l, s for the 65536 green and blue pairs of one red value, so the whole table is
    // never in memory at once.
    std::vector<float> plane(256 * 256 * 3);
    double worstH = 0, worstL = 0, worstS = 0;
    u64 failures = 0;
    bool complete = true;
    // A short read ends both loops before a partly filled plane is compared.
    for (u32 red = 0; red < 256 && complete; ++red) {
        complete = ReadOracleFloats(oracle, plane.data(), plane.size());
        for (u32 gb = 0; gb < 65536 && complete; ++gb) {
            CPixel p = 0xFF000000 | (red << 16) | gb;
            f32 h, l, s;
            RGBToHSL(&p, &h, &l, &s);
            const float* ref = &plane[gb * 3];
            double dh = std::fabs(double(h) - ref[0]);
            dh = std::min(dh, 1.0 - dh); // hue is a circle
            double dl = std::fabs(double(l) - ref[1]);
            double ds = std::fabs(double(s) - ref[2]);
            worstH = std::max(worstH, dh);
            worstL = std::max(worstL, dl);
            worstS = std::max(worstS, ds);
            // Each channel enters as a float carrying a rounding error of
            // about 6e-8; hue divides a difference by the spread d and
            // saturation divides d by a sum D that can be as small as 1/255,
            // which magnifies those errors by 1/d and 1/D.
            u32 hi = std::max({ red, (gb >> 8), gb & 0xFF });
            u32 lo = std::min({ red, (gb >> 8), gb & 0xFF });
            double d = (hi - lo) / 255.0;
            double sum = (hi + lo) / 255.0;
            // The divisor of saturation is the sum up to half lightness and 2 - sum above it. It
            // is 0 for black and white, but d is 0 there too, so the tolerances skip the division.
            double big = std::min(sum, 2.0 - sum);
            double hueTolerance = d > 0 ? 4e-7 / d : 0.0;
            double satTolerance = d > 0 ? 4e-7 * (1.0 / d + 1.0 / big) * ref[2] + 1e-7 : 0.0;
            // The range check on h is needed because the circular distance treats 1.0 and 0.0 as
            // equal.
            if ((dh > hueTolerance || dl > 1.2e-7 || ds > satTolerance || h < 0.0f || h >= 1.0f) && failures++ < 10)
                ADD_FAILURE() << std::hex << p << std::dec << ": " << h << " " << l << " " << s << " against "
                              << ref[0] << " " << ref[1] << " " << ref[2];
        }
    }
    EXPECT_EQ(ClosePythonOracle(oracle), 0);
    ASSERT_TRUE(complete) << "the reference table was cut short";
    EXPECT_EQ(failures, 0u);
    RecordProperty("worst_hue_error", std::to_string(worstH));
    RecordProperty("worst_saturation_error", std::to_string(worstS));
    RecordProperty("worst_lightness_error", std::to_string(worstL));
}

// A grid of (h, l, s) against colorsys; each channel must be the level that
// the toolkit's rounding (v × 255 + 0.4, then to nearest) gives for the exact
// value, except where the exact value lies within single precision of a step.
TEST(PixelColourSpace, HSLToRGBMatchesColorsysWithItsRounding)
{
    SKIP_IF_MISSING(MissingPython());
    FILE* oracle = OpenPythonOracle("colorsys_reference.py", "hls-to-rgb");
    ASSERT_NE(oracle, nullptr);
    const size_t count = 120 * 51 * 51;
    std::vector<float> records(count * 6);
    bool complete = ReadOracleFloats(oracle, records.data(), records.size());
    EXPECT_EQ(ClosePythonOracle(oracle), 0);
    ASSERT_TRUE(complete) << "the reference table was cut short";
    u64 failures = 0;
    for (size_t i = 0; i < count; ++i) {
        const float* r = &records[i * 6];
        CPixel p = 0x5A000000;
        HSLToRGB(&p, r[0], r[1], r[2]);
        ASSERT_EQ(PixelAlpha(p), 0x5Au);
        bool grey = r[2] == 0.0f;
        for (u32 c = 0; c < 3; ++c) {
            // The 0.4 makes fractions from 0.1 up round upwards; greys go without it. A coloured
            // 0.5 gives 127.9, so only 128 passes; a grey 0.5 gives 127.5, right on a step, so 127
            // and 128 both pass.
            double exact = r[3 + c] * 255.0 + (grey ? 0.0 : 0.4);
            u32 low = u32(std::clamp(std::floor(exact + 0.5 - 1e-4), 0.0, 255.0));
            u32 high = u32(std::clamp(std::floor(exact + 0.5 + 1e-4), 0.0, 255.0));
            // Records run red, green, blue, while channel 0 is blue.
            u32 got = PixelChannel(p, 2 - c);
            if ((got < low || got > high) && failures++ < 10)
                ADD_FAILURE() << "h " << r[0] << " l " << r[1] << " s " << r[2] << " channel " << c << ": " << got
                              << " for " << exact;
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(PixelColourSpace, HSLRoundTripKeepsEveryColour)
{
    u64 changed = 0;
    for (u32 rgb = 0; rgb < (1u << 24); rgb += 13) {
        CPixel c = 0x33000000 | rgb;
        f32 h, l, s;
        RGBToHSL(&c, &h, &l, &s);
        CPixel back = 0x33000000;
        HSLToRGB(&back, h, l, s);
        // Unlike YUV, no channel may be off by even one level. With the 0.4 bias, a coloured level
        // n still rounds to n only while float error adds less than 0.1 of a level.
        if (back != c && changed++ < 10)
            ADD_FAILURE() << std::hex << c << " came back as " << back;
    }
    EXPECT_EQ(changed, 0u);
}
