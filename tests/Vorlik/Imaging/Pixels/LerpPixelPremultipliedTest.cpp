#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "support/Oracles.h"
#include "support/ShellCommands.h"

#include "Vorlik/Imaging/Pixels/LerpPixelPremultiplied.h"

namespace {

// The exact mix of premultiplied colour in real numbers, divided back by the
// mixed alpha: what the integer form approximates.
void RealMix(CPixel d, CPixel s, u32 t, double& alpha, double colour[3])
{
    const double w = t / 255.0;
    const double dA = PixelAlpha(d) / 255.0;
    const double sA = PixelAlpha(s) / 255.0;
    alpha = dA + (sA - dA) * w;
    for (u32 c = 0; c < 3; ++c) {
        double premul = PixelChannel(d, c) * dA * (1 - w) + PixelChannel(s, c) * sA * w;
        colour[c] = alpha > 0 ? premul / alpha : 0.0;
    }
}

}

TEST(LerpPixelPremultiplied, EndsAnswerTheirPixelExactly)
{
    const CPixel cases[][2] = { { 0x80FF0000, 0x400000FF }, { 0x00123456, 0xFF654321 }, { 0xFFFFFFFF, 0x00000000 } };
    for (const auto& c : cases) {
        EXPECT_EQ(LerpPixelPremultiplied(c[0], c[1], 0), c[0]);
        EXPECT_EQ(LerpPixelPremultiplied(c[0], c[1], 255), c[1]);
    }
}

TEST(LerpPixelPremultiplied, TransparentEndLendsNoColour)
{
    // Mixing into transparent keeps the other pixel's colour bytes whole and
    // only scales its alpha, however dark or bright the transparent pixel's
    // own (meaningless) colour is.
    for (u32 t : { 1u, 64u, 128u, 200u, 254u }) {
        CPixel toClear = LerpPixelPremultiplied(0xC0336699, 0x00FFFFFF, t);
        EXPECT_EQ(toClear & kPixelColourMask, 0x336699u) << t;
        EXPECT_NEAR(double(PixelAlpha(toClear)), 0xC0 * (255 - t) / 255.0, 1.0) << t;
        CPixel fromClear = LerpPixelPremultiplied(0x00000000, 0xC0336699, t);
        EXPECT_EQ(fromClear & kPixelColourMask, 0x336699u) << t;
        EXPECT_NEAR(double(PixelAlpha(fromClear)), 0xC0 * t / 255.0, 1.0) << t;
    }
}

TEST(LerpPixelPremultiplied, FollowsThePremultipliedMixInRealNumbers)
{
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        CPixel d = random();
        CPixel s = random();
        u32 t = random() % 256;
        CPixel got = LerpPixelPremultiplied(d, s, t);
        double alpha = 0;
        double colour[3];
        RealMix(d, s, t, alpha, colour);
        ASSERT_NEAR(double(PixelAlpha(got)), alpha * 255.0, 1.51) << std::hex << d << " " << s << " " << t;
        if (PixelAlpha(got) < 24 || t == 0 || t == 255)
            continue;
        // Each truncation of the premultiplied value costs up to one part in
        // the alpha; the division magnifies it by 256 / alpha.
        double slack = 2.0 + 3.0 * 256.0 / PixelAlpha(got);
        for (u32 c = 0; c < 3; ++c)
            ASSERT_NEAR(double(PixelChannel(got, c)), colour[c], slack) << std::hex << d << " " << s << " " << t;
    }
}

TEST(LerpPixelPremultiplied, MixTowardOpaqueBlackDarkensNeverLightens)
{
    // Halfway between translucent white and opaque black is a grey at most
    // as light as the premultiplied share of white.
    CPixel got = LerpPixelPremultiplied(0x40FFFFFF, 0xFF000000, 128);
    double alpha = 0;
    double colour[3];
    RealMix(0x40FFFFFF, 0xFF000000, 128, alpha, colour);
    EXPECT_LE(PixelRed(got), u32(std::ceil(colour[0])) + 1);
    EXPECT_EQ(PixelRed(got), PixelGreen(got));
    EXPECT_EQ(PixelRed(got), PixelBlue(got));
}

TEST(LerpPixelPremultiplied, MatchesTheRulesWrittenOutInPython)
{
    SKIP_IF_MISSING(MissingPython());
    int status = -1;
    std::string out = RunPythonScript(
        std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Imaging/Pixels/lerp_premultiplied.py", { "50000" }, &status);
    ASSERT_EQ(status, 0);
    std::istringstream lines(out);
    int checked = 0;
    u32 d = 0, s = 0, t = 0, want = 0;
    while (lines >> std::hex >> d >> s >> t >> want) {
        ASSERT_EQ(LerpPixelPremultiplied(d, s, t), want) << std::hex << d << " " << s << " " << t;
        ++checked;
    }
    EXPECT_EQ(checked, 50000);
}
