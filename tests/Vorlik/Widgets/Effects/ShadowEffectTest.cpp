/*
 * Checks the shadow family (shadow, glow, cut-out and layer shadow) against outside models and
 * against itself. A plain widget's shadow is built from the two profiles kernelX and kernelY, an
 * image widget's from a mask of the image's alpha. Colours reach the target through the global
 * blend hooks, which some tests replace for a while and must put back. A layer shadow works in two
 * stages: PreRender or MergeCapture brings silhouettes into a capture, and Render then draws from
 * it, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "support/Oracles.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGlow.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectLayerShadow.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

using namespace effect_tests;

namespace {

// Records the alpha of every colour the shadow lays over the target, by
// pixel, then blends as installed.
struct AlphaRecorder {
    // The hook is a bare function pointer with no room for context, so Record finds its recorder
    // here. One recorder can be in use at a time.
    static AlphaRecorder* current;
    // First pixel of the target; the distance from it to a blended pixel is that pixel's index in
    // alpha. This holds while the rows lie packed without padding.
    const CPixel* base { nullptr };
    i32 width { 0 };
    // 0xFFFFFFFF marks a pixel no colour was laid on; a real alpha is at most 255, so the two
    // cannot be confused.
    std::vector<u32> alpha;
    WidgetBlendAlphaFunc saved;

    // Members are initialised in the order they are declared, so saved takes the installed hook
    // before the body replaces it.
    explicit AlphaRecorder(CImage& target)
        : base(reinterpret_cast<const CPixel*>(target.pixels))
        , width(target.width)
        , alpha(size_t(target.width) * size_t(target.height), 0xFFFFFFFF)
        , saved(WidgetBlendAlphaHook)
    {
        current = this;
        WidgetBlendAlphaHook = Record;
    }
    // Puts the hook back even when a failed ASSERT leaves the scope early.
    ~AlphaRecorder()
    {
        WidgetBlendAlphaHook = saved;
        current = nullptr;
    }
    AlphaRecorder(const AlphaRecorder&) = delete;
    AlphaRecorder& operator=(const AlphaRecorder&) = delete;

    // A pixel blended twice keeps the later alpha. The call passes on to the saved hook so that
    // the target also gets its real colours, which are compared afterwards.
    static void Record(CPixel* dst, const CPixel* src)
    {
        current->alpha[size_t(dst - current->base)] = PixelAlpha(*src);
        current->saved(dst, src);
    }
};
AlphaRecorder* AlphaRecorder::current = nullptr;

struct RectCase {
    i32 w, h;
    f32 radius;
    i32 ox, oy;
    u32 opacity;
    u32 clipInside, clipOutside;
};

// Draws the whole effect bounds, the way the owner does.
eResult DrawEffect(CWidgetEffectBase* effect, CImage& target, u32 opacity)
{
    return effect->Render(effect->bounds, &target, opacity);
}

}

// Follows one number, d, through the effect: the spread is 2.2 × radius cut to a whole number, and
// the bounds are the widget's rectangle moved by the default offset of (8, 8) and grown by d on
// each side. For a radius of 7, d is 15, the bounds are (-7, -7)-(123, 63), and the profiles have
// 130 and 70 entries.
TEST(ShadowEffect, PlainWidgetGeometryFollowsTheRadius)
{
    CCoWidget* box = MakeBox(100, 40);
    CWidgetEffectShadow* shadow = new CWidgetEffectShadow;
    ASSERT_EQ(box->SetEffect(shadow, 0, 0), eSuccess);
    const i32 d = i32(2.2f * shadow->radius);
    EXPECT_EQ(shadow->GrowDistance(), d);
    EXPECT_EQ(shadow->bounds, CIntRect(8 - d, 8 - d, 108 + d, 48 + d));
    EXPECT_EQ(shadow->kernelX.count, 100 + 2 * d);
    EXPECT_EQ(shadow->kernelY.count, 40 + 2 * d);
    // The ramp is 3.5 × radius entries taken to the nearest whole number,
    // halves away from zero (24.5 makes 25); its innermost entry is 1.0.
    i32 below = 0;
    // Stops at the first entry that reaches 1.0; that entry belongs to the ramp, hence the + 1
    // below. For a radius of 7 there are 24 smaller entries and the ramp is 25 long.
    while (below < shadow->kernelX.count && shadow->kernelX.data[below] < 1.0f)
        ++below;
    EXPECT_EQ(below + 1, i32(3.5f * shadow->radius + 0.5f));
    EXPECT_EQ(shadow->kernelY.data[shadow->kernelY.count - 1], shadow->kernelX.data[0]);
    EXPECT_EQ(box->effectArea, CIntRect(8 - d, 8 - d, 108 + d, 48 + d));
    // Moving the offset moves the bounds and nothing else.
    ASSERT_EQ(shadow->SetOffset(CIntPoint(-3, 2), 0), eSuccess);
    EXPECT_EQ(shadow->bounds, CIntRect(-3 - d, 2 - d, 97 + d, 42 + d));
    delete box;
}

// The rectangle shadow against a float32 model of the profiles: the alpha
// of every pixel exactly, the blended colours within one step.
TEST(ShadowEffect, RectangleShadowMatchesTheFloatModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // The rows cover a plain shadow, a radius with a fraction, each clip on its own, and a radius
    // of 0, where the spread is 0 and no soft edge is left.
    const RectCase cases[] = {
        { 30, 12, 2.0f, 3, 4, 200, 0, 0 },
        { 20, 20, 3.3f, -5, 2, 255, 0, 0 },
        { 24, 10, 1.5f, 2, 2, 90, 1, 0 },
        { 16, 16, 2.5f, 4, -3, 255, 0, 1 },
        { 12, 8, 0.0f, 2, 3, 255, 0, 0 },
    };
    TempFolder temp;
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " radius " << c.radius);
        CCoWidget* box = MakeBox(c.w, c.h);
        CWidgetEffectShadow* shadow = new CWidgetEffectShadow;
        shadow->radius = c.radius;
        shadow->colour = 0xFF203040;
        shadow->clipInside = c.clipInside;
        shadow->clipOutside = c.clipOutside;
        shadow->SetOffset(CIntPoint(c.ox, c.oy), 0);
        ASSERT_EQ(box->SetEffect(shadow, 1, 0), eSuccess);
        // Room for the spread plus 8 pixels for the offset, whose parts are at most 5 here, so no
        // shadow is cut off by the target's edge. Radius 3.3 gives a spread of 7 and a margin of
        // 15.
        const i32 margin = shadow->GrowDistance() + 8;
        CImage target;
        MakeTarget(target, c.w, c.h, margin, 0xFFC8D0E0);
        std::vector<u32> alpha;
        {
            // The recorder lives just for this draw; the alphas are copied out before it ends and
            // the hook is restored.
            AlphaRecorder recorder(target);
            ASSERT_EQ(DrawEffect(shadow, target, c.opacity), eSuccess);
            alpha = recorder.alpha;
        }
        RunOracle({ "rect_shadow", std::to_string(c.w), std::to_string(c.h), Num(c.radius), std::to_string(c.ox),
            std::to_string(c.oy), std::to_string(c.opacity), "0xFF203040", "0xFFC8D0E0", std::to_string(margin),
            std::to_string(c.clipInside), std::to_string(c.clipOutside), temp.Path("alpha.raw"),
            temp.Path("image.raw") });
        std::vector<u32> wantAlpha = ReadRaw(temp.Path("alpha.raw"));
        ASSERT_EQ(wantAlpha.size(), alpha.size());
        size_t drawn = 0;
        for (size_t i = 0; i < alpha.size(); ++i) {
            // Untouched pixels are compared too: the model's file must hold 0xFFFFFFFF exactly
            // where nothing was drawn, so the extent and the clipping are tested along with the
            // values.
            ASSERT_EQ(alpha[i], wantAlpha[i]) << "pixel " << i % size_t(target.width) << ", " << i / size_t(target.width);
            drawn += alpha[i] != 0xFFFFFFFF;
        }
        // Without this, an empty drawing that matched an empty model would pass.
        EXPECT_GT(drawn, 0u);
        ChannelError e = CompareColour(Pixels(target), ReadRaw(temp.Path("image.raw")));
        EXPECT_LE(e.largest, 1) << "at " << e.worstIndex;
        delete box;
    }
}

// The glow of a plain widget: the profiles' amounts of added light, against
// the float32 model.
TEST(ShadowEffect, RectangleGlowMatchesTheFloatModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    const RectCase cases[] = {
        { 30, 12, 3.0f, 0, 0, 100, 0, 0 },
        { 20, 16, 2.0f, 3, -2, 120, 0, 1 },
    };
    TempFolder temp;
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " radius " << c.radius);
        std::unique_ptr<CCoWidget> box(MakeBox(c.w, c.h));
        CWidgetEffectGlow* glow = new CWidgetEffectGlow;
        glow->radius = c.radius;
        glow->offset = CIntPoint(c.ox, c.oy);
        glow->clipOutside = c.clipOutside;
        glow->colour = 0xFF6090C0;
        ASSERT_EQ(box->SetEffect(glow, 0, 0), eSuccess);
        const i32 margin = glow->GrowDistance() + 6;
        CImage target;
        MakeTarget(target, c.w, c.h, margin, 0xFF102030);
        ASSERT_EQ(glow->Render(glow->bounds, &target, c.opacity), eSuccess);
        RunOracle({ "rect_glow", std::to_string(c.w), std::to_string(c.h), Num(c.radius), std::to_string(c.ox),
            std::to_string(c.oy), std::to_string(c.opacity), "0xFF6090C0", "0xFF102030", std::to_string(margin),
            std::to_string(c.clipOutside), temp.Path("want.raw") });
        ChannelError e = CompareColour(Pixels(target), ReadRaw(temp.Path("want.raw")));
        EXPECT_LE(e.largest, 1) << "at " << e.worstIndex;
        // A glow that added nothing would leave the target one flat colour; this rules that out.
        EXPECT_NE(Pixels(target), std::vector<u32>(Pixels(target).size(), 0xFF102030u));
    }
}

// Holds the two ends of the opacity range, then the case of a shadow that has layerSource set: it
// feeds a layer shadow and draws nothing itself, even at 255.
TEST(ShadowEffect, FullOpacityAndZeroOpacity)
{
    CCoWidget* box = MakeBox(100, 40);
    CWidgetEffectShadow* shadow = new CWidgetEffectShadow;
    ASSERT_EQ(box->SetEffect(shadow, 0, 0), eSuccess);
    CImage target;
    MakeTarget(target, 100, 40, 30, 0xFFFFFFFF);
    {
        // The target has a margin of 30, so the pixel read below is the widget's own (50, 20), its
        // middle.
        AlphaRecorder recorder(target);
        ASSERT_EQ(DrawEffect(shadow, target, 255), eSuccess);
        // The middle of the profiles is 1.0: 256 × 1.0 is drawn as 255.
        EXPECT_EQ(recorder.alpha[size_t(30 + 20) * size_t(target.width) + size_t(30 + 50)], 255u);
    }
    std::vector<u32> before = Pixels(target);
    ASSERT_EQ(DrawEffect(shadow, target, 0), eSuccess);
    EXPECT_EQ(Pixels(target), before);
    shadow->layerSource = 1;
    ASSERT_EQ(DrawEffect(shadow, target, 255), eSuccess);
    EXPECT_EQ(Pixels(target), before);
    delete box;
}

namespace {

struct SilhouetteCase {
    const char* kind;
    f32 radius;
    i32 ox, oy;
    u32 opacity;
    CPixel colour;
    u32 clipOutside;
};

// A kind other than cutout or glow gives a plain shadow. The glow can be held as a shadow because
// it derives from it. clipOutside is not passed to a cut-out, and the cut-out cases leave it at 0.
CWidgetEffectBase* MakeSilhouetteEffect(const SilhouetteCase& c)
{
    std::string kind = c.kind;
    if (kind == "cutout") {
        CWidgetEffectCutout* cutout = new CWidgetEffectCutout;
        cutout->radius = c.radius;
        cutout->offset = CIntPoint(c.ox, c.oy);
        cutout->colour = c.colour;
        return cutout;
    }
    CWidgetEffectShadow* shadow = kind == "glow" ? new CWidgetEffectGlow : new CWidgetEffectShadow;
    shadow->radius = c.radius;
    shadow->offset = CIntPoint(c.ox, c.oy);
    shadow->colour = c.colour;
    shadow->clipOutside = c.clipOutside;
    return shadow;
}

}

// The silhouette effects on a public test image with real transparency:
// each effect's steps modelled with Pillow's Gaussian blur in place of the
// box-blur cascade of the same variance.
TEST(ShadowEffect, SilhouettesOfAPublicImageMatchAGaussianModel)
{
    REQUIRE_CORPORA();
    const std::string png = CorporaPath("pngsuite/png/basn6a08.png");
    SKIP_IF_MISSING(MissingPython({ "numpy", "PIL" }));
    CImage image;
    // Loaded once and lent to a new holder in each round; deleting a holder leaves the image
    // usable for the next.
    ASSERT_EQ(LoadImageFile(png, &image), eSuccess);
    const SilhouetteCase cases[] = {
        { "shadow", 3.0f, 4, 5, 255, 0xFF102040, 0 },
        { "shadow", 2.0f, 3, 3, 160, 0xFF000000, 1 },
        { "shadow", 0.0f, 2, 1, 255, 0xFF400000, 0 },
        { "glow", 3.0f, 0, 0, 100, 0xFFFFFF00, 0 },
        { "glow", 2.0f, 2, 0, 60, 0xFF80FF40, 1 },
        { "cutout", 1.0f, 1, 1, 255, 0xFF000000, 0 },
        { "cutout", 2.5f, -2, 3, 128, 0xFF302010, 0 },
    };
    TempFolder temp;
    for (const SilhouetteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " radius " << c.radius << " offset " << c.ox << "," << c.oy);
        CImageHolderWidget* holder = new CImageHolderWidget;
        holder->visible = 1;
        holder->rect = CIntRect(0, 0, image.width, image.height);
        holder->image = &image;
        CWidgetEffectBase* effect = MakeSilhouetteEffect(c);
        ASSERT_EQ(holder->SetEffect(effect, 0, 0), eSuccess);
        const i32 margin = i32(2.2f * c.radius) + 8;
        const CPixel bg = 0xFF303030;
        CImage target;
        MakeTarget(target, image.width, image.height, margin, bg);
        ASSERT_EQ(effect->Render(effect->bounds, &target, c.opacity), eSuccess);
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%08X", c.colour);
        // The oracle gets its blur width from CascadeSigma, so that its Gaussian has the same
        // variance as the box blurs.
        RunOracle({ "silhouette", c.kind, png, Num(c.radius), std::to_string(c.ox), std::to_string(c.oy),
            std::to_string(c.opacity), colour, "0xFF303030", Num(CascadeSigma(c.radius)),
            std::to_string(c.clipOutside), std::to_string(margin), temp.Path("want.raw") });
        ChannelError e = CompareColour(Pixels(target), ReadRaw(temp.Path("want.raw")));
        // Equal variance does not make equal curves, so a single channel may be off by 10, but the
        // mean below 2 keeps the shapes together.
        EXPECT_LE(e.largest, 10) << "at " << e.worstIndex % size_t(target.width) << ", "
                                 << e.worstIndex / size_t(target.width);
        EXPECT_LT(e.mean, 2.0);
        delete holder;
    }
}

// Calls AddGlowPixel directly. The cases are a target that is already white, a channel that
// overflows, and two calls that must change nothing, not even the target's alpha of 0x80.
TEST(ShadowEffect, GlowAddsLightAndSaturatesTowardWhite)
{
    CPixel white = 0xFFFFFFFF;
    AddGlowPixel(&white, 0xFFFFFF00, (202 * 255) >> 8);
    EXPECT_EQ(white, 0xFFFFFFFFu);
    // A full red channel spills half its excess into green and blue.
    CPixel p = 0xFFF00000;
    AddGlowPixel(&p, 0xFFFF0000, 256);
    // 65025 × 256 >> 16 is 254, so red would be 240 + 254 = 494. The excess of 239 is halved to
    // 119, 0x77, and the pixel becomes 0xFFFF7777.
    u32 red = 0xF0 + ((0xFF * 0xFF * 256u) >> 16);
    u32 spill = (red - 255) >> 1;
    EXPECT_EQ(p, 0xFF000000u | 0xFF0000u | spill << 8 | spill);
    // Nothing for a transparent colour or no amount.
    CPixel q = 0x80102030;
    AddGlowPixel(&q, 0x00FFFFFF, 200);
    AddGlowPixel(&q, 0xFFFFFFFF, 0);
    EXPECT_EQ(q, 0x80102030u);
}

// Follows one layer shadow from creation to the end of its widget. Levels are pulled into 0 to 10,
// so 15 reads back as 10 and -3 as 0. Set through SetEffect1 it reports upper layer 1 and has a
// capture, yet with nothing gathered it leaves the target as it was.
TEST(ShadowEffect, LayerShadowLevelsAndUpperLayers)
{
    EXPECT_EQ(LiveLayerShadowCount(), 0);
    CCoWidget* box = MakeBox(40, 30);
    CWidgetEffectLayerShadow* layered = new CWidgetEffectLayerShadow;
    EXPECT_EQ(LiveLayerShadowCount(), 1);
    layered->SetLevel(15);
    EXPECT_EQ(layered->GetLevel(), 10);
    layered->SetLevel(-3);
    EXPECT_EQ(layered->GetLevel(), 0);
    ASSERT_EQ(box->SetEffect1(layered, 0, 0), eSuccess);
    EXPECT_EQ(layered->upperLayer, 1u);
    ASSERT_NE(layered->GetCapture(), nullptr);
    CImage target;
    MakeTarget(target, 40, 30, 20, 0xFFFFFFFF);
    std::vector<u32> before = Pixels(target);
    ASSERT_EQ(layered->Render(layered->bounds, &target, 255), eSuccess);
    EXPECT_EQ(Pixels(target), before);
    // The effect was handed to the widget and goes with it; the live count is back at 0 without a
    // delete of its own.
    delete box;
    EXPECT_EQ(LiveLayerShadowCount(), 0);
}

// After 7, 9 and 7 again are added, a single removal of 7 leaves just 9. An index past the end or
// below zero gives 0.
TEST(ShadowEffect, LayerShadowIDsAreKeptAndLookedUpSafely)
{
    CWidgetEffectShadow shadow;
    ASSERT_EQ(shadow.AddLayerShadowID(7, 0), eSuccess);
    ASSERT_EQ(shadow.AddLayerShadowID(9, 0), eSuccess);
    ASSERT_EQ(shadow.AddLayerShadowID(7, 0), eSuccess);
    ASSERT_EQ(shadow.RemoveLayerShadowID(7, 0), eSuccess);
    EXPECT_EQ(shadow.GetLayerShadowIDCount(), 1);
    EXPECT_EQ(shadow.GetLayerShadowID(0), 9u);
    EXPECT_EQ(shadow.GetLayerShadowID(1), 0u);
    EXPECT_EQ(shadow.GetLayerShadowID(-1), 0u);
    // With a layer-shadow ID and no current render, nothing is drawn.
    CCoWidget* box = MakeBox(20, 20);
    CWidgetEffectShadow* linked = new CWidgetEffectShadow;
    linked->AddLayerShadowID(3, 0);
    ASSERT_EQ(box->SetEffect(linked, 0, 0), eSuccess);
    CImage target;
    MakeTarget(target, 20, 20, 30, 0xFFFFFFFF);
    std::vector<u32> before = Pixels(target);
    ASSERT_EQ(linked->Render(linked->bounds, &target, 255), eSuccess);
    EXPECT_EQ(Pixels(target), before);
    delete box;
}

namespace {

// Does the same as BlendPixel but has an address of its own, so the hook no longer looks like the
// one the shadow knows.
void CallBlend(CPixel* dst, u32 amount, const CPixel* src)
{
    BlendPixel(dst, amount, src);
}

void CallBlendAlpha(CPixel* dst, const CPixel* src)
{
    BlendPixelOverOpaque(dst, src);
}

// Draws with the installed blends (which the shadow inlines) and again
// through wrappers the shadow cannot recognise, which it must call.
void ExpectInlineEqualsHooks(CWidgetEffectShadow* shadow, i32 w, i32 h)
{
    CImage inlined;
    MakeTarget(inlined, w, h, 24, 0xFF000000);
    std::vector<u32> pattern = Pixels(inlined);
    // Opaque, scattered colours that are the same in each run: multiplying by a large odd number
    // mixes the bits of the index, so pixel 1 is 0x9E3779B1 >> 8 = 0x9E3779 under an alpha of
    // 0xFF.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = 0xFF000000u | u32(i * 2654435761u >> 8);
    SetPixels(inlined, pattern);
    CImage called;
    MakeTarget(called, w, h, 24, 0xFF000000);
    SetPixels(called, pattern);
    ASSERT_EQ(shadow->Render(shadow->bounds, &inlined, 201), eSuccess);
    WidgetBlendFunc savedBlend = WidgetBlendHook;
    WidgetBlendAlphaFunc savedAlpha = WidgetBlendAlphaHook;
    WidgetBlendHook = CallBlend;
    WidgetBlendAlphaHook = CallBlendAlpha;
    // Kept and tested after the hooks are back: an ASSERT returns from this function at once and
    // would leave the wrappers installed for later tests.
    eResult result = shadow->Render(shadow->bounds, &called, 201);
    WidgetBlendHook = savedBlend;
    WidgetBlendAlphaHook = savedAlpha;
    ASSERT_EQ(result, eSuccess);
    EXPECT_EQ(Pixels(inlined), Pixels(called));
    EXPECT_NE(Pixels(inlined), pattern);
}

}

// Takes the comparison through the shadow's different sources: the profiles of a plain widget, a
// mask from alphas that change from pixel to pixel, and an encoded mask with long runs.
TEST(ShadowEffect, TheInlinedBlendEqualsTheInstalledHook)
{
    std::unique_ptr<CCoWidget> box(MakeBox(37, 21));
    CWidgetEffectShadow* rectangle = new CWidgetEffectShadow;
    rectangle->colour = 0xFF8040C0;
    ASSERT_EQ(box->SetEffect(rectangle, 0, 0), eSuccess);
    ExpectInlineEqualsHooks(rectangle, 37, 21);
    CImage image(37, 21);
    {
        CImNav nav(&image);
        for (i32 y = 0; y < 21; ++y) {
            for (i32 x = 0; x < 37; ++x)
                nav.Row32(y)[x] = u32((x * 29 + y * 31) & 0xFF) << 24;
        }
    }
    CImageHolderWidget holder;
    holder.rect = CIntRect(0, 0, 37, 21);
    holder.image = &image;
    CWidgetEffectShadow* silhouette = new CWidgetEffectShadow;
    silhouette->colour = 0xFF20A060;
    ASSERT_EQ(holder.SetEffect(silhouette, 0, 0), eSuccess);
    ASSERT_NE(silhouette->mask, nullptr);
    ExpectInlineEqualsHooks(silhouette, 37, 21);
    // A hard-edged shape: long runs of one byte, full and partial.
    CImage block(90, 60);
    {
        CImNav nav(&block);
        for (i32 y = 10; y < 50; ++y) {
            for (i32 x = 15; x < 75; ++x)
                nav.Row32(y)[x] = (x < 45 ? 0xFF000000u : 0x80000000u);
        }
    }
    CImageHolderWidget blockHolder;
    blockHolder.rect = CIntRect(0, 0, 90, 60);
    blockHolder.image = &block;
    for (f32 radius : { 0.0f, 1.0f, 4.0f }) {
        CWidgetEffectShadow* runs = new CWidgetEffectShadow;
        runs->radius = radius;
        runs->colour = 0xFF3070B0;
        ASSERT_EQ(blockHolder.SetEffect(runs, 0, 0), eSuccess);
        // The rounds are there for the encoded form of the mask; with a plain one the runs would
        // go untested.
        ASSERT_TRUE(runs->mask->encoded);
        ExpectInlineEqualsHooks(runs, 90, 60);
    }
}

// A layer shadow at level 0 gathers its group's silhouettes and draws the
// same shadow as a plain shadow of an image holding that group's shape.
TEST(ShadowEffect, LayerShadowOfAGroupEqualsTheShadowOfItsShape)
{
    std::unique_ptr<CCoWidget> parent(MakeBox(60, 50));
    // Away from its own parent's origin, so that coordinates must be kept
    // apart.
    parent->rect = CIntRect(7, 9, 67, 59);
    // Covers (10, 15)-(30, 27) of the parent, the same rectangle that is painted into shape
    // further down.
    CCoWidget* child = new CCoWidget;
    child->visible = 1;
    child->axisX.position = 10;
    child->axisY.position = 15;
    child->axisX.size = 20;
    child->axisY.size = 12;
    ASSERT_EQ(parent->AddChild(child, 0), eSuccess);
    CWidgetEffectLayerShadow* group = new CWidgetEffectLayerShadow;
    group->radius = 2.5f;
    group->offset = CIntPoint(3, 4);
    ASSERT_EQ(parent->SetEffect(group, 0, 0), eSuccess);
    CWidgetEffectShadow* feeder = new CWidgetEffectShadow;
    feeder->layerSource = 1;
    ASSERT_EQ(child->SetEffect(feeder, 0, 0), eSuccess);
    ASSERT_NE(feeder->GetSourceMask(), nullptr);
    // Marks the group's area for gathering, then gathers it. Render works from the result, so this
    // has to come first.
    ASSERT_EQ(group->AddDirtyRect(group->bounds), eSuccess);
    ASSERT_EQ(group->PreRender(group->bounds, nullptr, 255), eSuccess);

    CImage shape(60, 50);
    {
        CImNav nav(&shape);
        for (i32 y = 15; y < 27; ++y) {
            for (i32 x = 10; x < 30; ++x)
                nav.Row32(y)[x] = 0xFE000000;
        }
    }
    // Gathering scales each silhouette byte by the opacities met on the way,
    // (256 × 255) >> 8 and then (255 × 255) >> 8: full coverage arrives as
    // 254, which the plain shadow's image holds.
    CImageHolderWidget holder;
    holder.rect = CIntRect(0, 0, 60, 50);
    holder.image = &shape;
    CWidgetEffectShadow* plain = new CWidgetEffectShadow;
    plain->radius = 2.5f;
    plain->offset = CIntPoint(3, 4);
    ASSERT_EQ(holder.SetEffect(plain, 0, 0), eSuccess);

    CImage fromGroup;
    // A margin of 12 holds the spread, 5.5 cut to 5, plus the offset of 4. It also makes the
    // target 84 wide, the number used below to turn an index into a place.
    MakeTarget(fromGroup, 60, 50, 12, 0xFFE0E0E0);
    CImage fromShape;
    MakeTarget(fromShape, 60, 50, 12, 0xFFE0E0E0);
    const std::vector<u32> before0 = Pixels(fromGroup);
    ASSERT_EQ(group->Render(group->bounds, &fromGroup, 230), eSuccess);
    ASSERT_EQ(plain->Render(plain->bounds, &fromShape, 230), eSuccess);
    std::vector<u32> a = Pixels(fromGroup);
    std::vector<u32> b = Pixels(fromShape);
    size_t differing = 0;
    // Starts past the end and stays there when nothing differs, which the message tests before it
    // reads either vector.
    size_t first = a.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            ++differing;
            first = std::min(first, i);
        }
    }
    EXPECT_EQ(differing, 0u) << "first at " << first % 84 << ", " << first / 84 << ": " << std::hex
                             << (first < a.size() ? a[first] : 0) << " against " << (first < b.size() ? b[first] : 0);
    EXPECT_NE(a, before0);
    // A change of the child's shadow marks the child's area, grown by the
    // group's reach, for gathering again.
    group->dirtyRegion.Clear();
    // With the region cleared first, the bounds found below come from this update alone. The
    // spread is 5, so they are (5, 10)-(35, 32); the group's offset has no part in them.
    ASSERT_EQ(child->UpdateEffect(feeder, 0), eSuccess);
    const i32 d = group->GrowDistance();
    EXPECT_EQ(group->dirtyRegion.bounds, CIntRect(10 - d, 15 - d, 30 + d, 27 + d));
    // The feeding shadow draws nothing of its own.
    std::vector<u32> before = Pixels(fromGroup);
    ASSERT_EQ(feeder->Render(feeder->bounds, &fromGroup, 255), eSuccess);
    EXPECT_EQ(Pixels(fromGroup), before);
}

namespace {

// Places a visible child in its parent's coordinates. The parent takes it over, and callers do not
// delete it. EXPECT is used because ASSERT needs a function that returns nothing.
CCoWidget* Child(CWidget* parent, i32 x, i32 y, i32 w, i32 h)
{
    CCoWidget* child = new CCoWidget;
    child->visible = 1;
    child->axisX.position = f32(x);
    child->axisY.position = f32(y);
    child->axisX.size = f32(w);
    child->axisY.size = f32(h);
    EXPECT_EQ(parent->AddChild(child, 0), eSuccess);
    return child;
}

}

// A layer shadow over a card's children lets the shadows that name the card
// fall onto the card's group only: drawn there as they would be drawn
// plainly (within the step the capture's 254 costs), and nowhere else.
TEST(ShadowEffect, ShadowsNamingAGroupFallOnlyOnIt)
{
    CWidget root;
    root.visible = 1;
    ASSERT_EQ(root.SetSize(100, 80, 0), eSuccess);
    CCoWidget* caster = Child(&root, 5, 5, 30, 20);
    CCoWidget* card = Child(&root, 20, 15, 50, 40);
    card->resourceID = 77;
    CWidgetEffectShadow* cast = new CWidgetEffectShadow;
    cast->radius = 3.0f;
    cast->offset = CIntPoint(12, 10);
    // The ID is the card's resourceID, which ties this shadow to the layer shadow on the card.
    ASSERT_EQ(cast->AddLayerShadowID(77, 0), eSuccess);
    ASSERT_EQ(caster->SetEffect(cast, 0, 0), eSuccess);
    CWidgetEffectShadow* cardShape = new CWidgetEffectShadow;
    cardShape->layerSource = 1;
    ASSERT_EQ(card->SetEffect(cardShape, 0, 0), eSuccess);
    CWidgetEffectLayerShadow* group = new CWidgetEffectLayerShadow;
    // No spread and no offset, so the group's shape lies exactly on the card and pixels can be
    // compared in place.
    group->radius = 0.0f;
    group->offset = CIntPoint(0, 0);
    ASSERT_EQ(card->SetEffect2(group, 0, 0), eSuccess);
    ASSERT_EQ(group->PreRender(group->bounds, nullptr, 255), eSuccess);

    // The card's drawing: its own coordinates land at (20, 15) of a
    // root-sized image.
    CImage onCard;
    MakeTarget(onCard, 100, 80, 0, 0xFFF0F0F0);
    onCard.offsetX = 20;
    onCard.offsetY = 15;
    ASSERT_EQ(group->Render(group->bounds, &onCard, 255), eSuccess);
    onCard.offsetX = 0;
    onCard.offsetY = 0;
    // The caster's shadow drawn plainly over the whole image.
    CImage plain;
    MakeTarget(plain, 100, 80, 0, 0xFFF0F0F0);
    plain.offsetX = 5;
    plain.offsetY = 5;
    // Render would draw nothing here for a shadow that has a layer-shadow ID, as an earlier test
    // shows, so the drawing step is called directly.
    ASSERT_EQ(cast->RenderShadow(cast->bounds, &plain, cast->opacity, nullptr), eSuccess);
    plain.offsetX = 0;
    plain.offsetY = 0;
    std::vector<u32> got = Pixels(onCard);
    std::vector<u32> want = Pixels(plain);
    size_t darkened = 0;
    for (i32 y = 0; y < 80; ++y) {
        for (i32 x = 0; x < 100; ++x) {
            size_t i = size_t(y * 100 + x);
            bool onTheCard = x >= 20 && x < 70 && y >= 15 && y < 55;
            if (!onTheCard) {
                ASSERT_EQ(got[i], 0xFFF0F0F0u) << x << ", " << y;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                int d = int((got[i] >> (8 * c)) & 0xFF) - int((want[i] >> (8 * c)) & 0xFF);
                ASSERT_LE(std::abs(d), 1) << x << ", " << y;
            }
            darkened += got[i] != 0xFFF0F0F0u;
        }
    }
    // Moved by (12, 10) and grown by 6, the shadow covers (11, 9)-(53, 41) of the root. Its part
    // on the card is 33 × 26 = 858 pixels, which leaves room for edges too faint to change a
    // pixel.
    EXPECT_GT(darkened, 300u);
}

namespace {

u8 CaptureByte(const CImage8* image, i32 x, i32 y)
{
    return ByteRow(image, y)[x];
}

// Fills with a pattern that wraps at 256: with 7 and 13, the byte at (3, 2) is 21 + 26 = 47.
// Different factors for capture and source make now one, now the other the larger.
void FillBytes(CImage8* image, u32 a, u32 b)
{
    for (i32 y = 0; y < image->height; ++y) {
        for (i32 x = 0; x < image->width; ++x)
            ByteRow(image, y)[x] = u8((u32(x) * a + u32(y) * b) & 0xFF);
    }
}

}

// Merging takes the larger byte, pixel by pixel, over the root rectangle
// grown by the spread, where capture and source (placed by its origin
// offset on the owner's points) both reach; every other byte stays. The
// capture of layer 0 is the owner's area grown by the spread, that of
// layers 1 and 2 the owner's own.
TEST(ShadowEffect, MergeCaptureTakesTheLargerByteOverTheGrownRectangle)
{
    for (u32 layer : { 0u, 1u }) {
        SCOPED_TRACE(layer);
        CWidget root;
        root.visible = 1;
        ASSERT_EQ(root.SetSize(120, 90, 0), eSuccess);
        CCoWidget* card = Child(&root, 20, 15, 30, 20);
        CWidgetEffectLayerShadow* group = new CWidgetEffectLayerShadow;
        group->radius = 2.5f;
        ASSERT_EQ(layer == 0 ? card->SetEffect(group, 0, 0) : card->SetEffect1(group, 0, 0), eSuccess);
        const i32 d = group->GrowDistance();
        ASSERT_EQ(d, 5);
        CImage8* capture = group->GetCapture();
        ASSERT_NE(capture, nullptr);
        ASSERT_EQ(capture->width, 40);
        FillBytes(capture, 7, 13);
        std::vector<u8> before;
        for (i32 y = 0; y < capture->height; ++y)
            for (i32 x = 0; x < capture->width; ++x)
                before.push_back(CaptureByte(capture, x, y));
        CImage8 source(25, 12);
        ASSERT_TRUE(source.hasPixels);
        FillBytes(&source, 31, 17);
        // Source column 0 falls on the owner's x = 3 and row 0 on its y = -4, so the source covers
        // (3, -4)-(28, 8) of the owner.
        source.offsetX = -3;
        source.offsetY = 4;
        // Root (44, 20)-(60, 26): past the card's right edge.
        const CIntRect rect(44, 20, 60, 26);
        ASSERT_EQ(group->MergeCapture(&source, rect), eSuccess);

        // Capture pixel (0, 0) is the owner's (-5, -5) on layer 0 and its (0, 0) on layer 1.
        const i32 origin = layer == 0 ? d : 0;
        int merged = 0;
        for (i32 y = 0; y < capture->height; ++y) {
            for (i32 x = 0; x < capture->width; ++x) {
                const u8 old = before[size_t(y * capture->width + x)];
                // The capture point on the owner, in the root, in the source.
                const i32 ox = x - origin, oy = y - origin;
                // On layer 0, capture pixel (24, 5) is (19, 0) on the owner, (39, 15) in the root
                // and (16, 4) in the source: the first pixel the grown rectangle takes in.
                const i32 rx = ox + 20, ry = oy + 15;
                const i32 sx = ox + source.offsetX, sy = oy + source.offsetY;
                const bool inside = rx >= rect.left - d && rx < rect.right + d && ry >= rect.top - d
                    && ry < rect.bottom + d && sx >= 0 && sx < source.width && sy >= 0 && sy < source.height;
                // The source is read just when inside holds, since its range tests are part of
                // inside.
                const u8 want = inside ? std::max(old, CaptureByte(&source, sx, sy)) : old;
                ASSERT_EQ(CaptureByte(capture, x, y), want) << x << ", " << y;
                merged += inside;
            }
        }
        // The grown rectangle starts at the owner's (19, 0) and the source ends at its (28, 8),
        // which leaves 9 × 8 = 72 merged pixels.
        EXPECT_GT(merged, 50);
        // A null source is accepted and reported as success.
        EXPECT_EQ(group->MergeCapture(nullptr, rect), eSuccess);
    }
}
