#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/GuiDriving.h"
#include "support/QuietAppServices.h"

// The application a test of widgets in a real window installs: a main window
// and the resource pools the fonts go in.
class FontPoolApp : public QuietAppServices {
public:
    bool HasMainWindow() const override { return true; }
    CResourcePool* GetResourcePool(i32 index) override
    {
        return index >= 0 && index < kResourcePoolCount ? &pools[index] : nullptr;
    }
    CResourcePool pools[kResourcePoolCount];
};

// What the tests of widgets in a real GTK window under the X server share:
// the platform and the test's application installed with DejaVu Sans loaded
// under a family name, then a window that shows the tree through the test's
// sink, focused by xdotool; all of it undone after. Only for the window
// programs, which compile the platform tests' support/GuiDriving.cpp.
class RealWindowTest : public ::testing::Test {
protected:
    static constexpr const char* kDejaVuFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // The start of SetUp, after the test's own skips; call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void InstallApp(FontPoolApp& app, const char* family)
    {
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        vInputRouter::Get().Reset();
        m_previous = GetAppServices();
        SetAppServices(&app);
        vPlatform::Install(&m_platform);
        ASSERT_EQ(InitFontLibrary(), eSuccess);
        ASSERT_EQ(vCFont::CreateFromFile(vCString(kDejaVuFile), vCString(family), 1), eSuccess);
        CTextRenderer::SetGamma(1.3f);
    }

    // Shows `window` with its content at `content`, waits until it is
    // mapped, lets `draw` present the tree and focuses it.
    void ShowWindow(vWindowGtk& window, vInputSink& sink, const CIntRect& content, const std::function<void()>& draw)
    {
        ASSERT_TRUE(window.Create(content.Width(), content.Height(), false));
        window.SetSink(&sink);
        window.SetContentRect(content);
        window.SetVisible(true);
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(window.GetContentWidget()) != 0; }));
        draw();
        m_xid = XidOf(GTK_WIDGET(window.GetGtkWindow()));
        ASSERT_TRUE(RunTool({ "xdotool", "windowfocus", "--sync", m_xid }));
        PumpFor(100);
    }

    // TearDown's part: the window and the tree gone, the fonts freed, the
    // platform and the application before the test put back.
    void TakeDown(vWindowGtk& window, CWidget& root, FontPoolApp& app)
    {
        window.Destroy();
        PumpFor(50);
        root.DeleteAllChildren(0);
        CWidget::FreeDeferredWidgets();
        app.pools[kFontPool].RemoveAll();
        DoneFontLibrary();
        vPlatform::Install(nullptr);
        SetAppServices(m_previous);
        vInputRouter::Get().Reset();
    }

    vCAppServices* m_previous { nullptr };
    vPlatformGtk m_platform;
    // The window's X id, as xdotool and import name it.
    std::string m_xid;
};
