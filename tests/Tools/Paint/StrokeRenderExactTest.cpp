// Real oil strokes painted onto a real canvas, lit step by step as the
// stroke loop lights them (each step's dirty spans through RenderRect), then
// undone and redone through the undo store and relit over the areas the
// store gave back: after each, the display image equals a fresh whole
// render of the same cells pixel for pixel, with the render shared among
// the worker pool's threads and with one thread alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/FakeSystemHost.h"
#include "support/RuntimeFolderVariable.h"
#include "support/TempFolder.h"
#include "support/StrokePlayer.h"
#include "support/ManualClock.h"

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

// The document controller with its own canvas, renderer and undo store, the
// tools made by the real factory; the undo pages in a private runtime
// folder.
class StrokeRenderExact : public ::testing::TestWithParam<i32> {
protected:
    void SetUp() override
    {
        runtimeVariable.Set(temp.MakeFolder("runtime"));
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
        runtimeVariable.Restore();
    }

    TempFolder temp;
    RuntimeFolderVariable runtimeVariable;
    vPlatformHeadless platform;
    std::unique_ptr<FakeSystemHost> alerts;
};

// One painting: the controller's canvas of one layer, lit into its display
// image by the controller's renderer.
struct Scene {
    CDVXBackbone backbone;
    CCanvas* canvas { nullptr };

    ~Scene() { SetToolBackbone(nullptr); }

    void Make(i32 w, i32 h, i32 workers)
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
        ASSERT_EQ(canvas->InsertLayer(0), eSuccess);
        canvas->SetActiveLayer(0);
        ASSERT_EQ(canvas->Render(canvas->displayImage, true, -1), eSuccess);
    }

    // One recording played into the tool as the canvas's stroke loop plays
    // it, inside one undo record.
    void Paint(i32 tool, const char* file, CFloatPoint shift)
    {
        StrokePlayer player;
        ASSERT_TRUE(player.Load(file)) << player.error;
        auto rig = player.MakeRig();
        CPaintCellNav cells(canvas->GetLayer(0)->GetCellMap());
        rig->context.cells = &cells;
        canvas->zoom = player.recording.zoom;
        backbone.SetColour(0xFF2A6F3Cu, 0.35f);
        std::unique_ptr<CToolBase> brush(static_cast<CToolBase*>(MakeTool(tool)));
        ASSERT_TRUE(brush) << tool;
        brush->SetSize(0.6f);
        ManualClock clock;
        ASSERT_EQ(canvas->BeginPaintUndo(), eSuccess);
        const u64 start = clock.now;
        for (const CStrokeEvent& e : player.recording.events) {
            clock.now = start + u64(e.timeMs) * 1000;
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
            ASSERT_EQ(r, 0u) << file;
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

    std::vector<u8> Cells()
    {
        std::vector<u8> bytes;
        CPaintCellNav nav(static_cast<const CPaintCellMap*>(canvas->GetLayer(0)->GetCellMap()));
        for (i32 y = 0; y < canvas->height; ++y) {
            nav.MoveTo(0, y);
            for (i32 x = 0; x < canvas->width; ++x) {
                const CPaintCell* c = nav.NextCell(true);
                CPaintCell cell = c ? *c : CPaintCell {};
                const u8* b = reinterpret_cast<const u8*>(&cell);
                bytes.insert(bytes.end(), b, b + sizeof cell);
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

// Strokes of a tool on a canvas: one alone, and pairs that cross. Oil
// leaves thick paint along its quads; glitter leaves thick flakes.
struct StrokePair {
    i32 tool;
    const char* first;
    const char* second;
};

const StrokePair kPairs[] = {
    { kToolOil, "scurve", nullptr },
    { kToolOil, "spiral", nullptr },
    { kToolOil, "tap", nullptr },
    { kToolOil, "still", nullptr },
    { kToolOil, "reversal", nullptr },
    { kToolOil, "tilt", nullptr },
    { kToolOil, "line", "scurve" },
    { kToolOil, "circle", "line" },
    { kToolOil, "fast", "ramp" },
    { kToolOil, "spiral", "reversal" },
    { kToolGlitter, "scurve", nullptr },
    { kToolGlitter, "line", "circle" },
};

// Each stroke also moved by parts of a cell, so that the dabs' edges fall
// at other places within their cells.
const CFloatPoint kShifts[] = { { 0.0f, 0.0f }, { 0.3f, 0.7f }, { 0.55f, 0.2f }, { 0.85f, 0.45f }, { 0.12f, 0.93f } };

}

TEST_P(StrokeRenderExact, StepRendersUndoAndRedoEqualTheWholeRender)
{
    u64 stolen = 0;
    for (const StrokePair& pair : kPairs)
    for (CFloatPoint shift : kShifts) {
        SCOPED_TRACE(std::string(pair.tool == kToolOil ? "oil " : "glitter ") + pair.first + (pair.second ? std::string(" + ") + pair.second : "") + " shifted by "
            + std::to_string(shift.x) + ", " + std::to_string(shift.y));
        StrokePlayer size;
        ASSERT_TRUE(size.Load(pair.first)) << size.error;
        Scene scene;
        scene.Make(size.recording.width, size.recording.height, GetParam());
        ASSERT_FALSE(HasFatalFailure());
        std::vector<u8> before = scene.Cells();
        scene.Paint(pair.tool, pair.first, shift);
        ASSERT_FALSE(HasFatalFailure());
        if (pair.second) {
            before = scene.Cells();
            scene.Paint(pair.tool, pair.second, shift);
            ASSERT_FALSE(HasFatalFailure());
        }
        std::vector<u8> painted = scene.Cells();
        ASSERT_FALSE(painted == before);
        Mismatch m = scene.Compare();
        EXPECT_EQ(m.count, 0) << "after painting: " << Describe(m);
        scene.Command(kUndo);
        EXPECT_TRUE(scene.Cells() == before);
        m = scene.Compare();
        EXPECT_EQ(m.count, 0) << "after undo: " << Describe(m);
        scene.Command(kRedo);
        EXPECT_TRUE(scene.Cells() == painted);
        m = scene.Compare();
        EXPECT_EQ(m.count, 0) << "after redo: " << Describe(m);
        stolen += scene.backbone.renderer->stolenRows;
    }
    std::printf("rows taken over from other bands: %llu\n", static_cast<unsigned long long>(stolen));
}

// 0: the pool at its default; 1: the caller alone, the reference; -1: the
// pool at its default with even the smallest render shared among it.
INSTANTIATE_TEST_SUITE_P(Workers, StrokeRenderExact, ::testing::Values(0, 1, -1));
