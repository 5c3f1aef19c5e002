/*
 * Runs a root window and a splash window on a live X display and judges them from outside, with
 * xdotool, xwininfo, xprop and a picture of the window. RealWindows installs the GTK platform for
 * each test, FindWindow yields the X window id the tools need, and MovePointer couples the real
 * pointer to the root's software cursor. A test builds its widgets, shows the window, finds its
 * id, pumps events until drawing has settled, and only then compares. PumpUntil with a condition
 * that stays false is simply a wait that keeps handling events.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/FakeAppServices.h"
#include "support/ResourceFiles.h"
#include "support/DemoProcess.h"
#include "support/GuiDriving.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "Vorlik/Widgets/CSplashScreen.h"
#include "Vorlik/Widgets/CSplashWindow.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Kinds/CMaskWidget.h"
#include "WindowShots.h"

// The root and the splash in real windows under the X server: what the
// screen shows (import -window, compared by Pillow) equals the offscreen
// image after random changes and software cursor moves made with xdotool;
// the splash window's place, type and class as xwininfo and xprop read
// them.

namespace {

// Fills diagonal bands of colour with every alpha at 255. The step is added to a random base and
// cut to 24 bits, so a carry cannot reach the alpha: at (7, 5) the band is 2 + 2 = 4, which adds
// 0x286CB0.
CImage* OpaquePicture(std::mt19937& random, i32 w, i32 h)
{
    auto* image = new CImage(w, h);
    u32 base = random();
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x)
            image->PixelRow(y)[x] = CPixel(0xFF000000u | ((base + u32(x / 3 + y / 2) * 0x0A1B2C) & 0xFFFFFF));
    }
    // The rows are filled first; about half of the pictures are then compressed, so that both
    // kinds get drawn.
    if (random() % 2)
        image->Compress();
    return image;
}

// Opaque here means colour and picture: about a third of the widgets still get a random opacity
// and blend over what lies below. The caller hands the result to AddChild.
CWidget* OpaqueWidget(std::mt19937& random, i32 limitX, i32 limitY, bool onRoot)
{
    i32 w = 10 + i32(random() % 60);
    i32 h = 8 + i32(random() % 50);
    CCoWidget* widget = nullptr;
    if (random() % 3 == 0) {
        auto* image = new CImWidget;
        image->SetImage(OpaquePicture(random, w, h), 0, 0);
        widget = image;
    } else {
        widget = new CCoWidget;
    }
    widget->colour = CPixel(0xFF000000u | random());
    widget->opacity = random() % 3 == 0 ? random() % 256 : 255;
    widget->opaqueBlit = random() % 4 == 0 && widget->opacity == 255;
    // Direct Blit is switched on for every plain colour widget that sits straight on the root at
    // full opacity. It reads the opacity, so it has to follow the line that draws it.
    widget->directBlit = onRoot && widget->GetWidgetType() == kCoWidgetType && widget->opacity == 255;
    widget->visible = 1;
    // With a limit of 320 the position runs from -10 to 309, so widgets can hang over the edges.
    // The remainder is made signed before 10 is taken off, as an unsigned 3 - 10 would wrap to a
    // huge number.
    widget->axisX.position = f32(i32(random() % u32(limitX)) - 10);
    widget->axisY.position = f32(i32(random() % u32(limitY)) - 10);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    return widget;
}

// Appends the descendants depth first, each parent before its children, and leaves out the widget
// it was called with.
void CollectWidgets(CWidget* widget, std::vector<CWidget*>& out)
{
    for (i32 i = 0; i < widget->GetChildCount(); ++i) {
        out.push_back(widget->GetChild(i));
        CollectWidgets(widget->GetChild(i), out);
    }
}

class RealWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs without a
        // display.
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
    }
    void TearDown() override
    {
        // Events still waiting are handled while the platform is installed; it is taken out before
        // the fixture's members are destroyed.
        PumpUntil([] { return false; }, 50);
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }
    // Asks again until a visible window matches, since mapping takes the server some time. On a
    // timeout the id comes back empty, which the callers must check.
    std::string FindWindow(const std::string& how)
    {
        std::string id;
        PumpUntil([&] {
            id = Trimmed(RunCommand("xdotool search --onlyvisible " + how + " 2>/dev/null | head -n 1"));
            return !id.empty();
        }, 5000);
        return id;
    }
    // Moves the real pointer and lets the root's cursor follow it, as the
    // application's heartbeat does with the platform's pointer.
    void MovePointer(CBackdrop* root, const CIntPoint& screen)
    {
        RunCommand("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
        // xdotool moves the pointer in another process, so the position has to be awaited. The
        // cursor then gets the position read back from the platform, not the one requested.
        PumpUntil([&] { return platform.GetPointerOnScreen() == screen; }, 2000);
        app.mousePosition = platform.GetPointerOnScreen();
        root->UpdateCursorPosition();
    }

    vPlatformGtk platform;
    FakeAppServices app;
};

}

// After random changes, Direct Blit moves and software cursor moves, the
// screen shows the offscreen image, and the cursor sits at the pointer
// minus its hot spot.
TEST_F(RealWindows, ScreenShowsTheOffscreenImageWithTheCursor)
{
    const i32 w = 320, h = 240;
    auto* window = new CAppWindow;
    ASSERT_NE(window->MakeWindowWithHandler(kPlaceCentreHorizontally | kPlaceCentreVertically, CFloatPoint(f32(w), f32(h)),
                  CFloatPoint(-1.0f, -1.0f), vCString("Root Under X"), 0),
        0u);
    CBackdrop* root = window->GetRootWidget();
    // The fixed seed repeats the same tree and the same steps on each run.
    std::mt19937 random(7);
    for (int i = 0; i < 14; ++i) {
        std::vector<CWidget*> all;
        CollectWidgets(root, all);
        // The first widget goes on the root; later ones land inside a random earlier widget about
        // one time in three, which gives nested trees.
        CWidget* parent = !all.empty() && random() % 3 == 0 ? all[random() % all.size()] : root;
        ASSERT_EQ(parent->AddChild(OpaqueWidget(random, w, h, parent == root), 0), eSuccess);
    }
    auto* cursor = new CImWidget;
    auto* arrow = new CImage(11, 16);
    // Splits the picture along a diagonal: (0, 0) is light because 0 < 12, and (10, 15) is dark.
    // The light top-left pixel is what the GetPixel check at the end looks for.
    for (i32 y = 0; y < 16; ++y) {
        for (i32 x = 0; x < 11; ++x)
            arrow->PixelRow(y)[x] = CPixel(x + y < 12 ? 0xFFF8F0E0u : 0xFF101010u);
    }
    cursor->SetImage(arrow, 0, 0);
    cursor->SetSize(11, 16, 0);
    cursor->SetVisible(1, 0);
    const CIntPoint hotSpot(2, 3);
    ASSERT_EQ(root->AddCursor(cursor, hotSpot), eSuccess);
    ASSERT_EQ(root->SetCursorByIndex(0), eSuccess);
    root->EnableBlit();
    window->SetVisible(1);
    std::string id = FindWindow("--name 'Root Under X'");
    ASSERT_FALSE(id.empty());
    PumpUntil([] { return false; }, 200);
    // Read after the window is on the screen and events have been pumped, because the pointer
    // targets below are screen coordinates built on it.
    CIntPoint origin = window->GetContentOrigin();

    for (int step = 0; step < 40; ++step) {
        std::vector<CWidget*> all;
        CollectWidgets(root, all);
        // No step deletes a widget, so the list keeps its 14 entries and the remainder is never
        // taken by zero.
        CWidget* widget = all[random() % all.size()];
        switch (random() % 6) {
        case 0:
        case 1:
            widget->MoveBy(i32(random() % 41) - 20, i32(random() % 31) - 15, 1);
            break;
        case 2:
            widget->SetVisible(widget->IsVisible() ? 0 : 1, 1);
            break;
        case 3:
            widget->BringToFront(1);
            break;
        case 4:
            // The cast holds because OpaqueWidget makes nothing but CCoWidget and its subclass
            // CImWidget. The alpha stays 255, which the Direct Blit widgets depend on.
            static_cast<CCoWidget*>(widget)->SetColour(CPixel(0xFF000000u | random()), 1);
            break;
        default:
            MovePointer(root, origin + CIntPoint(i32(random() % u32(w)), i32(random() % u32(h))));
            break;
        }
    }
    // Ends at a known point whatever the random steps did: with the hot spot (2, 3) the cursor's
    // top-left must be at (148, 97).
    CIntPoint last = origin + CIntPoint(150, 100);
    MovePointer(root, last);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(cursor->rect.left, 150 - hotSpot.x);
    EXPECT_EQ(cursor->rect.top, 100 - hotSpot.y);
    EXPECT_EQ(root->GetPixel(CIntPoint(150 - hotSpot.x, 100 - hotSpot.y)), CPixel(0xFFF8F0E0u));
    EXPECT_EQ(DifferingPixelsOnceDrawn(id, root->offscreen, [] { PumpUntil([] { return false; }, 100); }), 0);

    window->Dispose();
}

// The product's splash picture in a real splash window: placed centred,
// frameless, of the splash type and class, showing its offscreen image.
TEST_F(RealWindows, SplashWindowIsCentredFramelessAndTyped)
{
    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, resource_files::BuiltResourcesFolder() / "system.vrf"), eSuccess);
    // The app points at a local file object, so the pointer is cleared before the file is closed
    // and goes out of scope.
    app.resourceFile = &file;
    CWidget* picture = CWidgetConstructor::CreateWidgetByID(108201, kImWidgetType, nullptr, nullptr);
    ASSERT_NE(picture, nullptr);
    const i32 w = i32(picture->axisX.size), h = i32(picture->axisY.size);
    CSplashScreen* splash = CSplashScreen::Create(picture, nullptr, nullptr, nullptr, 1, 1);
    ASSERT_NE(splash, nullptr);
    EXPECT_GT(splash->splashWindow->GetHost()->GetDrawCount(), 0u) << "Create answers once the splash was drawn";
    std::string id = FindWindow(std::string("--class ") + CSplashWindow::kWindowClass);
    ASSERT_FALSE(id.empty());
    PumpUntil([] { return false; }, 200);

    std::string info = RunCommand("xwininfo -id " + id);
    CIntRect screen = splash->splashWindow->GetHost()->GetScreenRect();
    // Integer division rounds the margin down: a picture 401 wide on a screen of 1280 starts 439
    // from the screen's left.
    i32 x = screen.left + (screen.Width() - w) / 2;
    i32 y = screen.top + (screen.Height() - h) / 2;
    // The newline in each pattern ends the number, so that 40 does not match 400.
    EXPECT_NE(info.find("Absolute upper-left X:  " + std::to_string(x) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  " + std::to_string(y) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Width: " + std::to_string(w) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: " + std::to_string(h) + "\n"), std::string::npos) << info;
    std::string props = RunCommand("xprop -id " + id + " _NET_WM_WINDOW_TYPE WM_CLASS _MOTIF_WM_HINTS");
    EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_SPLASH"), std::string::npos) << props;
    EXPECT_NE(props.find("\"velmora-splash\""), std::string::npos) << props;
    EXPECT_EQ(DifferingPixelsOnceDrawn(id, splash->offscreen, [] { PumpUntil([] { return false; }, 100); }), 0);
    // Samples a grid of points, 41 apart across and 37 down; the shift leaves just the alpha.
    for (i32 py = 0; py < h; py += 37) {
        for (i32 px = 0; px < w; px += 41)
            ASSERT_EQ(u32(splash->GetPixel(CIntPoint(px, py))) >> 24, 0xFFu) << "opaque ground";
    }
    EXPECT_EQ(splash->CloseSplash(), eSuccess);
    app.resourceFile = nullptr;
    file.Close();
}
