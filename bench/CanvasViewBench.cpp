/*
 * Each benchmark builds its own canvas with a noise-filled display image just larger than the
 * target, outside the timed loop. The view is then drawn through CCanvas::ViewRenderProc, or the
 * same pixels go through cairo or memcpy, so the timings can be set side by side. A second group,
 * at zoom 0.25, measures the sums the canvas keeps for reduced views: DisplayImageChanged reports
 * a changed area, and the next render or Refresh takes its sums again.
 */
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Vorlik/Imaging/Images/CImage.h"

// The canvas view drawn whole at 1024 × 768, beside a memcpy of the same
// bytes and cairo drawing the display image with the same matrix
// (bilinear), in the same run.

namespace {

constexpr int kW = 1024;
constexpr int kH = 768;

struct Scene {
    CCanvas canvas;
    CImage target;
    Scene(f32 zoom, f32 turns)
    {
        canvas.Init();
        // The painting is sized from the zoom so that, unturned, it covers the whole target: at
        // 0.25 it is 4098 × 3074, at 2 it is 514 × 386.
        i32 w = i32(std::ceil(kW / zoom)) + 2, h = i32(std::ceil(kH / zoom)) + 2;
        canvas.SetSize(w, h);
        u32 seed = 5;
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) {
                // A fixed seed and wrapping unsigned arithmetic give the same noise in every run.
                seed = seed * 1664525u + 1013904223u;
                // The shift leaves 24 bits, so alpha stays 255 and the pixels are also valid as
                // cairo's premultiplied ARGB32.
                canvas.displayImage->PixelRow(y)[x] = 0xFF000000u | (seed >> 8);
            }
        canvas.zoom = zoom;
        canvas.rotation = turns;
        i32 vw = i32(std::lround(w * zoom)), vh = i32(std::lround(h * zoom));
        // The right edge is left plus vw, not centre plus vw / 2, which would lose a pixel of an
        // odd size: at zoom 0.25 vw is 1025 and the rectangle runs from 0 to 1025.
        canvas.viewRect = CIntRect(kW / 2 - vw / 2, kH / 2 - vh / 2, kW / 2 - vw / 2 + vw, kH / 2 - vh / 2 + vh);
        target.SetSize(kW, kH);
    }
};

void BM_ViewRender(benchmark::State& state, f32 zoom, f32 turns)
{
    Scene scene(zoom, turns);
    for (auto _ : state) {
        CCanvas::ViewRenderProc(&scene.canvas, nullptr, CIntRect(0, 0, kW, kH), &scene.target, 255);
        benchmark::DoNotOptimize(scene.target.pixels);
    }
    state.SetBytesProcessed(i64(state.iterations()) * kW * kH * 4);
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<u8> from(size_t(kW) * kH * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * kW * kH * 4);
}

// memcpy of the display image that zoom 0.25 averages: the bytes an exact
// reduction straight from the display image must read.
void BM_MemcpySource(benchmark::State& state)
{
    Scene scene(0.25f, 0.0f);
    const CImage& image = *scene.canvas.displayImage;
    size_t bytes = size_t(image.width) * size_t(image.height) * 4;
    std::vector<u8> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), image.pixels, bytes);
        benchmark::DoNotOptimize(to.data());
    }
    // Counts the source's bytes, about 50 MB a pass against the view's 3 MB, so compare this with
    // the zoom 0.25 view by time, not by rate.
    state.SetBytesProcessed(i64(state.iterations()) * i64(bytes));
}

// The first zoom-0.25 view after the whole display image changed (a new
// painting, an open, a whole render): every kept sum is taken again.
void BM_ViewRenderAfterWholeChange(benchmark::State& state)
{
    Scene scene(0.25f, 0.0f);
    const CImage& image = *scene.canvas.displayImage;
    for (auto _ : state) {
        scene.canvas.DisplayImageChanged(CIntRect(0, 0, image.width, image.height));
        CCanvas::ViewRenderProc(&scene.canvas, nullptr, CIntRect(0, 0, kW, kH), &scene.target, 255);
        benchmark::DoNotOptimize(scene.target.pixels);
    }
    state.SetBytesProcessed(i64(state.iterations()) * kW * kH * 4);
}

// What keeping the sums costs per dab: a 300 × 300 rectangle of the
// display image changed and its cells summed again, beside copying the
// same rectangle's rows, which the renderer writes anyway. Dabs land at
// unaligned places across the image.
constexpr i32 kDab = 300;

void BM_LevelDabUpkeep(benchmark::State& state)
{
    Scene scene(0.25f, 0.0f);
    const CImage& image = *scene.canvas.displayImage;
    CCanvasViewLevel& level = scene.canvas.viewLevel;
    // Takes all the sums before timing, so that a pass pays only for its own dab.
    level.Refresh(&image, 0, 1 << 20, 0, 1 << 20);
    i32 k = 0;
    for (auto _ : state) {
        // With a 4098 × 3074 image x stays within 37 to 3794 and y within 11 to 2764, so the dab
        // never leaves the image.
        i32 x = 37 + (k * 613) % (image.width - kDab - 40), y = 11 + (k * 397) % (image.height - kDab - 20);
        ++k;
        CIntRect dab(x, y, x + kDab, y + kDab);
        scene.canvas.DisplayImageChanged(dab);
        // Rounds outwards to whole cells of 4 pixels: a dab from x 37 to 337 touches cells 9 up
        // to, not including, 85.
        level.Refresh(&image, dab.left / 4, (dab.right + 3) / 4, dab.top / 4, (dab.bottom + 3) / 4);
        benchmark::DoNotOptimize(level.CellRow(0));
    }
    state.SetBytesProcessed(i64(state.iterations()) * kDab * kDab * 4);
}

void BM_MemcpyDab(benchmark::State& state)
{
    Scene scene(0.25f, 0.0f);
    const CImage& image = *scene.canvas.displayImage;
    std::vector<CPixel> to(size_t(kDab) * kDab);
    i32 k = 0;
    for (auto _ : state) {
        // The same sequence of places as in BM_LevelDabUpkeep; change both together.
        i32 x = 37 + (k * 613) % (image.width - kDab - 40), y = 11 + (k * 397) % (image.height - kDab - 20);
        ++k;
        for (i32 r = 0; r < kDab; ++r)
            std::memcpy(to.data() + size_t(r) * kDab, image.PixelRow(y + r) + x, kDab * sizeof(CPixel));
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * kDab * kDab * 4);
}

void BM_Cairo(benchmark::State& state, f32 zoom, f32 turns)
{
    Scene scene(zoom, turns);
    CImage& image = *scene.canvas.displayImage;
    // cairo draws straight from and into the scene's pixels, so the surfaces must be destroyed
    // before the scene is.
    cairo_surface_t* source = cairo_image_surface_create_for_data(image.pixels, CAIRO_FORMAT_ARGB32, image.width,
        image.height, image.width * 4);
    cairo_surface_t* target = cairo_image_surface_create_for_data(scene.target.pixels, CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
    cairo_t* cr = cairo_create(target);
    const CIntRect& v = scene.canvas.viewRect;
    for (auto _ : state) {
        cairo_save(cr);
        // Turns the painting about the centre of viewRect; unturned, its corner lands on the
        // rectangle's left and top.
        cairo_translate(cr, (v.left + v.right) / 2, (v.top + v.bottom) / 2);
        cairo_rotate(cr, 2 * M_PI * turns);
        cairo_translate(cr, -(v.right - v.left) / 2, -(v.bottom - v.top) / 2);
        cairo_scale(cr, zoom, zoom);
        cairo_set_source_surface(cr, source, 0, 0);
        // The filter belongs to the pattern made by the line before, so it has to be set again
        // each pass.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        // Replaces the target instead of blending, so target pixels outside a turned painting are
        // cleared.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(scene.target.pixels);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    state.SetBytesProcessed(i64(state.iterations()) * kW * kH * 4);
}

}

BENCHMARK(BM_Memcpy);
BENCHMARK_CAPTURE(BM_ViewRender, zoom1, 1.0f, 0.0f);
BENCHMARK_CAPTURE(BM_ViewRender, zoom025, 0.25f, 0.0f);
BENCHMARK_CAPTURE(BM_Cairo, zoom025, 0.25f, 0.0f);
BENCHMARK(BM_MemcpySource);
BENCHMARK(BM_ViewRenderAfterWholeChange);
BENCHMARK(BM_LevelDabUpkeep);
BENCHMARK(BM_MemcpyDab);
BENCHMARK_CAPTURE(BM_ViewRender, zoom05, 0.5f, 0.0f);
BENCHMARK_CAPTURE(BM_Cairo, zoom05, 0.5f, 0.0f);
BENCHMARK_CAPTURE(BM_ViewRender, zoom03, 0.3f, 0.0f);
BENCHMARK_CAPTURE(BM_Cairo, zoom03, 0.3f, 0.0f);
BENCHMARK_CAPTURE(BM_ViewRender, zoom2, 2.0f, 0.0f);
BENCHMARK_CAPTURE(BM_Cairo, zoom2, 2.0f, 0.0f);
// Rotation is in whole turns: 1/12 is 30 degrees.
BENCHMARK_CAPTURE(BM_ViewRender, turn30, 1.0f, 1.0f / 12.0f);
BENCHMARK_CAPTURE(BM_Cairo, turn30, 1.0f, 1.0f / 12.0f);
