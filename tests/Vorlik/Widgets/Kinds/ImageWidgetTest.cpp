/*
 * Checks how an image widget draws, hit tests, resizes, mixes pictures and loads from resource
 * blocks. The first tests paint small pictures, give them to a CImWidget and read the result from
 * a target image, from a TestRootWidget's window or from the blends recorded in g_blends. The
 * ImageBlocks tests compile kImageSource with kHandWritten, load widgets by name and look at the
 * widget, the image pool and the alerts raised. WidgetBlendHook is shared by the tests, so one
 * that changes it must put it back for the next.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Kinds/support/BlendRecorder.h"
#include "Kinds/support/KindsFixture.h"
#include "support/Oracles.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

using namespace kinds_test;

namespace {

// The image is new and has no owner yet: a test hands it to a widget, a list or a pool, or deletes
// it itself when it was only mixed from.
CImage* Filled(i32 w, i32 h, CPixel colour)
{
    CImage* image = new CImage(w, h);
    CImNav(image).Fill(colour);
    return image;
}

// Rows of long runs with a few lone pixels, every alpha present somewhere:
// an image the run-length coder takes.
CImage* Runs(i32 w, i32 h)
{
    CImage* image = new CImage(w, h);
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            // Alpha steps by 37 every seven pixels and by 11 every row: at (14, 2) it is 2 * 37 +
            // 22 = 96.
            u32 alpha = u32(((x / 7) * 37 + y * 11) & 0xFF);
            CPixel p = (alpha << 24) | (u32(y * 9 & 0xFF) << 16) | (u32(x / 7 * 20 & 0xFF) << 8) | 0x40;
            // Columns 3, 32, 61 and so on each break a run with a single pixel. Adding y makes it
            // differ from row to row: row 0 has 0x80FF00FF and row 1 carries into the next byte,
            // 0x80FF0100.
            if (x % 29 == 3)
                p = 0x80FF00FFu + u32(y);
            image->PixelRow(y)[x] = p;
        }
    }
    return image;
}

// Reads plain pixel rows, so the source must not be compressed yet. Only the size and the pixels
// are carried over.
CImage* CopyOf(const CImage& from)
{
    CImage* image = new CImage(from.width, from.height);
    for (i32 y = 0; y < from.height; ++y)
        std::copy(from.PixelRow(y), from.PixelRow(y) + from.width, image->PixelRow(y));
    return image;
}

// The size is written straight into the axis fields, because SetSize would give the widget an
// image of its own. A null image leaves the widget empty, ready for a list. Once added, the widget
// belongs to its parent and the tests do not delete it themselves.
CImWidget* ImageBox(CWidget* parent, i32 x, i32 y, i32 w, i32 h, CImage* image)
{
    CImWidget* widget = new CImWidget;
    widget->visible = 1;
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    if (image) {
        EXPECT_EQ(widget->SetImage(image, 0, 0), eSuccess);
    }
    if (parent) {
        EXPECT_EQ(parent->AddChild(widget, 0), eSuccess);
    }
    return widget;
}

// The sizes are compared first, so that no row is read past its end. The pixels must then match
// exactly, alpha included, and both images must be uncompressed.
bool SamePixels(const CImage& a, const CImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (i32 y = 0; y < a.height; ++y) {
        if (!std::equal(a.PixelRow(y), a.PixelRow(y) + a.width, b.PixelRow(y)))
            return false;
    }
    return true;
}

}

// The expected weights are alpha * (opacity + 1) / 256, rounded down: 128 at opacity 127 gives 128
// * 128 / 256 = 64, and 255 at opacity 254 gives 254. Alpha 1 at opacity 254 falls to 0, so the
// pixel is left out altogether.
TEST(ImageWidget, DrawsEachPixelAtItsWeight)
{
    struct Case {
        CPixel pixel;
        u32 opacity;
        // 0: left; 255: copied; otherwise the weight given to the blend.
        u32 weight;
    } cases[] = {
        { 0x80102030, 255, 128 },
        { 0x80102030, 127, 64 },
        { 0xFF102030, 255, 255 },
        { 0xFF102030, 254, 254 },
        { 0x00102030, 255, 0 },
        { 0x01102030, 254, 0 },
    };
    for (const Case& c : cases) {
        CImWidget widget;
        widget.SetImage(Filled(4, 4, c.pixel), 0, 0);
        CImage target(4, 4);
        CImNav(&target).Fill(0xFF000000);
        RecordingHook hook;
        ASSERT_EQ(widget.Render(CIntRect(0, 0, 4, 4), &target, c.opacity), eSuccess);
        // The two end weights must be settled without calling the blend: the target keeps its
        // black at 0 and takes the source pixel as it is at 255.
        if (c.weight == 0 || c.weight == 255) {
            EXPECT_TRUE(g_blends.empty()) << std::hex << c.pixel;
            EXPECT_EQ(target.PixelRow(2)[2], c.weight == 0 ? 0xFF000000u : c.pixel);
        } else {
            // One blend for each pixel of the 4 by 4 picture. The count relies on g_blends
            // starting empty for each case.
            ASSERT_EQ(g_blends.size(), 16u);
            EXPECT_EQ(g_blends[0].amount, c.weight) << std::hex << c.pixel << std::dec << " at " << c.opacity;
            EXPECT_EQ(g_blends[0].source, c.pixel);
        }
    }
    // Opaque Blit copies the pixels with their alpha, blending nothing.
    CImWidget widget;
    widget.SetImage(Filled(4, 4, 0x40A0B0C0), 0, 0);
    widget.opaqueBlit = 1;
    CImage target(4, 4);
    RecordingHook hook;
    // The opacity of 100 must have no effect here. The clip's right and bottom edges are
    // exclusive, so it covers the points 1 and 2 each way, and (0, 0) keeps the new target's zero.
    ASSERT_EQ(widget.Render(CIntRect(1, 1, 3, 3), &target, 100), eSuccess);
    EXPECT_TRUE(g_blends.empty());
    EXPECT_EQ(target.PixelRow(1)[1], 0x40A0B0C0u);
    EXPECT_EQ(target.PixelRow(0)[0], 0u);
}

// The image's pixel (x, y) is the widget's point (x, y), wherever the render
// pass has moved the target's origin.
TEST(ImageWidget, DrawsAtTheTargetsOrigin)
{
    TestRootWidget root(30, 20, 0xFF000000);
    CImage* image = Runs(12, 9);
    CImage* copy = CopyOf(*image);
    CImWidget* widget = ImageBox(&root, 7, 5, 12, 9, image);
    // With Opaque Blit the window must hold the picture's exact pixels, so no blend arithmetic
    // enters the comparison. The field is set after the widget was added, and the call below
    // redraws the whole window with it.
    widget->opaqueBlit = 1;
    root.InvalidateRect(CIntRect(0, 0, 30, 20), 1);
    for (i32 y = 0; y < 9; ++y) {
        for (i32 x = 0; x < 12; ++x)
            ASSERT_EQ(root.WindowPixel(7 + x, 5 + y), copy->PixelRow(y)[x]) << x << "," << y;
    }
    EXPECT_EQ(root.WindowPixel(6, 5), 0xFF000000u);
    delete copy;
}

// Drawing, hit testing and the silhouette read a run-length image's runs
// and give what the same image gives uncompressed, which stays compressed.
TEST(ImageWidget, ARunLengthImageActsAsItsPixels)
{
    CImage* plainImage = Runs(90, 40);
    CImage* packedImage = CopyOf(*plainImage);
    ASSERT_EQ(packedImage->Compress(), eSuccess);
    ASSERT_TRUE(packedImage->IsCompressed()) << "the picture should be worth compressing";
    CImWidget plain;
    CImWidget packed;
    plain.SetImage(plainImage, 0, 0);
    packed.SetImage(packedImage, 0, 0);
    EXPECT_EQ(packed.IsImageCompressed(), 1u);
    // The whole picture, a part that cuts runs at both ends, a clip that starts before the picture
    // and ends below it, and one that leaves it at the lower right corner.
    const CIntRect clips[] = { CIntRect(0, 0, 90, 40), CIntRect(13, 7, 61, 33), CIntRect(-5, -3, 10, 50),
        CIntRect(80, 30, 120, 60) };
    for (u32 blit : { 0u, 1u }) {
        plain.opaqueBlit = packed.opaqueBlit = blit;
        for (const CIntRect& clip : clips) {
            for (u32 opacity : { 255u, 200u, 127u, 1u }) {
                CImage a(100, 50);
                CImage b(100, 50);
                // The same opaque ground in both targets makes any pixel that only one of the two
                // renders touched show up as a difference.
                CImNav(&a).Fill(0xFF336699);
                CImNav(&b).Fill(0xFF336699);
                a.offsetX = b.offsetX = 4;
                a.offsetY = b.offsetY = 2;
                ASSERT_EQ(plain.Render(clip, &a, opacity), eSuccess);
                ASSERT_EQ(packed.Render(clip, &b, opacity), eSuccess);
                ASSERT_TRUE(SamePixels(a, b)) << clip.left << "," << clip.top << " at " << opacity;
            }
        }
    }
    plain.opaqueBlit = packed.opaqueBlit = 0;
    plain.opaqueThreshold = packed.opaqueThreshold = 128;
    // The loops go one point past the picture on every side, so the answers outside it are
    // compared too.
    for (i32 y = -1; y <= 40; ++y) {
        for (i32 x = -1; x <= 90; ++x)
            ASSERT_EQ(plain.HitTest(CIntPoint(x, y)), packed.HitTest(CIntPoint(x, y))) << x << "," << y;
    }
    // The masks are wider than the picture (120 against 90) and shorter (30 rows against 40), so
    // RenderMask has to stop at the picture's right edge and at the mask's last row. The fill of 3
    // marks bytes it did not write.
    CImage8 maskA(120, 30);
    CImage8 maskB(120, 30);
    CImNav8(&maskA).Fill(3);
    CImNav8(&maskB).Fill(3);
    ASSERT_EQ(plain.RenderMask(&maskA), eSuccess);
    ASSERT_EQ(packed.RenderMask(&maskB), eSuccess);
    EXPECT_EQ(0, memcmp(maskA.pixels, maskB.pixels, size_t(120 * 30)));
    // Column 89 is the picture's last: 89 / 7 is 12, and 12 * 37 = 444 gives alpha 188 after the
    // mask with 0xFF. Column 95 lies beyond the picture and must still hold 3.
    EXPECT_EQ(maskA.pixels[89], PixelAlpha(plainImage->PixelRow(0)[89]));
    EXPECT_EQ(maskA.pixels[95], 3);
    EXPECT_TRUE(packedImage->IsCompressed());
    EXPECT_EQ(packedImage->pixels, nullptr);
}

// A point hits when the alpha under it is at least the threshold: at 128, alpha 0x7F misses and
// 0x80 hits. Threshold 0 hits everywhere, even at (50, 50) outside the picture. With any of the
// other thresholds a point outside misses, and so does a widget that has no image.
TEST(ImageWidget, HitsByTheAlphaUnderThePoint)
{
    CImWidget widget;
    CImage* image = Filled(10, 6, 0xFF000000);
    image->PixelRow(2)[3] = 0x7F000000;
    image->PixelRow(2)[4] = 0x80000000;
    widget.SetImage(image, 0, 0);
    struct Case {
        u32 threshold;
        CIntPoint point;
        u32 hit;
    } cases[] = {
        { 0, CIntPoint(50, 50), 1 },
        { 128, CIntPoint(3, 2), 0 },
        { 128, CIntPoint(4, 2), 1 },
        { 128, CIntPoint(10, 2), 0 },
        { 128, CIntPoint(9, 5), 1 },
        { 128, CIntPoint(-1, 0), 0 },
        { 255, CIntPoint(4, 2), 0 },
    };
    for (const Case& c : cases) {
        widget.opaqueThreshold = c.threshold;
        EXPECT_EQ(widget.HitTest(c.point), c.hit) << c.threshold << " at " << c.point.x << "," << c.point.y;
    }
    CImWidget empty;
    empty.opaqueThreshold = 1;
    EXPECT_EQ(empty.HitTest(CIntPoint(0, 0)), 0u);
}

// A widget of another size than the pool's image it shows gets an image of
// its own; the shared one, which other widgets show, keeps its size and
// pixels. The same holds for an image list's entry.
TEST(ImageWidget, ResizingLeavesAPooledOrListedImageAlone)
{
    // Locals are destroyed in reverse order, so the pool outlives the root and the widgets that
    // show its image.
    FakeAppServices app;
    CImage* shared = Runs(40, 20);
    CImage* reference = CopyOf(*shared);
    ASSERT_EQ(app.pools[kImagePool].Add(shared), eSuccess);
    TestRootWidget root(100, 60);
    CImWidget* a = ImageBox(&root, 0, 0, 40, 20, shared);
    CImWidget* b = ImageBox(&root, 50, 0, 40, 20, shared);
    EXPECT_EQ(a->GetImage(), shared);
    // The private image made by SetSize is filled with this colour, so it has to be set first. The
    // last pixel, (49, 29), is checked below to show that the fill reaches the new corner.
    a->colour = 0xFF204060;
    ASSERT_EQ(a->SetSize(50, 30, 0), eSuccess);
    EXPECT_NE(a->GetImage(), shared);
    EXPECT_EQ(a->GetImage()->width, 50);
    EXPECT_EQ(a->GetImage()->PixelRow(29)[49], 0xFF204060u);
    EXPECT_EQ(b->GetImage(), shared);
    EXPECT_TRUE(SamePixels(*shared, *reference));

    vCImageList* list = new vCImageList(1);
    ASSERT_EQ(list->Add(CopyOf(*reference)), eSuccess);
    ASSERT_EQ(list->Add(Filled(8, 8, 0xFF00FF00)), eSuccess);
    CImWidget* c = ImageBox(&root, 0, 30, 8, 8, nullptr);
    ASSERT_EQ(c->SetImageList(list), eSuccess);
    ASSERT_EQ(c->SetImageIndex(1, 0, 0), eSuccess);
    // The entry is 8 by 8, so this size cannot be shown from it and the widget must leave the
    // list's image for one of its own.
    ASSERT_EQ(c->SetSize(12, 12, 0), eSuccess);
    EXPECT_NE(c->GetImage(), list->images[1]);
    EXPECT_EQ(list->images[1]->width, 8);
    EXPECT_EQ(list->images[1]->PixelRow(7)[7], 0xFF00FF00u);
    // The private image goes with the widget; the pooled one stays.
    root.DeleteChild(a, 0);
    EXPECT_EQ(app.pools[kImagePool].objects.count, 1);
    EXPECT_TRUE(SamePixels(*shared, *reference));
    delete reference;
}

// Valid indexes run from 0 to one less than the entry count, and NextImage wraps from the last
// entry to the first. A null list, an index outside the range, and NextImage without a list or
// with a single entry all give eBadParameter.
TEST(ImageWidget, ListsIndexesAndNextImage)
{
    CImWidget widget;
    EXPECT_EQ(widget.SetImageList(nullptr), eBadParameter);
    EXPECT_EQ(widget.NextImage(0, 0), eBadParameter);
    vCImageList* list = new vCImageList(1);
    for (CPixel colour : { 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u })
        ASSERT_EQ(list->Add(Filled(4, 4, colour)), eSuccess);
    ASSERT_EQ(widget.SetImageList(list), eSuccess);
    EXPECT_EQ(widget.SetImageIndex(-1, 0, 0), eBadParameter);
    EXPECT_EQ(widget.SetImageIndex(3, 0, 0), eBadParameter);
    ASSERT_EQ(widget.SetImageIndex(2, 0, 0), eSuccess);
    EXPECT_EQ(widget.GetImage(), list->images[2]);
    ASSERT_EQ(widget.NextImage(0, 0), eSuccess);
    EXPECT_EQ(widget.GetImageIndex(), 0);
    EXPECT_EQ(widget.GetImage(), list->images[0]);
    // A blend between entries moves the list's index, and the next image
    // goes on from there.
    ASSERT_EQ(widget.SetBlendedImageIndex(1, 2, 0.5f, 0, 0), eSuccess);
    // The first of the two indexes becomes the current one, so NextImage goes from 1 to 2 although
    // the picture was already half way there.
    EXPECT_EQ(list->current, 1);
    ASSERT_EQ(widget.NextImage(0, 0), eSuccess);
    EXPECT_EQ(widget.GetImage(), list->images[2]);

    CImWidget single;
    vCImageList* one = new vCImageList(1);
    ASSERT_EQ(one->Add(Filled(4, 4, 0xFF000000)), eSuccess);
    single.SetImageList(one);
    EXPECT_EQ(single.NextImage(0, 0), eBadParameter);
}

// A widget that shows a list entry and is asked for a mix, or to fill its
// image, writes into an image of its own: the list's entries stay.
TEST(ImageWidget, NeverWritesIntoAListEntry)
{
    vCImageList* list = new vCImageList(1);
    ASSERT_EQ(list->Add(Filled(6, 4, 0xFF2040C0)), eSuccess);
    ASSERT_EQ(list->Add(Filled(6, 4, 0xC0E08010)), eSuccess);
    CImWidget widget;
    widget.SetImageList(list);
    ASSERT_EQ(widget.SetImageIndex(0, 0, 0), eSuccess);
    // The widget is showing entry 0 itself at this point, so a mix written into its current image
    // would change the list.
    ASSERT_EQ(widget.SetBlendedImageIndex(0, 1, 0.5f, 0, 0), eSuccess);
    EXPECT_NE(widget.GetImage(), list->images[0]);
    EXPECT_EQ(list->images[0]->PixelRow(3)[5], 0xFF2040C0u);
    EXPECT_NE(widget.GetImage()->PixelRow(3)[5], 0xFF2040C0u);
    // This brings the widget back from its private mix to showing a list entry directly, which is
    // the state UpdateImage has to cope with: its fill must not land in entry 1.
    ASSERT_EQ(widget.SetImageIndex(1, 0, 0), eSuccess);
    widget.colour = 0xFF000000;
    ASSERT_EQ(widget.UpdateImage(), eSuccess);
    EXPECT_EQ(list->images[1]->PixelRow(0)[0], 0xC0E08010u);
    EXPECT_EQ(widget.GetImage()->PixelRow(0)[0], 0xFF000000u);
}

TEST(ImageWidget, BlendsTwoImagesIntoItsOwn)
{
    CImWidget widget;
    // Setting a size on a new widget already gives it an image, and the mixes below are written
    // there.
    widget.SetSize(6, 4, 0);
    ASSERT_NE(widget.GetImage(), nullptr);
    CImage* a = Filled(6, 4, 0xFF2040C0);
    CImage* b = Filled(6, 4, 0xC0E08010);
    // A fully transparent white pixel: its colour must come through unchanged at weight 0 and must
    // not tint the mix at 0.5.
    a->PixelRow(0)[0] = 0x00FFFFFF;
    // The fraction is the second image's share: 0 must give exactly the first image and 1 exactly
    // the second, with no rounding error at either end.
    ASSERT_EQ(widget.SetBlendedImage(a, b, 0.0f, 0, 0), eSuccess);
    EXPECT_TRUE(SamePixels(*widget.GetImage(), *a));
    ASSERT_EQ(widget.SetBlendedImage(a, b, 1.0f, 0, 0), eSuccess);
    EXPECT_TRUE(SamePixels(*widget.GetImage(), *b));
    ASSERT_EQ(widget.SetBlendedImage(a, b, 0.5f, 0, 0), eSuccess);
    // Transparent in a: b's colour at about half of b's alpha.
    CPixel mixed = widget.GetImage()->PixelRow(0)[0];
    EXPECT_EQ(mixed & 0xFFFFFF, 0xE08010u);
    EXPECT_NEAR(double(PixelAlpha(mixed)), 0xC0 / 2.0, 1.0);
    // Both opaque enough: every channel between the two.
    CPixel middle = widget.GetImage()->PixelRow(2)[3];
    // Each channel is checked on its own, with one step of slack for rounding: for red, 0x20 and
    // 0xE0 allow 31 to 225.
    for (int shift : { 0, 8, 16, 24 }) {
        int ca = int((0xFF2040C0u >> shift) & 0xFF);
        int cb = int((0xC0E08010u >> shift) & 0xFF);
        int cm = int((middle >> shift) & 0xFF);
        EXPECT_GE(cm, std::min(ca, cb) - 1) << shift;
        EXPECT_LE(cm, std::max(ca, cb) + 1) << shift;
    }
    // A missing second image is accepted and does not fail the call. The test still owns both
    // pictures, since SetBlendedImage only reads them, and deletes them below.
    EXPECT_EQ(widget.SetBlendedImage(a, nullptr, 0.5f, 0, 0), eSuccess);
    delete a;
    delete b;
}

// With the image flag a given image is resampled to the widget's size, and
// the widget keeps the copy, not the image it was given.
TEST(ImageWidget, TheImageFlagResamplesToTheWidget)
{
    CImWidget widget;
    widget.SetSize(50, 50, 0);
    // The size and the flag must both be in place before SetImage, which does the resampling.
    widget.SetImageFlag(1);
    // A single flat colour stays the same under averaging, so the middle pixel can be compared
    // exactly although 100 by 100 shrinks to 50 by 50.
    CImage* given = Filled(100, 100, 0xFF3366CC);
    ASSERT_EQ(widget.SetImage(given, 0, 0), eSuccess);
    ASSERT_NE(widget.GetImage(), nullptr);
    EXPECT_EQ(widget.GetImage()->width, 50);
    EXPECT_EQ(widget.GetImage()->height, 50);
    EXPECT_EQ(widget.GetImage()->PixelRow(25)[25], 0xFF3366CCu);
}

// The widget's window and a cairo surface draw the same PNG over the same opaque ground, each with
// its own decoder and blending. The picture is loaded anew for each opacity, because the widget
// takes it over.
TEST(ImageWidget, MatchesCairoOverPngSuiteAlphaImages)
{
    REQUIRE_CORPORA();
    const std::string folder = CorporaPath("pngsuite/png/");
    for (const char* name : { "basn6a08.png", "basn4a08.png", "basn6a16.png", "bgan6a08.png", "basi6a08.png" }) {
        for (u32 opacity : { 255u, 127u }) {
            std::string bytes = ReadFileText(folder + name);
            CMemBlock block(i32(bytes.size()));
            memcpy(block.data, bytes.data(), bytes.size());
            CImage* image = new CImage;
            ASSERT_EQ(LoadImageFromBlock(&block, image), eSuccess) << name;
            const i32 w = image->width;
            const i32 h = image->height;
            TestRootWidget root(w, h, 0xFF4080C0);
            CImWidget* widget = ImageBox(&root, 0, 0, w, h, image);
            widget->opacity = opacity;
            root.InvalidateRect(CIntRect(0, 0, w, h), 1);

            cairo_surface_t* png = cairo_image_surface_create_from_png((folder + name).c_str());
            ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 0x40 / 255.0, 0x80 / 255.0, 0xC0 / 255.0);
            cairo_paint(cr);
            cairo_set_source_surface(cr, png, 0, 0);
            // The widget scales alpha by (opacity + 1) / 256, so cairo gets the same factor: 1.0
            // for 255 and exactly 0.5 for 127.
            cairo_paint_with_alpha(cr, (opacity + 1) / 256.0);
            // Cairo requires a flush before the surface's memory is read directly.
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            int stride = cairo_image_surface_get_stride(surface);
            int worst = 0;
            for (i32 y = 0; y < h; ++y) {
                // The stride is in bytes, so it is added before the cast to 32-bit pixels.
                const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
                for (i32 x = 0; x < w; ++x) {
                    // Only the colour channels are compared. The ground is opaque, so cairo's
                    // premultiplied values there equal plain ones.
                    for (int shift : { 0, 8, 16 }) {
                        int d = std::abs(int((root.WindowPixel(x, y) >> shift) & 0xFF) - int((row[x] >> shift) & 0xFF));
                        worst = std::max(worst, d);
                    }
                }
            }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            cairo_surface_destroy(png);
            // A difference of 2 per channel leaves room for the two libraries' rounding.
            EXPECT_LE(worst, 2) << name << " at opacity " << opacity;
        }
    }
}

// ---- blocks in the resource file ----

namespace {

// Sized has stim and no size of its own, so it takes the 40 by 20 of its picture, while Filled
// states 50 by 20 without stim. SharedA and SharedB differ only in name. Both names a picture and
// a list, to show which one wins. The tests below rely on these sizes, indexes and names.
const char* const kImageSource = R"(version 2
imag 500 Bands "bands.png"
imag 501 TileRed "tile_red.png"
imag 502 TileGreen "tile_green.png"
imag 503 TileBlue "tile_blue.png"
imlt 510 Tiles private {
    image TileRed
    image TileGreen
    image TileBlue
}
imwg 1 Sized {
    imag Bands
    stim 1
    vsbl 1
    colr 0xFF102030
}
imwg 2 Filled {
    imag Bands
    xsiz 50
    ysiz 20
    vsbl 1
    colr 0x80102030
}
imwg 3 SharedA {
    imag Bands
    imsh 1
    stim 1
    vsbl 1
}
imwg 4 SharedB {
    imag Bands
    imsh 1
    stim 1
    vsbl 1
}
imwg 5 Listed {
    imls Tiles
    imlx 2
    stim 1
    vsbl 1
}
imwg 6 Both {
    imag Bands
    imls Tiles
    vsbl 1
}
wdgt 7 Holder {
    xsiz 200
    ysiz 100
    vsbl 1
    hier Sized Listed
}
)";

// Blocks the compiler refuses, from the published layout.
const char* const kHandWritten = "[('imwg', 20, 'BadIndex', [('imls', 'text', 'Tiles'), ('imlx', 'u32', 5), "
                                 "('vsbl', 'u32', 1)]), "
                                 "('imwg', 21, 'NoNames', [('imag', 'text', ''), ('imls', 'text', ''), "
                                 "('vsbl', 'u32', 1)]), "
                                 "('imwg', 22, 'ListOnly', [('imag', 'text', ''), ('imls', 'text', 'Tiles'), "
                                 "('vsbl', 'u32', 1)]), "
                                 "('imwg', 23, 'CutImcm', [('vsbl', 'u32', 1), ('imcm', 'bytes', '6d636d690000')]), "
                                 "('imwg', 24, 'Missing', [('imag', 'text', 'Nowhere'), ('vsbl', 'u32', 1)]), "
                                 "('imwg', 25, 'MissingShared', [('imag', 'text', 'Nowhere'), ('imsh', 'u32', 1), "
                                 "('vsbl', 'u32', 1)]), "
                                 "('imwg', 26, 'MissingList', [('imls', 'text', 'Nowhere'), ('vsbl', 'u32', 1)])]";

class ImageBlocks : public ResourceFixture {
protected:
    // Clearing the alerts first means that a later Alerted speaks of this load alone. The caller
    // owns the widget: a test deletes it or adds it to a root.
    CImWidget* Load(const char* name)
    {
        m_host.alerts.clear();
        return CImWidget::CreateFromRes(Text(name));
    }
};

}

TEST_F(ImageBlocks, SizedToItsImageItShowsItUnchanged)
{
    Compile(kImageSource, kHandWritten);
    // Pillow decodes the same file independently, so the widget's pixels are not checked against
    // the library's own decoder.
    Decoded bands = Pillow("bands.png", "RGBA");
    ASSERT_EQ(bands.width, 40);
    TestRootWidget root(100, 60);
    CImWidget* sized = Load("Sized");
    ASSERT_NE(sized, nullptr);
    ASSERT_EQ(root.AddChild(sized, 0), eSuccess);
    EXPECT_EQ(sized->GetWidth(), 40);
    EXPECT_EQ(sized->GetHeight(), 20);
    for (i32 y = 0; y < 20; ++y) {
        for (i32 x = 0; x < 40; ++x)
            ASSERT_EQ(sized->GetImage()->PixelRow(y)[x], bands.argb[size_t(y * 40 + x)]) << x << "," << y;
    }
    CImWidget* filled = Load("Filled");
    ASSERT_NE(filled, nullptr);
    ASSERT_EQ(root.AddChild(filled, 0), eSuccess);
    // The widget's 50 by 20 does not fit the 40 by 20 picture, so it shows a fill of its colour
    // instead. The block gives 0x80102030 and the image must hold 0xFF102030: the fill is opaque
    // whatever alpha the colour has.
    ASSERT_EQ(filled->GetImage()->width, 50);
    for (i32 y = 0; y < 20; ++y) {
        for (i32 x = 0; x < 50; ++x)
            ASSERT_EQ(filled->GetImage()->PixelRow(y)[x], 0xFF102030u) << x << "," << y;
    }
}

TEST_F(ImageBlocks, SharedImagesAreOneObject)
{
    Compile(kImageSource, kHandWritten);
    CImWidget* a = Load("SharedA");
    CImWidget* b = Load("SharedB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetImage(), b->GetImage());
    // Two loads leave one pooled object, and deleting the first widget must not take it away while
    // the second still shows it.
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 1);
    CImage* shared = a->GetImage();
    delete a;
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 1);
    EXPECT_EQ(b->GetImage(), shared);
    EXPECT_EQ(shared->width, 40);
    delete b;
    // Without the flag each widget loads its own.
    CImWidget* c = Load("Sized");
    CImWidget* d = Load("Sized");
    // Both widgets come from the same block, yet without imsh each must have its own copy, so a
    // change to one cannot reach the other.
    EXPECT_NE(c->GetImage(), d->GetImage());
    delete c;
    delete d;
}

TEST_F(ImageBlocks, ListsAndTheirIndexes)
{
    Compile(kImageSource, kHandWritten);
    Decoded blue = Pillow("tile_blue.png", "RGBA");
    CImWidget* listed = Load("Listed");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->GetImageIndex(), 2);
    // The tiles are 16 pixels wide, so point (5, 5) is element 85. Index 2 is the third entry,
    // TileBlue, and the next image wraps to 0.
    EXPECT_EQ(listed->GetImage()->PixelRow(5)[5], blue.argb[5 * 16 + 5]);
    ASSERT_EQ(listed->NextImage(0, 0), eSuccess);
    EXPECT_EQ(listed->GetImageIndex(), 0);
    delete listed;

    CImWidget* both = Load("Both");
    ASSERT_NE(both, nullptr);
    // When a block names both, the single picture wins and the list is not kept. The width of 40
    // identifies Bands.
    EXPECT_EQ(both->GetImageList(), nullptr);
    EXPECT_EQ(both->GetImage()->width, 40);
    delete both;

    CImWidget* listOnly = Load("ListOnly");
    ASSERT_NE(listOnly, nullptr);
    EXPECT_NE(listOnly->GetImageList(), nullptr);
    delete listOnly;

    CImWidget* none = Load("NoNames");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetImage(), nullptr);
    delete none;

    CImWidget widget;
    m_host.alerts.clear();
    // Index 5 lies outside the three tiles. GetFromRes is called directly because it returns the
    // error code, where Load gives back only a pointer.
    EXPECT_EQ(widget.GetFromRes(Text("BadIndex"), nullptr, nullptr), eBadParameter);
    EXPECT_TRUE(Alerted("ImWidget change image idx failed."));
    m_host.alerts.clear();
    CImWidget cut;
    // Only the failure and its alert are fixed here, not which error code comes back.
    EXPECT_NE(cut.GetFromRes(Text("CutImcm"), nullptr, nullptr), eSuccess);
    EXPECT_TRUE(Alerted("ImWidget imcm."));
}

// The plain, the shared and the list load each raise an alert of their own, so the text tells
// which path failed. The widget must be left without an image, and a failed shared load must leave
// nothing in the pool.
TEST_F(ImageBlocks, AMissingPictureFailsTheWidget)
{
    Compile(kImageSource, kHandWritten);
    struct Case {
        const char* name;
        const char* alert;
    } cases[] = {
        { "Missing", "ImWidget image load failed!" },
        { "MissingShared", "ImWidget image load." },
        { "MissingList", "ImWidget image list load failed!" },
    };
    for (const Case& c : cases) {
        CImWidget widget;
        m_host.alerts.clear();
        EXPECT_EQ(widget.GetFromRes(Text(c.name), nullptr, nullptr), eResReadError) << c.name;
        EXPECT_TRUE(Alerted(c.alert)) << c.name;
        EXPECT_EQ(widget.GetImage(), nullptr);
    }
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 0);
}

TEST_F(ImageBlocks, TheConstructorBuildsImageWidgetsFromChildLists)
{
    Compile(kImageSource, kHandWritten);
    // Holder's hier names Sized and Listed, so loading the parent by name must also build both
    // children, each as the class that its block type calls for. They go with the holder when it
    // is deleted.
    CWidget* holder = CWidgetConstructor::CreateWidgetNamed(Text("Holder"));
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->GetChildCount(), 2);
    for (i32 i = 0; i < 2; ++i)
        EXPECT_EQ(holder->GetChild(i)->GetWidgetType(), kImWidgetType);
    delete holder;
}

TEST_F(ImageBlocks, TheCompilerRefusesNamesTheWidgetCannotLoad)
{
    // The head is valid by itself and each case adds one widget to it, so a refusal can only come
    // from that widget. It holds one picture, a colour list and an iml8 list, which lets the cases
    // name an existing object of the wrong kind.
    const std::string head = "version 2\nimag 500 Bands \"bands.png\"\nimag 501 TileRed \"tile_red.png\"\n"
                             "imlt 510 Tiles private {\n    image TileRed\n}\n"
                             "iml8 511 Masks private {\n    image TileRed\n}\n";
    struct Case {
        const char* widget;
        const char* message;
    } cases[] = {
        { "imwg 1 W {\n    imag Missing\n}\n", "Missing" },
        { "imwg 1 W {\n    imag Tiles\n}\n", "Tiles" },
        { "imwg 1 W {\n    imls Masks\n}\n", "Masks" },
        { "mkwg 1 W {\n    imls Tiles\n}\n", "Tiles" },
        { "imwg 1 W {\n    imls Tiles\n    imlx 1\n}\n", "outside" },
        { "imwg 1 W {\n    stim 2\n}\n", "flag" },
        { "cowg 1 W {\n    imag Bands\n}\n", "imag" },
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_TRUE(Refused(head + c.widget, errors)) << c.widget;
        // The message must contain the name or word at fault, so a refusal for some other reason
        // does not pass.
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.widget << errors;
    }
    std::string errors;
    // The counterpart: the same head with correct widgets must compile. Index 0 is the only valid
    // one in a list of one, and imwg and mkwg each name the kind of list they can load.
    EXPECT_FALSE(Refused(head + "imwg 1 W {\n    imls Tiles\n    imlx 0\n    imcm 7\n}\n"
                                "mkwg 2 M {\n    imls Masks\n}\n",
        errors))
        << errors;
}

namespace {

// Gives the same result as BlendPixel but has another address, so with it installed the widget has
// to call the hook for each pixel.
void CallBlendPixel(CPixel* dst, u32 amount, const CPixel* src)
{
    BlendPixel(dst, amount, src);
}

}

// The in-line drawing of the installed blend equals the blend called per
// pixel, for every alpha at assorted opacities over assorted destinations.
TEST(ImageWidget, TheInlinedBlendEqualsTheHook)
{
    // The first render is only the in-line one while BlendPixel itself is installed, so an earlier
    // test must not have left another hook behind.
    ASSERT_EQ(WidgetBlendHook, BlendPixel);
    // At least 256 columns put every alpha into each row, and the three extra make the width no
    // multiple of four.
    const i32 w = 256 + 3;
    for (u32 opacity : { 255u, 254u, 200u, 127u, 1u }) {
        CImage* image = new CImage(w, 8);
        CImage fast(w, 8);
        CImage slow(w, 8);
        for (i32 y = 0; y < 8; ++y) {
            for (i32 x = 0; x < w; ++x) {
                // Each row shifts the alphas by 37, so the same alpha meets other neighbours and
                // other destinations: (5, 2) has 5 + 74 = 79.
                u32 alpha = u32(x + y * 37) & 0xFF;
                image->PixelRow(y)[x] = (alpha << 24) | (u32(x * 0x010305 + y * 0x112233) & 0xFFFFFF);
                // Both targets must start out equal, as the blend reads what is already there.
                fast.PixelRow(y)[x] = slow.PixelRow(y)[x] = u32(x) * 0x01030507u + u32(y) * 0x11223344u;
            }
        }
        CImWidget widget;
        widget.SetImage(image, 0, 0);
        ASSERT_EQ(widget.Render(CIntRect(0, 0, w, 8), &fast, opacity), eSuccess);
        WidgetBlendFunc saved = WidgetBlendHook;
        WidgetBlendHook = CallBlendPixel;
        ASSERT_EQ(widget.Render(CIntRect(0, 0, w, 8), &slow, opacity), eSuccess);
        // Put back before the next opacity, whose first render needs BlendPixel installed again.
        WidgetBlendHook = saved;
        for (i32 y = 0; y < 8; ++y) {
            for (i32 x = 0; x < w; ++x)
                ASSERT_EQ(fast.PixelRow(y)[x], slow.PixelRow(y)[x]) << x << "," << y << " at " << opacity;
        }
    }
}
