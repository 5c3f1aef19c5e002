/*
 * Attaches border, cutout and texture effects to small widgets, renders them into a prepared
 * target and checks what was laid down. Attaching comes first, because the tests then read the
 * bounds, cut mask or pre-rendered image from the effect. Expected results come from an external
 * cairo script, from a recorder on the global blend hook, from single mask samples, or from the
 * target's own pixels before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "support/Oracles.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectBorder.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectTexture.h"

using namespace effect_tests;

namespace {

// Always ten characters, zero-padded, the same form as the ground colour written out for the
// oracle.
std::string Hex(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// The colours laid over each target pixel, in order.
struct OverRecorder {
    // The hook is a plain function and carries no state, so Record finds its recorder here. Only
    // one recorder can be in use at a time.
    static OverRecorder* current;
    // First pixel of the target. Subtracting it from a destination gives y × width + x, which
    // holds as long as rows follow each other without padding.
    const CPixel* base;
    std::vector<std::vector<CPixel>> laid;
    WidgetBlendAlphaFunc saved;

    explicit OverRecorder(CImage& target)
        : base(reinterpret_cast<const CPixel*>(target.pixels))
        , laid(size_t(target.width) * size_t(target.height))
        , saved(WidgetBlendAlphaHook)
    {
        current = this;
        WidgetBlendAlphaHook = Record;
    }
    // Puts the hook back when the block ends. A second recorder made before that would save Record
    // as the blend to call, and Record would then call itself without end.
    ~OverRecorder() { WidgetBlendAlphaHook = saved; }
    OverRecorder(const OverRecorder&) = delete;
    OverRecorder& operator=(const OverRecorder&) = delete;

    static void Record(CPixel* dst, const CPixel* src)
    {
        current->laid[size_t(dst - current->base)].push_back(*src);
        // The real blend still runs, so a second layer on a pixel mixes with the first and the
        // target ends up properly drawn.
        current->saved(dst, src);
    }
};
OverRecorder* OverRecorder::current = nullptr;

}

// The border against cairo filling the same four one-pixel edges with OVER.
TEST(BorderEffect, EdgesMatchCairo)
{
    // The expected pixels come from a Python script that needs both modules; without them the test
    // is skipped.
    SKIP_IF_MISSING(MissingPython({ "numpy", "cairo" }));
    struct Case {
        i32 w, h;
        u32 opacity;
        CPixel top, left, right, bottom;
    };
    // The first two cases use the colours a new border has by default. The third gives each edge
    // its own, so that swapped edges would show.
    const Case cases[] = {
        { 10, 10, 255, 0xA0FFFFFF, 0xA0FFFFFF, 0x80000000, 0x80000000 },
        { 17, 6, 127, 0xA0FFFFFF, 0xA0FFFFFF, 0x80000000, 0x80000000 },
        { 9, 13, 200, 0xFF00FF00, 0x40FF0000, 0xC00000FF, 0x20FFFF00 },
    };
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " opacity " << c.opacity);
        std::unique_ptr<CCoWidget> box(MakeBox(c.w, c.h));
        CWidgetEffectBorder* border = new CWidgetEffectBorder;
        border->SetEdgeColour(eBorderTop, c.top, 0);
        border->SetEdgeColour(eBorderLeft, c.left, 0);
        border->SetEdgeColour(eBorderRight, c.right, 0);
        border->SetEdgeColour(eBorderBottom, c.bottom, 0);
        ASSERT_EQ(box->SetEffect2(border, 0, 0), eSuccess);
        CImage target;
        MakeTarget(target, c.w, c.h, 3, 0xFF607080);
        ASSERT_EQ(border->Render(border->bounds, &target, c.opacity), eSuccess);
        // The size, the 3, the opacity and the ground colour repeat what MakeTarget and Render
        // were given; change them together.
        RunOracle({ "border", std::to_string(c.w), std::to_string(c.h), "3", std::to_string(c.opacity), "0xFF607080",
            Hex(c.top), Hex(c.left), Hex(c.right), Hex(c.bottom), temp.Path("want.raw") });
        ChannelError e = CompareColour(Pixels(target), ReadRaw(temp.Path("want.raw")));
        EXPECT_LE(e.largest, 2) << "at " << e.worstIndex;
    }
}

TEST(BorderEffect, CornersBlendTwiceAndInnerRectanglesDrawNothing)
{
    std::unique_ptr<CCoWidget> box(MakeBox(10, 10));
    CWidgetEffectBorder* border = new CWidgetEffectBorder;
    ASSERT_EQ(box->SetEffect(border, 0, 0), eSuccess);
    CImage target;
    MakeTarget(target, 10, 10, 0, 0xFF808080);
    {
        OverRecorder recorder(target);
        // This rectangle stays clear of the one-pixel edges of a 10 by 10 box, so no pixel may be
        // blended.
        ASSERT_EQ(border->Render(CIntRect(3, 3, 7, 7), &target, 255), eSuccess);
        for (const auto& laid : recorder.laid)
            EXPECT_TRUE(laid.empty());
        ASSERT_EQ(border->Render(border->bounds, &target, 255), eSuccess);
        // Left before top at (0, 0); right before bottom at (9, 9).
        EXPECT_EQ(recorder.laid[0], (std::vector<CPixel> { 0xA0FFFFFF, 0xA0FFFFFF }));
        EXPECT_EQ(recorder.laid[99], (std::vector<CPixel> { 0x80000000, 0x80000000 }));
        // Index 5 is (5, 0) on the top edge, blended once; 55 is (5, 5), inside the border.
        EXPECT_EQ(recorder.laid[5], (std::vector<CPixel> { 0xA0FFFFFF }));
        EXPECT_TRUE(recorder.laid[55].empty());
    }
    {
        // The scale is opacity + 1, so 127 halves the edge's alpha from 0xA0 to 0x50.
        OverRecorder recorder(target);
        ASSERT_EQ(border->Render(border->bounds, &target, 127), eSuccess);
        // a = 128: alpha 0xA0 × 128 / 256.
        EXPECT_EQ(recorder.laid[5], (std::vector<CPixel> { PixelWithAlpha(0xFFFFFF, 0xA0 * 128 / 256) }));
    }
    // Patterns change what is kept, not what is drawn.
    ASSERT_EQ(border->SetEdgeStyle(15, 0x55555555, 0), eSuccess);
    EXPECT_EQ(border->leftPattern, 0x55555555u);
    CImage again;
    MakeTarget(again, 10, 10, 0, 0xFF808080);
    ASSERT_EQ(border->Render(border->bounds, &again, 255), eSuccess);
    CImage reference;
    MakeTarget(reference, 10, 10, 0, 0xFF808080);
    // A default border attached to no widget, so its bounds are copied by hand. Its drawing is the
    // reference for the one with patterns.
    CWidgetEffectBorder plain;
    plain.bounds = border->bounds;
    ASSERT_EQ(plain.Render(plain.bounds, &reference, 255), eSuccess);
    EXPECT_EQ(Pixels(again), Pixels(reference));
    std::vector<u32> unchanged = Pixels(target);
    ASSERT_EQ(border->Render(border->bounds, &target, 0), eSuccess);
    EXPECT_EQ(Pixels(target), unchanged);
}

namespace {

// Reading moves the mask's own cursor, so each sample sets it first. The column is passed unsigned
// and must not be negative.
u8 CutAt(CRLE8* mask, i32 x, i32 y)
{
    mask->SetCursor(u32(x), y);
    return mask->ReadNext();
}

}

TEST(CutoutEffect, RimFacesAwayFromTheOffset)
{
    std::unique_ptr<CCoWidget> box(MakeBox(40, 20));
    CWidgetEffectCutout* cutout = new CWidgetEffectCutout;
    ASSERT_EQ(box->SetEffect2(cutout, 0, 0), eSuccess);
    EXPECT_EQ(cutout->bounds, CIntRect(0, 0, 40, 20));
    ASSERT_NE(cutout->cutMask, nullptr);
    // With the default offset the rim lies along the top and left. The blur softens it, so those
    // samples have a lower bound, while the middle, right and bottom must be exactly 0.
    EXPECT_GT(CutAt(cutout->cutMask, 20, 0), 100);
    EXPECT_GT(CutAt(cutout->cutMask, 0, 10), 100);
    EXPECT_EQ(CutAt(cutout->cutMask, 20, 10), 0);
    EXPECT_EQ(CutAt(cutout->cutMask, 39, 10), 0);
    EXPECT_EQ(CutAt(cutout->cutMask, 20, 19), 0);
    // An offset past the blur: the rows whose sample point leaves the work
    // image are full, inside the widget or not.
    ASSERT_EQ(cutout->SetOffset(CIntPoint(0, 5), 0), eSuccess);
    for (i32 y = 0; y < 3; ++y)
        EXPECT_EQ(CutAt(cutout->cutMask, 20, y), 255) << y;
    // Radius 0: the shape minus the shape moved by the offset, exactly.
    cutout->radius = 0.0f;
    ASSERT_EQ(cutout->SetOffset(CIntPoint(2, 1), 0), eSuccess);
    ASSERT_EQ(box->UpdateEffect(cutout, 0), eSuccess);
    // Moving the shape by (2, 1) uncovers columns 0 and 1 and row 0. Column 1 is therefore full
    // and column 2 empty, and likewise row 0 against row 1.
    EXPECT_EQ(CutAt(cutout->cutMask, 1, 10), 255);
    EXPECT_EQ(CutAt(cutout->cutMask, 2, 10), 0);
    EXPECT_EQ(CutAt(cutout->cutMask, 20, 0), 255);
    EXPECT_EQ(CutAt(cutout->cutMask, 20, 1), 0);
    // Drawn at 128 the amount is (129 × m) >> 8; at 0 nothing.
    CImage target;
    MakeTarget(target, 40, 20, 0, 0xFFFFFFFF);
    ASSERT_EQ(cutout->Render(cutout->bounds, &target, 128), eSuccess);
    std::vector<u32> drawn = Pixels(target);
    CPixel want = 0xFFFFFFFF;
    CPixel black = 0xFF000000;
    // The amount is 129 × 255 >> 8 = 128. Using the widget blend hook for the expected pixel keeps
    // the test to the amount and the colour, not the blend's own rounding.
    WidgetBlendHook(&want, (129 * 255) >> 8, &black);
    // Pixel (1, 10) lies in the rim; (20, 10) has mask 0 and stays white.
    EXPECT_EQ(drawn[size_t(10 * 40 + 1)], want);
    EXPECT_EQ(drawn[size_t(10 * 40 + 20)], 0xFFFFFFFFu);
    std::vector<u32> before = Pixels(target);
    ASSERT_EQ(cutout->Render(cutout->bounds, &target, 0), eSuccess);
    EXPECT_EQ(Pixels(target), before);
}

TEST(TextureEffect, DrawsNothingWithoutATexture)
{
    CImage image(12, 9);
    {
        CImNav nav(&image);
        nav.Fill(0xFF336699);
    }
    // Declared after the image it points to, so it is destroyed first.
    CImageHolderWidget holder;
    holder.rect = CIntRect(0, 0, 12, 9);
    holder.image = &image;
    // Each blend mode gets a new effect and a new target. The holder's image does produce a
    // pre-rendered image, yet without a texture no mode may change a pixel.
    for (i32 mode = 0; mode <= 6; ++mode) {
        CWidgetEffectTexture* texture = new CWidgetEffectTexture;
        texture->blend = mode;
        ASSERT_EQ(holder.SetEffect(texture, 0, 0), eSuccess);
        ASSERT_NE(texture->preRendered, nullptr);
        CImage target;
        MakeTarget(target, 12, 9, 2, 0xFF8090A0);
        std::vector<u32> before = Pixels(target);
        ASSERT_EQ(texture->Render(texture->bounds, &target, 255), eSuccess);
        EXPECT_EQ(Pixels(target), before) << "mode " << mode;
    }
    std::unique_ptr<CCoWidget> box(MakeBox(12, 9));
    CWidgetEffectTexture* plain = new CWidgetEffectTexture;
    ASSERT_EQ(box->SetEffect(plain, 0, 0), eSuccess);
    // A plain colour box has no image to offer, so nothing is pre-rendered and attaching still
    // succeeds.
    EXPECT_EQ(plain->preRendered, nullptr);
}
