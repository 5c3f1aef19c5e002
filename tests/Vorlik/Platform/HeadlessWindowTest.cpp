/*
 * Compares pixel conversion, redraw areas, the in-memory window and dropped file lists with
 * independently worked out results. Pixel buffers go through raw files in a temporary folder to
 * short Python scripts, where Pillow or NumPy computes the expected bytes; cairo itself shows how
 * far a change spreads when enlarged. Callers hand the window straight-alpha pixels, while what it
 * stores and returns from GetPixel and GetPixels is premultiplied, so expectations convert first
 * or use opaque pixels, which are the same in both forms.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vDropList.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vPresentPixels.h"
#include "support/RecordingSink.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// The seed fixes the whole image, as the standard defines the sequence of mt19937. Each pixel
// takes two draws, one for its value and one for its alpha class: about a quarter become opaque, a
// quarter fully transparent, and the rest keep a random alpha.
std::vector<u32> RandomImage(i32 width, i32 height, u32 seed)
{
    std::mt19937 random(seed);
    std::vector<u32> pixels(size_t(width) * size_t(height));
    for (u32& p : pixels) {
        p = random();
        // Plenty of the two alpha values with fast paths.
        switch (random() % 4) {
        case 0:
            p |= 0xFF000000;
            break;
        case 1:
            // The colour bits stay set under zero alpha, so premultiplying has to clear them.
            p &= 0x00FFFFFF;
            break;
        default:
            break;
        }
    }
    return pixels;
}

// Copies the pixels in memory order. On a little-endian machine 0xAARRGGBB is stored as blue,
// green, red, alpha, which is the order the Pillow script names in its raw modes.
std::string Bytes(const std::vector<u32>& pixels)
{
    return std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
}

}

// Pillow's premultiplied mode ("RGBa") is the oracle for the conversion.
TEST(PresentPixels, PremultiplyingMatchesPillow)
{
    // An odd width, so rows end inside a block of the opaque-run search.
    const i32 width = 253;
    const i32 height = 64;
    std::vector<u32> straight = RandomImage(width, height, 7);
    // Every alpha with colour values across their range.
    for (u32 a = 0; a < 256; ++a) {
        for (u32 c = 0; c < 60; ++c)
            straight[a * 60 + c] = (a << 24) | ((c * 4) << 16) | ((c * 4 + 1) << 8) | (255 - c * 4);
    }
    // Opaque runs broken by single translucent pixels at every offset.
    for (i32 y = 40; y < height; ++y) {
        for (i32 x = 0; x < width; ++x)
            straight[size_t(y) * width + size_t(x)] |= 0xFF000000;
        // The mask turns alpha 0xFF into 0x80 and leaves the colour alone. The column moves by 7
        // per row, from 40 * 7 % 253 = 27 in row 40 to 188 in row 63, so the break falls at a
        // different place within a block each time.
        straight[size_t(y) * width + size_t(y * 7 % width)] &= 0x80FFFFFF;
    }
    std::vector<u32> premultiplied(straight.size());
    // Converted a row at a time, so the odd width reaches the conversion as the length of each
    // run.
    for (i32 y = 0; y < height; ++y)
        PremultiplyRow(&straight[size_t(y) * width], &premultiplied[size_t(y) * width], width);
    TempFolder folder;
    std::string in = folder.Path("straight.raw");
    std::string out = folder.Path("expected.raw");
    ASSERT_TRUE(WriteFileText(in, Bytes(straight)));
    ASSERT_TRUE(PythonSucceeds(R"(
import sys
from PIL import Image
data = open(sys.argv[1], 'rb').read()
image = Image.frombytes('RGBA', (int(sys.argv[3]), int(sys.argv[4])), data, 'raw', 'BGRA')
open(sys.argv[2], 'wb').write(image.convert('RGBa').tobytes('raw', 'BGRa'))
)", { in, out, std::to_string(width), std::to_string(height) }));
    std::string expected = ReadFileText(out);
    // Compared byte for byte, so a rounding difference of one in a single channel fails.
    EXPECT_EQ(Bytes(premultiplied), expected);
}

namespace {

// The picture shown `scale` times enlarged as a window draws it: cairo's
// own filter, the picture's pixels opaque.
std::vector<u32> Enlarged(std::vector<u32> picture, i32 width, i32 height, i32 scale)
{
    // The surface borrows the vector's memory instead of copying it. The picture is therefore a
    // by-value parameter that outlives the surface. ARGB32 means premultiplied pixels, which is
    // why the input has to be opaque.
    cairo_surface_t* source = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture.data()),
        CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
    cairo_t* cr = cairo_create(screen);
    cairo_scale(cr, scale, scale);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the surface memory is read directly.
    cairo_surface_flush(screen);
    std::vector<u32> pixels(size_t(width * scale) * size_t(height * scale));
    for (i32 y = 0; y < height * scale; ++y) {
        // Cairo chooses the stride, which may exceed the row's pixel bytes, so rows are copied one
        // by one into the tightly packed result.
        const u8* row = cairo_image_surface_get_data(screen) + i64(y) * cairo_image_surface_get_stride(screen);
        std::memcpy(&pixels[size_t(y) * size_t(width * scale)], row, size_t(width * scale) * 4);
    }
    cairo_surface_destroy(screen);
    cairo_surface_destroy(source);
    return pixels;
}

}

// What a window must redraw when part of its picture changes, against the
// screen pixels cairo really changes: drawn enlarged, each screen pixel
// takes a share of its neighbours, and a redraw that leaves out the screen
// pixels just outside the change leaves a trace of the old picture there.
// The reach is those screen pixels rounded out to whole picture pixels.
TEST(PresentPixels, AChangeReachesEveryScreenPixelThatShowsIt)
{
    const i32 width = 24;
    const i32 height = 20;
    // An inner area, the top left corner, the bottom right corner and a single pixel. Right and
    // bottom are exclusive, so { 9, 7, 10, 8 } covers just pixel (9, 7).
    const CIntRect changes[] = { { 5, 4, 12, 9 }, { 0, 0, 3, 2 }, { 20, 15, 24, 20 }, { 9, 7, 10, 8 } };
    for (i32 scale : { 1, 2, 3 }) {
        for (const CIntRect& changed : changes) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", change " << changed.left << ","
                                            << changed.top << " to " << changed.right << "," << changed.bottom);
            std::vector<u32> before = RandomImage(width, height, 5);
            for (u32& p : before)
                p |= 0xFF000000;
            std::vector<u32> after = before;
            for (i32 y = changed.top; y < changed.bottom; ++y) {
                // Inverting turns a channel value v into 255 - v, which can't equal v because 255
                // is odd. Every changed pixel thus differs in all three colours, and the OR
                // restores its opacity.
                for (i32 x = changed.left; x < changed.right; ++x)
                    after[size_t(y * width + x)] = ~before[size_t(y * width + x)] | 0xFF000000;
            }
            std::vector<u32> shownBefore = Enlarged(before, width, height, scale);
            std::vector<u32> shownAfter = Enlarged(after, width, height, scale);
            // The screen pixels that changed, rounded out to picture pixels.
            CIntRect changedOnScreen(width, height, 0, 0);
            // The bounds start inside out, left and top at the picture's size and right and bottom
            // at zero, so the first differing pixel sets all four.
            for (i32 y = 0; y < height * scale; ++y) {
                for (i32 x = 0; x < width * scale; ++x) {
                    size_t at = size_t(y) * size_t(width * scale) + size_t(x);
                    if (shownBefore[at] == shownAfter[at])
                        continue;
                    // Division maps a screen pixel to the picture pixel it lies in. At scale 3,
                    // screen column 14 belongs to picture column 4, giving left 4 and exclusive
                    // right 5.
                    changedOnScreen.left = std::min(changedOnScreen.left, x / scale);
                    changedOnScreen.top = std::min(changedOnScreen.top, y / scale);
                    changedOnScreen.right = std::max(changedOnScreen.right, x / scale + 1);
                    changedOnScreen.bottom = std::max(changedOnScreen.bottom, y / scale + 1);
                }
            }
            // The reach may extend past the picture when the change touches an edge, so it is cut
            // to the picture first. Equality rejects a reach that is too wide as well as one that
            // is too small.
            EXPECT_EQ(ScreenReachOfChange(changed, scale) & CIntRect(0, 0, width, height), changedOnScreen);
        }
    }
    EXPECT_TRUE(ScreenReachOfChange(CIntRect(), 2).IsEmpty());
}

TEST(HeadlessWindow, PresentShowsTheClippedRectangleOnly)
{
    vWindowHeadless window;
    ASSERT_TRUE(window.Create(64, 48, false));
    // The image is wider than the window but shorter, so each of them limits one side of the clip.
    std::vector<u32> image = RandomImage(80, 40, 3);
    window.Present(image.data(), 80, 80, 40, CIntRect(50, 30, 100, 100));
    ASSERT_EQ(window.redrawn.size(), 1u);
    // The right edge drops from 100 to 64, the window's width, and the bottom from 100 to 40, the
    // image's height.
    EXPECT_EQ(window.redrawn[0], CIntRect(50, 30, 64, 40));
    for (i32 y = 0; y < 48; ++y) {
        for (i32 x = 0; x < 64; ++x) {
            bool inside = x >= 50 && y >= 30 && y < 40;
            // Pixels outside the rectangle must still be zero, as they were after Create.
            u32 expected = inside ? PremultiplyPixel(image[size_t(y) * 80 + size_t(x)]) : 0;
            ASSERT_EQ(window.GetPixel(x, y), expected) << x << "," << y;
        }
    }
}

// What a message drawn over the content keeps and puts back: every colour
// value at every opacity, read as straight pixels and shown again, leaves
// the window as it was; a part read in one place lands where it is shown,
// cut to the content.
TEST(HeadlessWindow, WhatIsReadBackAndShownAgainIsUnchanged)
{
    constexpr i32 kSide = 256;
    vWindowHeadless window;
    ASSERT_TRUE(window.Create(kSide, kSide, false));
    std::vector<u32> image(size_t(kSide) * kSide);
    // The row sets alpha and the column sets colour. Column 100 has red 100, green 155 and blue
    // 700 & 255 = 188.
    for (i32 a = 0; a < kSide; ++a)
        for (i32 c = 0; c < kSide; ++c)
            image[size_t(a) * kSide + size_t(c)] = u32(a) << 24 | u32(c) << 16 | u32(255 - c) << 8 | u32(c * 7 & 255);
    const CIntRect whole(0, 0, kSide, kSide);
    window.Present(image.data(), kSide, kSide, kSide, whole);
    // A copy, because the window is overwritten below. Later comparisons use it and not the image:
    // premultiplying loses colour at low alpha, and in row 0 all of it, so the original values
    // can't be recovered, only what was shown.
    const std::vector<u32> shown = window.GetPixels();

    std::vector<u32> kept(size_t(kSide) * kSide);
    ASSERT_TRUE(window.ReadShown(whole, kept.data(), kSide));
    // An opaque colour over the whole window, so pixels that PresentAt failed to restore would
    // stand out.
    const std::vector<u32> blank(size_t(kSide) * kSide, 0xFF102030);
    window.Present(blank.data(), kSide, kSide, kSide, whole);
    window.PresentAt(kept.data(), kSide, whole);
    EXPECT_TRUE(window.GetPixels() == shown);

    const CIntRect part(10, 20, 74, 84);
    std::vector<u32> cut(size_t(part.Width()) * size_t(part.Height()));
    ASSERT_TRUE(window.ReadShown(part, cut.data(), part.Width()));
    // Same 64 by 64 size as the part, but reaching past the right and bottom edges at 256, so only
    // 36 columns and 26 rows land. The buffer's stride stays 64 despite the cut.
    const CIntRect landing(220, 230, 284, 294);
    window.PresentAt(cut.data(), part.Width(), landing);
    EXPECT_EQ(window.redrawn.back(), CIntRect(220, 230, kSide, kSide));
    for (i32 y = 0; y < kSide; ++y) {
        for (i32 x = 0; x < kSide; ++x) {
            // No right or bottom test is needed, as the landing runs beyond both edges.
            const bool landed = x >= landing.left && y >= landing.top;
            // Maps a landed pixel back to where it was read: window pixel (255, 255) must show
            // what was at (45, 45). Elsewhere the earlier restored content must remain.
            const u32 expected = landed ? shown[size_t(y - landing.top + part.top) * kSide + size_t(x - landing.left + part.left)]
                                        : shown[size_t(y) * kSide + size_t(x)];
            ASSERT_EQ(window.GetPixel(x, y), expected) << x << "," << y;
        }
    }
    // A rectangle that leaves the content is refused, not cut as PresentAt does.
    EXPECT_FALSE(window.ReadShown(CIntRect(200, 200, 300, 300), kept.data(), kSide));
}

// Scroll copies in all four directions, overlapping their source, against
// NumPy's slice assignment.
TEST(HeadlessWindow, CopyWithinMovesPixelsAsASliceCopyWould)
{
    // The source's top left corner moves to `to`, even when that corner lies outside the window.
    struct Case {
        CIntRect source;
        CIntPoint to;
    };
    // The first four shift down, up, right, and left with a little down, each overlapping itself.
    // The last two need clipping. In the fifth the offset is (60, 35), so the source shrinks to
    // columns 0 to 40 and rows 0 to 25, landing at columns 60 to 100 and rows 35 to 60.
    const Case cases[] = {
        { { 10, 10, 90, 50 }, { 10, 20 } },
        { { 10, 10, 90, 50 }, { 10, 0 } },
        { { 10, 10, 90, 50 }, { 25, 10 } },
        { { 10, 10, 90, 50 }, { 0, 13 } },
        { { -20, -5, 50, 30 }, { 40, 30 } },
        { { 0, 0, 100, 60 }, { 70, 50 } },
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.left << "," << c.source.top << " to " << c.to.x << "," << c.to.y);
        vWindowHeadless window;
        ASSERT_TRUE(window.Create(100, 60, false));
        std::vector<u32> image = RandomImage(100, 60, 11);
        // Opaque pixels pass through Present unchanged, so the raw image written for NumPy equals
        // the window's content before the copy.
        for (u32& p : image)
            p |= 0xFF000000;
        window.Present(image.data(), 100, 100, 60, CIntRect(0, 0, 100, 60));
        window.CopyWithin(c.source, c.to);
        std::string in = folder.Path("before.raw");
        std::string out = folder.Path("after.raw");
        ASSERT_TRUE(WriteFileText(in, Bytes(image)));
        // The slice is copied before it is assigned, so the expected result never reads a pixel
        // the move has already overwritten.
        ASSERT_TRUE(PythonSucceeds(R"(
import sys
import numpy as np
a = np.frombuffer(open(sys.argv[1], 'rb').read(), dtype=np.uint32).reshape(60, 100).copy()
l, t, r, b, x, y = map(int, sys.argv[3:9])
# Clip the source to the image, then to where it lands inside the image.
dx, dy = x - l, y - t
l2, t2 = max(l, 0, -dx), max(t, 0, -dy)
r2, b2 = min(r, 100, 100 - dx), min(b, 60, 60 - dy)
if l2 < r2 and t2 < b2:
    a[t2 + dy:b2 + dy, l2 + dx:r2 + dx] = a[t2:b2, l2:r2].copy()
open(sys.argv[2], 'wb').write(a.tobytes())
)", { in, out, std::to_string(c.source.left), std::to_string(c.source.top), std::to_string(c.source.right),
                std::to_string(c.source.bottom), std::to_string(c.to.x), std::to_string(c.to.y) }));
        std::string expected = ReadFileText(out);
        EXPECT_TRUE(Bytes(window.GetPixels()) == expected);
    }
}

TEST(HeadlessWindow, GeometryTitleAndStates)
{
    vWindowHeadless window;
    // A title is refused until the window has been created, and a second Create is refused as
    // well.
    EXPECT_FALSE(window.SetTitle("early"));
    ASSERT_TRUE(window.Create(1024, 768, true));
    EXPECT_FALSE(window.Create(10, 10, true));
    // The work area is the screen less its top 24 rows.
    window.SetScreen(CIntRect(0, 0, 1280, 800), CIntRect(0, 24, 1280, 800));
    EXPECT_EQ(window.GetScreenRect(), CIntRect(0, 0, 1280, 800));
    EXPECT_EQ(window.GetWorkArea().top, 24);
    EXPECT_TRUE(window.SetTitle("Velmora"));
    EXPECT_EQ(window.GetTitle(), "Velmora");
    // Screen coordinates with exclusive right and bottom: 1152 - 128 gives the width of 1024.
    window.SetContentRect(CIntRect(128, 128, 1152, 896));
    EXPECT_EQ(window.GetContentOrigin(), CIntPoint(128, 128));
    EXPECT_EQ(window.GetContentWidth(), 1024);
    window.SetVisible(true);
    // The pointer is placed in screen coordinates too. Column 130 is inside content that starts at
    // 128, while 127 below is just left of it.
    window.WarpPointer(CIntPoint(130, 140));
    EXPECT_TRUE(window.IsPointerInside());
    window.WarpPointer(CIntPoint(127, 140));
    EXPECT_FALSE(window.IsPointerInside());
    window.SetFullScreen(true);
    window.SetIconified(true);
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_TRUE(window.IsIconified());
    window.Destroy();
    EXPECT_FALSE(window.IsCreated());
    // Full screen was still set when Destroy was called, so this shows that the state is cleared
    // with the window.
    EXPECT_FALSE(window.IsFullScreen());
}

TEST(DropList, OnlyLocalFilesInDropOrder)
{
    // Covers a comment line, a percent-encoded space, a web address, a file on localhost, which
    // counts as local, a file on another host, plain text, and a UTF-8 letter encoded as two
    // escapes.
    const std::string list = "# dragged from a file manager\r\n"
                             "file:///home/ann/b%20c.png\r\n"
                             "https://example.org/picture.png\r\n"
                             "file://localhost/tmp/a.jpg\r\n"
                             "file://faraway.example/etc/passwd\r\n"
                             "some dragged text\r\n"
                             "file:///tmp/caf%C3%A9.psd\r\n";
    EXPECT_EQ(PathsOfUriList(list),
        (std::vector<std::string> { "/home/ann/b c.png", "/tmp/a.jpg", "/tmp/caf\xC3\xA9.psd" }));
    EXPECT_TRUE(PathsOfUriList("just text").empty());
    EXPECT_TRUE(PathsOfUriList("").empty());
}

TEST(HeadlessWindow, DropsReachTheSink)
{
    vWindowHeadless window;
    RecordingSink sink;
    ASSERT_TRUE(window.Create(10, 10, true));
    window.SetSink(&sink);
    window.InjectDrop("file:///tmp/one.png\r\nfile:///tmp/two.png\r\n");
    window.InjectDrop("text only");
    // One drop makes one call to the sink, however many files it holds. A drop without files is
    // still delivered, with an empty list.
    ASSERT_EQ(sink.drops.size(), 2u);
    EXPECT_EQ(sink.drops[0], (std::vector<std::string> { "/tmp/one.png", "/tmp/two.png" }));
    EXPECT_TRUE(sink.drops[1].empty());
}
