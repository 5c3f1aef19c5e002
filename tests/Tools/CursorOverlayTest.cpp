// The cursor overlay: which pointer shows over the canvas for each tool,
// mode, button and key; how the outline is sized from the pressure curve;
// and the ring drawn as a lit tube exactly over the band NumPy computes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Document/Render/CVL3Renderer.h"
#include "Tools/Overlay/CVL2CursorManager.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/FakeAppServices.h"
#include "support/ManualClock.h"
#include "support/Oracles.h"
#include "support/ProbeTool.h"
#include "support/ShellCommands.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/StrokeRig.h"

namespace {
struct OverlayRig {
    FakeAppServices app;
    StrokeRig rig { 64, 64 };
    ProbeTool tool;
    ProbeTool eraser { kToolEraser };
    CVL2CursorManager overlay;
    CWidget view;
    OverlayRig(i32 id)
    {
        rig.canvas.viewWidget = &view;
        tool.toolID = id;
        rig.canvas.currentTool = &tool;
        rig.canvas.eraserTool = &eraser;
        overlay.HandleMessage(kCanvasCreatedMessage, nullptr, i64(&rig.canvas), 1);
    }
    ~OverlayRig() { SetEraserInProximity(0); }
};
}

TEST(CursorOverlay, PointerIdFollowsToolModeButtonsAndKeys)
{
    const struct {
        i32 tool;
        u32 mode, shape, left, right, option, control, eraser;
        i32 id;
    } cases[] = {
        { kToolCrayon, 0, 0, 0, 0, 0, 0, 0, kPointerOutline },
        { kToolCrayon, 1, 0, 0, 0, 0, 0, 0, 34 },
        { kToolCrayon, 1, 1, 0, 0, 0, 0, 0, 41 },
        { kToolPencil, 0, 0, 0, 0, 0, 0, 0, 34 },
        { kToolSampler, 0, 1, 1, 0, 0, 0, 0, 41 },
        { kToolMove, 1, 0, 0, 0, 0, 0, 0, 36 },
        { kToolRotate, 0, 0, 0, 0, 0, 0, 0, 37 },
        { kToolZoom, 0, 0, 0, 0, 0, 0, 0, 38 },
        { kToolZoom, 0, 0, 1, 0, 0, 0, 0, 0 },
        { kToolAirbrush, 0, 0, 1, 0, 0, 0, 0, 34 },
        { kToolGlitter, 0, 0, 0, 0, 0, 0, 0, kPointerOutline },
        { kToolCrayon, 0, 0, 0, 0, 1, 0, 0, 34 },
        { kToolOil, 0, 0, 0, 1, 0, 0, 0, 0 },
        { kToolOil, 0, 0, 1, 0, 0, 1, 0, 0 },
        // The pen's eraser end shows the eraser's outline over a pencil.
        { kToolPencil, 0, 0, 0, 0, 0, 0, 1, kPointerOutline },
    };
    for (const auto& c : cases) {
        OverlayRig r(c.tool);
        u32 mode = c.mode;
        r.overlay.HandleMessage(kPointerModeMessage, nullptr, i64(&mode), 1);
        r.overlay.SetPointerShape(c.shape);
        r.app.lButtonDown = c.left;
        r.app.rButtonDown = c.right;
        r.app.optionDown = c.option;
        r.app.controlDown = c.control;
        SetEraserInProximity(c.eraser);
        i32 id = -99;
        r.overlay.HandleMessage(kPointerIDQueryMessage, &r.view, i64(&id), 0);
        EXPECT_EQ(id, c.id) << "tool " << c.tool << " mode " << c.mode << " left " << c.left << " right " << c.right
                            << " option " << c.option << " eraser " << c.eraser;
        u32 read = 7;
        r.overlay.HandleMessage(kPointerModeMessage, nullptr, i64(&read), 0);
        EXPECT_EQ(read, c.mode);
    }
    // Without a canvas nobody answers, nor for another widget than the view.
    CVL2CursorManager lone;
    i32 id = -99;
    lone.HandleMessage(kPointerIDQueryMessage, nullptr, i64(&id), 0);
    EXPECT_EQ(id, -99);
    OverlayRig r(kToolCrayon);
    CWidget other;
    r.overlay.HandleMessage(kPointerIDQueryMessage, &other, i64(&id), 0);
    EXPECT_EQ(id, -99);
}

TEST(CursorOverlay, OutlineIsSizedThroughThePressureCurve)
{
    SKIP_IF_MISSING(MissingPython());
    const struct {
        f32 bias, response, zoom, size;
        i32 tool;
    } cases[] = { { 0.5f, 0.5f, 1.0f, 0.5f, kToolCrayon }, { 0.3f, 0.8f, 4.0f, 0.2f, kToolPen },
        { 0.7f, 0.1f, 2.0f, 0.9f, kToolOil }, { 0.5f, 0.5f, 0.5f, 0.05f, kToolChalk } };
    for (const auto& c : cases) {
        OverlayRig r(c.tool);
        SetPressureBias(c.bias);
        r.tool.SetPressureResponse(c.response);
        r.tool.pressureSized = true;
        r.tool.minSize = 2.0f;
        r.tool.maxSize = 60.0f * c.size;
        r.rig.canvas.zoom = c.zoom;
        std::string out = RunPythonCode(
            "import sys\nk, s, oil = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3] == '1'\n"
            "b = s / ((1 / k - 2) * (1 - s) + 1)\n"
            "if oil: g = 1.4 * b + 0.05 if b < 0.5 else min(1, 0.75 + 0.25 * (2 * b - 1))\n"
            "else: g = 1.9 * b + 0.05 if b < 0.5 else min(1.224, 1 + 2.74 * (2 * b - 1))\n"
            "print(min(max(g, 0), 1))\n",
            { std::to_string(c.bias), std::to_string(c.response), c.tool == kToolOil ? "1" : "0" });
        double g = std::stod(out);
        CStrokeSample sample(10.0f, 12.0f, 0.5f, 1.0f, 0.0f, 1);
        CVL2CursorManager::COutlineState s;
        bool shown = r.overlay.ComputeOutline(&sample, false, &s);
        f32 radius = f32(c.zoom * (2.0 + (60.0 * c.size - 2.0) * g) * 0.5);
        EXPECT_NEAR(s.radius, radius, 1e-4 * radius) << c.bias << " " << c.response;
        EXPECT_EQ(shown, radius >= 8.0f);
        EXPECT_EQ(s.toolID, radius >= 8.0f ? c.tool : -1);
        EXPECT_FLOAT_EQ(s.point.position.x, 10.0f * c.zoom);
        EXPECT_FLOAT_EQ(ToolPressureResponse, c.response);
    }
    SetPressureBias(0.5f);
}

TEST(CursorOverlay, RingIsALitTubeOverItsBand)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    OverlayRig r(kToolCrayon);
    CVL3Renderer renderer;
    ASSERT_EQ(renderer.SetupLights(), eSuccess);
    RecordingBackbone backbone;
    backbone.renderer = &renderer;
    r.rig.canvas.SetBackbone(&backbone);
    r.tool.minSize = r.tool.maxSize = 80.0f;
    r.rig.canvas.zoom = 1.0f;
    CStrokeSample sample(100.3f, 99.6f, 1.0f, 1.0f, 0.0f, 1);
    ASSERT_TRUE(r.overlay.UpdateOutline(&sample, false));
    ASSERT_FLOAT_EQ(r.overlay.state.radius, 40.0f);
    const CPixel grey = 0xFF606060;
    CImage view(200, 200);
    CImNav(&view).Fill(grey);
    // Only the left half is drawn: the clip holds.
    r.overlay.DrawBrushOutline(CIntRect(0, 0, 100, 200), &view);
    EXPECT_EQ(r.overlay.drawn, 1u);
    std::string out = RunPythonCode("import numpy as np\n"
                                    "y, x = np.mgrid[0:200, 0:200] + 0.5\n"
                                    "d = np.hypot(x - np.float32(100.3), y - np.float32(99.6)) - 36.0\n"
                                    "band = (np.abs(d) <= 2.75) & (np.abs(d) < 2.749)\n"
                                    "band[:, 100:] = False\n"
                                    "print(''.join('1' if b else '0' for b in band.ravel()))\n");
    ASSERT_EQ(out.size(), 200u * 200u + 1) << out.substr(0, 200);
    CImNav nav(&view);
    double sx = 0, sy = 0, n = 0;
    long mismatched = 0;
    for (i32 y = 0; y < 200; ++y) {
        const CPixel* row = reinterpret_cast<const CPixel*>(nav.Row(y));
        for (i32 x = 0; x < 200; ++x) {
            bool changed = row[x] != grey;
            bool inBand = out[size_t(y) * 200 + x] == '1';
            // Pixels on the band's very edge get amount 0 and stay grey.
            if (changed && !inBand)
                ++mismatched;
            if (inBand && !changed) {
                f32 d = std::hypot(x + 0.5f - 100.3f, y + 0.5f - 99.6f) - 36.0f;
                if (std::fabs(d) < 2.74f)
                    ++mismatched;
            }
            if (changed) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    }
    EXPECT_EQ(mismatched, 0);
    ASSERT_GT(n, 100);
    // The left half-ring's centre of mass: y on the centre, x to the left by
    // 2r/π of the ring's radius.
    EXPECT_NEAR(sy / n, 99.6, 1.0);
    EXPECT_NEAR(sx / n, 100.3 - 2.0 * 36.0 / M_PI, 1.0);
    // Nor while a drag turns or zooms the view, nor in pointer mode.
    r.rig.canvas.rotateAboutWindow = 1;
    r.overlay.DrawBrushOutline(CIntRect(0, 0, 200, 200), &view);
    EXPECT_EQ(r.overlay.drawn, 0u);
    r.rig.canvas.rotateAboutWindow = 0;
    r.overlay.SetPointerMode(1);
    r.overlay.DrawBrushOutline(CIntRect(0, 0, 200, 200), &view);
    EXPECT_EQ(r.overlay.drawn, 0u);
}

TEST(CursorOverlay, StrokeStepsMoveTheOutlineAndHeartbeatsDoNot)
{
    ManualClock clock;
    OverlayRig r(kToolCrayon);
    r.tool.minSize = r.tool.maxSize = 30.0f;
    r.rig.canvas.zoom = 2.0f;
    CVL2CursorManager::Install(&r.overlay);
    CStrokePoint p;
    p.position = { 10.0f, 20.0f };
    p.pressure = 0.7f;
    p.tilt = 1.0f;
    p.penFlag = 1;
    ASSERT_EQ(r.tool.BeginStroke(&r.rig.canvas, &r.rig.context, &p), 0u);
    r.rig.canvas.strokeRunning = 1;
    for (int i = 1; i <= 12; ++i) {
        clock.AdvanceMs(20);
        p.position = { 10.0f + 3.0f * f32(i), 20.0f };
        ASSERT_EQ(r.tool.ContinueStroke(&r.rig.canvas, &r.rig.context, &p, 1), 0u);
        // The outline is where the pen is, in view pixels.
        ASSERT_FLOAT_EQ(r.overlay.state.point.position.x, 2.0f * p.position.x);
        ASSERT_EQ(r.overlay.lastID, kPointerOutline);
        ASSERT_EQ(r.overlay.state.toolID, kToolCrayon);
    }
    EXPECT_EQ(r.app.systemCursorVisible, 0u);
    // A heartbeat inside the stroke, without a sample, leaves it alone.
    CVL2CursorManager::COutlineState before = r.overlay.state;
    r.overlay.UpdateCursor(&r.view, nullptr, 1);
    EXPECT_TRUE(r.overlay.state == before);
    // A preview canvas never moves the outline.
    r.rig.canvas.proxy = 1;
    clock.AdvanceMs(20);
    p.position = { 80.0f, 20.0f };
    ASSERT_EQ(r.tool.ContinueStroke(&r.rig.canvas, &r.rig.context, &p, 1), 0u);
    EXPECT_TRUE(r.overlay.state == before);
    r.rig.canvas.proxy = 0;
    r.rig.canvas.strokeRunning = 0;
    ASSERT_EQ(r.tool.EndStroke(&r.rig.canvas, &r.rig.context, &p), 0u);
    // Pointer mode: the cross and no outline; leaving every widget gives
    // the system pointer back.
    r.overlay.SetPointerMode(1);
    r.overlay.UpdateCursor(&r.view, nullptr, 1);
    EXPECT_EQ(r.overlay.lastID, kPointerCross);
    r.overlay.UpdateCursor(nullptr, nullptr, 1);
    EXPECT_EQ(r.overlay.lastID, kPointerNone);
    EXPECT_EQ(r.app.systemCursorVisible, 1u);
    CVL2CursorManager::Install(nullptr);
}

TEST(CursorOverlay, BladesRectanglesAndEllipsesCoverTheirBands)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    OverlayRig r(kToolCrayon);
    CVL3Renderer renderer;
    ASSERT_EQ(renderer.SetupLights(), eSuccess);
    RecordingBackbone backbone;
    backbone.renderer = &renderer;
    r.rig.canvas.SetBackbone(&backbone);
    const struct {
        i32 tool;
        u32 down;
        f32 rotation;
        f32 depth;
        const char* model; // which bands the NumPy model unites
    } cases[] = {
        { kToolPaletteKnife, 0, 0.7f, 40.0f, "ring blade0.6" },
        { kToolPaletteKnife, 1, 2.1f, 40.0f, "blade1.0" },
        { kToolRoller, 0, 4.0f, 20.0f, "ring blade0.6" },
        { kToolRoller, 1, 0.4f, 15.0f, "rect" },
        { kToolOil, 0, 1.3f, 40.0f, "ring" },
    };
    for (const auto& c : cases) {
        r.overlay.state = {};
        r.overlay.state.toolID = c.tool;
        r.overlay.state.radius = 40.0f;
        r.overlay.state.depthRadius = c.depth;
        r.overlay.state.rotation = c.rotation;
        r.overlay.state.down = c.down;
        r.overlay.state.point.position = { 100.3f, 99.6f };
        const CPixel grey = 0xFF606060;
        CImage view(200, 200);
        CImNav(&view).Fill(grey);
        r.overlay.DrawBrushOutline(CIntRect(0, 0, 200, 200), &view);
        ASSERT_EQ(r.overlay.drawn, 1u) << c.tool;
        std::string out = RunPythonCode(
            "import sys, math\nimport numpy as np\n"
            "R, D, rot, cx, cy = 40.0, float(sys.argv[2]), float(sys.argv[3]), 100.3, 99.6\n"
            "y, x = np.mgrid[0:200, 0:200] + 0.5\n"
            "dx, dy = x - cx, y - cy\n"
            "def seg(a, b):\n"
            "    ab = np.subtract(b, a); t = ((dx - a[0]) * ab[0] + (dy - a[1]) * ab[1]) / (ab @ ab)\n"
            "    t = np.clip(t, 0, 1)\n"
            "    return np.hypot(dx - a[0] - ab[0] * t, dy - a[1] - ab[1] * t)\n"
            "dist = np.full(dx.shape, 1e9)\n"
            "u = (-math.cos(rot), math.sin(rot))\n"
            "for part in sys.argv[1].split():\n"
            "    if part == 'ring': dist = np.minimum(dist, np.abs(np.hypot(dx, dy) - 0.9 * R))\n"
            "    elif part.startswith('blade'):\n"
            "        h = float(part[5:]) * R\n"
            "        dist = np.minimum(dist, seg((-u[0] * h, -u[1] * h), (u[0] * h, u[1] * h)))\n"
            "    elif part == 'rect':\n"
            "        t = math.pi / 2 - rot; c, s = math.cos(t), math.sin(t)\n"
            "        pts = [(px * c - py * s, px * s + py * c) for px, py in ((D, -R), (D, R), (-D, R), (-D, -R))]\n"
            "        for i in range(4): dist = np.minimum(dist, seg(pts[i], pts[(i + 1) % 4]))\n"
            "print(''.join('2' if d < 2.73 else ('1' if d <= 2.77 else '0') for d in dist.ravel()))\n",
            { c.model, std::to_string(c.depth), std::to_string(c.rotation) });
        ASSERT_EQ(out.size(), 200u * 200u + 1) << out.substr(0, 300);
        CImNav nav(&view);
        long wrong = 0, painted = 0;
        for (i32 y = 0; y < 200; ++y) {
            const CPixel* row = reinterpret_cast<const CPixel*>(nav.Row(y));
            for (i32 x = 0; x < 200; ++x) {
                char band = out[size_t(y) * 200 + x];
                bool changed = row[x] != grey;
                painted += changed;
                // '1' marks the band's very edge, where rounding may go
                // either way.
                if ((band == '2' && !changed) || (band == '0' && changed))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.tool << " down " << c.down;
        EXPECT_GT(painted, 200) << c.tool;
    }
}

namespace {
// A root widget with the pointer images the overlay chooses among, the
// canvas view placed off its origin.
struct RootedOverlay {
    FakeAppServices app;
    StrokeRig rig { 64, 64 };
    ProbeTool tool;
    CVL2CursorManager overlay;
    CBackdrop root;
    CWidget* view { new CWidget };
    std::map<i32, CWidget*> pointers;
    RootedOverlay(i32 id)
    {
        EXPECT_EQ(root.SetSize(600, 500, 0), eSuccess);
        EXPECT_EQ(root.AddChild(view, 0), eSuccess);
        view->SetPosition(40, 30, 0);
        view->SetSize(400, 300, 0);
        view->SetVisible(1, 0);
        // A widget that draws (as the canvas view does) takes redraws itself.
        view->SetRenderProc(&CCanvas::ViewRenderProc, &rig.canvas);
        for (i32 pointer : { 34, 36, 37, 38, 41 }) {
            CWidget* w = new CWidget;
            w->resourceID = u32(pointer);
            w->axisX.size = w->axisY.size = 16.0f;
            pointers[pointer] = w;
            EXPECT_EQ(root.AddCursor(w, CIntPoint(8, 8)), eSuccess);
        }
        tool.toolID = id;
        tool.minSize = tool.maxSize = 40.0f;
        rig.canvas.currentTool = &tool;
        rig.canvas.viewWidget = view;
        rig.canvas.viewRect = CIntRect(10, 20, 74, 84);
        rig.canvas.zoom = 2.0f;
        overlay.HandleMessage(kCanvasCreatedMessage, nullptr, i64(&rig.canvas), 1);
    }
    bool DirtyAt(i32 x, i32 y) const
    {
        vCArray<CIntRect> rects;
        root.dirty.GetRects(rects);
        for (const CIntRect& r : rects)
            if (r.left <= x + 40 && x + 40 < r.right && r.top <= y + 30 && y + 30 < r.bottom)
                return true;
        return false;
    }
    // Whether the root's dirty region holds every pixel of the view rect.
    bool Dirty(const CIntRect& inView) const
    {
        for (i32 y = inView.top; y < inView.bottom; ++y)
            for (i32 x = inView.left; x < inView.right; ++x)
                if (!DirtyAt(x, y))
                    return false;
        return true;
    }
    // Whether every view pixel the ring of this state may draw is dirty.
    bool RingDirty(const CVL2CursorManager::COutlineState& s) const
    {
        const f32 ring = 0.9f * s.radius;
        for (i32 y = 0; y < 300; ++y)
            for (i32 x = 0; x < 400; ++x) {
                f32 d = std::hypot(x + 0.5f - s.point.position.x, y + 0.5f - s.point.position.y);
                if (std::fabs(d - ring) <= 2.75f && !DirtyAt(x, y))
                    return false;
            }
        return true;
    }
};
}

// The pointer the overlay chooses is shown from the root's pointer images
// by id; the outline hides every pointer; leaving the widgets gives the
// system pointer back.
TEST(CursorOverlay, PointerImagesComeFromTheRoot)
{
    const struct {
        i32 tool;
        u32 mode, left, right;
        i32 id;
        bool shown;
    } cases[] = {
        { kToolPencil, 0, 0, 0, 34, true },
        { kToolMove, 0, 0, 0, 36, true },
        { kToolRotate, 0, 0, 0, 37, true },
        { kToolZoom, 0, 0, 0, 38, true },
        { kToolZoom, 0, 1, 0, 0, false },
        { kToolCrayon, 1, 0, 0, 34, true },
        { kToolCrayon, 0, 0, 1, 0, false },
    };
    for (const auto& c : cases) {
        RootedOverlay r(c.tool);
        r.overlay.SetPointerMode(c.mode);
        r.app.lButtonDown = c.left;
        r.app.rButtonDown = c.right;
        r.overlay.UpdateCursor(r.view, nullptr, 0);
        EXPECT_EQ(r.overlay.lastID, c.id) << c.tool;
        if (c.shown) {
            EXPECT_EQ(r.root.GetCursorWidget(), r.pointers[c.id]) << c.tool;
            EXPECT_TRUE(r.root.IsCursorVisible()) << c.tool;
        } else {
            EXPECT_FALSE(r.root.IsCursorVisible()) << c.tool;
        }
    }
    // The ring: no pointer at all, the system's hidden too, once a sample
    // of the pointer over the view says where to draw it; before that the
    // system pointer stays.
    RootedOverlay r(kToolCrayon);
    r.overlay.UpdateCursor(r.view, nullptr, 0);
    EXPECT_EQ(r.overlay.lastID, kPointerNone);
    EXPECT_EQ(r.app.systemCursorVisible, 1u);
    CStrokeSample at(20.0f, 25.0f, 1.0f, 1.0f, 0.0f, 1);
    r.overlay.UpdateCursor(r.view, &at, 0);
    EXPECT_EQ(r.overlay.lastID, kPointerOutline);
    EXPECT_FALSE(r.root.IsCursorVisible());
    EXPECT_EQ(r.app.systemCursorVisible, 0u);
    // Another widget under the pointer: nobody answers; the pointer image
    // is dropped, the system's given back.
    CWidget other;
    r.overlay.UpdateCursor(&other, nullptr, 0);
    EXPECT_EQ(r.overlay.lastID, kPointerNone);
    EXPECT_EQ(r.root.GetCursorWidget(), nullptr);
    r.overlay.UpdateCursor(nullptr, nullptr, 0);
    EXPECT_EQ(r.app.systemCursorVisible, 1u);
}

// Moving the outline redraws the view where it was and where it goes, in
// the view widget's pixels; an unchanged outline redraws nothing.
TEST(CursorOverlay, MovingTheOutlineRedrawsBothPlaces)
{
    RootedOverlay r(kToolCrayon);
    CStrokeSample first(20.0f, 25.0f, 1.0f, 1.0f, 0.0f, 1);
    r.root.dirty.Clear();
    r.overlay.UpdateCursor(r.view, &first, 0);
    ASSERT_EQ(r.overlay.lastID, kPointerOutline);
    // Cell (20, 25) at zoom 2 in a painting placed at (10, 20).
    EXPECT_FLOAT_EQ(r.overlay.state.point.position.x, 50.0f);
    EXPECT_FLOAT_EQ(r.overlay.state.point.position.y, 70.0f);
    const CIntRect firstBounds = CVL2CursorManager::OutlineBounds(r.overlay.state);
    const f32 R = r.overlay.state.radius;
    ASSERT_FLOAT_EQ(R, 40.0f);
    // The ring's band lies within the bounds.
    EXPECT_LE(firstBounds.left, i32(50.0f - 0.9f * R - 2.75f));
    EXPECT_GE(firstBounds.right, i32(50.0f + 0.9f * R + 2.75f) + 1);
    const CVL2CursorManager::COutlineState firstState = r.overlay.state;
    EXPECT_TRUE(r.RingDirty(firstState));
    // The inside of the ring is left alone.
    EXPECT_FALSE(r.DirtyAt(50, 70));
    EXPECT_FALSE(r.Dirty(CIntRect(40, 60, 60, 80)));

    r.root.dirty.Clear();
    r.overlay.UpdateCursor(r.view, &first, 0);
    EXPECT_TRUE(r.root.dirty.IsEmpty()) << "nothing moved";

    CStrokeSample second(120.0f, 100.0f, 1.0f, 1.0f, 0.0f, 1);
    r.overlay.UpdateCursor(r.view, &second, 0);
    const CVL2CursorManager::COutlineState secondState = r.overlay.state;
    EXPECT_TRUE(r.RingDirty(firstState));
    EXPECT_TRUE(r.RingDirty(secondState));
    EXPECT_FALSE(r.Dirty(CIntRect(390, 5, 395, 10)));
    EXPECT_FALSE(r.DirtyAt(250, 210)) << "the new ring's inside";

    // Leaving the view takes the outline off: its band is redrawn and
    // nothing draws it any more.
    r.root.dirty.Clear();
    r.overlay.UpdateCursor(nullptr, nullptr, 0);
    EXPECT_TRUE(r.RingDirty(secondState));
    CImage image(400, 300);
    r.overlay.DrawBrushOutline(CIntRect(0, 0, 400, 300), &image);
    EXPECT_EQ(r.overlay.drawn, 0u);
}
