#pragma once

#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"

class CWindowBase;

// The root of a window's widget tree. It holds the window's offscreen image,
// collects what the tree invalidates in a dirty region, and on Blit renders
// each dirty rectangle into the image and has the window show it. It also
// keeps the root's view of input: the recorded keyboard focus, the rollover
// widget, the modal stack and the cursor widget.
class CBackdrop : public CWidget {
public:
    struct CScrollCopy {
        CIntRect rect;
        CIntPoint offset;
    };

    CWindowBase* window { nullptr };
    CWidget* rollover { nullptr };
    CImage offscreen;
    CRegion dirty;
    vCArray<CWidget*> modalStack;
    vCArray<CScrollCopy> scrollCopies;
    u32 ready { 0 };
    // While non-zero, Blit leaves the dirty region for later.
    u32 frozen { 0 };
    u32 rolloverTracking { 1 };
    CWidget* cursorWidget { nullptr };
    CIntPoint cursorHotSpot;
    // Set by roots that render with the alpha-coverage blends; the first
    // backdrop renders straight alpha only.
    u32 premultiply { 0 };
    // The widget the last focus request came from.
    CWidget* focused { nullptr };
    // How many blits rendered and showed something.
    u32 blitCount { 0 };

    CBackdrop();
    ~CBackdrop() override;

    void SetWindow(CWindowBase* owner) { window = owner; }
    CWindowBase* GetWindow() const { return window; }

    // Lays the root out at the new size, with the offscreen image (re)made
    // to match, and marks all of it dirty.
    eResult SetSize(i32 w, i32 h, u32 redraw);
    eResult OnSizeChanged() override;

    eResult InvalidateRect(const CIntRect& local, u32 redraw) override;
    void Blit() override;
    eResult RenderRect(const CIntRect& rect);
    eResult AddScrollRect(const CIntRect& rootRect, const CIntPoint& offset) override;
    void ForgetSubtree(CWidget* subtree) override;
    void SetFocus(CWidget* child, CWidget* requester, u32 notify) override;
    u32 HitTest(const CIntPoint&) override { return 1; }
    // The backdrop's own ground: opaque black under everything.
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    void RootToScreen(CIntPoint& p) override;
    void ScreenToRoot(CIntPoint& p) override;

    void UpdateRollover();
    CWidget* GetRollover() const { return rollover; }
    void ClearRollover() { rollover = nullptr; }

    virtual eResult OnWindowReady() { return eSuccess; }
    void EnableBlit() { ready = 1; }
    u32 IsReady() const { return ready; }
    virtual void OnCloseHook() { }

    void UpdateCursorPosition();
    void HideCursor();
    void ShowCursor();
    u32 IsCursorVisible();

private:
    eResult MatchOffscreen();
    eResult RenderDirty();
    void ApplyScrollCopiesTo(CImage& image) const;
};
