#include "Vorlik/Widgets/CSplashWindow.h"

#include <algorithm>

#include "Vorlik/Core/vCAppServices.h"

CSplashWindow::~CSplashWindow()
{
    ReleaseRootWidget();
}

// The title is never shown: a splash has no frame to show it in.
u32 CSplashWindow::CreateSplashWindow(const CIntRect& rect, const vCString&)
{
    // As every window creation: no heartbeat work until the application
    // turns it on again.
    if (vCAppServices* app = GetAppServices())
        app->Disable();
    vWindowHost* host = PrepareHost();
    if (host)
        host->SetSplashStyle(kWindowClass);
    i32 w = std::max(rect.Width(), 1);
    i32 h = std::max(rect.Height(), 1);
    if (!MakeHost(w, h, false))
        return 0;
    // No input reaches the splash.
    host->SetSink(nullptr);
    contentWidth = w;
    contentHeight = h;
    host->SetContentRect(CIntRect(rect.left, rect.top, rect.left + w, rect.top + h));
    return 1;
}
