#pragma once

#include "Vorlik/Widgets/CMacWindow.h"

// The frameless window of the start-up splash: made at a screen rectangle,
// with the window manager's splash-screen type and its own window class,
// taking no input, and keeping its root at the size it was made.
class CSplashWindow : public CAppWindow {
public:
    static constexpr const char* kWindowClass = "velmora-splash";

    CSplashWindow() = default;
    ~CSplashWindow() override;

    // Non-zero when the host window exists, hidden, at rect.
    u32 CreateSplashWindow(const CIntRect& rect, const vCString& title);
    void OnResize(i32, i32) override { }
};
