#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Vorlik/App/CAppMac.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/DemoProcess.h"
#include "support/GuiDriving.h"
#include "support/ShellCommands.h"

// A test of an application's real window under the X server: the GTK
// platform installed, the application started with its heartbeat, and the
// window found by its title before the test runs; all of it undone after.
// A program using it compiles the platform tests' support/GuiDriving.cpp.
class AppWindowTest : public ::testing::Test {
protected:
    // Starts `app` (owned from here on, also when the window never comes)
    // and waits until its window, titled `title`, is on screen; then lets
    // the first drawing settle for `settleMs`.
    void Open(CApp* app, const char* title, int settleMs = 300)
    {
        m_app = app;
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
        SetAppFolders(vCString(VELMORA_BINARY_DIR "/Velmora 2.app/Contents/"), vCString(VELMORA_BINARY_DIR "/"));
        ASSERT_EQ(m_app->Start(vCString("")), eSuccess);
        platform.StartHeartbeat(&CAppMac::HeartbeatTimerProc, m_app);
        ASSERT_NE(CAppBase::GetMainWindow(), nullptr);
        ASSERT_TRUE(PumpUntil([&] {
            id = Trimmed(RunCommand(std::string("xdotool search --onlyvisible --name ") + Quote(title)
                + " 2>/dev/null | head -n 1"));
            return !id.empty();
        }, 5000)) << "no window titled " << title;
        PumpFor(settleMs);
    }

    void TearDown() override
    {
        platform.StopHeartbeat();
        delete m_app;
        m_app = nullptr;
        PumpFor(50);
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }

    CBackdrop* Root() { return CAppBase::GetMainWindow()->GetRootWidget(); }

    // Moves the X pointer to a root point.
    void MoveTo(CIntPoint rootPoint)
    {
        CIntPoint s = OnScreen(rootPoint);
        RunCommand("xdotool mousemove " + std::to_string(s.x) + " " + std::to_string(s.y) + " >/dev/null 2>&1");
    }

    // A root point on the screen.
    CIntPoint OnScreen(CIntPoint rootPoint)
    {
        Root()->RootToScreen(rootPoint);
        return rootPoint;
    }

    vPlatformGtk platform;
    // The window's X id, as xdotool and import name it.
    std::string id;

private:
    CApp* m_app { nullptr };
};

// A plain visible widget of the given frame added to `owner`.
inline CWidget* PlaceWidget(CWidget* owner, i32 x, i32 y, i32 w, i32 h)
{
    CWidget* widget = new CWidget;
    widget->SetPosition(x, y, 0);
    widget->SetSize(w, h, 0);
    widget->SetVisible(1, 0);
    owner->AddChild(widget, 0);
    return widget;
}
