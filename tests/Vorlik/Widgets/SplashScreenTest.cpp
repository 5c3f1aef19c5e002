#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/FakeAppServices.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"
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

// The product's splash picture as the build draws it: an 8-bit RGBA PNG
// without a background chunk, the same bytes when drawn again, read by
// Pillow; its widget record centres it on the screen, and the splash
// window shows it over the opaque ground as Pillow lays it over black.
TEST_F(Splash, ProductPictureIsShownAsDrawn)
{
    TempFolder temp;
    const std::string built = std::string(VELMORA_BINARY_DIR) + "/resources/splash/splash.png";
    const std::string again = temp.Path("again.png");
    int status = -1;
    RunCommand(Quote(std::string(VELMORA_BINARY_DIR) + "/tools/splash_picture") + " " + Quote(again), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadFileText(built), ReadFileText(again)) << "the same bytes every time";

    const std::string facts = temp.Path("facts");
    RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/support/png_facts.py", { built, facts },
        &status);
    ASSERT_EQ(status, 0);
    std::string text = ReadFileText(facts);
    size_t line = text.find('\n');
    ASSERT_NE(line, std::string::npos);
    std::istringstream header(text.substr(0, line));
    int w = 0, h = 0, depth = 0, colourType = 0;
    std::string names;
    header >> w >> h >> depth >> colourType >> names;
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(colourType, 6) << "RGBA";
    EXPECT_EQ(names.find("bKGD"), std::string::npos) << names;
    ASSERT_EQ(text.size() - line - 1, size_t(w) * h * 4);
    std::vector<u32> laid(size_t(w) * h);
    std::memcpy(laid.data(), text.data() + line + 1, laid.size() * 4);

    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, resource_files::BuiltResourcesFolder() / "system.vrf"), eSuccess);
    app.resourceFile = &file;
    CWidget* widget = CWidgetConstructor::CreateWidgetByID(108201, kImWidgetType, nullptr, nullptr);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->axisX.size, f32(w)) << "the widget takes its picture's size";
    EXPECT_EQ(widget->axisY.size, f32(h));
    CIntRect onWide;
    CSplashScreen::CalcScreenRect(onWide, CIntRect(0, 0, 1440, 900), widget, nullptr, nullptr);
    EXPECT_EQ(onWide, CIntRect((1440 - w) / 2, (900 - h) / 2, (1440 - w) / 2 + w, (900 - h) / 2 + h));

    CSplashScreen* splash = CSplashScreen::Create(widget, nullptr, nullptr, nullptr, 1, 1);
    ASSERT_NE(splash, nullptr);
    auto* host = static_cast<vWindowHeadless*>(splash->splashWindow->GetHost());
    const std::vector<u32>& shown = host->GetPixels();
    ASSERT_EQ(shown.size(), size_t(w) * h);
    int worst = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int((shown[i] >> shift) & 0xFF) - int((laid[i] >> shift) & 0xFF)));
    }
    EXPECT_LE(worst, 2);
    EXPECT_EQ(splash->CloseSplash(), eSuccess);
    app.resourceFile = nullptr;
    file.Close();
}
