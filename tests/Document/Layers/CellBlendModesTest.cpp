#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "Document/Layers/CellBlendModes.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "support/CellFixtures.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// Restores the process-wide hooks a test changes.
class BlendModesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedComposite = PixelCompositeHook;
        savedBlend = PixelBlendHook;
    }
    void TearDown() override
    {
        PixelCompositeHook = savedComposite;
        PixelBlendHook = savedBlend;
        dissolveSeed = 0;
    }
    PixelCompositeFunc savedComposite {};
    PixelCompositeFunc savedBlend {};
};

// The blended red channel of mode for base a and blend b, composited by
// replacement so the formula's value comes out unchanged.
u32 Blended(u32 mode, u32 a, u32 b)
{
    CellBlendModes(mode, 0);
    CPixel base = MakePixel(255, a, 0, 0);
    CPixel blend = MakePixel(255, b, 0, 0);
    CPixel out = 0;
    BlendThroughHook(&out, &base, &blend, &gGammaTables);
    return PixelRed(out);
}

std::vector<u8> AllPairs(u32 mode)
{
    CellBlendModes(mode, 0);
    std::vector<u8> out(65536);
    for (u32 a = 0; a < 256; ++a)
        for (u32 b = 0; b < 256; ++b) {
            // The three channels carry different pairs, so a mode that mixes
            // channels up would show.
            CPixel base = MakePixel(255, a, 255 - a, a ^ 0x55);
            CPixel blend = MakePixel(255, b, 255 - b, b ^ 0x55);
            CPixel r = 0;
            BlendThroughHook(&r, &base, &blend, &gGammaTables);
            out[a * 256 + b] = u8(PixelRed(r));
        }
    return out;
}

std::vector<u8> Oracle(const std::vector<std::string>& arguments, std::string* said = nullptr)
{
    TempFolder folder;
    std::string path = folder.Path("out.bin");
    std::vector<std::string> args = arguments;
    args.push_back(path);
    int status = -1;
    std::string text = RunPythonScript(cell_fixtures::SupportScript("blend_oracle.py"), args, &status);
    if (said)
        *said = text;
    return status == 0 ? ReadFileBytes(path) : std::vector<u8>();
}

}

TEST_F(BlendModesTest, CasesOfTheModeTable)
{
    struct Case {
        u32 mode, a, b, want;
    } cases[] = {
        { 7, 255, 255, 254 }, { 8, 0, 0, 1 }, { 15, 0, 255, 255 }, { 15, 200, 255, 255 }, { 16, 255, 0, 0 },
        { 16, 3, 0, 0 }, { 21, 0, 255, 255 }, { 21, 200, 64, 128 }, { 22, 100, 155, 255 }, { 22, 100, 154, 0 },
        { 25, 255, 255, 254 }, { 23, 0, 0, 1 }, { 24, 100, 100, 0 }, { 17, 200, 100, 45 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blended(c.mode, c.a, c.b), c.want) << "mode " << c.mode << " (" << c.a << ", " << c.b << ")";
}

TEST_F(BlendModesTest, SeparableModesMatchTheirFormulasOverAllPairs)
{
    for (u32 mode : { 1u, 2u, 7u, 8u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 24u,
             25u }) {
        std::string said;
        std::vector<u8> want = Oracle({ "formula", std::to_string(mode) }, &said);
        ASSERT_EQ(want.size(), 65536u) << "oracle failed for mode " << mode;
        EXPECT_EQ(said.find("range"), std::string::npos) << "mode " << mode << " leaves 0..255: " << said;
        std::vector<u8> got = AllPairs(mode);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "mode " << mode << " a " << i / 256 << " b " << i % 256;
    }
}

TEST_F(BlendModesTest, PillowAgreesOnTheSharedModes)
{
    struct Case {
        u32 mode;
        const char* chops;
        int tolerance;
    } cases[] = { { 1, "darker", 0 }, { 2, "lighter", 0 }, { 13, "difference", 0 }, { 7, "multiply", 1 },
        { 8, "screen", 1 } };
    for (const Case& c : cases) {
        std::vector<u8> want = Oracle({ "chops", c.chops });
        ASSERT_EQ(want.size(), 65536u) << c.chops;
        std::vector<u8> got = AllPairs(c.mode);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_LE(std::abs(int(got[i]) - int(want[i])), c.tolerance)
                << c.chops << " a " << i / 256 << " b " << i % 256;
    }
}

TEST_F(BlendModesTest, TransparentSidesPassTheOtherThrough)
{
    // Modes 1 to 25 (normal blending is the composite's own business).
    for (u32 mode = 1; mode < kBlendModeCount; ++mode) {
        for (u32 kind = 0; kind < 3; ++kind) {
            CellBlendModes(mode, kind);
            CPixel base = 0x80406080, clear = 0x00FF00FF, out = 0;
            BlendThroughHook(&out, &base, &clear, &gGammaTables);
            EXPECT_EQ(out, base) << "mode " << mode;
            if (mode == 9)
                continue; // dissolve shows the layer only where it wins
            CPixel layer = 0x9910E020, empty = 0x0000FF00;
            BlendThroughHook(&out, &empty, &layer, &gGammaTables);
            EXPECT_EQ(out, layer) << "mode " << mode;
        }
    }
}

TEST_F(BlendModesTest, SelectorPicksCompositeAndMode)
{
    CellBlendModes(0, 0);
    EXPECT_EQ(PixelCompositeHook, &ReplacePixelTo);
    EXPECT_EQ(PixelBlendHook, &ReplacePixelTo);
    CPixel base = 0xFF000000, layer = 0x40FFFFFF, out = 0;
    BlendThroughHook(&out, &base, &layer, &gGammaTables);
    EXPECT_EQ(out, layer);
    CellBlendModes(30, 1);
    EXPECT_EQ(PixelCompositeHook, &BlendPixelOverOpaqueGammaTo);
    EXPECT_EQ(PixelBlendHook, &BlendPixelOverOpaqueGammaTo);
    CellBlendModes(7, 2);
    EXPECT_EQ(PixelCompositeHook, &BlendPixelOverGammaTo);
    EXPECT_EQ(PixelBlendHook, &BlendMultiply);
    // An unknown kind keeps the composite; mode 0 then keeps the blend too.
    CellBlendModes(0, 9);
    EXPECT_EQ(PixelCompositeHook, &BlendPixelOverGammaTo);
    EXPECT_EQ(PixelBlendHook, &BlendMultiply);
    CellBlendModes(23, 0);
    EXPECT_EQ(PixelBlendHook, &BlendScreen);
    CellBlendModes(24, 0);
    EXPECT_EQ(PixelBlendHook, &BlendLinearBurn);
    CellBlendModes(25, 0);
    EXPECT_EQ(PixelBlendHook, &BlendMultiply);
    for (u32 mode = 0; mode < kBlendModeCount; ++mode) {
        EXPECT_EQ(kBlendModeNames[mode].mode, mode);
        EXPECT_EQ(kBlendModeNames[mode].stringID, 3000000219u + mode);
    }
}

TEST_F(BlendModesTest, ComponentModes)
{
    CellBlendModes(3, 0);
    CPixel base = 0xFF3366CC, grey = 0xFF808080, out = 0;
    BlendThroughHook(&out, &base, &grey, &gGammaTables);
    EXPECT_EQ(out, base) << "a grey layer gives no hue";
    CellBlendModes(4, 0);
    BlendThroughHook(&out, &grey, &base, &gGammaTables);
    EXPECT_EQ(out, grey) << "a grey base takes no saturation";
    // Colour and luminosity of a colour with itself give it back within a
    // unit (the YUV round trip is in single precision).
    for (u32 mode : { 5u, 6u }) {
        CellBlendModes(mode, 0);
        for (CPixel c : { 0xFF3366CCu, 0xFF000000u, 0xFFFFFFFFu, 0xFF80FF10u }) {
            BlendThroughHook(&out, &c, &c, &gGammaTables);
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_LE(std::abs(int((out >> shift) & 255) - int((c >> shift) & 255)), 1) << std::hex << c;
        }
    }
    // Luminosity of white over black lifts black to white; colour keeps
    // the base's brightness.
    CellBlendModes(6, 0);
    CPixel black = 0xFF000000, white = 0xFFFFFFFF;
    BlendThroughHook(&out, &black, &white, &gGammaTables);
    EXPECT_EQ(out & 0x00FFFFFF, 0x00FFFFFFu);
    CellBlendModes(5, 0);
    BlendThroughHook(&out, &black, &white, &gGammaTables);
    EXPECT_EQ(out & 0x00FFFFFF, 0u);
}

// Hue, saturation, colour and luminosity over a grid of coloured bases and
// layers, where every channel of both sides counts, against two models of
// the conversions in NumPy: one worked in single precision as the modes'
// conversions are written (equal to the bit), one from Python's colorsys
// and the inverse of the YUV matrix in double precision (within a level,
// the rounding of the lightness step being its own). Some layers are half
// transparent, which the blended colour keeps, and a few sides clear.
TEST_F(BlendModesTest, ComponentModesAgreeWithColourSpaceModels)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    const u32 levels[] = { 0, 30, 85, 128, 170, 225, 255 };
    std::vector<CPixel> colours;
    for (u32 r : levels)
        for (u32 g : levels)
            for (u32 b : levels)
                colours.push_back(MakePixel(255, r, g, b));
    std::vector<u32> pairs;
    for (size_t i = 0; i < colours.size(); ++i)
        for (size_t j = 0; j < colours.size(); ++j) {
            size_t n = pairs.size() / 2;
            u32 baseAlpha = n % 97 == 0 ? 0 : 255;
            u32 blendAlpha = n % 89 == 0 ? 0 : (n % 3 == 0 ? 128 : 255);
            pairs.push_back(PixelWithAlpha(colours[i], baseAlpha));
            pairs.push_back(PixelWithAlpha(colours[j], blendAlpha));
        }
    TempFolder folder;
    const std::string input = folder.Path("pairs.bin");
    ASSERT_TRUE(WriteFileBytes(input, pairs.data(), pairs.size() * sizeof(u32)));
    for (u32 mode : { 3u, 4u, 5u, 6u }) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::string output = folder.Path("mode" + std::to_string(mode) + ".txt");
        int status = -1;
        std::string said = RunPythonScript(cell_fixtures::SupportScript("blend_oracle.py"),
            { "component", std::to_string(mode), input, output }, &status);
        ASSERT_EQ(status, 0) << said;
        std::istringstream models(ReadFileText(output));
        std::string single, wide;
        ASSERT_TRUE(std::getline(models, single) && std::getline(models, wide));
        std::istringstream exact(single), rounded(wide);
        CellBlendModes(mode, 0);
        i32 unequal = 0, beyondLevel = 0, changed = 0;
        for (size_t n = 0; n < pairs.size() / 2; ++n) {
            u32 want = 0, near = 0;
            ASSERT_TRUE(exact >> std::hex >> want) << "pair " << n;
            ASSERT_TRUE(rounded >> std::hex >> near) << "pair " << n;
            CPixel base = pairs[2 * n], blend = pairs[2 * n + 1], out = 0;
            BlendThroughHook(&out, &base, &blend, &gGammaTables);
            changed += out != base;
            if (out != want && unequal++ < 5)
                ADD_FAILURE() << std::hex << "base " << base << " layer " << blend << ": " << out << ", model "
                              << want;
            i32 off = 0;
            for (u32 shift = 0; shift < 32; shift += 8)
                off = std::max(off, std::abs(i32((out >> shift) & 255) - i32((near >> shift) & 255)));
            if (off > 1 && beyondLevel++ < 5)
                ADD_FAILURE() << std::hex << "base " << base << " layer " << blend << ": " << out << ", colorsys "
                              << near;
        }
        EXPECT_EQ(unequal, 0);
        EXPECT_EQ(beyondLevel, 0);
        // The grid exercises the modes: most pairs come out changed.
        EXPECT_GT(changed, i32(pairs.size() / 4));
    }
}

TEST_F(BlendModesTest, DissolveIsStableAndCoversAboutTheAlpha)
{
    CellBlendModes(9, 2);
    CPixel base = 0xFF000000, layer = 0x80FF0000;
    std::vector<u8> first(65536);
    int shown = 0;
    for (u32 i = 0; i < 65536; ++i) {
        dissolveSeed = i;
        CPixel out = 0;
        BlendThroughHook(&out, &base, &layer, &gGammaTables);
        ASSERT_TRUE(out == base || out == 0xFFFF0000u);
        first[i] = out != base;
        shown += first[i];
    }
    EXPECT_GE(shown, 65536 * 45 / 100);
    EXPECT_LE(shown, 65536 * 55 / 100);
    for (u32 i = 0; i < 65536; ++i) {
        dissolveSeed = i;
        CPixel out = 0;
        BlendThroughHook(&out, &base, &layer, &gGammaTables);
        ASSERT_EQ(out != base, bool(first[i]));
    }
    // Opaque layers always show, transparent ones never.
    CPixel opaque = 0xFF00FF00, out = 0;
    BlendThroughHook(&out, &base, &opaque, &gGammaTables);
    EXPECT_EQ(out, opaque);
}
