/*
 * Checks the colour compose modes at three depths: ComposePixel against exact integer formulas,
 * the navigator workers on whole areas, and the image wrappers that lock for them. Once
 * ComposePixel has been held to the formulas, the dispatch and wrapper tests use it as their
 * reference. In the results the colour comes from mixing layer into base, and the alpha byte is
 * the base's. The last test covers the widget blend hooks, which are global state swapped by a
 * scope object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Filters/ImageCompose.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace {

// C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -1 / 256
// gives 0, and the floor is -1. The formulas need this whenever the layer is darker than the base.
i64 FloorDiv(i64 n, i64 d)
{
    i64 q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

// The compose formulas for one channel exactly as tabled, in exact integers
// with explicit floors: base channel b, layer channel l, layer alpha la.
i64 Formula(eColourComposeMode mode, i64 b, i64 l, i64 la)
{
    switch (mode) {
    case eComposeNormal:
        if (la == 0)
            return b;
        // Full alpha needs its own case because the general line falls short of it: b = 255, l = 0
        // would give 255 + floor(-254 * 255 / 256) = 1 instead of 0.
        if (la == 255)
            return l;
        return b + FloorDiv((l - b + 1) * la, 256);
    case eComposeMultiply:
        return la == 0 ? b : FloorDiv(65536 * b - b * (256 - l) * la, 65536);
    case eComposeScreen:
        return la == 0 ? b : FloorDiv(65536 * b + (256 - b) * (l + 1) * la, 65536);
    // Unlike the other modes there is no shortcut for zero alpha. The factor is la + 1, so a fully
    // transparent layer still shifts the base slightly: b = 128, l = 255, la = 0 gives q = 64 and
    // floor(-126 * 64 / 32768) = -1, hence 129.
    case eComposeSoftLight: {
        i64 q = b - FloorDiv(b * (b + 1), 256);
        return b - FloorDiv(((128 - l) * (la + 1) + 1) * q, 32768);
    }
    case eComposeTint: {
        if (la == 0)
            return b;
        i64 t = FloorDiv(b * (l + 1), 256);
        return la == 255 ? t : b + FloorDiv((t - b) * la, 256);
    }
    // This is the tint computed on inverted channels: 255 - b is scaled by (256 - l) / 256, mixed
    // by alpha, and inverted back. A black layer therefore leaves the base unchanged.
    case eComposeScreenTint: {
        if (la == 0)
            return b;
        i64 s = FloorDiv((256 - l) * (255 - b), 256);
        if (la == 255)
            return 255 - s;
        i64 i = 255 - b;
        return 255 - (i + FloorDiv((s - i) * la, 256));
    }
    case eComposeOverlay: {
        if (la == 0)
            return b;
        // Dark bases are multiplied and light ones screened, both doubled by dividing by 128. With
        // b = 64, l = 255 the result is 128; with b = 192, l = 0 it is 255 - 126 = 129.
        i64 o = b < 128 ? FloorDiv(b * (l + 1), 128) : 255 - FloorDiv((256 - l) * (255 - b), 128);
        return la == 255 ? o : b + FloorDiv((o - b) * la, 256);
    }
    }
    // A mode without a formula gives -1, which the sweep rejects as out of range instead of
    // comparing it with a pixel.
    return -1;
}

// Drives both the exhaustive sweep and the dispatch test, so a mode added to Formula is tested
// only once it is listed here too.
const eColourComposeMode kModes[] = { eComposeNormal, eComposeTint, eComposeScreenTint, eComposeOverlay,
    eComposeScreen, eComposeMultiply, eComposeSoftLight };

// At opens its own navigator for each read, so the tests release theirs on the image before
// calling it.
struct ComposeTestImage {
    CImage image;
    ComposeTestImage(i32 width, i32 height, CPixel fill)
        : image(width, height)
    {
        CImNav nav(&image);
        nav.Fill(fill);
    }
    CPixel At(i32 x, i32 y)
    {
        CImNav nav(&image);
        return reinterpret_cast<CPixel*>(nav.Row(y))[x];
    }
};

}

// Every mode against its formula for every (base, layer, layer alpha) of a
// channel. Red, green and blue get the sweep value in different lanes at the
// same time (the normal mode mixes red with blue in one word), so this also
// shows that no channel leaks into a neighbour or into the alpha byte.
class ComposeFormula : public testing::TestWithParam<eColourComposeMode> { };

TEST_P(ComposeFormula, MatchesForEveryInput)
{
    eColourComposeMode mode = GetParam();
    u64 failures = 0;
    for (u32 la = 0; la < 256; ++la) {
        for (u32 b = 0; b < 256; ++b) {
            for (u32 l = 0; l < 256; ++l) {
                // Multiplying by 7 modulo 256 visits every alpha value once as b runs, and keeps
                // the base alpha mostly different from the layer alpha and the colour channels, so
                // a mix-up shows.
                u32 baseAlpha = (b * 7) & 0xFF;
                CPixel base = MakePixel(baseAlpha, b, (b + 85) & 0xFF, (b + 170) & 0xFF);
                CPixel layer = MakePixel(la, l, (l + 85) & 0xFF, (l + 170) & 0xFF);
                CPixel out = ComposePixel(mode, base, layer);
                bool ok = PixelAlpha(out) == baseAlpha;
                for (u32 c = 0; c < 3 && ok; ++c) {
                    i64 expected = Formula(mode, PixelChannel(base, c), PixelChannel(layer, c), la);
                    ok = expected >= 0 && expected <= 255 && i64(PixelChannel(out, c)) == expected;
                }
                // Every failing input is counted, but only the first five are printed, since a
                // broken mode could fail for millions of the 2^24 inputs.
                if (!ok && failures++ < 5)
                    ADD_FAILURE() << "base " << std::hex << base << " layer " << layer << " gives " << out;
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

INSTANTIATE_TEST_SUITE_P(ImageCompose, ComposeFormula, testing::ValuesIn(kModes));

// Hand-worked values that also guard Formula itself. Multiplying by opaque white is not neutral:
// 255 - 255 * 255 / 65536 floors to 254, whereas tint with white keeps 255. Soft light with 0x80
// grey leaves the base alone at either alpha.
TEST(ImageCompose, EdgeCasesOfTheModes)
{
    struct Case {
        eColourComposeMode mode;
        CPixel base, layer, expected;
    } cases[] = {
        { eComposeNormal, 0x80102030, 0xFFAABBCC, 0x80AABBCC },
        { eComposeNormal, 0x44000000, 0x80FFFFFF, 0x44808080 },
        { eComposeMultiply, 0xFFFF00FF, 0xFFFFFFFF, 0xFFFE00FE },
        { eComposeTint, 0xFFFF00FF, 0xFFFFFFFF, 0xFFFF00FF },
        { eComposeScreen, 0xFFFF00FF, 0xFF000000, 0xFFFF00FF },
        { eComposeScreenTint, 0xFF12FE7F, 0xFF000000, 0xFF12FE7F },
        { eComposeSoftLight, 0xFF12FE7F, 0x00808080, 0xFF12FE7F },
        { eComposeSoftLight, 0xFF12FE7F, 0x7F808080, 0xFF12FE7F },
        { eComposeSoftLight, 0xFF0180FE, 0x00FFFFFF, 0xFF0281FF },
        { eComposeOverlay, 0xFF40C040, 0xFFFF00FF, 0xFF808180 },
        { eComposeTint, 0x00406080, 0x80FFFFFF, 0x00406080 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposePixel(c.mode, c.base, c.layer), c.expected)
            << "mode " << c.mode << " base " << std::hex << c.base << " layer " << c.layer;
}

// A 10 × 10 base, a 5 × 20 layer and an 8 × 8 destination: only the common
// 5 × 8 area is written.
TEST(ImageCompose, WorkersProcessTheCommonArea)
{
    ComposeTestImage base(10, 10, 0xFF808080);
    ComposeTestImage layer(5, 20, 0xFFFFFFFF);
    ComposeTestImage dst(8, 8, 0x11223344);
    CImNav d(&dst.image), l(&layer.image), b(&base.image);
    // The layer limits the width to 5 and the destination the height to 8. Each written channel is
    // 128 - 128 * 255 / 65536, which floors to 0x7F.
    EXPECT_EQ(MultiplyNav(&d, &l, &b), eSuccess);
    d.Release();
    for (i32 y = 0; y < 8; ++y)
        for (i32 x = 0; x < 8; ++x)
            EXPECT_EQ(dst.At(x, y), x < 5 ? 0xFF7F7F7Fu : 0x11223344u) << x << "," << y;

    // The destination may be the base itself.
    CImNav inPlace(&base.image);
    CPixel black = 0xFF000000;
    // Screening with opaque black keeps 0x80, since 128 + 128 * 255 / 65536 floors back to 128.
    // The normal pass then replaces the colour with black.
    EXPECT_EQ(ScreenColourNav(&inPlace, &black, &inPlace), eSuccess);
    EXPECT_EQ(NormalColourNav(&inPlace, &black, &inPlace), eSuccess);
    inPlace.Release();
    EXPECT_EQ(base.At(9, 9), 0xFF000000u);
}

// The bad argument moves through destination, layer and base, both as a null pointer and as an
// unlocked navigator. The pixel check at the end shows that the refused calls wrote nothing.
TEST(ImageCompose, MissingOrUnlockedNavigatorsAnswer6)
{
    ComposeTestImage a(4, 4, 0xFF102030);
    CImNav nav(&a.image);
    CImNav unlocked(nullptr);
    CPixel colour = 0xFFFFFFFF;
    EXPECT_EQ(NormalNav(nullptr, &nav, &nav), eBadParameter);
    EXPECT_EQ(TintNav(&nav, &unlocked, &nav), eBadParameter);
    EXPECT_EQ(OverlayNav(&nav, &nav, &unlocked), eBadParameter);
    EXPECT_EQ(SoftLightColourNav(&unlocked, &colour, &nav), eBadParameter);
    EXPECT_EQ(ScreenTintColourNav(&nav, &colour, nullptr), eBadParameter);
    nav.Release();
    EXPECT_EQ(a.At(0, 0), 0xFF102030u);
}

TEST(ImageCompose, ColourDispatchAndUnknownModes)
{
    ComposeTestImage base(3, 2, 0xFF406080);
    ComposeTestImage dst(3, 2, 0x01010101);
    CPixel colour = 0xC0FF8000;
    // Values outside the enumeration report success yet leave the destination as it was, so the
    // return value does not tell a caller that nothing was composed.
    for (i32 mode : { 7, -1, 100 }) {
        CImNav d(&dst.image), b(&base.image);
        EXPECT_EQ(ComposeColourNav(&d, &colour, &b, eColourComposeMode(mode)), eSuccess);
        d.Release();
        EXPECT_EQ(dst.At(2, 1), 0x01010101u);
    }
    for (eColourComposeMode mode : kModes) {
        CImNav d(&dst.image), b(&base.image);
        EXPECT_EQ(ComposeColourNav(&d, &colour, &b, mode), eSuccess);
        d.Release();
        EXPECT_EQ(dst.At(2, 1), ComposePixel(mode, 0xFF406080, colour)) << mode;
    }
}

TEST(ImageCompose, ImageWrappers)
{
    ComposeTestImage base(6, 4, 0x80FF8040);
    ComposeTestImage layer(6, 4, 0xFF808080);
    ComposeTestImage dst(6, 4, 0);
    EXPECT_EQ(TintImage(&dst.image, &layer.image, &base.image), eSuccess);
    EXPECT_EQ(dst.At(5, 3), ComposePixel(eComposeTint, 0x80FF8040, 0xFF808080));

    CImage empty;
    // The wrappers tell two failures apart: an empty or null image is a bad parameter, while an
    // image that has pixels but cannot be locked answers out of memory. Neither the layer nor the
    // base may be compressed on entry.
    EXPECT_EQ(NormalImage(&dst.image, &empty, &base.image), eBadParameter);
    EXPECT_EQ(ScreenImage(&dst.image, &layer.image, nullptr), eBadParameter);

    // A run-length held image has no plain pixels to lock.
    ComposeTestImage flat(64, 64, 0xFF00FF00);
    ASSERT_EQ(flat.image.Compress(), eSuccess);
    ASSERT_TRUE(flat.image.IsCompressed());
    CPixel before = dst.At(0, 0);
    EXPECT_EQ(OverlayImage(&dst.image, &flat.image, &base.image), eOutOfMemory);
    EXPECT_EQ(dst.At(0, 0), before);
}

// The scope must replace both hooks together and put both back when it ends, because the pointers
// are global and later drawing would otherwise go on using the coverage versions.
TEST(WidgetBlendHooks, DefaultsAndTheAlphaScope)
{
    EXPECT_EQ(WidgetBlendHook, &BlendPixel);
    EXPECT_EQ(WidgetBlendAlphaHook, &BlendPixelOverOpaque);
    {
        CWidgetBlendAlphaScope scope;
        EXPECT_EQ(WidgetBlendHook, &BlendPixelOverCoverage);
        EXPECT_EQ(WidgetBlendAlphaHook, &BlendPixelOver);
        // Through the hooks a transparent destination now keeps coverage.
        CPixel dst = 0x00000000;
        CPixel src = 0x80FF0000;
        WidgetBlendAlphaHook(&dst, &src);
        EXPECT_EQ(dst, 0x80FF0000u);
    }
    EXPECT_EQ(WidgetBlendHook, &BlendPixel);
    EXPECT_EQ(WidgetBlendAlphaHook, &BlendPixelOverOpaque);
    CPixel dst = 0x00000000;
    CPixel src = 0x80FF0000;
    WidgetBlendAlphaHook(&dst, &src);
    // With the default hook the same blend treats the destination as opaque: red becomes 0x80 over
    // black, and the alpha byte stays 0 instead of taking the source's coverage.
    EXPECT_EQ(dst, 0x00800000u);
}
