#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <random>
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
#include "Vorlik/Widgets/WindowShots.h"

namespace {

const char* const kCanvasViewWindowTitle = "Canvas View Window";

// A window whose display widget sits off the root's origin, showing a
// canvas painted by the round-dab tool.
class CanvasApp final : public CApp {
public:
    eResult InitInstance(const vCString&) override
    {
        auto* root = new CBackdrop;
        root->name.Set(kCanvasViewWindowTitle);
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
    void SetUp() override { Open(app = new CanvasApp, kCanvasViewWindowTitle); }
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

// A button held still on the canvas: the stroke's loop sleeps until input
// or the next heartbeat instead of going round as fast as it can. While the
// tool paints at the still pointer (as a spray does), the loop wakes about
// once a beat (10 ms) and the heartbeat goes on; once it paints nothing
// there, the beat rests and the loop sleeps until the button is let go.
TEST_F(CanvasWindow, AButtonHeldStillLetsTheStrokeLoopSleep)
{
    using Clock = std::chrono::steady_clock;
    struct Case {
        f32 width;
        bool paints;
    };
    for (const Case& c : { Case { 6.0f, true }, Case { 0.0f, false } }) {
        MoveTo(CIntPoint(250, 200));
        PumpFor(200);
        app->tool.calls.clear();
        app->tool.width = c.width;
        std::vector<Clock::time_point> asked;
        u32 ticksAtFirst = 0;
        app->tool.afterContinue = [&] {
            if (asked.empty())
                ticksAtFirst = app->tickCount;
            asked.push_back(Clock::now());
        };
        Clock::time_point pressed = Clock::now();
        RunCommand("(xdotool mousedown 1 sleep 0.8 mouseup 1) >/dev/null 2>&1 &");
        ASSERT_TRUE(PumpUntil([&] { return !app->tool.Points("end").empty(); }, 10000)) << "the stroke never ended";
        f64 held = f64(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - pressed).count()) / 10000.0;
        app->tool.afterContinue = nullptr;
        ASSERT_FALSE(asked.empty());
        u32 ticks = app->tickCount - ticksAtFirst;
        f64 beats = f64(std::chrono::duration_cast<std::chrono::microseconds>(asked.back() - asked.front()).count()) / 10000.0;
        std::string what = c.paints ? "painting" : "painting nothing";
        if (c.paints) {
            EXPECT_GE(beats, 50.0) << "the button was held for less than the script's 0.8 s";
            EXPECT_LE(f64(asked.size()), 3.0 * beats + 10.0) << what << ": the still pointer was asked about "
                                                             << asked.size() << " times in " << beats << " beats";
            EXPECT_GE(f64(ticks), beats / 8.0) << what << ": " << ticks << " heartbeats in " << beats << " beats";
        } else {
            EXPECT_LE(asked.size(), 20u) << what << ": the still pointer was asked about " << asked.size()
                                         << " times in the " << held << " beats from the press";
        }
    }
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

namespace {

// How many pixels of the screen differ from the whole window drawn afresh,
// as it must look once every change is shown.
int StalePixels(const std::string& id, CBackdrop* root)
{
    CImage image;
    CIntRect all(0, 0, root->GetWidth(), root->GetHeight());
    if (image.SetSize(all.right, all.bottom) != eSuccess || root->PreRenderTree(all, &image, 255) != eSuccess
        || root->RenderTree(all, &image, 255) != eSuccess)
        return -1;
    return DifferingPixels(id, image);
}

}

// Turns, zooms, pans and flips at random, some of them dragged with the
// right button (with Alt, a turn) through xdotool as a user drags: after each
// the screen shows exactly what a fresh drawing of the window holds, its
// last row and column too.
TEST_F(CanvasWindow, RandomViewChangesLeaveNothingStaleOnTheScreen)
{
    CCanvas& canvas = app->canvas;
    u32 seed = 7;
    for (i32 y = 0; y < canvas.height; ++y)
        for (i32 x = 0; x < canvas.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            canvas.displayImage->PixelRow(y)[x] = CPixel(0xFF000000u | (seed >> 8));
        }
    RunCommand("xdotool mousemove 0 0 >/dev/null 2>&1");
    canvas.UpdateViewArea(false);
    app->view->Invalidate(0);
    Root()->Blit();
    PumpFor(200);
    ASSERT_EQ(StalePixels(id, Root()), 0);
    std::mt19937 random(41);
    auto drag = [&](bool turn) {
        CIntPoint from = OnScreen(CIntPoint(300, 240));
        i32 dx = i32(random() % 121) - 60, dy = i32(random() % 121) - 60;
        std::string script = "(xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y)
            + (turn ? " keydown alt" : "") + " mousedown 3";
        for (i32 i = 1; i <= 6; ++i)
            script += " sleep 0.03 mousemove " + std::to_string(from.x + dx * i / 6) + " "
                + std::to_string(from.y + dy * i / 6);
        script += std::string(" mouseup 3") + (turn ? " keyup alt" : "") + " mousemove 0 0; touch "
            + Quote(std::string(VELMORA_BINARY_DIR) + "/view-drag.done") + ") >/dev/null 2>&1 &";
        std::string done = std::string(VELMORA_BINARY_DIR) + "/view-drag.done";
        remove(done.c_str());
        RunCommand(script);
        EXPECT_TRUE(PumpUntil([&] { return access(done.c_str(), F_OK) == 0; }, 10000)) << "the drag never ended";
        remove(done.c_str());
    };
    for (int step = 0; step < 50; ++step) {
        std::string what;
        switch (random() % 6) {
        case 0:
            what = "turn";
            canvas.UpdateViewArea(false);
            canvas.SetRotation(f32(random() % 1000) / 1000.0f, true);
            break;
        case 1:
            what = "zoom";
            canvas.UpdateViewArea(false);
            canvas.SetZoom(0.2f + f32(random() % 250) / 100.0f, false);
            canvas.BlitView();
            break;
        case 2:
            what = "pan";
            canvas.ScrollViewTo(CIntPoint(canvas.viewRect.left + i32(random() % 301) - 150,
                canvas.viewRect.top + i32(random() % 241) - 120));
            break;
        case 3:
            what = "flip";
            (random() % 2 ? canvas.flipHorizontal : canvas.flipVertical) ^= 1;
            canvas.Refresh(true);
            break;
        case 4:
            what = "dragged pan";
            drag(false);
            break;
        default:
            what = "dragged turn";
            drag(true);
            break;
        }
        PumpFor(120);
        ASSERT_EQ(StalePixels(id, Root()), 0)
            << "step " << step << ", " << what << ": rotation " << canvas.rotation << ", zoom " << canvas.zoom
            << ", view at " << canvas.viewRect.left << "," << canvas.viewRect.top;
    }
}
