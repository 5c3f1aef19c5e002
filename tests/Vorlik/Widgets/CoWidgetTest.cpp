/*
 * Draws colour widgets into small images and checks the pixels, the hit answer, the mask and the
 * redraw requests that result. Some tests call Render straight on a lone widget, and others build
 * a tree under TestRootWidget and read its window or dirty region. Colours that are not opaque go
 * through the global WidgetBlendAlphaHook, so a test can swap that hook to see what a widget lays
 * down. Since the hook outlives each test, it has to be put back before the next one relies on the
 * default. The last test takes its expected pixels from cairo.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/CCoWidget.h"

namespace {

// Source pixels handed to RecordBlend, in call order. RecordingHook empties it on construction, so
// each scope starts from nothing.
std::vector<CPixel> g_blended;

// Writes a fixed marker where a real blend would mix, so the target itself shows which pixels went
// through the hook.
void RecordBlend(CPixel* dst, const CPixel* src)
{
    g_blended.push_back(*src);
    *dst = 0x12345678;
}

// Puts a recording blend in place of the widget blend for a scope.
class RecordingHook {
public:
    // The old hook is saved in the initialiser, before the body replaces it.
    RecordingHook()
        : m_saved(WidgetBlendAlphaHook)
    {
        g_blended.clear();
        WidgetBlendAlphaHook = RecordBlend;
    }
    // Runs on a failed ASSERT's early return too, so the recording blend does not leak into later
    // tests.
    ~RecordingHook() { WidgetBlendAlphaHook = m_saved; }
    // A copy would restore the hook at its own end, possibly while the first object still records.
    RecordingHook(const RecordingHook&) = delete;
    RecordingHook& operator=(const RecordingHook&) = delete;

private:
    WidgetBlendAlphaFunc m_saved;
};

// Sets the fields directly and adds the box with a zero second argument. Boxes added later lie in
// front, which the cairo comparison relies on when it paints in the same order.
CCoWidget* ColourBox(CWidget* parent, i32 x, i32 y, i32 w, i32 h, CPixel colour, u32 opacity)
{
    CCoWidget* widget = new CCoWidget;
    widget->visible = 1;
    widget->colour = colour;
    widget->opacity = opacity;
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    EXPECT_EQ(parent->AddChild(widget, 0), eSuccess);
    return widget;
}

// One draw and its result: drawn is the source pixel given to the hook when blended is set,
// otherwise the pixel found in the target.
struct DrawCase {
    CPixel colour;
    u32 opacity;
    u32 opaqueBlit;
    // What reaches the target: through the blend hook, or set directly.
    bool blended;
    CPixel drawn;
};

}

TEST(CoWidget, DrawsItsColourAtItsOpacity)
{
    // The source alpha is alpha × (opacity + 1) / 256: 0x80 at 127 gives 128 × 128 / 256 = 0x40,
    // and 0xFF at 254 gives 0xFE. A full result skips the hook. With opaqueBlit the alpha becomes
    // 0xFF whatever the colour's alpha or the opacity, even 10.
    const DrawCase cases[] = {
        { 0x80102030, 255, 0, true, 0x80102030 },
        { 0x80102030, 127, 0, true, 0x40102030 },
        { 0xFFFFFFFF, 254, 0, true, 0xFEFFFFFF },
        { 0xFFFFFFFF, 255, 0, false, 0xFFFFFFFF },
        { 0x00A0B0C0, 255, 1, false, 0xFFA0B0C0 },
        { 0x00A0B0C0, 10, 1, false, 0xFFA0B0C0 },
    };
    for (const DrawCase& c : cases) {
        CImage target(8, 4);
        CImNav(&target).Fill(0xFF000000);
        CCoWidget widget;
        widget.colour = c.colour;
        widget.opaqueBlit = c.opaqueBlit;
        RecordingHook hook;
        // The clip's right and bottom are exclusive: columns 1 to 3 by rows 1 and 2 make the six
        // blends expected below.
        ASSERT_EQ(widget.Render(CIntRect(1, 1, 4, 3), &target, c.opacity), eSuccess);
        if (c.blended) {
            ASSERT_EQ(g_blended.size(), 6u) << std::hex << c.colour;
            EXPECT_EQ(g_blended[0], c.drawn) << std::hex << c.colour << " at " << c.opacity;
            EXPECT_EQ(target.PixelRow(1)[1], 0x12345678u);
        } else {
            EXPECT_TRUE(g_blended.empty());
            EXPECT_EQ(target.PixelRow(1)[1], c.drawn);
            EXPECT_EQ(target.PixelRow(2)[3], c.drawn);
        }
        // One pixel above the clip and one to its right must keep the fill.
        EXPECT_EQ(target.PixelRow(0)[1], 0xFF000000u);
        EXPECT_EQ(target.PixelRow(1)[4], 0xFF000000u);
    }
    CImage target(4, 4);
    CCoWidget widget;
    widget.colour = 0x80FFFFFF;
    RecordingHook hook;
    EXPECT_EQ(widget.Render(CIntRect(0, 0, 4, 4), &target, 0), eSuccess);
    EXPECT_TRUE(g_blended.empty());
    // A clip beside the image draws nothing and is no failure; an image
    // without pixels is.
    EXPECT_EQ(widget.Render(CIntRect(10, 0, 14, 4), &target, 255), eSuccess);
    EXPECT_TRUE(g_blended.empty());
    CImage empty;
    EXPECT_EQ(widget.Render(CIntRect(0, 0, 4, 4), &empty, 255), eOutOfMemory);
}

namespace {

// Same arithmetic under another address, so the hook no longer equals BlendPixelOverOpaque and the
// widget has to call it for each pixel.
void CallBlendOverOpaque(CPixel* dst, const CPixel* src)
{
    BlendPixelOverOpaque(dst, src);
}

}

// The inlined loop of the default blend equals the blend called per pixel,
// for every alpha over assorted destinations.
TEST(CoWidget, TheInlinedBlendEqualsTheHook)
{
    // Each of the 256 alphas gets its own strip of seven columns, so no strip is blended twice.
    CImage fast(256 * 7, 16);
    CImage slow(256 * 7, 16);
    for (i32 y = 0; y < 16; ++y) {
        for (i32 x = 0; x < 256 * 7; ++x)
            fast.PixelRow(y)[x] = slow.PixelRow(y)[x] = (u32(x) * 0x01030507u + u32(y) * 0x11223344u);
    }
    // With another hook left in place, both images would take the called path and the comparison
    // would prove nothing.
    ASSERT_EQ(WidgetBlendAlphaHook, BlendPixelOverOpaque);
    for (u32 alpha = 0; alpha < 256; ++alpha) {
        CCoWidget widget;
        widget.colour = (alpha << 24) | 0x00C08040u;
        // Seven columns: four at once and three alone.
        CIntRect column(i32(alpha) * 7, 0, i32(alpha) * 7 + 7, 16);
        ASSERT_EQ(widget.Render(column, &fast, 255), eSuccess);
        WidgetBlendAlphaFunc saved = WidgetBlendAlphaHook;
        WidgetBlendAlphaHook = CallBlendOverOpaque;
        ASSERT_EQ(widget.Render(column, &slow, 255), eSuccess);
        // The next round's fast render needs the default hook again.
        WidgetBlendAlphaHook = saved;
    }
    for (i32 y = 0; y < 16; ++y) {
        for (i32 x = 0; x < 256 * 7; ++x)
            ASSERT_EQ(fast.PixelRow(y)[x], slow.PixelRow(y)[x]) << x << "," << y;
    }
}

TEST(CoWidget, HitsWhenItsOpacityReachesTheThreshold)
{
    // Opacity is compared with the threshold, equality included: 100 against 200 misses, 100
    // against 100 hits, and a threshold of 0 hits even at opacity 0. No size is set, and (5, 5)
    // still hits.
    CCoWidget widget;
    widget.opacity = 100;
    widget.opaqueThreshold = 200;
    EXPECT_EQ(widget.HitTest(CIntPoint(0, 0)), 0u);
    widget.opaqueThreshold = 100;
    EXPECT_EQ(widget.HitTest(CIntPoint(0, 0)), 1u);
    widget.opaqueThreshold = 0;
    widget.opacity = 0;
    EXPECT_EQ(widget.HitTest(CIntPoint(5, 5)), 1u);
}

TEST(CoWidget, WritesItsSilhouetteIntoTheMasksCorner)
{
    // The widget's place in its parent does not move the silhouette: a box at (50, 60) fills the
    // mask from (0, 0), 40 by 30, with its colour's alpha.
    CWidget parent;
    parent.SetSize(200, 200, 0);
    CCoWidget* widget = ColourBox(&parent, 50, 60, 40, 30, 0x9A000000, 255);
    CImage8 mask(100, 100);
    // A fill other than 0 tells pixels left alone from pixels cleared.
    CImNav8(&mask).Fill(7);
    mask.offsetX = 13;
    ASSERT_EQ(widget->RenderMask(&mask), eSuccess);
    for (i32 y = 0; y < 100; ++y) {
        for (i32 x = 0; x < 100; ++x)
            ASSERT_EQ(mask.pixels[y * mask.rowBytes + x], x < 40 && y < 30 ? 0x9A : 7) << x << "," << y;
    }
    EXPECT_EQ(mask.offsetX, 13);
    // An opaque blit counts as full coverage, so 0x9A gives way to 255.
    widget->opaqueBlit = 1;
    ASSERT_EQ(widget->RenderMask(&mask), eSuccess);
    EXPECT_EQ(mask.pixels[0], 255);
    EXPECT_EQ(widget->RenderMask(nullptr), eSuccess);
}

TEST(CoWidget, SettingTheSameColourOnlyRedraws)
{
    TestRootWidget root(50, 50);
    root.renderOnBlit = 0;
    CCoWidget* widget = ColourBox(&root, 0, 0, 10, 10, 0xFF112233, 255);
    // Adding the box may have marked areas, so the region is emptied and the blit count noted
    // before SetColour is tried.
    root.dirty.Clear();
    int blits = root.blitCount;
    // An unchanged colour marks nothing dirty, yet the redraw flag still asks for one blit.
    widget->SetColour(0xFF112233, 1);
    EXPECT_TRUE(root.dirty.IsEmpty());
    EXPECT_EQ(root.blitCount, blits + 1);
    // A new colour marks the widget's rectangle even with the redraw flag at 0.
    widget->SetColour(0xFF445566, 0);
    EXPECT_EQ(root.DirtyRects(), std::vector<CIntRect>({ CIntRect(0, 0, 10, 10) }));
    EXPECT_EQ(widget->GetColour(), 0xFF445566u);
}

// Colour widgets at assorted opacities over an opaque base, drawn by the
// widget tree and by cairo's OVER of the same rectangles. They overlap at
// most two deep, so the rounding of each blend cannot add up past the bound.
TEST(CoWidget, MatchesCairoOverAnOpaqueBase)
{
    struct Box {
        CIntRect rect;
        CPixel colour;
        u32 opacity;
    } boxes[] = {
        { CIntRect(0, 0, 64, 48), 0xFF203040, 255 },
        { CIntRect(5, 5, 30, 25), 0x80FF0000, 255 },
        { CIntRect(20, 15, 45, 40), 0xC000FF80, 200 },
        { CIntRect(40, 2, 62, 20), 0x400000FF, 60 },
        { CIntRect(2, 30, 18, 46), 0xFFFFFFFF, 127 },
        { CIntRect(48, 26, 63, 47), 0xFF10E0E0, 254 },
    };
    TestRootWidget root(64, 48, 0xFF000000);
    for (const Box& b : boxes)
        ColourBox(&root, b.rect.left, b.rect.top, b.rect.Width(), b.rect.Height(), b.colour, b.opacity);
    root.InvalidateRect(CIntRect(0, 0, 64, 48), 1);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
    cairo_t* cr = cairo_create(surface);
    // Same opaque black as the root's base, so both sides start equal.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    for (const Box& b : boxes) {
        // The widget's opacity scale again, but left unrounded: 0xC0 at 200 is 192 × 201 / 256 =
        // 150.75 of 255, where a pixel holds whole numbers. The tolerance of 2 leaves room for
        // this.
        double alpha = ((b.colour >> 24) / 255.0) * (b.opacity + 1) / 256.0;
        cairo_set_source_rgba(cr, ((b.colour >> 16) & 0xFF) / 255.0, ((b.colour >> 8) & 0xFF) / 255.0,
            (b.colour & 0xFF) / 255.0, alpha);
        cairo_rectangle(cr, b.rect.left, b.rect.top, b.rect.Width(), b.rect.Height());
        cairo_fill(cr);
    }
    // Cairo may hold back drawing, so it must be flushed before its pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Bytes per row, which cairo chooses and which may exceed width × 4.
    int stride = cairo_image_surface_get_stride(surface);
    int worst = 0;
    std::string first;
    for (i32 y = 0; y < 48; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (i32 x = 0; x < 64; ++x) {
            CPixel ours = root.WindowPixel(x, y);
            // Alpha is left out. Over an opaque base cairo's alpha stays 255, so its premultiplied
            // colours compare directly with straight ones.
            for (int shift : { 0, 8, 16 }) {
                int difference = std::abs(int((ours >> shift) & 0xFF) - int((row[x] >> shift) & 0xFF));
                // Keeps the first pixel in scan order that breaks the bound, for the failure
                // message.
                if (difference > worst && difference > 2 && first.empty())
                    first = std::to_string(x) + "," + std::to_string(y);
                worst = std::max(worst, difference);
            }
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_LE(worst, 2) << "first at " << first;
    // The colours did land: a far-off result would also be far from black.
    EXPECT_NE(root.WindowPixel(10, 10), 0xFF203040u);
}
