#pragma once

#include "Vorlik/Widgets/CBackdrop.h"

class CSplashWindow;

// The root of the start-up splash: one widget, centred on the screen by its
// layout, in a frameless window of its own, over an opaque ground. Create
// answers only once the splash has really been drawn on the screen.
class CSplashScreen : public CBackdrop {
public:
    // The longest Create waits for the first draw on the screen.
    static constexpr i32 kFirstDrawWaitMs = 1000;

    CSplashWindow* splashWindow { nullptr };

    CSplashScreen() = default;
    ~CSplashScreen() override = default;

    eWidgetType GetWidgetType() const override { return kSplashScreenType; }

    // Shows widget (which it takes) in a new splash window; null, with the
    // widget deleted, when any step fails. A null title reads "Splash
    // Screen"; null axes take the widget's own layout.
    static CSplashScreen* Create(CWidget* widget, const vCString* title, const CWidgetAxis* layoutX,
        const CWidgetAxis* layoutY, u32 opaqueBackground, u32 show);
    // The widget's rectangle on a screen, laid out as a widget is in its
    // parent, in the screen's own coordinates.
    static void CalcScreenRect(CIntRect& out, const CIntRect& screen, const CWidget* widget,
        const CWidgetAxis* layoutX, const CWidgetAxis* layoutY);

    // Renders and shows the dirty rectangles: no cursor, copies or frozen
    // state here.
    void Blit() override;
    eResult DrawRectToWindow(const CIntRect& rect);
    eResult SetSplashVisible(u32 flag);
    // Whether the splash is on the screen: an alert or a dialog takes it
    // down (the platform keeps nothing above them).
    bool IsSplashVisible() const;
    eResult CloseSplash();
    eResult RouteSplashKey(vHandled* consumed, i32 key) { return RouteKeyDown(consumed, key); }

private:
    eResult MakeOpaqueGround();
    void WaitForFirstDraw();
};

// Sets every pixel's alpha to 255. 5 without pixels.
eResult MakeImageOpaque(CImage* image);
