/*
 * Times drawing one picture through the image widget and turning another through the rotating
 * widget, each beside a second library given the same pixels. DrawImageWidget serves both the
 * plain and the run-length benchmark, and the cairo one blends the same bands, taken from Picture,
 * over the same background colour. TurnSource supplies the picture for the turning benchmark and
 * for the raw file that the Pillow script reads. Pictures, surfaces and widgets are set up before
 * the timed loops, so the loops hold only drawing.
 */
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <sstream>
#include <string>

#include "PillowFigures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Kinds/CRotaterWidget.h"

// The image widget's drawing of a window-sized picture, plain and from its
// runs, at full and half opacity, against cairo's OVER of the same picture
// in the same run; and the turning widget's redraw against Pillow's affine
// transform (bench/pillow_affine.py).

namespace {

constexpr i32 kWidth = 1024;
constexpr i32 kHeight = 768;

// Soft bands of colour under an alpha that varies in long runs, as
// interface pictures do: worth run-length coding.
void Paint(CImage& image)
{
    for (i32 y = 0; y < image.height; ++y) {
        for (i32 x = 0; x < image.width; ++x) {
            // Bands are 64 pixels wide and repeat every 192: x from 0 to 63 is opaque, 64 to 127
            // clear, 128 to 191 has alpha 128. Blue is constant and green changes every 16
            // columns, so each row falls into runs of 16 equal pixels.
            u32 alpha = (x / 64) % 3 == 0 ? 255u : ((x / 64) % 3 == 1 ? 0u : 128u);
            image.PixelRow(y)[x] = (alpha << 24) | (u32(y / 8 & 0xFF) << 16) | (u32(x / 16 & 0xFF) << 8) | 0x60;
        }
    }
}

CImage& Picture()
{
    static CImage image(kWidth, kHeight);
    static bool painted = false;
    if (!painted) {
        Paint(image);
        painted = true;
    }
    return image;
}

void DrawImageWidget(benchmark::State& state, bool compressed)
{
    const u32 opacity = u32(state.range(0));
    CImWidget widget;
    CImage* image = new CImage(kWidth, kHeight);
    Paint(*image);
    // Both checks are needed: an image left uncompressed would have the run-length benchmark time
    // the plain drawing under the wrong name. The widget has not been given the image yet, so this
    // path deletes it.
    if (compressed && (image->Compress() != eSuccess || !image->IsCompressed())) {
        state.SkipWithError("the picture did not compress");
        delete image;
        return;
    }
    widget.SetImage(image, 0, 0);
    CImage target(kWidth, kHeight);
    CIntRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        // Restores the opaque background so that every pass blends over the same pixels, not over
        // the last result. The fill is inside the timing, as cairo's own fill is.
        CImNav(&target).Fill(0xFF203040);
        widget.Render(all, &target, opacity);
        benchmark::DoNotOptimize(target.pixels);
    }
}

void BM_ImageWidgetPlain(benchmark::State& state)
{
    DrawImageWidget(state, false);
}
BENCHMARK(BM_ImageWidgetPlain)->Arg(255)->Arg(127)->Unit(benchmark::kMillisecond);

void BM_ImageWidgetRunLength(benchmark::State& state)
{
    DrawImageWidget(state, true);
}
BENCHMARK(BM_ImageWidgetRunLength)->Arg(255)->Arg(127)->Unit(benchmark::kMillisecond);

// The reference: the same picture premultiplied into a cairo surface and
// painted OVER an opaque fill at the same opacity.
void BM_CairoOverSamePicture(benchmark::State& state)
{
    // Maps opacity to cairo's scale so that 255 gives exactly 1.0 and 127 gives 128 / 256 = 0.5.
    const double alpha = (double(state.range(0)) + 1.0) / 256.0;
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    unsigned char* data = cairo_image_surface_get_data(source);
    int stride = cairo_image_surface_get_stride(source);
    const CImage& picture = Picture();
    for (i32 y = 0; y < kHeight; ++y) {
        // The stride is in bytes and chosen by cairo, so rows are found through it and not through
        // the width.
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (i32 x = 0; x < kWidth; ++x) {
            CPixel p = picture.PixelRow(y)[x];
            u32 a = p >> 24;
            // Cairo's ARGB32 holds premultiplied colour. Adding 127 rounds to nearest: 96 at alpha
            // 128 gives 12415 / 255 = 48, and alpha 0 gives 0.
            auto pre = [a](u32 c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
        }
    }
    // Cairo must be told that the pixels were written behind its back before it uses the surface
    // as a source.
    cairo_surface_mark_dirty(source);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 0x20 / 255.0, 0x30 / 255.0, 0x40 / 255.0);
        cairo_paint(cr);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_paint_with_alpha(cr, alpha);
        // Finishes any pending drawing, so its cost falls inside the iteration.
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
}
BENCHMARK(BM_CairoOverSamePicture)->Arg(255)->Arg(127)->Unit(benchmark::kMillisecond);

// Makes a new image on every call, which the caller must pass on or delete.
CImage* TurnSource()
{
    CImage* image = new CImage(600, 500);
    for (i32 y = 0; y < 500; ++y) {
        for (i32 x = 0; x < 600; ++x)
            image->PixelRow(y)[x] = 0xFF000000u | u32((x * 7) & 0xFF) << 16 | u32((y * 5) & 0xFF) << 8 | u32(x ^ y);
    }
    return image;
}

// A 600 × 500 picture turned by 30 degrees into a widget of its size.
void BM_RotaterTurn600x500(benchmark::State& state)
{
    CRotaterWidget widget;
    widget.SetSize(600, 500, 0);
    widget.SetSourceImage(TurnSource(), 0);
    // The angle is in radians: pi / 6.
    widget.angle = 0.5235988f;
    for (auto _ : state) {
        // Raised again before each update, so that every iteration asks for a new redraw.
        widget.needsRedraw = 1;
        widget.UpdateImage();
        benchmark::DoNotOptimize(widget.GetImage()->pixels);
    }
}
BENCHMARK(BM_RotaterTurn600x500)->Unit(benchmark::kMillisecond);

void BM_PillowAffine600x500(benchmark::State& state)
{
    std::string script = std::string(VELMORA_SOURCE_DIR) + "/bench/pillow_affine.py";
    TempFolder folder;
    CImage* image = TurnSource();
    // Bare pixels, 600 * 500 * 4 = 1,200,000 bytes, with no header to tell the size.
    bool written = WriteFileBytes(folder.Path("turn.raw"), image->pixels, size_t(600) * 500 * 4);
    delete image;
    if (!written) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    pillow_figures::RunAsCounters(state, script, { folder.Path() });
}
BENCHMARK(BM_PillowAffine600x500)->Iterations(1)->Unit(benchmark::kMillisecond);

}
