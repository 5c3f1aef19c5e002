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
        i32 w = i32(std::ceil(kW / zoom)) + 2, h = i32(std::ceil(kH / zoom)) + 2;
        canvas.SetSize(w, h);
        u32 seed = 5;
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                canvas.displayImage->PixelRow(y)[x] = 0xFF000000u | (seed >> 8);
            }
        canvas.zoom = zoom;
        canvas.rotation = turns;
        i32 vw = i32(std::lround(w * zoom)), vh = i32(std::lround(h * zoom));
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

void BM_Cairo(benchmark::State& state, f32 zoom, f32 turns)
{
    Scene scene(zoom, turns);
    CImage& image = *scene.canvas.displayImage;
    cairo_surface_t* source = cairo_image_surface_create_for_data(image.pixels, CAIRO_FORMAT_ARGB32, image.width,
        image.height, image.width * 4);
    cairo_surface_t* target = cairo_image_surface_create_for_data(scene.target.pixels, CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
    cairo_t* cr = cairo_create(target);
    const CIntRect& v = scene.canvas.viewRect;
    for (auto _ : state) {
        cairo_save(cr);
        cairo_translate(cr, (v.left + v.right) / 2, (v.top + v.bottom) / 2);
        cairo_rotate(cr, 2 * M_PI * turns);
        cairo_translate(cr, -(v.right - v.left) / 2, -(v.bottom - v.top) / 2);
        cairo_scale(cr, zoom, zoom);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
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
BENCHMARK_CAPTURE(BM_ViewRender, zoom2, 2.0f, 0.0f);
BENCHMARK_CAPTURE(BM_Cairo, zoom2, 2.0f, 0.0f);
BENCHMARK_CAPTURE(BM_ViewRender, turn30, 1.0f, 1.0f / 12.0f);
BENCHMARK_CAPTURE(BM_Cairo, turn30, 1.0f, 1.0f / 12.0f);
