/*
 * Checks the GTK backend from outside: screenshots of the window, found through xdotool by its
 * title, are compared with the root's offscreen image once after the first drawing and once after
 * a tile has moved. Each wait pumps the main loop, since GTK draws nothing while the test merely
 * sleeps.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "support/DemoProcess.h"
#include "support/GuiDriving.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "WindowShots.h"

namespace {

// Also the xdotool search pattern, of which the first match is taken, so no other visible window
// may have a title containing it.
const char* const kTitle = "Window Over GTK";

CCoWidget* AddTile(CWidget* parent, i32 x, i32 y, i32 w, i32 h, u32 colour)
{
    auto* tile = new CCoWidget;
    tile->colour = CPixel(colour);
    tile->SetPosition(x, y, 0);
    tile->SetSize(w, h, 0);
    tile->SetVisible(1, 0);
    parent->AddChild(tile, 0);
    return tile;
}

}

// The window over a real GtkWindow shows its root's offscreen image, also
// after a Direct Blit tile moved by copying the shown pixels inside the
// window's surface.
TEST(MacWindowOverGtk, ShowsTheOffscreenImageAfterACopiedMove)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    vInputRouter::Get().Reset();
    auto* window = new CAppWindow;
    ASSERT_NE(window->MakeWindowWithHandler(kPlaceCentreHorizontally | kPlaceCentreVertically,
                  CFloatPoint(500.0f, 360.0f), CFloatPoint(-1.0f, -1.0f), vCString(kTitle), 0),
        0u);
    CBackdrop* root = window->GetRootWidget();
    AddTile(root, 0, 0, 500, 360, 0xFF1A2B3C);
    CCoWidget* moving = AddTile(root, 40, 30, 200, 150, 0xFFE0A040);
    AddTile(moving, 20, 20, 40, 40, 0xFF40E060);
    AddTile(root, 300, 200, 150, 120, 0xFF6040E0);
    moving->SetDirectBlit(1);
    root->EnableBlit();
    window->SetVisible(1);

    std::string id;
    ASSERT_TRUE(PumpUntil([&] {
        id = Trimmed(RunCommand(std::string("xdotool search --onlyvisible --name ") + Quote(kTitle)
            + " 2>/dev/null | head -n 1"));
        return !id.empty();
    }, 5000));
    EXPECT_EQ(DifferingPixelsOnceDrawn(id, root->offscreen, [] { PumpUntil([] { return false; }, 300); }), 0);

    // The tile goes from x 40..240, y 30..180 to x 70..270, y 50..200. Source and destination
    // overlap, so the copy must cope with that, and the uncovered strips, 30 pixels at the left
    // and 20 at the top, must show the tile behind.
    ASSERT_EQ(moving->SetPosition(70, 50, 0), eSuccess);
    // Proves that the move was made by copying; an ordinary redraw could pass the pixel comparison
    // too.
    ASSERT_GE(root->scrollCopies.count, 1);
    root->Blit();
    EXPECT_EQ(DifferingPixelsOnceDrawn(id, root->offscreen, [] { PumpUntil([] { return false; }, 300); }), 0);

    // The window goes first and the loop runs briefly while the platform is still installed;
    // platform is a local, so it must be uninstalled before the test returns.
    window->Dispose();
    PumpUntil([] { return false; }, 50);
    vInputRouter::Get().Reset();
    vPlatform::Install(nullptr);
}
