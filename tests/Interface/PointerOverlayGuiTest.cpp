// The main root widget's brush outline in a real window under the X server:
// the outline follows the pointer over the canvas with the system pointer
// hidden, and once the pointer leaves the canvas the outline is gone and
// the system pointer is back. Each time the window shows exactly the
// root's offscreen image.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../Vorlik/Widgets/WindowShots.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "support/RealControllerRig.h"

// The request counter. Xlib names a type Status, as the shell helpers name
// a call.
#include <gdk/gdkx.h>
#undef Status

namespace {

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The bounds and a margin, within the 1024 × 768 root.
CIntRect Around(const CIntRect& bounds)
{
    CIntRect area(bounds.left - 8, bounds.top - 8, bounds.right + 8, bounds.bottom + 8);
    area.Intersect(CIntRect(0, 0, 1024, 768));
    return area;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class PointerOverlayWindow : public RealControllerRig<vPlatformGtk> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        // The pointer waits, still, where the window comes up.
        RunCommand("xdotool mousemove 640 512 >/dev/null 2>&1");
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        SetToolSize(1.0f);
        app->Enable();
        platform.StartHeartbeat(&CAppMac::HeartbeatTimerProc, app);
        ASSERT_TRUE(PumpUntil([&] {
            id = Trimmed(RunCommand("xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n 1"));
            return !id.empty();
        }, 5000));
        PumpUntil([] { return false; }, 300);
    }
    void TearDown() override
    {
        platform.StopHeartbeat();
        QuitApp();
        PumpUntil([] { return false; }, 50);
        ReleaseGlobals();
    }
    void MoveToScreen(CIntPoint at)
    {
        RunCommand("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " >/dev/null 2>&1");
    }
    void MoveTo(CIntPoint rootPoint)
    {
        Root().RootToScreen(rootPoint);
        MoveToScreen(rootPoint);
    }
    GdkCursor* SystemPointer()
    {
        auto* window = static_cast<CMacWindow*>(CAppBase::GetMainWindow());
        GtkWidget* content = static_cast<vWindowGtk*>(window->GetHost())->GetContentWidget();
        GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(content));
        return top ? gdk_window_get_cursor(top) : nullptr;
    }
    // The root's pixels within area, as they are and as the root draws
    // them without the overlay (the offscreen image is put back after).
    std::vector<CIntPoint> OverlayPixels(const CIntRect& area)
    {
        std::vector<CPixel> with;
        for (i32 y = area.top; y < area.bottom; ++y)
            for (i32 x = area.left; x < area.right; ++x)
                with.push_back(Root().offscreen.PixelRow(y)[x]);
        SetCursorOverlay(nullptr);
        EXPECT_EQ(Root().RenderRect(area), eSuccess);
        SetCursorOverlay(&Overlay());
        std::vector<CIntPoint> differing;
        size_t i = 0;
        for (i32 y = area.top; y < area.bottom; ++y)
            for (i32 x = area.left; x < area.right; ++x, ++i)
                if (with[i] != Root().offscreen.PixelRow(y)[x])
                    differing.push_back(CIntPoint(x, y));
        Root().InvalidateRect(area, 1);
        return differing;
    }

    std::string id;
};

}

TEST_F(PointerOverlayWindow, TheOutlineFollowsThePointerAndGoesWhenItLeavesTheCanvas)
{
    ASSERT_EQ(GetCursorOverlay(), &Overlay());
    ASSERT_EQ(Overlay().canvas, backbone.canvas);
    CIntRect lastBounds;
    for (CIntPoint pointer : { CIntPoint(500, 380), CIntPoint(560, 420) }) {
        SCOPED_TRACE(testing::Message() << pointer.x << "," << pointer.y);
        MoveTo(pointer);
        // The canvas display fills the root: its view pixels are the root's.
        ASSERT_TRUE(PumpUntil([&] {
            return Overlay().lastID == kPointerOutline && Overlay().drawn
                && std::fabs(Overlay().state.point.position.x - f32(pointer.x)) < 0.01f
                && std::fabs(Overlay().state.point.position.y - f32(pointer.y)) < 0.01f;
        }, 5000)) << "the outline never reached the pointer";
        PumpUntil([] { return false; }, 200);
        ASSERT_GE(Overlay().state.radius, 8.0f);
        EXPECT_EQ(Root().GetRollover(), Root().canvasWidget);

        EXPECT_EQ(DifferingPixelsOnceDrawn(id, Root().offscreen, [] { PumpUntil([] { return false; }, 100); }), 0) << "the window shows the root's image";

        // What the overlay adds lies around the pointer, within its bounds.
        lastBounds = CVL2CursorManager::OutlineBounds(Overlay().state);
        ASSERT_FALSE(lastBounds.IsEmpty());
        std::vector<CIntPoint> outline = OverlayPixels(Around(lastBounds));
        ASSERT_GT(outline.size(), 100u) << "an outline is drawn";
        f64 sx = 0, sy = 0;
        for (const CIntPoint& p : outline) {
            EXPECT_TRUE(lastBounds.Contains(p)) << p.x << "," << p.y;
            sx += p.x + 0.5;
            sy += p.y + 0.5;
        }
        EXPECT_NEAR(sx / f64(outline.size()), pointer.x, 3.0);
        EXPECT_NEAR(sy / f64(outline.size()), pointer.y, 3.0);

        GdkCursor* cursor = SystemPointer();
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(gdk_cursor_get_cursor_type(cursor), GDK_BLANK_CURSOR) << "the outline stands for the pointer";
    }

    // Off the canvas (and the window): no outline, the system pointer back.
    MoveToScreen(CIntPoint(4, 4));
    ASSERT_TRUE(PumpUntil([&] {
        return Overlay().lastID == kPointerNone && app->GetSystemCursorVisible() == 1;
    }, 5000)) << "the outline stayed";
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Root().GetRollover(), nullptr);
    GdkCursor* cursor = SystemPointer();
    EXPECT_TRUE(cursor == nullptr || gdk_cursor_get_cursor_type(cursor) != GDK_BLANK_CURSOR);
    EXPECT_TRUE(!Root().GetCursorWidget() || !Root().GetCursorWidget()->IsVisible()) << "no software pointer either";
    EXPECT_TRUE(OverlayPixels(Around(lastBounds)).empty()) << "the outline's pixels are gone";
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(DifferingPixelsOnceDrawn(id, Root().offscreen, [] { PumpUntil([] { return false; }, 100); }), 0) << "the window shows the root's image";
}

// At the start, with the pointer still over the canvas, no outline is drawn
// (it was, at the window's top-left corner): the system pointer shows until
// the pointer moves, and then the outline is under it.
TEST_F(PointerOverlayWindow, NoOutlineUntilThePointerMovesOverTheCanvas)
{
    CIntPoint still(640, 512);
    Root().ScreenToRoot(still);
    ASSERT_EQ(Root().GetWidgetAt(still), Root().canvasWidget) << "the pointer is not over the canvas";
    PumpUntil([] { return false; }, 300);
    EXPECT_NE(Overlay().lastID, kPointerOutline);
    EXPECT_EQ(Overlay().drawn, 0u);
    EXPECT_TRUE(OverlayPixels(CIntRect(0, 0, 1024, 768)).empty()) << "an outline is drawn";
    EXPECT_EQ(app->GetSystemCursorVisible(), 1u);
    EXPECT_EQ(DifferingPixelsOnceDrawn(id, Root().offscreen, [] { PumpUntil([] { return false; }, 100); }), 0);

    MoveTo(CIntPoint(still.x + 20, still.y + 10));
    ASSERT_TRUE(PumpUntil([&] { return Overlay().lastID == kPointerOutline && Overlay().drawn; }, 5000));
    EXPECT_NEAR(Overlay().state.point.position.x, f32(still.x + 20), 0.01f);
    EXPECT_NEAR(Overlay().state.point.position.y, f32(still.y + 10), 0.01f);
}

// With nothing happening the heartbeats ask the X server nothing, the
// pointer still over the canvas or away from the window: the pointer is
// known from the window's own events.
TEST_F(PointerOverlayWindow, IdleHeartbeatsSendTheXServerNoRequest)
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    for (CIntPoint screen : { CIntPoint(700, 500), CIntPoint(4, 4) }) {
        SCOPED_TRACE(testing::Message() << screen.x << "," << screen.y);
        MoveToScreen(screen);
        // What the move itself sets going (a redraw, GTK's own look at the
        // pointer half a second after it stops) ends first.
        PumpUntil([] { return false; }, 2000);
        u32 ticks = app->tickCount;
        unsigned long before = NextRequest(display);
        PumpUntil([] { return false; }, 1000);
        EXPECT_GT(app->tickCount - ticks, 20u) << "the heartbeat ran";
        EXPECT_EQ(NextRequest(display) - before, 0ul) << "requests sent while idle";
    }
}
