/*
 * Builds the start-up splash and keeps it painted. Create works out a rectangle from the screen,
 * sizes the root to it, makes the window and hands the root over, so that the window's disposal
 * then frees root and widget together. The caller's layout is used up on that rectangle, and the
 * widget afterwards fills the root. Painting goes from the dirty region into the offscreen image
 * and from there to the window.
 */
#include "Vorlik/Widgets/CSplashScreen.h"

#include <chrono>
#include <thread>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Platform/vPlatform.h"
#include "Vorlik/Platform/vWindowHost.h"
#include "Vorlik/Widgets/CSplashWindow.h"

namespace {

i32 Nearest(f32 v)
{
    return RoundWidgetValue(v);
}

// One axis of the splash rectangle: size first, then the position that may
// depend on it.
void LayoutScreenAxis(const CWidgetAxis& axis, i32 start, i32 end, i32& position, i32& size)
{
    i32 extent = end - start;
    if (axis.sizeInset)
        size = extent - Nearest(axis.size);
    else if (axis.sizeRelative)
        size = Nearest(f32(extent) * axis.size);
    else
        size = Nearest(axis.size);
    // On an extent of 1280 starting at 0, a size of 400 with centre gives position 440. A position
    // of 20 with positionFromFarEdge and farEdge gives 1260, then 860, leaving 20 pixels free at
    // the far side.
    if (axis.centre)
        position = Nearest(f32(extent - size) * 0.5f);
    else if (axis.positionRelative)
        position = Nearest(f32(extent) * axis.position);
    else
        position = Nearest(axis.position);
    if (axis.positionFromFarEdge)
        position = end - position;
    if (axis.farEdge)
        position -= size;
    // An inset of 1400 on an extent of 1280 leaves -120, which becomes an empty rectangle instead
    // of an inverted one.
    if (size < 0)
        size = 0;
}

}

eResult MakeImageOpaque(CImage* image)
{
    CImNav nav(image);
    if (!nav.locked)
        return eOutOfMemory;
    nav.SetAlpha(255);
    return eSuccess;
}

void CSplashScreen::CalcScreenRect(CIntRect& out, const CIntRect& screen, const CWidget* widget,
    const CWidgetAxis* layoutX, const CWidgetAxis* layoutY)
{
    const CWidgetAxis& ax = layoutX ? *layoutX : widget->axisX;
    const CWidgetAxis& ay = layoutY ? *layoutY : widget->axisY;
    i32 x = 0, y = 0, w = 0, h = 0;
    LayoutScreenAxis(ax, screen.left, screen.right, x, w);
    LayoutScreenAxis(ay, screen.top, screen.bottom, y, h);
    out = CIntRect(x, y, x + w, y + h);
}

// The ground under the widget: opaque wherever the widget lets it show.
eResult CSplashScreen::MakeOpaqueGround()
{
    // Finished before the old ground is touched, so a failure leaves backImage as it was. The
    // splash must already have its size, which the image copies.
    auto* ground = new CImage;
    if (!ground || ground->Create(GetWidth(), GetHeight()) != eSuccess || MakeImageOpaque(ground) != eSuccess) {
        delete ground;
        return eOutOfMemory;
    }
    if (backImage && !backImage->pooled)
        delete backImage;
    backImage = ground;
    return Invalidate(0);
}

CSplashScreen* CSplashScreen::Create(CWidget* widget, const vCString* title, const CWidgetAxis* layoutX,
    const CWidgetAxis* layoutY, u32 opaqueBackground, u32 show)
{
    if (!widget)
        return nullptr;
    auto* window = new CSplashWindow;
    vWindowHost* host = window->PrepareHost();
    CIntRect screen = host ? host->GetScreenRect() : CIntRect(0, 0, 1280, 1024);
    CIntRect r;
    CalcScreenRect(r, screen, widget, layoutX, layoutY);
    auto* splash = new CSplashScreen;
    bool ok = splash->SetSize(r.Width(), r.Height(), 0) == eSuccess;
    if (ok && opaqueBackground)
        ok = splash->MakeOpaqueGround() == eSuccess;
    vCString named;
    named.Set("Splash Screen");
    ok = ok && window->CreateSplashWindow(r, title ? *title : named);
    if (ok) {
        splash->splashWindow = window;
        ok = window->SetRootWidget(splash, 0) == eSuccess;
    }
    if (!ok) {
        // Until the window holds the splash, each goes on its own.
        if (window->GetRootWidget() != splash)
            delete splash;
        // Not yet a child of the splash, so disposing of the window would not free it.
        delete widget;
        window->Dispose();
        return nullptr;
    }
    splash->EnableBlit();
    // Its layout was taken against the screen; in the splash it fills the
    // root from the origin.
    widget->axisX = CWidgetAxis();
    // Cleared flags make the sizes below plain pixels. A relative size of 0.5 gave 640 on a 1280
    // screen; left relative, it would be halved again inside the 640 root.
    widget->axisY = CWidgetAxis();
    widget->axisX.size = f32(r.Width());
    widget->axisY.size = f32(r.Height());
    if (splash->AddChild(widget, 0) != eSuccess || (show && splash->SetSplashVisible(1) != eSuccess)) {
        // AddChild can fail before or after the widget enters the list. Once listed, it belongs to
        // the splash and goes with the window, so deleting it here as well would free it twice.
        if (splash->GetChildIndex(widget) < 0)
            delete widget;
        window->Dispose();
        return nullptr;
    }
    splash->Blit();
    if (show)
        splash->WaitForFirstDraw();
    return splash;
}

// Create answers once the splash is on the screen, not merely asked for:
// events are dispatched until the window has drawn once, for at most a
// second.
void CSplashScreen::WaitForFirstDraw()
{
    vPlatform* platform = vPlatform::Get();
    vWindowHost* host = splashWindow ? splashWindow->GetHost() : nullptr;
    if (!platform || !host)
        return;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstDrawWaitMs);
    platform->RunEventLoopOnce();
    while (host->GetDrawCount() == 0 && std::chrono::steady_clock::now() < until) {
        // The pause keeps the wait from spinning, at the cost of noticing the draw up to about 2
        // ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        platform->RunEventLoopOnce();
    }
}

void CSplashScreen::Blit()
{
    if (!ready)
        return;
    vCArray<CIntRect> rects;
    eResult result = dirty.GetRects(rects);
    for (i32 i = 0; i < rects.count && result == eSuccess; ++i) {
        result = PreRenderTree(rects[i], &offscreen, 255);
        if (result == eSuccess)
            result = RenderRect(rects[i]);
    }
    // Returning before the region is cleared keeps these rectangles dirty for the next Blit, and
    // the window shows nothing of a half-rendered pass.
    if (result != eSuccess) {
        ReportError(i32(result), nullptr);
        return;
    }
    for (i32 i = 0; i < rects.count; ++i)
        DrawRectToWindow(rects[i]);
    dirty.Clear();
    ++blitCount;
}

eResult CSplashScreen::DrawRectToWindow(const CIntRect& rect)
{
    if (splashWindow)
        splashWindow->ShowRect(offscreen, rect);
    return eSuccess;
}

eResult CSplashScreen::SetSplashVisible(u32 flag)
{
    if (splashWindow)
        splashWindow->SetVisible(flag);
    return eSuccess;
}

bool CSplashScreen::IsSplashVisible() const
{
    vWindowHost* host = splashWindow ? splashWindow->GetHost() : nullptr;
    return host && host->IsVisible();
}

// The window's disposal deletes this object with it.
eResult CSplashScreen::CloseSplash()
{
    // No member may be used after Dispose, and the caller's pointer to the splash is dead too.
    if (splashWindow)
        splashWindow->Dispose();
    return eSuccess;
}
