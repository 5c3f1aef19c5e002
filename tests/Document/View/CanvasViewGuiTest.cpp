#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "support/AppWindowTest.h"
#include "support/ShellCommands.h"
#include "support/SyntheticPen.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/RoundDabTool.h"

namespace {

const char* const kTitle = "Canvas View Window";

// A window whose display widget sits off the root's origin, showing a
// canvas painted by the round-dab tool.
class CanvasApp final : public CApp {
public:
    eResult InitInstance(const vCString&) override
    {
        auto* root = new CBackdrop;
        root->name.Set(kTitle);
        parent = PlaceWidget(root, 60, 40, 500, 400);
        view = PlaceWidget(parent, 0, 0, 500, 400);
        canvas.SetBackbone(&backbone);
        eResult result = canvas.Init();
        if (result == eSuccess)
            result = canvas.SetSize(400, 300);
        if (result == eSuccess)
            result = canvas.InsertLayer(0);
        if (result == eSuccess)
            result = canvas.AttachView(view);
        if (result != eSuccess)
            return result;
        canvas.viewRect = CIntRect(50, 50, 450, 350);
        canvas.currentTool = &tool;
        tool.width = 6;
        result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(640.0f, 480.0f), CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        Enable();
        return result;
    }

    CWidget* parent { nullptr };
    CWidget* view { nullptr };
    RecordingBackbone backbone;
    RoundDabTool tool;
    CCanvas canvas;
};

class CanvasWindow : public AppWindowTest {
protected:
    void SetUp() override { Open(app = new CanvasApp, kTitle); }
    void TearDown() override
    {
        RunCommand("xdotool mouseup 1 >/dev/null 2>&1");
        AppWindowTest::TearDown();
    }

    CPaintCell CellUnder(CIntPoint rootPoint)
    {
        CIntPoint local = rootPoint;
        app->view->RootToLocal(local);
        CFloatPoint p { f32(local.x), f32(local.y) };
        app->canvas.ViewToCanvas(p);
        CPaintCellNav nav(app->canvas.GetLayer(0)->GetCellMap());
        nav.MoveTo(i32(p.x), i32(p.y));
        const CPaintCell* c = nav.CurrentCell(true);
        return c ? *c : CPaintCell {};
    }

    CanvasApp* app { nullptr };
};

}

// An xdotool drag across the canvas paints where the pointer went, the
// display widget lying off the root's origin, and heartbeats go on while
// the stroke holds the button.
TEST_F(CanvasWindow, ADragPaintsWhereThePointerWent)
{
    std::vector<CIntPoint> path;
    for (i32 i = 0; i <= 8; ++i)
        path.push_back(CIntPoint(200 + 20 * i, 200 + 10 * i));
    MoveTo(path[0]);
    PumpFor(200);
    std::string script = "(xdotool mousedown 1";
    for (const CIntPoint& p : path) {
        CIntPoint s = OnScreen(p);
        script += " sleep 0.08 mousemove " + std::to_string(s.x) + " " + std::to_string(s.y);
    }
    script += " sleep 0.1 mouseup 1) >/dev/null 2>&1 &";
    u32 ticksBefore = app->tickCount;
    RunCommand(script);
    ASSERT_TRUE(PumpUntil([&] { return !app->tool.Points("end").empty(); }, 10000)) << "the stroke never ended";
    EXPECT_GT(app->tickCount - ticksBefore, 20u);
    for (const CIntPoint& p : path)
        EXPECT_EQ(CellUnder(p).colour, app->tool.colour) << p.x << "," << p.y;
    EXPECT_EQ(CellUnder(CIntPoint(path[4].x, path[4].y + 40)).colour, 0u);
    EXPECT_EQ(app->canvas.strokeRunning, 0u);
}

// A stroke whose press, motions and release reach the window in one burst,
// as a fast flick brings them, follows every motion and ends at the
// release point, not at a single dab where it began.
TEST_F(CanvasWindow, AStrokeInOneBurstFollowsItsPath)
{
    const std::vector<CIntPoint> path { { 150, 150 }, { 200, 175 }, { 250, 190 }, { 300, 210 }, { 350, 230 } };
    CIntPoint start = OnScreen(path[0]);
    RunCommand("xdotool mousemove " + std::to_string(start.x) + " " + std::to_string(start.y) + " >/dev/null 2>&1");
    PumpUntil([] { return false; }, 200);
    // Nothing is pumped while xdotool runs: the window gets all of it at once.
    std::string script = "xdotool mousedown 1";
    for (size_t i = 1; i < path.size(); ++i) {
        CIntPoint s = OnScreen(path[i]);
        script += " mousemove " + std::to_string(s.x) + " " + std::to_string(s.y);
    }
    RunCommand(script + " mouseup 1 >/dev/null 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return !app->tool.Points("end").empty(); }, 10000)) << "the stroke never ended";
    for (const CIntPoint& p : path)
        EXPECT_EQ(CellUnder(p).colour, app->tool.colour) << p.x << "," << p.y;
    EXPECT_EQ(CellUnder(CIntPoint(path[2].x, path[2].y + 40)).colour, 0u);
    EXPECT_EQ(app->canvas.strokeRunning, 0u);
    EXPECT_FALSE(vInputRouter::Get().HasQueued());
}

// A synthetic pen stroke through the real window: its dabs widen as the
// pressure rises, and the tilt direction reaches the tool less the view's
// rotation (GDK's tilt scaled by 32767/65535 before the angle is taken).
TEST_F(CanvasWindow, APenStrokeWidensWithPressureAndTurnsItsTilt)
{
    auto* window = static_cast<CMacWindow*>(CAppBase::GetMainWindow());
    GtkWidget* area = static_cast<vWindowGtk*>(window->GetHost())->GetContentWidget();
    app->canvas.rotation = 0.125f;
    app->tool.width = 24;
    UsePenLayout(eDeviceKind::kPen);
    const f64 tiltX = 0.5, tiltY = -0.25;
    std::vector<f64> pressures { 0.15, 0.3, 0.45, 0.6, 0.75, 0.9 };
    size_t next = 1;
    auto x = [](size_t i) { return 180.0 + 30.0 * f64(i); };
    app->tool.afterContinue = [&] {
        if (next < pressures.size()) {
            SendPointerEvent(area, GDK_MOTION_NOTIFY, x(next), 220, { x(next), 220, pressures[next], tiltX, tiltY });
            ++next;
        } else {
            SendPointerEvent(area, GDK_BUTTON_RELEASE, x(next - 1), 220, { x(next - 1), 220, 0.9, tiltX, tiltY }, 1);
        }
    };
    SendPointerEvent(area, GDK_BUTTON_PRESS, x(0), 220, { x(0), 220, pressures[0], tiltX, tiltY }, 1);
    ASSERT_TRUE(PumpUntil([&] { return !app->tool.Points("end").empty(); }, 8000));
    UseGdkLayout();
    SetEraserInProximity(0);
    std::vector<CStrokePoint> seen = app->tool.Points("continue");
    ASSERT_GE(seen.size(), 4u);
    f64 tx = tiltX * 32767.0 / 65535.0, ty = tiltY * 32767.0 / 65535.0;
    f32 direction = f32(1.25 - std::atan2(ty, tx) / 6.2831854820251465);
    for (const CStrokePoint& p : seen)
        EXPECT_NEAR(p.tiltDirection, direction - 0.125f, 1e-5);
    // The painted height of the stroke, in cells, under each sample.
    auto height = [&](f64 rootX) {
        i32 n = 0;
        for (i32 dy = -40; dy <= 40; ++dy)
            n += CellUnder(CIntPoint(i32(rootX), 220 + dy)).colour == app->tool.colour;
        return n;
    };
    EXPECT_LT(height(x(1)), height(x(3)));
    EXPECT_LT(height(x(3)), height(x(5)));
}
