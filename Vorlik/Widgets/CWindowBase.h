#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Widgets/WidgetTypes.h"

class CBackdrop;
class CImage;

// The platform-neutral half of every window: it owns the root widget,
// passes the window's input to it, gives it a heartbeat per application
// tick and resizes it with the content area. Every window is listed in the
// process's window list from construction to destruction.
class CWindowBase : public vCBaseObject {
public:
    i32 contentWidth { 0 };
    i32 contentHeight { 0 };
    CBackdrop* root { nullptr };
    // The application enters full screen only while this is non-zero; the
    // window itself neither sets nor reads it.
    u32 fullScreenAllowed { 0 };
    u32 fullScreen { 0 };
    u32 fillsScreen { 1 };

    CWindowBase();
    virtual ~CWindowBase();
    CWindowBase(const CWindowBase&) = delete;
    CWindowBase& operator=(const CWindowBase&) = delete;

    // Non-zero when the platform window was made.
    virtual u32 MakeWindow(i32 width, i32 height, const vCString& title, u32 attributes) = 0;
    virtual eResult SetContentSize(i32 w, i32 h, u32 redraw) = 0;
    virtual eResult SetContentSizeRelative(f32 fw, f32 fh, u32 redraw) = 0;
    virtual eResult SetRootWidget(CBackdrop* widget, u32 keepSize);
    virtual eResult SetVisible(u32 visible) = 0;
    // Takes the platform window away and deletes this object.
    virtual void Dispose() = 0;
    virtual eResult SetTitle(const vCString&) { return eSuccess; }
    virtual vCString GetTitle() { return vCString(); }
    virtual eResult MoveTo(i32 x, i32 y, u32 redraw) = 0;
    eResult MoveTo(const CIntPoint& p) { return MoveTo(p.x, p.y, 1); }
    virtual eResult MoveToRelative(f32 fx, f32 fy, u32 redraw) = 0;
    eResult MoveToRelative(const CFloatPoint& p) { return MoveToRelative(p.x, p.y, 1); }
    virtual CIntPoint GetPosition() = 0;
    virtual CIntRect GetBounds() = 0;
    virtual void CentreOnScreen() { Centre(1); }
    virtual void Centre(u32 redraw) = 0;
    virtual eResult SetRect(i32 x, i32 y, i32 w, i32 h, u32 redraw) = 0;
    virtual eResult ResizeTo(i32 w, i32 h, u32 redraw) { return SetContentSize(w, h, redraw); }
    virtual eResult ResizeToRelative(f32 fw, f32 fh, u32 redraw) { return SetContentSizeRelative(fw, fh, redraw); }
    // Fits the content rectangle to the screen by the placement flags (with
    // the size fraction flag, size is clamped and written back).
    virtual eResult SetWindowRect(u32 mode, CFloatPoint& size, const CFloatPoint& position, u32 flag) = 0;
    virtual void SetFullScreen(u32 flag, u32 modeArg);
    virtual void SetSystemUIMode(u32 flag, u32 modeArg) = 0;

    virtual eResult Heartbeat();
    virtual eResult OnKeyDown(i32 key);
    virtual eResult OnKeyUp(i32 key);
    virtual eResult OnTimer(i32 value);
    virtual eResult OnLButtonDown(const CIntPoint& position);
    virtual eResult OnLButtonUp(const CIntPoint& position);
    virtual eResult OnMButtonDown(const CIntPoint& position);
    virtual eResult OnMButtonUp(const CIntPoint& position);
    virtual eResult OnMouseWheel(const CIntPoint& delta, const CIntPoint& position);
    virtual eResult OnMouseMove(const CIntPoint& position);
    virtual eResult OnRButtonDown(const CIntPoint& position);
    virtual eResult OnRButtonUp(const CIntPoint& position);
    virtual void OnResize(i32 w, i32 h);
    virtual void OnUpdateEvent() { }
    virtual u32 IsMouseInside() = 0;
    virtual void OnIdleHook() { }
    virtual u32 OnCommandHook() { return 0; }
    virtual void ReleaseRootWidget();

    // What the root asks to show: a part of its offscreen image (content
    // coordinates), a move of shown pixels, and where the content area is
    // on the screen.
    virtual void ShowRect(const CImage& image, const CIntRect& rect);
    virtual void CopyWithin(const CIntRect& source, const CIntPoint& to);
    virtual CIntPoint GetContentOrigin() const { return CIntPoint(); }

    CBackdrop* GetRootWidget() const { return root; }

    // A window is busy while its input or heartbeat runs; a window disposed
    // then is taken off the screen and out of the list at once and deleted
    // when the call that holds it returns.
    class CBusy {
    public:
        explicit CBusy(CWindowBase* window);
        ~CBusy();
        CBusy(const CBusy&) = delete;
        CBusy& operator=(const CBusy&) = delete;

    private:
        CWindowBase* m_window;
    };
    bool IsBusy() const { return m_busy > 0; }
    bool IsDisposePending() const { return m_disposePending; }

    // The process's windows in creation order. Adding answers 5 when the
    // list cannot grow; removing takes out every entry of the window.
    static eResult RegisterWindow(CWindowBase* window, u32 add);
    static vCArray<CWindowBase*>& GetWindowList();
    static bool IsRegistered(const CWindowBase* window);

    // The main window, null when there is none.
    static CWindowBase* GetMainWindow();
    static void SetMainWindow(CWindowBase* window);

protected:
    // Dispose's part while busy: out of the list and no longer the main
    // window; the deletion waits for the last CBusy.
    void DisposeLater();

private:
    i32 m_busy { 0 };
    bool m_disposePending { false };
};
