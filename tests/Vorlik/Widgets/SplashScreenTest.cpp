#include <gtest/gtest.h>

#include <vector>

#include "support/FakeAppServices.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CSplashScreen.h"
#include "Vorlik/Widgets/CSplashWindow.h"

// The splash on the headless platform: its rectangle on the screen, its
// frameless window of its own class, drawn before Create answers, a
// translucent widget shown over an opaque ground, and its closing.

namespace {

CCoWidget* Centred(i32 w, i32 h, u32 colour)
{
    auto* widget = new CCoWidget;
    widget->colour = CPixel(colour);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    widget->axisX.centre = 1;
    widget->axisY.centre = 1;
    widget->visible = 1;
    return widget;
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
    }
    void TearDown() override
    {
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }
    vPlatformHeadless platform;
    FakeAppServices app;
};

}

// Centred, relative, from the far edge and inset sizes on a screen that
// does not start at the origin; a size that comes out negative is 0.
TEST_F(Splash, ScreenRectangle)
{
    struct Case {
        CWidgetAxis x;
        CWidgetAxis y;
        CIntRect screen;
        CIntRect expected;
    };
    CWidgetAxis centred600;
    centred600.size = 600.0f;
    centred600.centre = 1;
    CWidgetAxis centred400 = centred600;
    centred400.size = 400.0f;
    CWidgetAxis half;
    half.size = 0.5f;
    half.sizeRelative = 1;
    half.position = 0.25f;
    half.positionRelative = 1;
    CWidgetAxis fromRight;
    fromRight.size = 100.0f;
    fromRight.position = 10.0f;
    fromRight.positionFromFarEdge = 1;
    fromRight.farEdge = 1;
    CWidgetAxis inset;
    inset.size = 2000.0f;
    inset.sizeInset = 1;
    const Case cases[] = {
        { centred600, centred400, CIntRect(0, 0, 1440, 900), CIntRect(420, 250, 1020, 650) },
        { half, half, CIntRect(0, 0, 1000, 800), CIntRect(250, 200, 750, 600) },
        { fromRight, fromRight, CIntRect(100, 50, 1100, 850), CIntRect(990, 740, 1090, 840) },
        { inset, centred400, CIntRect(0, 0, 1440, 900), CIntRect(0, 250, 0, 650) },
    };
    CWidget widget;
    for (const Case& c : cases) {
        CIntRect out;
        CSplashScreen::CalcScreenRect(out, c.screen, &widget, &c.x, &c.y);
        EXPECT_EQ(out, c.expected);
    }
    widget.axisX = centred600;
    widget.axisY = centred400;
    CIntRect own;
    CSplashScreen::CalcScreenRect(own, CIntRect(0, 0, 1440, 900), &widget, nullptr, nullptr);
    EXPECT_EQ(own, CIntRect(420, 250, 1020, 650)) << "null axes take the widget's own layout";
}

// Create answers with the splash already drawn in its window: frameless,
// of the splash class, centred, a translucent widget over opaque ground.
TEST_F(Splash, CreateShowsTheWidgetCentredOverAnOpaqueGround)
{
    CCoWidget* widget = Centred(300, 200, 0x80F02040);
    CSplashScreen* splash = CSplashScreen::Create(widget, nullptr, nullptr, nullptr, 1, 1);
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(splash->splashWindow, nullptr);
    auto* host = static_cast<vWindowHeadless*>(splash->splashWindow->GetHost());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->splashClass, CSplashWindow::kWindowClass);
    EXPECT_TRUE(host->IsVisible());
    EXPECT_GT(host->GetDrawCount(), 0u);
    CIntRect screen = host->GetScreenRect();
    CIntPoint origin = host->GetContentOrigin();
    EXPECT_EQ(origin, CIntPoint(screen.left + (screen.Width() - 300) / 2, screen.top + (screen.Height() - 200) / 2));
    EXPECT_EQ(host->GetContentWidth(), 300);
    EXPECT_EQ(splash->GetWidgetType(), kSplashScreenType);
    EXPECT_EQ(widget->GetParent(), splash);
    EXPECT_EQ(widget->rect, CIntRect(0, 0, 300, 200));
    const std::vector<u32>& shown = host->GetPixels();
    ASSERT_EQ(shown.size(), size_t(300 * 200));
    for (u32 pixel : shown)
        ASSERT_EQ(pixel >> 24, 0xFFu) << "opaque everywhere";
    // The widget's colour at half strength over the ground the image holds.
    u32 centre = shown[size_t(100 * 300 + 150)];
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 0xF0 / 2, 2);
    EXPECT_EQ(splash->CloseSplash(), eSuccess);
}

// Without a window the splash's operations answer 0 and do nothing; a blit
// before it is ready keeps the dirty region.
TEST_F(Splash, WithoutAWindow)
{
    CSplashScreen splash;
    ASSERT_EQ(splash.SetSize(20, 10, 0), eSuccess);
    EXPECT_EQ(splash.SetSplashVisible(1), eSuccess);
    EXPECT_EQ(splash.CloseSplash(), eSuccess);
    splash.Blit();
    EXPECT_FALSE(splash.dirty.IsEmpty());
    EXPECT_EQ(splash.GetRenderCount(), 0u);
    splash.EnableBlit();
    splash.Blit();
    EXPECT_TRUE(splash.dirty.IsEmpty());
    EXPECT_EQ(splash.GetRenderCount(), 1u);
    EXPECT_EQ(u32(splash.GetPixel(CIntPoint(5, 5))), 0xFF303050u);
}
