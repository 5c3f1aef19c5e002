#include <gtest/gtest.h>

#include <algorithm>

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Canvas/ScaleZoom.h"
#include "Document/View/ViewFixture.h"

// One zoom curve for a scale setting, read by the canvas when it shows the
// placed tracing image and by the crayon preview for its paper grain; the
// tracing controls' preview reads it too (tested with the pane).

namespace {

// The curve as the settings describe it, written out here on its own.
f64 Expected(f64 s)
{
    const f64 q = s * s;
    return q < 0.25 ? 2.0 * q + 0.5 : 1.0 + 3.0 * (q - 0.25) / 0.75;
}

struct Point {
    f32 s;
    f64 k;
};

// The three fixed points, and samples on both sides of the bend.
const Point kPoints[] = { { 0.0f, 0.5 }, { 0.5f, 1.0 }, { 1.0f, 4.0 }, { 0.001f, Expected(0.001) },
    { 0.25f, Expected(0.25) }, { 0.4999f, Expected(0.4999) }, { 0.75f, Expected(0.75) } };

class TracingZoom : public ViewFixture {};

}

TEST(ScaleZoom, TheCurveAndTheGrainStepFollowIt)
{
    for (const Point& p : kPoints) {
        SCOPED_TRACE(p.s);
        EXPECT_NEAR(ZoomOfScale(p.s), p.k, 1e-5 * p.k);
        EXPECT_NEAR(f64(CProxyCanvas::GrainStep(p.s)), 65536.0 / p.k, 1.0);
    }
    EXPECT_EQ(CProxyCanvas::GrainStep(0.5f), 65536);
    EXPECT_EQ(CProxyCanvas::GrainStep(1.0f), 16384);
    EXPECT_EQ(CProxyCanvas::GrainStep(0.0f), 131072);
}

// A white 40 × 30 tracing image placed over a black 300 × 200 painting at
// 100 %: the view shows it k times its size, centred.
TEST_F(TracingZoom, ThePlacedImageShowsAtTheScalesZoom)
{
    Show(300, 200, 0, 0);
    for (i32 y = 0; y < 200; ++y)
        std::fill(canvas.displayImage->PixelRow(y), canvas.displayImage->PixelRow(y) + 300, 0xFF000000u);
    CImage* tracing = new CImage(40, 30);
    for (i32 y = 0; y < 30; ++y)
        std::fill(tracing->PixelRow(y), tracing->PixelRow(y) + 40, 0xFFFFFFFFu);
    canvas.tracingImage = tracing;
    canvas.tracingMode = 3;
    canvas.tracingOpacity = 1.0f;
    canvas.tracingVisible = 1;
    CImage target(800, 600);
    for (const Point& p : { kPoints[0], kPoints[1], kPoints[2], kPoints[6] }) {
        SCOPED_TRACE(p.s);
        canvas.tracingScale = p.s;
        ASSERT_EQ(CCanvas::ViewRenderProc(&canvas, view, CIntRect(0, 0, 800, 600), &target, 255), eSuccess);
        CIntRect lit(800, 600, 0, 0);
        for (i32 y = 0; y < 200; ++y) {
            for (i32 x = 0; x < 300; ++x) {
                if ((target.PixelRow(y)[x] & 0xFF) > 60) {
                    lit.left = std::min(lit.left, x);
                    lit.top = std::min(lit.top, y);
                    lit.right = std::max(lit.right, x + 1);
                    lit.bottom = std::max(lit.bottom, y + 1);
                }
            }
        }
        // The image's rim fades out over one image pixel (k view pixels)
        // beyond its edges.
        EXPECT_NEAR(lit.right - lit.left, 40.0 * p.k, p.k + 1.0);
        EXPECT_NEAR(lit.bottom - lit.top, 30.0 * p.k, p.k + 1.0);
        EXPECT_NEAR((lit.left + lit.right) / 2.0, 150.0, 2.0);
        EXPECT_NEAR((lit.top + lit.bottom) / 2.0, 100.0, 2.0);
    }
    canvas.tracingImage = nullptr;
    delete tracing;
}
