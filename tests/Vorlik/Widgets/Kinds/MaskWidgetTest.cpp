/*
 * Checks how CMaskWidget paints one colour through an 8-bit mask, with the widget rendered
 * straight into a small image or placed under a TestRootWidget. Bytes, RunBytes and CopyOf build
 * masks that the tests pass to a widget or list and do not delete themselves. Results are read
 * from the target's pixels or from g_blends, which a RecordingHook made before Render fills.
 * Compressed masks, effects, image lists and masks loaded from compiled resources are covered too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Kinds/support/BlendRecorder.h"
#include "Kinds/support/KindsFixture.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Imaging/Resources/vCImageList8.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Kinds/CMaskWidget.h"

using namespace kinds_test;

namespace {

CImage8* Bytes(i32 w, i32 h, u8 value)
{
    CImage8* mask = new CImage8(w, h);
    CImNav8(mask).Fill(value);
    return mask;
}

// Runs of bytes with a few lone values: a mask the run-length coder takes.
CImage8* RunBytes(i32 w, i32 h)
{
    CImage8* mask = new CImage8(w, h);
    for (i32 y = 0; y < h; ++y) {
        // Runs are nine equal bytes long, wrapped to eight bits: at x = 20, y = 2 the value is 2 *
        // 45 + 14 = 104. In a mask 80 wide, columns 4, 35 and 66 break the runs with 255 - y.
        for (i32 x = 0; x < w; ++x)
            mask->pixels[y * w + x] = u8(x % 31 == 4 ? 255 - y : ((x / 9) * 45 + y * 7) & 0xFF);
    }
    return mask;
}

CImage8* CopyOf(const CImage8& from)
{
    // Takes width * height plain bytes, so the source must not be compressed yet.
    CImage8* mask = new CImage8(from.width, from.height);
    memcpy(mask->pixels, from.pixels, size_t(from.width * from.height));
    return mask;
}

// An effect that keeps a copy of the image it is rebuilt from.
class CapturingEffect : public CWidgetEffectBase {
public:
    std::vector<CPixel> seen;
    eResult UpdateBounds() override { return eSuccess; }
    eResult Update(CImage* image) override
    {
        seen.assign(image->PixelRow(0), image->PixelRow(0) + i64(image->width) * image->height);
        return eSuccess;
    }
    eResult Render(const CIntRect&, CImage*, u32) override { return eSuccess; }
};

}

TEST(MaskWidget, DrawsItsColourAtTheMasksWeight)
{
    // The weight is the product of mask, opacity and colour alpha, scaled to 255: mask 128 at
    // opacity 127 gives 128 * 127 / 255, about 64, and alpha 0x80 through a full mask gives 128.
    struct Case {
        CPixel colour;
        u8 mask;
        u32 opacity;
        // 0: left; 255: set to the colour at alpha 255; else the weight.
        u32 weight;
    } cases[] = {
        { 0xFFFF0000, 128, 255, 128 },
        { 0xFFFF0000, 128, 127, 64 },
        { 0xFFFF0000, 255, 255, 255 },
        { 0xFFFF0000, 0, 255, 0 },
        { 0x80FF0000, 255, 255, 128 },
    };
    for (const Case& c : cases) {
        CMaskWidget widget;
        widget.colour = c.colour;
        widget.SetImage(Bytes(4, 4, c.mask), 0, 0);
        CImage target(4, 4);
        CImNav(&target).Fill(0xFF000000);
        RecordingHook hook;
        ASSERT_EQ(widget.Render(CIntRect(0, 0, 4, 4), &target, c.opacity), eSuccess);
        // At either extreme no blend is recorded: the pixel is left alone or written outright with
        // its alpha raised to 255. In between, each of the 16 pixels is blended once.
        if (c.weight == 0 || c.weight == 255) {
            EXPECT_TRUE(g_blends.empty());
            EXPECT_EQ(target.PixelRow(1)[1], c.weight == 0 ? 0xFF000000u : (c.colour | 0xFF000000u));
        } else {
            ASSERT_EQ(g_blends.size(), 16u);
            EXPECT_EQ(g_blends[0].amount, c.weight) << c.opacity << " over " << int(c.mask);
            EXPECT_EQ(g_blends[0].source & 0xFFFFFF, c.colour & 0xFFFFFF);
        }
    }
}

// No mask is set here; the widget has one of its own once it is added to the root. That mask
// already carries the colour's alpha and Render applies it again, so 0x80 gives 128 * 128 / 255,
// about 64. Alpha 255 loses nothing this way and is written without a blend.
TEST(MaskWidget, AFreshMaskAppliesTheColoursAlphaTwice)
{
    TestRootWidget root(20, 20);
    for (CPixel colour : { 0x800000FFu, 0xFF00FF00u }) {
        CMaskWidget* widget = new CMaskWidget;
        widget->visible = 1;
        widget->colour = colour;
        widget->axisX.size = 10;
        widget->axisY.size = 10;
        ASSERT_EQ(root.AddChild(widget, 0), eSuccess);
        ASSERT_NE(widget->GetImage(), nullptr);
        CImage target(10, 10);
        RecordingHook hook;
        ASSERT_EQ(widget->Render(CIntRect(0, 0, 10, 10), &target, 255), eSuccess);
        if (PixelAlpha(colour) == 255) {
            EXPECT_TRUE(g_blends.empty());
            EXPECT_EQ(target.PixelRow(9)[9], colour);
        } else {
            ASSERT_FALSE(g_blends.empty());
            EXPECT_EQ(g_blends[0].amount, 64u);
        }
        root.DeleteChild(widget, 0);
    }
}

// Both the zero mask and the colour's alpha of 0x20 are ignored: the pixel is the plain colour at
// full alpha.
TEST(MaskWidget, OpaqueBlitFillsWhateverTheMask)
{
    CMaskWidget widget;
    widget.colour = 0x20336699;
    widget.SetImage(Bytes(6, 6, 0), 0, 0);
    widget.opaqueBlit = 1;
    CImage target(6, 6);
    ASSERT_EQ(widget.Render(CIntRect(0, 0, 6, 6), &target, 255), eSuccess);
    EXPECT_EQ(target.PixelRow(3)[3], 0xFF336699u);
}

TEST(MaskWidget, HitsByTheMaskByteAndRecolours)
{
    CMaskWidget widget;
    widget.colour = 0x01000000;
    CImage8* mask = Bytes(8, 8, 255);
    mask->pixels[2 * 8 + 3] = 127;
    mask->pixels[2 * 8 + 4] = 128;
    widget.SetImage(mask, 0, 0);
    // A byte hits when it is at least the threshold, so 127 misses and 128 hits. Column 8 lies
    // just past the mask and misses.
    widget.opaqueThreshold = 128;
    EXPECT_EQ(widget.HitTest(CIntPoint(3, 2)), 0u);
    EXPECT_EQ(widget.HitTest(CIntPoint(4, 2)), 1u);
    EXPECT_EQ(widget.HitTest(CIntPoint(8, 2)), 0u);
    // With a threshold of 0 even a point far outside the 8 by 8 mask counts as a hit.
    widget.opaqueThreshold = 0;
    EXPECT_EQ(widget.HitTest(CIntPoint(80, 2)), 1u);
    // A new colour shows through the unchanged mask.
    widget.SetColour(0xFF0000FF, 0);
    CImage target(8, 8);
    ASSERT_EQ(widget.Render(CIntRect(0, 0, 8, 8), &target, 255), eSuccess);
    EXPECT_EQ(target.PixelRow(0)[0], 0xFF0000FFu);
}

TEST(MaskWidget, ARunLengthMaskActsAsItsBytes)
{
    CImage8* plainMask = RunBytes(80, 30);
    CImage8* packedMask = CopyOf(*plainMask);
    ASSERT_EQ(packedMask->Compress(), eSuccess);
    ASSERT_TRUE(packedMask->IsCompressed());
    CMaskWidget plain;
    CMaskWidget packed;
    plain.colour = packed.colour = 0xC0A04020;
    plain.SetImage(plainMask, 0, 0);
    packed.SetImage(packedMask, 0, 0);
    // The whole mask, a part that starts and ends inside runs, and one reaching past the mask's
    // left, top and bottom edges.
    for (const CIntRect& clip : { CIntRect(0, 0, 80, 30), CIntRect(11, 3, 70, 29), CIntRect(-4, -4, 6, 40) }) {
        for (u32 opacity : { 255u, 100u }) {
            CImage a(90, 40);
            CImage b(90, 40);
            CImNav(&a).Fill(0xFF224466);
            CImNav(&b).Fill(0xFF224466);
            a.offsetX = b.offsetX = 5;
            ASSERT_EQ(plain.Render(clip, &a, opacity), eSuccess);
            ASSERT_EQ(packed.Render(clip, &b, opacity), eSuccess);
            ASSERT_EQ(0, memcmp(a.pixels, b.pixels, size_t(90 * 40 * 4))) << clip.left << " at " << opacity;
        }
    }
    plain.opaqueThreshold = packed.opaqueThreshold = 100;
    for (i32 y = 0; y < 30; ++y) {
        for (i32 x = 0; x < 80; ++x)
            ASSERT_EQ(plain.HitTest(CIntPoint(x, y)), packed.HitTest(CIntPoint(x, y)));
    }
    // Wider but shorter than the 80 by 30 mask, so rows must be copied by each image's own width:
    // byte 4 of row 19 is at 1904 here and at 1524 in the mask, and holds 255 - 19 = 236.
    CImage8 a(100, 20);
    CImage8 b(100, 20);
    ASSERT_EQ(plain.RenderMask(&a), eSuccess);
    ASSERT_EQ(packed.RenderMask(&b), eSuccess);
    EXPECT_EQ(0, memcmp(a.pixels, b.pixels, 2000));
    EXPECT_EQ(a.pixels[19 * 100 + 4], plainMask->pixels[19 * 80 + 4]);
    // Rendering and hit testing must read the packed bytes without expanding the mask in place.
    EXPECT_TRUE(packedMask->IsCompressed());
}

// An effect is rebuilt from the mask's bytes in the colour; the colour's own
// alpha does not weaken it.
TEST(MaskWidget, EffectsFollowTheMaskNotTheColoursAlpha)
{
    TestRootWidget root(40, 40);
    CMaskWidget* widget = new CMaskWidget;
    widget->visible = 1;
    widget->colour = 0x40102030;
    widget->axisX.size = 6;
    widget->axisY.size = 3;
    ASSERT_EQ(root.AddChild(widget, 0), eSuccess);
    CImage8* mask = Bytes(6, 3, 200);
    mask->pixels[4] = 17;
    widget->SetImage(mask, 0, 0);
    CapturingEffect* effect = new CapturingEffect;
    // Setting the effect is enough to rebuild it, from 6 * 3 = 18 pixels. Each alpha is the mask
    // byte, 200 = 0xC8 and 17 = 0x11, and the colour's own 0x40 does not appear.
    ASSERT_EQ(widget->SetEffect(effect, 0, 0), eSuccess);
    ASSERT_EQ(effect->seen.size(), 18u);
    EXPECT_EQ(effect->seen[0], 0xC8102030u);
    EXPECT_EQ(effect->seen[4], 0x11102030u);
}

// A mask widget in a list of masks takes another size without changing the
// list's entry.
TEST(MaskWidget, ResizingLeavesAListedMaskAlone)
{
    TestRootWidget root(40, 40);
    CMaskWidget* widget = new CMaskWidget;
    widget->visible = 1;
    widget->axisX.size = 5;
    widget->axisY.size = 5;
    ASSERT_EQ(root.AddChild(widget, 0), eSuccess);
    vCImageList8* list = new vCImageList8(1);
    ASSERT_EQ(list->Add(Bytes(5, 5, 77)), eSuccess);
    ASSERT_EQ(list->Add(Bytes(5, 5, 99)), eSuccess);
    ASSERT_EQ(widget->SetImageList(list), eSuccess);
    ASSERT_EQ(widget->SetImageIndex(1, 0, 0), eSuccess);
    EXPECT_EQ(widget->GetImageIndex(), 1);
    // The new size gives the widget another image in place of the list's entry. The entry keeps
    // its width, and its last byte, index 24, is still 99.
    ASSERT_EQ(widget->SetSize(9, 9, 0), eSuccess);
    EXPECT_NE(widget->GetImage(), list->images[1]);
    EXPECT_EQ(list->images[1]->width, 5);
    EXPECT_EQ(list->images[1]->pixels[24], 99);
    ASSERT_EQ(widget->NextImage(0, 0), eSuccess);
    EXPECT_EQ(widget->GetImageIndex(), 0);
}

namespace {

// ShapeMask picks its image by imlx, counted from 0, so index 1 is Dots, not Disc.
const char* const kMaskSource = R"(version 2
imag 600 Ramp "ramp.png"
imag 601 Disc "disc.png"
imag 602 Dots "dots.png"
iml8 610 Shapes private {
    image Disc
    image Dots
}
mkwg 1 RampMask {
    imag Ramp
    stim 1
    vsbl 1
    colr 0xFF804020
}
mkwg 2 ShapeMask {
    imls Shapes
    imlx 1
    stim 1
    vsbl 1
}
)";

class MaskBlocks : public ResourceFixture {
};

}

TEST_F(MaskBlocks, MasksLoadAsTheirGreyValues)
{
    // The second argument adds two widgets whose image data cannot be used; loading either must
    // return null and raise an alert.
    Compile(kMaskSource,
        "[('mkwg', 20, 'CutImcm', [('vsbl', 'u32', 1), ('imcm', 'bytes', '6d636d690000')]), "
        "('mkwg', 21, 'CutImag', [('vsbl', 'u32', 1), ('imag', 'rawtext', 'Ramp')])]");
    Decoded ramp = Pillow("ramp.png", "L");
    Decoded dots = Pillow("dots.png", "L");
    CMaskWidget* widget = CMaskWidget::CreateFromRes(Text("RampMask"));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetWidth(), ramp.width);
    CImage8* mask = widget->GetImage();
    for (i32 i = 0; i < ramp.width * ramp.height; ++i)
        ASSERT_EQ(mask->pixels[i], ramp.grey[size_t(i)]) << i;
    delete widget;
    CMaskWidget* shapes = CMaskWidget::CreateFromRes(Text("ShapeMask"));
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(shapes->GetImageIndex(), 1);
    for (i32 i = 0; i < dots.width * dots.height; ++i)
        ASSERT_EQ(shapes->GetImage()->pixels[i], dots.grey[size_t(i)]) << i;
    delete shapes;
    // Cleared before each bad load, so the alert found afterwards can only come from that one.
    m_host.alerts.clear();
    EXPECT_EQ(CMaskWidget::CreateFromRes(Text("CutImcm")), nullptr);
    EXPECT_TRUE(Alerted("ImWidget imcm."));
    m_host.alerts.clear();
    EXPECT_EQ(CMaskWidget::CreateFromRes(Text("CutImag")), nullptr);
    EXPECT_TRUE(Alerted("MaskWidget imag."));
}
