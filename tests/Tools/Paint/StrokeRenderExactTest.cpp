// Real strokes of every paint tool painted onto a real canvas, lit step by
// step as the stroke loop lights them (each step's dirty spans through
// RenderRect), then undone and redone through the undo store and relit over
// the areas the store gave back: after each, the display image equals a
// fresh whole render of the same cells pixel for pixel, with the render
// shared among the worker pool's threads and with one thread alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CEraserNew.h"
#include "Tools/Paint/CGlitterGun.h"
#include "Tools/Paint/CPenNew.h"
#include "Tools/Paint/CPencilNew.h"
#include "Tools/Paint/CSmudgeNew.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/vCClock.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/FakeSystemHost.h"
#include "support/ManualClock.h"
#include "support/CacheFolderVariable.h"
#include "support/StrokePlayer.h"
#include "support/TempFolder.h"

namespace {

// The controller's undo and redo commands.
constexpr vMessageID kUndo = 0xFF000007;
constexpr vMessageID kRedo = 0xFF000008;

struct Mismatch {
    i32 count { 0 };
    i32 x { -1 };
    i32 y { -1 };
    CPixel shown { 0 };
    CPixel whole { 0 };
};

constexpr CPixel kGreen = 0xFF2A6F3Cu;
constexpr CPixel kOrange = 0xFFC8502Au;

// One stroke of a case: a tool, a recording, where it is moved to (in
// cells, on top of the case's shift), the colour, size and view zoom it is
// given (0: the recording's zoom), settings of the tool's own, and the
// layer it paints on.
struct Stroke {
    i32 tool;
    const char* file;
    CFloatPoint offset { 0.0f, 0.0f };
    CPixel colour { kGreen };
    f32 size { 0.6f };
    f32 zoom { 0.0f };
    void (*setup)(CToolBase& tool) { nullptr };
    i32 layer { 0 };
};

constexpr i32 kMostStrokes = 3;

// Strokes painted one after another, each its own undo step. The tools
// that work on paint already there (the knife and smudge drag it, the
// eraser scrapes it, the crayon, pen, roller and oil pick it up) follow a
// committed oil, tube or glitter stroke, across it and beside it.
struct ExactCase {
    const char* name;
    Stroke strokes[kMostStrokes];
    // Microseconds the clock moves on at each reading, on top of the
    // recording's times (see the clock in Paint).
    u64 perRead { 0 };
    // The canvas's size when not the first recording's: one that is no
    // whole number of the cell map's tiles or the undo store's blocks.
    i32 width { 0 };
    i32 height { 0 };

    i32 Count() const
    {
        i32 n = 0;
        while (n < kMostStrokes && strokes[n].file)
            ++n;
        return n;
    }
    i32 Layers() const
    {
        i32 n = 1;
        for (i32 i = 0; i < Count(); ++i)
            n = std::max(n, strokes[i].layer + 1);
        return n;
    }
};

void PrintTo(const ExactCase& test, std::ostream* out) { *out << test.name; }

// The document controller with its own canvas, renderer and undo store, the
// tools made by the real factory; the undo pages in a private cache
// folder.
class StrokeRenderExact : public ::testing::TestWithParam<std::tuple<i32, ExactCase>> {
protected:
    void SetUp() override
    {
        cacheVariable.Set(temp.MakeFolder("cache"));
        vPlatform::Install(&platform);
        alerts = std::make_unique<FakeSystemHost>();
        RegisterTools();
    }
    void TearDown() override
    {
        SetToolBackbone(nullptr);
        vCCmdTarget::SetAppTarget(nullptr);
        alerts.reset();
        vPlatform::Install(nullptr);
        cacheVariable.Restore();
    }

    TempFolder temp;
    CacheFolderVariable cacheVariable;
    vPlatformHeadless platform;
    std::unique_ptr<FakeSystemHost> alerts;
};

// One painting: the controller's canvas of one layer, lit into its display
// image by the controller's renderer.
struct Scene {
    CDVXBackbone backbone;
    CCanvas* canvas { nullptr };
    // One of each tool, kept from stroke to stroke as the canvas keeps its
    // current tool: what a knife gathered goes on with it.
    std::map<i32, std::unique_ptr<CToolBase>> tools;

    ~Scene() { SetToolBackbone(nullptr); }

    void Make(i32 w, i32 h, i32 workers, i32 layers)
    {
        vCCmdTarget::SetAppTarget(&backbone);
        ASSERT_EQ(backbone.Init(), eSuccess);
        canvas = backbone.canvas;
        ASSERT_TRUE(canvas && backbone.renderer);
        SetToolBackbone(&backbone);
        if (workers > 0)
            backbone.renderer->workers.SetWorkerCount(workers);
        // Every render shared, a dab's as well as the undo's.
        if (workers < 0)
            backbone.renderer->splitWork = 0;
        ASSERT_EQ(canvas->SetSize(w, h), eSuccess);
        ASSERT_EQ(backbone.undoStore.Init(w, h), eSuccess);
        for (i32 i = 0; i < layers; ++i)
            ASSERT_EQ(canvas->InsertLayer(i), eSuccess);
        canvas->SetActiveLayer(0);
        ASSERT_EQ(canvas->Render(canvas->displayImage, true, -1), eSuccess);
    }

    // One recording played into the tool as the canvas's stroke loop plays
    // it, inside one undo record.
    void Paint(const Stroke& stroke, CFloatPoint shift, u64 perRead)
    {
        StrokePlayer player;
        ASSERT_TRUE(player.Load(stroke.file)) << player.error;
        auto rig = player.MakeRig();
        canvas->SetActiveLayer(stroke.layer);
        CPaintCellNav cells(canvas->GetLayer(stroke.layer)->GetCellMap());
        rig->context.cells = &cells;
        canvas->zoom = stroke.zoom > 0.0f ? stroke.zoom : player.recording.zoom;
        backbone.SetColour(stroke.colour, 0.35f);
        std::unique_ptr<CToolBase>& brush = tools[stroke.tool];
        if (!brush)
            brush.reset(static_cast<CToolBase*>(MakeTool(stroke.tool)));
        ASSERT_TRUE(brush) << stroke.tool;
        brush->SetSize(stroke.size);
        if (stroke.setup)
            stroke.setup(*brush);
        // Set from the recording's times, the clock also moves on at each
        // reading: the tool then finds its 30 ms slice used up part-way
        // through a step's dabs and leaves the rest to the next step, and
        // lights the lift's tail in parts, as on a slow machine.
        ManualClock clock;
        clock.perRead = perRead;
        ASSERT_EQ(canvas->BeginPaintUndo(), eSuccess);
        const u64 start = clock.now;
        for (const CStrokeEvent& e : player.recording.events) {
            clock.MoveTo(start + u64(e.timeMs) * 1000);
            CStrokePoint p = e.point;
            p.position.x += shift.x;
            p.position.y += shift.y;
            if (!p.penFlag && p.pressure < 0.0f)
                p.pressure = 1.0f;
            u32 r = 0;
            if (e.kind == kStrokeHover)
                r = brush->PrepareStroke(canvas, &p);
            else if (e.kind == kStrokeDown)
                r = brush->BeginStroke(canvas, &rig->context, &p);
            else if (e.kind == kStrokeMove)
                r = brush->ContinueStroke(canvas, &rig->context, &p, 1);
            else
                r = brush->EndStroke(canvas, &rig->context, &p);
            ASSERT_EQ(r, 0u) << stroke.file;
        }
        ASSERT_EQ(canvas->CommitUndo(), eSuccess);
    }

    void Command(vMessageID id) { backbone.HandleMessage(id, nullptr, 0, 1); }

    // The display image against a whole render of the same cells.
    Mismatch Compare()
    {
        Mismatch m;
        CImage whole(canvas->width, canvas->height);
        EXPECT_EQ(backbone.renderer->RenderRegion(&whole, canvas, true, -1, nullptr), eSuccess);
        for (i32 y = 0; y < canvas->height; ++y) {
            const CPixel* shown = canvas->displayImage->PixelRow(y);
            const CPixel* fresh = whole.PixelRow(y);
            for (i32 x = 0; x < canvas->width; ++x)
                if (shown[x] != fresh[x] && m.count++ == 0)
                    m = { 1, x, y, shown[x], fresh[x] };
        }
        return m;
    }

    // Every layer's cells, bottom layer first.
    std::vector<u8> Cells()
    {
        std::vector<u8> bytes;
        for (i32 layer = 0; layer < canvas->LayerCount(); ++layer) {
            CPaintCellNav nav(static_cast<const CPaintCellMap*>(canvas->GetLayer(layer)->GetCellMap()));
            for (i32 y = 0; y < canvas->height; ++y) {
                nav.MoveTo(0, y);
                for (i32 x = 0; x < canvas->width; ++x) {
                    const CPaintCell* c = nav.NextCell(true);
                    CPaintCell cell = c ? *c : CPaintCell {};
                    const u8* b = reinterpret_cast<const u8*>(&cell);
                    bytes.insert(bytes.end(), b, b + sizeof cell);
                }
            }
        }
        return bytes;
    }
};

std::string Describe(const Mismatch& m)
{
    char text[160];
    std::snprintf(text, sizeof text, "%d pixels differ, first at (%d, %d): shown %08X, whole render %08X", m.count,
        m.x, m.y, unsigned(m.shown), unsigned(m.whole));
    return text;
}

const ExactCase kCases[] = {
    // Oil leaves thick paint along its quads; glitter leaves thick flakes.
    { "OilScurve", { { kToolOil, "scurve" } } },
    { "OilSpiral", { { kToolOil, "spiral" } } },
    { "OilTap", { { kToolOil, "tap" } } },
    { "OilStill", { { kToolOil, "still" } } },
    { "OilReversal", { { kToolOil, "reversal" } } },
    { "OilTilt", { { kToolOil, "tilt" } } },
    { "OilLineScurve", { { kToolOil, "line" }, { kToolOil, "scurve", {}, kOrange } } },
    { "OilCircleLine", { { kToolOil, "circle" }, { kToolOil, "line", {}, kOrange } } },
    { "OilFastRamp", { { kToolOil, "fast" }, { kToolOil, "ramp", {}, kOrange } } },
    { "OilSpiralReversal", { { kToolOil, "spiral" }, { kToolOil, "reversal", {}, kOrange } } },
    { "GlitterScurve", { { kToolGlitter, "scurve" } } },
    { "GlitterLineCircle", { { kToolGlitter, "line" }, { kToolGlitter, "circle", {}, kOrange } } },
    // The dry and the wet media on a bare canvas, alone and crossing.
    { "PencilScurve", { { kToolPencil, "scurve" } } },
    { "PencilTap", { { kToolPencil, "tap" } } },
    { "PencilLineCircle", { { kToolPencil, "line" }, { kToolPencil, "circle", {}, kOrange } } },
    { "CrayonScurve", { { kToolCrayon, "scurve" } } },
    { "CrayonLineCircle", { { kToolCrayon, "line" }, { kToolCrayon, "circle", {}, kOrange } } },
    { "ChalkScurve", { { kToolChalk, "scurve" } } },
    { "ChalkLineCircle", { { kToolChalk, "line" }, { kToolChalk, "circle", {}, kOrange } } },
    { "PenScurve", { { kToolPen, "scurve" } } },
    { "PenTap", { { kToolPen, "tap" } } },
    { "PenRampTilt", { { kToolPen, "ramp" }, { kToolPen, "tilt", {}, kOrange } } },
    { "TubeScurve", { { kToolTube, "scurve" } } },
    { "TubeTap", { { kToolTube, "tap" } } },
    { "TubeLineCircle", { { kToolTube, "line" }, { kToolTube, "circle", {}, kOrange } } },
    { "AirbrushScurve", { { kToolAirbrush, "scurve" } } },
    { "AirbrushStill", { { kToolAirbrush, "still" } } },
    { "RollerScurve", { { kToolRoller, "scurve" } } },
    { "RollerLineCircle", { { kToolRoller, "line" }, { kToolRoller, "circle", {}, kOrange } } },
    // The knife and the smudge across paint and along beside it.
    { "KnifeOverOil", { { kToolOil, "line" }, { kToolPaletteKnife, "scurve" } } },
    { "KnifeBesideTube", { { kToolTube, "line" }, { kToolPaletteKnife, "line", { 0.0f, 7.0f } } } },
    { "KnifeTapsOnOil", { { kToolOil, "line" }, { kToolPaletteKnife, "tap" } } },
    { "KnifeOverTwo", { { kToolOil, "line" }, { kToolTube, "circle", {}, kOrange }, { kToolPaletteKnife, "scurve" } } },
    { "SmudgeOverTube", { { kToolTube, "circle" }, { kToolSmudge, "scurve" } } },
    { "SmudgeBesideOil", { { kToolOil, "line" }, { kToolSmudge, "line", { 0.0f, 6.0f } } } },
    { "SmudgeAcrossOil", { { kToolOil, "scurve" }, { kToolSmudge, "circle" } } },
    { "SmudgeStillOnOil", { { kToolOil, "scurve" }, { kToolSmudge, "still" } } },
    { "SmudgeOverGlitter", { { kToolGlitter, "line" }, { kToolSmudge, "scurve" } } },
    // The eraser scrapes relief first, then coverage.
    { "EraserBesideOil", { { kToolOil, "line" }, { kToolEraser, "line", { 0.0f, 5.0f } } } },
    { "EraserAcrossTube", { { kToolTube, "circle" }, { kToolEraser, "scurve" } } },
    { "EraserTapsOnOil", { { kToolOil, "line" }, { kToolEraser, "tap" } } },
    { "EraserMouseOnOil", { { kToolOil, "scurve" }, { kToolEraser, "mouse" } } },
    { "EraserOverGlitter", { { kToolGlitter, "scurve" }, { kToolEraser, "line", { 0.0f, 4.0f } } } },
    { "EraserOverPencil", { { kToolPencil, "scurve" }, { kToolEraser, "circle" } } },
    // The tools that pick paint up, over paint of another colour.
    { "CrayonOverOil", { { kToolOil, "line" }, { kToolCrayon, "scurve", {}, kOrange } } },
    { "PenOverTube", { { kToolTube, "line" }, { kToolPen, "scurve", {}, kOrange } } },
    { "RollerOverOil", { { kToolOil, "circle" }, { kToolRoller, "line", { 0.0f, 3.0f }, kOrange } } },
    { "OilOverTube", { { kToolTube, "scurve" }, { kToolOil, "circle", {}, kOrange } } },
    { "PencilOverOil", { { kToolOil, "line" }, { kToolPencil, "scurve", {}, kOrange } } },
    { "ChalkOverTube", { { kToolTube, "line" }, { kToolChalk, "scurve", {}, kOrange } } },
    { "AirbrushOverOil", { { kToolOil, "scurve" }, { kToolAirbrush, "still", {}, kOrange } } },
    { "GlitterOverOil", { { kToolOil, "line" }, { kToolGlitter, "scurve", {}, kOrange } } },
    // Dabs that hang over the layer's edges, where the dirty and undo
    // rectangles are clipped and the pick-up reads off the layer.
    { "OilOffTheEdges",
        { { kToolOil, "scurve", { -25.0f, 70.0f } }, { kToolOil, "line", { 30.0f, -62.0f }, kOrange } } },
    { "KnifeAtTheTop", { { kToolOil, "line", { 0.0f, -61.0f } }, { kToolPaletteKnife, "line", { 0.0f, -64.0f } } } },
    { "SmudgeOffTheEdges",
        { { kToolTube, "scurve", { -25.0f, 70.0f } }, { kToolSmudge, "circle", { -70.0f, 70.0f } } } },
    { "EraserOffTheEdges",
        { { kToolTube, "scurve", { -25.0f, 70.0f } }, { kToolEraser, "scurve", { -22.0f, 72.0f } } } },
    { "GlitterAtTheTop",
        { { kToolGlitter, "line", { 0.0f, -63.0f }, kGreen, 0.6f, 0.0f,
            [](CToolBase& t) { static_cast<CGlitterGun&>(t).choice = 4; } } } },
    { "AirbrushAtTheEdges",
        { { kToolAirbrush, "tilt", { 0.0f, 36.0f } }, { kToolAirbrush, "line", { 30.0f, -64.0f }, kOrange } } },
    // Heads a few cells across, which take the small quads' own painter.
    { "SmallOil", { { kToolOil, "scurve", {}, kGreen, 0.02f }, { kToolOil, "circle", {}, kOrange, 0.05f } } },
    { "SmallKnifeOnOil",
        { { kToolOil, "line", {}, kGreen, 0.2f }, { kToolPaletteKnife, "scurve", {}, kGreen, 0.01f } } },
    { "SmallEraserOnTube", { { kToolTube, "line" }, { kToolEraser, "scurve", {}, kGreen, 0.02f } } },
    { "SmallPenOnOil", { { kToolOil, "line" }, { kToolPen, "scurve", {}, kOrange, 0.02f } } },
    // A zoomed view spaces the dabs closer.
    { "ZoomedKnifeOnOil", { { kToolOil, "line" }, { kToolPaletteKnife, "scurve", {}, kGreen, 0.3f, 4.0f } } },
    { "ZoomedSmudgeOnTube",
        { { kToolTube, "circle", {}, kGreen, 0.6f, 3.0f },
            { kToolSmudge, "line", { 0.0f, 64.0f }, kGreen, 0.3f, 4.0f } } },
    // Settings that change the head.
    { "WedgeSmudgeOnOil",
        { { kToolOil, "circle" },
            { kToolSmudge, "scurve", {}, kGreen, 0.6f, 0.0f,
                [](CToolBase& t) { t.SetProperty(kPropertyWedgeHead, 1.0f); } } } },
    { "HardEraserOnOil",
        { { kToolOil, "scurve" },
            { kToolEraser, "line", { 0.0f, 60.0f }, kGreen, 0.6f, 0.0f,
                [](CToolBase& t) { t.SetProperty(kPropertySoftness, 0.0f); } } } },
    { "SideShadingPencil",
        { { kToolOil, "line", { 0.0f, 156.0f } },
            { kToolPencil, "tilt", {}, kOrange, 0.6f, 0.0f,
                [](CToolBase& t) { t.SetProperty(kPropertySideShading, 0.9f); } } } },
    { "CoveringInkOnTube",
        { { kToolTube, "scurve" },
            { kToolPen, "circle", {}, kOrange, 0.6f, 0.0f,
                [](CToolBase& t) { t.SetProperty(kPropertyCoveringInk, 1.0f); } } } },
    // A knife and a smudge that go on with what they gathered.
    { "KnifeCarriesPaint", { { kToolOil, "circle" }, { kToolPaletteKnife, "scurve" }, { kToolPaletteKnife, "ramp" } } },
    { "SmudgeCarriesPaint",
        { { kToolOil, "circle" }, { kToolSmudge, "scurve" }, { kToolSmudge, "line", { 0.0f, 60.0f } } } },
    // Steps whose dabs do not all fit in the tool's time slice.
    { "SlicedOilSpiral", { { kToolOil, "spiral" } }, 9000 },
    { "SlicedKnifeOverOil", { { kToolOil, "line" }, { kToolPaletteKnife, "scurve" } }, 9000 },
    { "SlicedSmudgeOverTube", { { kToolTube, "circle" }, { kToolSmudge, "line", { 0.0f, 64.0f } } }, 12000 },
    { "SlicedEraserOverOil", { { kToolOil, "scurve" }, { kToolEraser, "circle" } }, 9000 },
    { "SlicedAirbrushStill", { { kToolOil, "scurve" }, { kToolAirbrush, "still", {}, kOrange } }, 6000 },
    { "SlicedGlitterOverOil", { { kToolOil, "line" }, { kToolGlitter, "scurve", {}, kOrange } }, 9000 },
    // A canvas cut off part-way through its last tiles and undo blocks,
    // the strokes running over its right and bottom edges.
    { "OilOnACutCanvas", { { kToolOil, "scurve", { 20.0f, 10.0f } }, { kToolOil, "tilt", { 0.0f, -32.0f }, kOrange } },
        0, 250, 190 },
    { "KnifeOnACutCanvas",
        { { kToolTube, "scurve", { 20.0f, 10.0f } }, { kToolPaletteKnife, "circle", { 70.0f, 10.0f } } }, 0, 250, 190 },
    { "EraserOnACutCanvas",
        { { kToolOil, "scurve", { 20.0f, 10.0f } }, { kToolEraser, "line", { 25.0f, 120.0f } } }, 0, 250, 190 },
    { "SpraysOnACutCanvas",
        { { kToolGlitter, "scurve", { 20.0f, 10.0f } }, { kToolAirbrush, "tilt", { 20.0f, -34.0f } } }, 0, 250, 190 },
    // A second layer over paint: its light takes in the relief below.
    { "KnifeOnUpperLayer",
        { { kToolOil, "scurve" }, { kToolOil, "line", {}, kOrange, 0.6f, 0.0f, nullptr, 1 },
            { kToolPaletteKnife, "circle", {}, kGreen, 0.6f, 0.0f, nullptr, 1 } } },
    { "EraserOnUpperLayer",
        { { kToolTube, "circle" }, { kToolOil, "scurve", {}, kOrange, 0.6f, 0.0f, nullptr, 1 },
            { kToolEraser, "line", { 0.0f, 64.0f }, kGreen, 0.6f, 0.0f, nullptr, 1 } } },
};

// Each stroke also moved by parts of a cell, so that the dabs' edges fall
// at other places within their cells.
const CFloatPoint kShifts[] = { { 0.0f, 0.0f }, { 0.3f, 0.7f }, { 0.55f, 0.2f }, { 0.85f, 0.45f }, { 0.12f, 0.93f } };

// 0: the pool at its default; 1: the caller alone, the reference; -1: the
// pool at its default with even the smallest render shared among it.
const i32 kWorkers[] = { 0, 1, -1 };

}

// After every stroke, after undoing them one by one down to the bare
// canvas, and after redoing them all, the display image equals a whole
// render and the cells are byte for byte what they were at that step.
static void ExpectStepRendersUndoAndRedoEqualTheWholeRender(i32 workers, const ExactCase& test)
{
    const i32 n = test.Count();
    u64 stolen = 0;
    for (CFloatPoint shift : kShifts) {
        SCOPED_TRACE(
            std::string(test.name) + " shifted by " + std::to_string(shift.x) + ", " + std::to_string(shift.y));
        StrokePlayer size;
        ASSERT_TRUE(size.Load(test.strokes[0].file)) << size.error;
        Scene scene;
        scene.Make(test.width > 0 ? test.width : size.recording.width,
            test.height > 0 ? test.height : size.recording.height, workers, test.Layers());
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // The cells before any stroke and after each.
        std::vector<std::vector<u8>> steps { scene.Cells() };
        for (i32 i = 0; i < n; ++i) {
            const Stroke& s = test.strokes[i];
            scene.Paint(s, { shift.x + s.offset.x, shift.y + s.offset.y }, test.perRead);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            steps.push_back(scene.Cells());
            ASSERT_FALSE(steps[i + 1] == steps[i]) << "stroke " << i << " changed nothing";
            Mismatch m = scene.Compare();
            EXPECT_EQ(m.count, 0) << "after stroke " << i << ": " << Describe(m);
        }
        for (i32 i = n; i > 0; --i) {
            scene.Command(kUndo);
            EXPECT_TRUE(scene.Cells() == steps[i - 1]) << "undoing stroke " << i - 1;
            Mismatch m = scene.Compare();
            EXPECT_EQ(m.count, 0) << "after undoing stroke " << i - 1 << ": " << Describe(m);
        }
        for (i32 i = 1; i <= n; ++i) {
            scene.Command(kRedo);
            EXPECT_TRUE(scene.Cells() == steps[i]) << "redoing stroke " << i - 1;
            Mismatch m = scene.Compare();
            EXPECT_EQ(m.count, 0) << "after redoing stroke " << i - 1 << ": " << Describe(m);
        }
        stolen += scene.backbone.renderer->stolenRows;
    }
    std::printf("rows taken over from other bands: %llu\n", static_cast<unsigned long long>(stolen));
}

TEST_P(StrokeRenderExact, StepRendersUndoAndRedoEqualTheWholeRender)
{
    ExpectStepRendersUndoAndRedoEqualTheWholeRender(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// Every case with every form of the render pool; the sanitizer build runs
// each case with one of them, in turn (below).
class StrokeRenderExactExhaustive : public StrokeRenderExact { };

TEST_P(StrokeRenderExactExhaustive, StepRendersUndoAndRedoEqualTheWholeRender)
{
    ExpectStepRendersUndoAndRedoEqualTheWholeRender(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

namespace {

std::string ExactCaseName(const ::testing::TestParamInfo<std::tuple<i32, ExactCase>>& info)
{
    const i32 workers = std::get<0>(info.param);
    const char* pool = workers == 1 ? "OneThread" : (workers == 0 ? "Pool" : "PoolAlways");
    return std::string(std::get<1>(info.param).name) + pool;
}

std::vector<std::tuple<i32, ExactCase>> EachCaseWithOnePool()
{
    std::vector<std::tuple<i32, ExactCase>> sample;
    i32 i = 0;
    for (const ExactCase& test : kCases)
        sample.emplace_back(kWorkers[i++ % std::size(kWorkers)], test);
    return sample;
}

}

INSTANTIATE_TEST_SUITE_P(Cases, StrokeRenderExact, ::testing::ValuesIn(EachCaseWithOnePool()), ExactCaseName);

INSTANTIATE_TEST_SUITE_P(Cases, StrokeRenderExactExhaustive,
    ::testing::Combine(::testing::ValuesIn(kWorkers), ::testing::ValuesIn(kCases)), ExactCaseName);
