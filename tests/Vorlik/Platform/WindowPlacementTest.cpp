#include <gtest/gtest.h>

#include <cmath>

#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vWindowPlacement.h"

namespace {

vPlacementScreen Screen(i32 w, i32 h, i32 menuBar = 0)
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
    ASSERT_TRUE(SizeContent(Screen(1280, 800), 5000, 5000, sizing));
    EXPECT_EQ(sizing.rect, CIntRect(0, 0, 1280, 800));
    EXPECT_TRUE(sizing.enterFullScreen);
    // One dimension short of the screen: centred, not full screen.
    ASSERT_TRUE(SizeContent(Screen(1280, 800), 5000, 600, sizing));
    EXPECT_EQ(sizing.rect, CIntRect(0, 100, 1280, 700));
    EXPECT_FALSE(sizing.enterFullScreen);
    EXPECT_FALSE(SizeContent(Screen(1280, 800), 0, 10, sizing));
    EXPECT_FALSE(SizeContent(Screen(1280, 800), 10, -3, sizing));
}

TEST(WindowPlacement, EightyPercentIsCentredOnTheScreen)
{
    vContentSizing sizing;
    ASSERT_TRUE(SizeContentRelative(Screen(1280, 1024), 0.8f, 0.8f, sizing));
    EXPECT_EQ(sizing.rect, CIntRect(128, 102, 128 + 1024, 102 + 819));
    EXPECT_FALSE(sizing.enterFullScreen);
    EXPECT_FALSE(SizeContentRelative(Screen(1280, 1024), NAN, 0.5f, sizing));
    EXPECT_FALSE(SizeContentRelative(Screen(1280, 1024), 0.0001f, 0.5f, sizing));
}

TEST(WindowPlacement, FractionalSizeIsClampedAndWrittenBack)
{
    vPlacementWindow window { 400, 300, false, {}, 0 };
    CFloatPoint size(1.5f, -0.2f);
    vPlacement placed = FitToScreen(Screen(1280, 1024), window, kPlaceSizeIsFraction, size, CFloatPoint(10, 20));
    EXPECT_EQ(size, CFloatPoint(1.0f, 0.0f));
    EXPECT_EQ(placed.rect, CIntRect(10, 20, 1290, 20));
}

TEST(WindowPlacement, KeptPlaceWithoutARootIsTheOrigin)
{
    vPlacementWindow window { 400, 300, false, {}, 0 };
    CFloatPoint size(-1, -1);
    vPlacement placed = FitToScreen(Screen(1280, 1024, 24), window, 0, size, CFloatPoint(-1, -1));
    EXPECT_EQ(placed.rect, CIntRect(0, 0, 400, 300));
    EXPECT_EQ(placed.fillsScreen, 0u);
    // With a root the window stays where the root is.
    window.hasRoot = true;
    window.rootOnScreen = CIntPoint(50, 70);
    placed = FitToScreen(Screen(1280, 1024, 24), window, 0, size, CFloatPoint(-1, -1));
    EXPECT_EQ(placed.rect, CIntRect(50, 70, 450, 370));
    // Other negative positions leave the coordinate at 0.
    placed = FitToScreen(Screen(1280, 1024, 24), window, 0, size, CFloatPoint(-5, -0.5f));
    EXPECT_EQ(placed.rect, CIntRect(0, 0, 400, 300));
}

TEST(WindowPlacement, CentringAndFractionsUseTheUsableArea)
{
    vPlacementWindow window { 400, 300, false, {}, 0 };
    CFloatPoint size(640, 480);
    vPlacement placed = FitToScreen(Screen(1280, 1024, 24), window,
        kPlaceCentreHorizontally | kPlaceCentreVertically, size, CFloatPoint(0, 0));
    EXPECT_EQ(placed.rect, CIntRect(320, 24 + 260, 960, 24 + 260 + 480));
    placed = FitToScreen(Screen(1280, 1024, 24), window, kPlacePositionIsFraction, size, CFloatPoint(0.25f, 0.5f));
    EXPECT_EQ(placed.rect, CIntRect(320, 24 + 500, 960, 24 + 500 + 480));
}

TEST(WindowPlacement, ScreenSizedWindowFillsItBelowTheMenuBar)
{
    vPlacementWindow window { 400, 300, false, {}, 0 };
    CFloatPoint size(1280, 1000);
    vPlacement placed = FitToScreen(Screen(1280, 1024, 24), window, 0, size, CFloatPoint(0, 0));
    EXPECT_EQ(placed.fillsScreen, 1u);
    EXPECT_EQ(placed.rect, CIntRect(0, 24, 1280, 1024));
    EXPECT_EQ(placed.fullScreen, 0u);
    // In full-screen mode the whole screen.
    window.fullScreenMode = 1;
    placed = FitToScreen(Screen(1280, 1024, 24), window, kPlaceFillScreen, size, CFloatPoint(0, 0));
    EXPECT_EQ(placed.rect, CIntRect(0, 0, 1280, 1024));
    EXPECT_EQ(placed.fullScreen, 1u);
}

TEST(WindowPlacement, AWindowsScreenHasTheWorkAreasTopAsItsMenuBar)
{
    vWindowHeadless window;
    ASSERT_TRUE(window.Create(100, 100, true));
    window.SetScreen(CIntRect(1280, 0, 2560, 800), CIntRect(1280, 27, 2560, 760));
    vPlacementScreen screen = PlacementScreenOf(window);
    EXPECT_EQ(screen.bounds, CIntRect(1280, 0, 2560, 800));
    EXPECT_EQ(screen.menuBarHeight, 27);
    // On a second monitor, centring stays on it.
    vContentSizing sizing;
    ASSERT_TRUE(SizeContent(screen, 640, 400, sizing));
    EXPECT_EQ(sizing.rect, CIntRect(1280 + 320, 200, 1280 + 960, 600));
}
