// The blend modes' quick paths against their plain definitions: the table
// lookups over every pair in every channel, and the inline composites
// against calling the composite functions themselves.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Document/Layers/CellBlendModes.h"
#include "Document/Layers/CellBlendModesFormulas.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

using namespace blend_formulas;

namespace {

// CellBlendModes sets process-wide hooks, so both are saved before a test and put back after it;
// otherwise the mode chosen last would leak into later tests. The dissolve seed goes back to 0 for
// the same reason.
class BlendModesQuickTest : public ::testing::Test {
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

// The composite kinds reached through a function the modes cannot know, so
// they must call it.
PixelCompositeFunc gForeignTarget = nullptr;
CPixel* Foreign(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* t)
{
    // gForeignTarget starts as null, so it must be set before a blend runs with this function as
    // the composite hook.
    return gForeignTarget(out, base, blend, t);
}

// Pixel pairs of every alpha class: transparent, opaque and partial sides.
std::vector<std::pair<CPixel, CPixel>> MixedPairs()
{
    // The fixed seed gives the same pairs on each run, so a failure can be repeated.
    std::mt19937 random(17);
    std::vector<std::pair<CPixel, CPixel>> pairs;
    for (u32 i = 0; i < 40000; ++i) {
        u32 alphas[2];
        for (u32& alpha : alphas) {
            // Kind 0 gives alpha 0, kind 1 gives 255, and 2 and 3 any alpha. Each side is thus
            // clear about a quarter of the time, and both sides together in about one pair of
            // sixteen.
            u32 kind = random() % 4;
            alpha = kind == 0 ? 0 : (kind == 1 ? 255 : random() % 256);
        }
        pairs.push_back({ MakePixel(alphas[0], random(), random(), random()),
            MakePixel(alphas[1], random(), random(), random()) });
    }
    return pairs;
}

}

namespace {

struct SeparableCase {
    u32 mode;
    i32 (*formula)(i32, i32);
};
// Modes 23, 24 and 25 share the formulas of 8, 17 and 7. Modes 3 to 6 and 9 have no per-channel
// formula here; the last test covers them.
const SeparableCase kSeparable[] = {
    { 1, Darken }, { 2, Lighten }, { 7, Multiply }, { 8, Screen }, { 10, Overlay }, { 11, HardLight },
    { 12, SoftLight }, { 13, Difference }, { 14, Exclusion }, { 15, ColourDodge }, { 16, ColourBurn },
    { 17, LinearBurn }, { 18, LinearDodge }, { 19, VividLight }, { 20, LinearLight }, { 21, PinLight },
    { 22, HardMix }, { 23, Screen }, { 24, LinearBurn }, { 25, Multiply },
};

}

TEST_F(BlendModesQuickTest, SeparableModesEqualTheirDefinitionsOverAllPairsInEveryChannel)
{
    for (const SeparableCase& c : kSeparable) {
        // Kind 0 composites by replacement and both pixels are opaque, so the formula's values
        // must come out unchanged.
        CellBlendModes(c.mode, 0);
        for (i32 a = 0; a < 256; ++a)
            for (i32 b = 0; b < 256; ++b) {
                // Each channel carries a different pair, all pairs in turn.
                CPixel base = MakePixel(255, u32(a), u32(255 - a), u32(a ^ 0x5A));
                // For a = 0 and b = 0 the channels carry (0, 0), (255, 165) and (90, 255).
                // Subtracting from 255 and XOR with a constant each map 0..255 onto itself, so
                // every channel meets all 65536 pairs.
                CPixel blend = MakePixel(255, u32(b), u32(b ^ 0xA5), u32(255 - b));
                CPixel want = MakePixel(255, u32(c.formula(a, b)), u32(c.formula(255 - a, b ^ 0xA5)),
                    u32(c.formula(a ^ 0x5A, 255 - b)));
                CPixel got = 0;
                BlendThroughHook(&got, &base, &blend, &gGammaTables);
                ASSERT_EQ(got, want) << "mode " << c.mode << " (" << a << ", " << b << ")";
            }
    }
}

TEST_F(BlendModesQuickTest, SeparableModesGiveThePlainFormulaThroughEachComposite)
{
    // The order matters: the index is also the kind number passed to CellBlendModes.
    const PixelCompositeFunc kinds[3] = { ReplacePixelTo, BlendPixelOverOpaqueGammaTo, BlendPixelOverGammaTo };
    std::vector<std::pair<CPixel, CPixel>> pairs = MixedPairs();
    for (const SeparableCase& c : kSeparable)
        for (u32 kind = 0; kind < 3; ++kind) {
            CellBlendModes(c.mode, kind);
            for (auto [base, blend] : pairs) {
                CPixel want;
                // The clear layer is tested first, so when both sides are clear the base is
                // expected, with its colour bits kept.
                if (PixelAlpha(blend) == 0) {
                    want = base;
                } else if (PixelAlpha(base) == 0) {
                    want = blend;
                } else {
                    auto f = [&](u32 x, u32 y) { return u32(c.formula(i32(x), i32(y))); };
                    // The formula changes only the colours; the layer's alpha is kept for the
                    // composite to weigh.
                    CPixel blended = MakePixel(PixelAlpha(blend), f(PixelRed(base), PixelRed(blend)),
                        f(PixelGreen(base), PixelGreen(blend)), f(PixelBlue(base), PixelBlue(blend)));
                    kinds[kind](&want, &base, &blended, &gGammaTables);
                }
                CPixel got = 0;
                BlendThroughHook(&got, &base, &blend, &gGammaTables);
                ASSERT_EQ(got, want) << "mode " << c.mode << " kind " << kind << std::hex << " base " << base
                                     << " blend " << blend;
            }
        }
}

TEST_F(BlendModesQuickTest, EveryModeCompositesAsThroughTheCompositeFunction)
{
    const PixelCompositeFunc kinds[3] = { ReplacePixelTo, BlendPixelOverOpaqueGammaTo, BlendPixelOverGammaTo };
    std::vector<std::pair<CPixel, CPixel>> pairs = MixedPairs();
    // Starts at 1 because mode 0 makes the composite itself the blend hook, leaving no blend
    // function to call it.
    for (u32 mode = 1; mode < kBlendModeCount; ++mode)
        for (u32 kind = 0; kind < 3; ++kind) {
            for (auto [base, blend] : pairs) {
                // Set once for both calls, so dissolve decides alike in each, yet differently from
                // pair to pair.
                dissolveSeed = base ^ blend;
                // Must be repeated for each pair, since the composite hook is replaced by Foreign
                // below. Selected only once per kind, the quick result would also go through
                // Foreign from the second pair on, and the test would compare the call with
                // itself.
                CellBlendModes(mode, kind);
                CPixel quick = 0;
                BlendThroughHook(&quick, &base, &blend, &gGammaTables);
                gForeignTarget = kinds[kind];
                // Only the composite hook changes; the blend hook still holds the mode's function,
                // so any difference comes from how it composites.
                PixelCompositeHook = Foreign;
                CPixel called = 0;
                BlendThroughHook(&called, &base, &blend, &gGammaTables);
                ASSERT_EQ(quick, called) << "mode " << mode << " kind " << kind << std::hex << " base " << base
                                         << " blend " << blend;
            }
        }
}
