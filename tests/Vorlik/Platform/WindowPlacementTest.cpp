#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vScreenMonitors.h"
#include "Vorlik/Platform/vWindowPlacement.h"

namespace {

vPlacementScreen PlacementScreen(i32 w, i32 h, i32 menuBar = 0)
{
    vPlacementScreen screen;
    screen.bounds = CIntRect(0, 0, w, h);
    screen.menuBarHeight = menuBar;
    return screen;
}

}

TEST(WindowPlacement, SizeBeyondTheScreenFillsItAndGoesFullScreen)
{
    vContentSizing sizing;
    ASSERT_TRUE(SizeContent(PlacementScreen(1280, 800), 5000, 5000, sizing));
    EXPECT_EQ(sizing.rect, CIntRect(0, 0, 1280, 800));
    EXPECT_TRUE(sizing.enterFullScreen);
    // One dimension short of the screen: centred, not full screen.
    ASSERT_TRUE(SizeContent(PlacementScreen(1280, 800), 5000, 600, sizing));
    EXPECT_EQ(sizing.rect, CIntRect(0, 100, 1280, 700));
    EXPECT_FALSE(sizing.enterFullScreen);
    EXPECT_FALSE(SizeContent(PlacementScreen(1280, 800), 0, 10, sizing));
    EXPECT_FALSE(SizeContent(PlacementScreen(1280, 800), 10, -3, sizing));
}

TEST(WindowPlacement, EightyPercentIsCentredOnTheScreen)
{
    vContentSizing sizing;
    ASSERT_TRUE(SizeContentRelative(PlacementScreen(1280, 1024), 0.8f, 0.8f, sizing));
    EXPECT_EQ(sizing.rect, CIntRect(128, 102, 128 + 1024, 102 + 819));
    EXPECT_FALSE(sizing.enterFullScreen);
    EXPECT_FALSE(SizeContentRelative(PlacementScreen(1280, 1024), NAN, 0.5f, sizing));
    EXPECT_FALSE(SizeContentRelative(PlacementScreen(1280, 1024), 0.0001f, 0.5f, sizing));
}

TEST(WindowPlacement, FractionalSizeIsClampedAndWrittenBack)
{
    vPlacementWindow window { 400, 300, false, {}, 0 };
    CFloatPoint size(1.5f, -0.2f);
    vPlacement placed = FitToScreen(PlacementScreen(1280, 1024), window, kPlaceSizeIsFraction, size, CFloatPoint(10, 20));
    EXPECT_EQ(size, CFloatPoint(1.0f, 0.0f));
    EXPECT_EQ(placed.rect, CIntRect(10, 20, 1290, 20));
}

TEST(WindowPlacement, KeptPlaceWithoutARootIsTheOrigin)
{
    vPlacementWindow window { 400, 300, false, {}, 0 };
    CFloatPoint size(-1, -1);
    vPlacement placed = FitToScreen(PlacementScreen(1280, 1024, 24), window, 0, size, CFloatPoint(-1, -1));
    EXPECT_EQ(placed.rect, CIntRect(0, 0, 400, 300));
    EXPECT_EQ(placed.fillsScreen, 0u);
    // With a root the window stays where the root is.
    window.hasRoot = true;
    window.rootOnScreen = CIntPoint(50, 70);
    placed = FitToScreen(PlacementScreen(1280, 1024, 24), window, 0, size, CFloatPoint(-1, -1));
    EXPECT_EQ(placed.rect, CIntRect(50, 70, 450, 370));
    // Other negative positions leave the coordinate at 0.
    placed = FitToScreen(PlacementScreen(1280, 1024, 24), window, 0, size, CFloatPoint(-5, -0.5f));
    EXPECT_EQ(placed.rect, CIntRect(0, 0, 400, 300));
}

TEST(WindowPlacement, CentringAndFractionsUseTheUsableArea)
{
    vPlacementWindow window { 400, 300, false, {}, 0 };
    CFloatPoint size(640, 480);
    vPlacement placed = FitToScreen(PlacementScreen(1280, 1024, 24), window,
        kPlaceCentreHorizontally | kPlaceCentreVertically, size, CFloatPoint(0, 0));
    EXPECT_EQ(placed.rect, CIntRect(320, 24 + 260, 960, 24 + 260 + 480));
    placed = FitToScreen(PlacementScreen(1280, 1024, 24), window, kPlacePositionIsFraction, size, CFloatPoint(0.25f, 0.5f));
    EXPECT_EQ(placed.rect, CIntRect(320, 24 + 500, 960, 24 + 500 + 480));
}

TEST(WindowPlacement, ScreenSizedWindowFillsItBelowTheMenuBar)
{
    vPlacementWindow window { 400, 300, false, {}, 0 };
    CFloatPoint size(1280, 1000);
    vPlacement placed = FitToScreen(PlacementScreen(1280, 1024, 24), window, 0, size, CFloatPoint(0, 0));
    EXPECT_EQ(placed.fillsScreen, 1u);
    EXPECT_EQ(placed.rect, CIntRect(0, 24, 1280, 1024));
    EXPECT_EQ(placed.fullScreen, 0u);
    // In full-screen mode the whole screen.
    window.fullScreenMode = 1;
    placed = FitToScreen(PlacementScreen(1280, 1024, 24), window, kPlaceFillScreen, size, CFloatPoint(0, 0));
    EXPECT_EQ(placed.rect, CIntRect(0, 0, 1280, 1024));
    EXPECT_EQ(placed.fullScreen, 1u);
}

// Filling the usable area, the window's outer frame (the manager's title
// bar and borders, the window's own menu bar) stays on it: the content is
// what is left inside. Full screen shows the content alone.
TEST(WindowPlacement, AFilledWindowKeepsItsFrameOnTheUsableArea)
{
    const struct {
        i32 menuBar;
        vFrameInsets frame;
        CIntRect content;
    } cases[] = {
        { 0, {}, CIntRect(0, 0, 1280, 1024) },
        // The window's own menu bar alone, 25 high.
        { 0, { 0, 25, 0, 0 }, CIntRect(0, 25, 1280, 1024) },
        // Under a manager: a 22-pixel title, 1-pixel borders, the menu bar.
        { 0, { 1, 22 + 25, 1, 1 }, CIntRect(1, 47, 1279, 1023) },
        { 24, { 1, 22 + 25, 1, 1 }, CIntRect(1, 24 + 47, 1279, 1023) },
        { 0, { 4, 30, 6, 8 }, CIntRect(4, 30, 1274, 1016) },
    };
    vPlacementWindow window { 400, 300, false, {}, 0 };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "insets " << c.frame.left << " " << c.frame.top << " " << c.frame.right
                                        << " " << c.frame.bottom << ", menu bar " << c.menuBar);
        vPlacementScreen screen = PlacementScreen(1280, 1024, c.menuBar);
        screen.frame = c.frame;
        CFloatPoint keep(-1, -1);
        window.fullScreenMode = 0;
        vPlacement placed = FitToScreen(screen, window, kPlaceFillScreen, keep, keep);
        EXPECT_EQ(placed.rect, c.content);
        EXPECT_EQ(placed.fillsScreen, 1u);
        // The outer frame is the usable area exactly.
        EXPECT_EQ(CIntRect(placed.rect.left - c.frame.left, placed.rect.top - c.frame.top,
                      placed.rect.right + c.frame.right, placed.rect.bottom + c.frame.bottom),
            CIntRect(0, c.menuBar, 1280, 1024));
        // A size that reaches what is left fills the area; a pixel less
        // is a window of that size.
        CFloatPoint size(f32(c.content.Width()), f32(c.content.Height()));
        placed = FitToScreen(screen, window, 0, size, CFloatPoint(0, 0));
        EXPECT_EQ(placed.fillsScreen, 1u);
        EXPECT_EQ(placed.rect, c.content);
        size = CFloatPoint(f32(c.content.Width() - 1), f32(c.content.Height()));
        placed = FitToScreen(screen, window, 0, size, CFloatPoint(0, 0));
        EXPECT_EQ(placed.fillsScreen, 0u);
        EXPECT_EQ(placed.rect.Width(), c.content.Width() - 1);
        // In full-screen mode the frame is not shown.
        window.fullScreenMode = 1;
        placed = FitToScreen(screen, window, kPlaceFillScreen, keep, keep);
        EXPECT_EQ(placed.rect, CIntRect(0, 0, 1280, 1024));
    }
}

TEST(WindowPlacement, AWindowsScreenHasTheWorkAreasTopAsItsMenuBar)
{
    vWindowHeadless window;
    ASSERT_TRUE(window.Create(100, 100, true));
    window.SetScreen(CIntRect(1280, 0, 2560, 800), CIntRect(1280, 27, 2560, 760));
    vPlacementScreen screen = PlacementScreenOf(window);
    EXPECT_EQ(screen.bounds, CIntRect(1280, 0, 2560, 800));
    EXPECT_EQ(screen.menuBarHeight, 27);
    EXPECT_EQ(screen.frame, vFrameInsets());
    window.SetFrameInsets({ 2, 40, 3, 4 });
    EXPECT_EQ(PlacementScreenOf(window).frame, vFrameInsets({ 2, 40, 3, 4 }));
    // On a second monitor, centring stays on it.
    vContentSizing sizing;
    ASSERT_TRUE(SizeContent(screen, 640, 400, sizing));
    EXPECT_EQ(sizing.rect, CIntRect(1280 + 320, 200, 1280 + 960, 600));
}

// A window given a size and centred shows whole on the usable area: the
// content is cut to what the area holds inside the frame (the manager's
// title bar and borders, the window's own menu bar), and the framed window,
// not the content, is centred, its frame counted once.
TEST(WindowPlacement, ACentredWindowShowsWholeOnTheWorkArea)
{
    const struct {
        CIntRect bounds;
        CIntRect work;
        vFrameInsets frame;
        CFloatPoint size;
        CIntRect content;
    } cases[] = {
        // A laptop under a manager with a 20-pixel title bar, 1-pixel
        // borders and a 25-pixel menu bar of the window's own.
        { CIntRect(0, 0, 1280, 800), CIntRect(0, 0, 1280, 800), { 1, 20 + 25, 1, 1 }, { 1024, 768 },
            CIntRect(128, 45, 1152, 799) },
        { CIntRect(0, 0, 1366, 768), CIntRect(0, 0, 1366, 768), { 1, 20 + 25, 1, 1 }, { 1024, 768 },
            CIntRect(171, 45, 1195, 767) },
        // Panels above and below, on a second monitor.
        { CIntRect(1366, 0, 2732, 768), CIntRect(1366, 24, 2732, 728), { 1, 20 + 25, 1, 1 }, { 1024, 768 },
            CIntRect(1366 + 171, 24 + 45, 1366 + 1195, 727) },
        // Room to spare: centred with its frame, not by its content alone.
        { CIntRect(0, 0, 1280, 1024), CIntRect(0, 0, 1280, 1024), { 1, 20 + 25, 1, 1 }, { 640, 480 },
            CIntRect(320, 294, 960, 774) },
        { CIntRect(0, 0, 1280, 1024), CIntRect(0, 0, 1280, 1024), { 4, 30, 6, 8 }, { 640, 480 },
            CIntRect(319, 283, 959, 763) },
    };
    vPlacementWindow window { 400, 300, false, {}, 0 };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.bounds.Width() << " x " << c.bounds.Height() << " at "
                                        << c.bounds.left << ", size " << c.size.x << " x " << c.size.y);
        vPlacementScreen screen;
        screen.bounds = c.bounds;
        screen.workArea = c.work;
        screen.frame = c.frame;
        CFloatPoint size = c.size;
        vPlacement placed = FitToScreen(screen, window, kPlaceCentreHorizontally | kPlaceCentreVertically, size,
            CFloatPoint(-1, -1));
        EXPECT_EQ(placed.fillsScreen, 0u);
        EXPECT_EQ(placed.rect, c.content);
        CIntRect outer(placed.rect.left - c.frame.left, placed.rect.top - c.frame.top,
            placed.rect.right + c.frame.right, placed.rect.bottom + c.frame.bottom);
        EXPECT_EQ(outer & c.work, outer) << "the framed window reaches beyond the work area";
        EXPECT_LE(std::abs((outer.left - c.work.left) - (c.work.right - outer.right)), 1);
        EXPECT_LE(std::abs((outer.top - c.work.top) - (c.work.bottom - outer.bottom)), 1);
    }
}

// A shown window is on the monitor holding most of it; a window not shown,
// or shown off every monitor, on the primary; without a primary, on the
// pointer's; else on the first.
TEST(WindowPlacement, TheMonitorOfAWindow)
{
    const CIntRect straddling(1000, 100, 1500, 600);
    const CIntRect offEveryMonitor(5000, 5000, 5400, 5300);
    const CIntPoint onTheSecond(2000, 500);
    const CIntPoint offEvery(-10, 500);
    const struct {
        const char* what;
        i32 primary;
        const CIntRect* shown;
        const CIntPoint* pointer;
        i32 monitor;
    } cases[] = {
        { "not shown", 1, nullptr, &offEvery, 1 },
        { "not shown, a primary, the pointer on another monitor", 0, nullptr, &onTheSecond, 0 },
        { "shown, more on the first", 1, &straddling, nullptr, 0 },
        { "shown off every monitor", 1, &offEveryMonitor, nullptr, 1 },
        { "no primary, the pointer on the second", -1, nullptr, &onTheSecond, 1 },
        { "no primary, the pointer off every monitor", -1, nullptr, &offEvery, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vScreenMonitors monitors { { CIntRect(0, 0, 1280, 1024), CIntRect(1280, 0, 3200, 1080) }, c.primary };
        EXPECT_EQ(monitors.ForWindow(c.shown, c.pointer), c.monitor);
    }
    EXPECT_EQ(vScreenMonitors().ForWindow(&straddling, &onTheSecond), -1);
}
