/*
 * Times widget effects and the comparable cairo or blur work on images of about the same size.
 * Effects are configured and attached to a widget before the loop, which then repeats just the
 * update, blur, render or paint. The two shadow cases share one setup, and the gradient and cairo
 * pattern cases are thin wrappers round a common body. Where items are reported they are pixels,
 * so rates compare even when areas differ. The last case instead draws a widget with three effects
 * through its root.
 */
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstring>

#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectBorder.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectShadow.h"

// The widget effects against references timed in the same run: a shadow's
// silhouette rebuild against the blur alone on the same work image, the
// shadow's mask drawing against cairo's A8 mask, the gradients against
// cairo's patterns, and a whole panel against the frame budget.

namespace {

constexpr i32 kW = 600;
constexpr i32 kH = 450;

// Hands its own image to the effect as the source to work from. The image is borrowed and has to
// outlive the widget's use of it.
class ImageWidget final : public CCoWidget {
public:
    CImage* image { nullptr };

    eResult UpdateEffect(CWidgetEffectBase* effect, u32 redraw) override
    {
        // A failed update returns at once, leaving the area and the screen as they were. After a
        // success the area is recomputed before the redraw is requested, as the effect may now
        // reach elsewhere.
        eResult result = effect->Update(image);
        if (result != eSuccess)
            return result;
        RecalcEffectArea();
        InvalidateVisible(redraw);
        return eSuccess;
    }
};

// A rounded silhouette: opaque inside, soft at the corners.
void FillSilhouette(CImage& image)
{
    CImNav nav(&image);
    for (i32 y = 0; y < nav.height; ++y) {
        for (i32 x = 0; x < nav.width; ++x) {
            // Distance into the 40-pixel band at either side, 0 between them. At width 600, x = 0
            // gives 40, x = 39 gives 1, x = 560 gives 1 and x = 599 gives 40, so both sides mirror
            // each other.
            i32 dx = x < 40 ? 40 - x : (x >= nav.width - 40 ? x - nav.width + 41 : 0);
            i32 dy = y < 40 ? 40 - y : (y >= nav.height - 40 ? y - nav.height + 41 : 0);
            // Outside a circle of radius 40 (1600 is 40 squared) alpha is 0, otherwise 255, with
            // nothing between. Pixel (12, 12) gives 28² + 28² = 1568 and is opaque; (0, 0) gives
            // 3200 and is clear.
            i32 alpha = dx * dx + dy * dy >= 1600 ? 0 : 255;
            nav.Row32(y)[x] = u32(alpha) << 24 | 0x808080;
        }
    }
}

// Members are destroyed in reverse order, so the widget goes before the image it points to. Keep
// image declared above widget.
struct ShadowSetup {
    CImage image { kW, kH };
    ImageWidget widget;
    CWidgetEffectShadow* shadow { new CWidgetEffectShadow };
    // The extra 60 pixels and the offsets of 30 leave a margin of 30 on every side for a shadow
    // reaching past the image.
    CImage target { kW + 60, kH + 60 };

    ShadowSetup()
    {
        FillSilhouette(image);
        widget.rect = CIntRect(0, 0, kW, kH);
        widget.image = &image;
        // Comes after rect and image are set, so both are in place when the effect first needs
        // them.
        widget.SetEffect(shadow, 0, 0);
        target.offsetX = 30;
        target.offsetY = 30;
        CImNav nav(&target);
        nav.Fill(0xFFFFFFFF);
    }
};

// No radius is set here, so the effect's default applies. The blur reference passes 7 explicitly,
// and the two compare only while these agree.
void BM_ShadowUpdateRadius7(benchmark::State& state)
{
    ShadowSetup s;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.shadow->Update(&s.image));
}
BENCHMARK(BM_ShadowUpdateRadius7)->Unit(benchmark::kMillisecond);

// The blur alone on the same (w + 2d) × (h + 2d) work image.
void BM_BlurImageHalfWorkImage(benchmark::State& state)
{
    // 630 × 480, which is d = 15 on each side.
    CImage work(kW + 30, kH + 30);
    {
        CImNav nav(&work);
        nav.Fill(0x0000FFFF);
    }
    // The same image is blurred again each time without being refilled.
    for (auto _ : state)
        benchmark::DoNotOptimize(BlurImageHalf(&work, 7.0f, 0));
}
BENCHMARK(BM_BlurImageHalfWorkImage)->Unit(benchmark::kMillisecond);

void BM_ShadowMaskRender(benchmark::State& state)
{
    ShadowSetup s;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.shadow->Render(s.shadow->bounds, &s.target, 255));
    // Counts the pixels of the shadow's bounds, margin included, rather than those of the image.
    state.SetItemsProcessed(state.iterations() * s.shadow->bounds.Width() * s.shadow->bounds.Height());
}
BENCHMARK(BM_ShadowMaskRender)->Unit(benchmark::kMillisecond);

void BM_CairoMaskSurfaceA8(benchmark::State& state)
{
    const int w = kW + 30;
    const int h = kH + 30;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may work from stale contents.
    cairo_surface_flush(mask);
    unsigned char* bytes = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    // Each row holds one coverage value, from 0 at the top through 127 at row 240 to 254 at the
    // last. Rows are stepped by stride because cairo may pad them.
    for (int y = 0; y < h; ++y)
        memset(bytes + y * stride, (y * 255) / h, size_t(w));
    cairo_surface_mark_dirty(mask);
    cairo_t* cr = cairo_create(target);
    for (auto _ : state) {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_mask_surface(cr, mask, 0, 0);
        cairo_surface_flush(target);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
    cairo_destroy(cr);
    cairo_surface_destroy(mask);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_CairoMaskSurfaceA8)->Unit(benchmark::kMillisecond);

// Type and angle are set before SetEffect, so the effect is attached already configured.
void GradientRender(benchmark::State& state, i32 type, f32 angle)
{
    CCoWidget widget;
    widget.rect = CIntRect(0, 0, kW, kH);
    CWidgetEffectGradient* g = new CWidgetEffectGradient;
    g->type = type;
    g->angle = angle;
    widget.SetEffect(g, 0, 0);
    CImage target(kW, kH);
    for (auto _ : state)
        benchmark::DoNotOptimize(g->Render(g->bounds, &target, 255));
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// The linear case is tilted a little, so its colour changes along both axes. The angular one has
// no cairo counterpart below.
void BM_GradientLinear(benchmark::State& state) { GradientRender(state, eGradientLinear, 0.1f); }
void BM_GradientRadial(benchmark::State& state) { GradientRender(state, eGradientRadial, 0.0f); }
void BM_GradientAngular(benchmark::State& state) { GradientRender(state, eGradientAngular, 0.0f); }
BENCHMARK(BM_GradientLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientRadial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientAngular)->Unit(benchmark::kMillisecond);

void CairoPatternPaint(benchmark::State& state, bool radial)
{
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    // Both patterns are built once, outside the timing. The radial one is centred in the 600 × 450
    // area, and its radius of 375 reaches exactly to the corners, as 300² + 225² = 375².
    cairo_t* cr = cairo_create(target);
    cairo_pattern_t* pattern = radial ? cairo_pattern_create_radial(300, 225, 0, 300, 225, 375)
                                      : cairo_pattern_create_linear(0, 0, 600, 120);
    cairo_pattern_add_color_stop_rgb(pattern, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgb(pattern, 1, 1, 1, 1);
    for (auto _ : state) {
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        cairo_surface_flush(target);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}

void BM_CairoLinearPaint(benchmark::State& state) { CairoPatternPaint(state, false); }
void BM_CairoRadialPaint(benchmark::State& state) { CairoPatternPaint(state, true); }
BENCHMARK(BM_CairoLinearPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoRadialPaint)->Unit(benchmark::kMillisecond);

// A panel with a shadow, a border and a radial gradient, drawn whole.
void BM_PanelWithEffectsWholeRender(benchmark::State& state)
{
    // The panel at (20, 20) leaves 20 pixels free at the left and top and 60 at the right and
    // bottom, room for the shadow.
    TestRootWidget root(kW + 80, kH + 80, 0xFFE0E0E0);
    CCoWidget* panel = new CCoWidget;
    panel->visible = 1;
    panel->colour = 0xFF405070;
    panel->axisX.position = 20;
    panel->axisY.position = 20;
    panel->axisX.size = f32(kW);
    panel->axisY.size = f32(kH);
    root.AddChild(panel, 0);
    panel->SetEffect(new CWidgetEffectShadow, 0, 0);
    // The border goes in at index 0 and the gradient at index 1, beside the shadow given to
    // SetEffect.
    panel->SetEffect2(new CWidgetEffectBorder, 0, 0);
    CWidgetEffectGradient* g = new CWidgetEffectGradient;
    g->type = eGradientRadial;
    g->blend = eEffectBlendOverlay;
    panel->SetEffect2(g, 1, 0);
    CImage whole;
    // Sized once to match the root, so that this allocation stays out of the timed loop.
    whole.SetSize(kW + 80, kH + 80);
    for (auto _ : state)
        benchmark::DoNotOptimize(root.RenderWholeInto(whole));
}
BENCHMARK(BM_PanelWithEffectsWholeRender)->Unit(benchmark::kMillisecond);

}
