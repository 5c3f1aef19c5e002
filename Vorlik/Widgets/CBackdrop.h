#pragma once

#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/vCBackdropServices.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Kinds/CDebugInfoInspector.h"

class CGradient;
class CWindowBase;

// The root of a window's widget tree. It holds the window's offscreen image,
// collects what the tree invalidates in a dirty region, and on Blit renders
// each dirty rectangle into the image and has the window show it. It also
// keeps the root's view of input: the recorded keyboard focus, the rollover
// widget, the modal stack and the cursor widget.
//
// Its background is a colour, an optional image repeated from the origin and
// an optional gradient laid over them, linear at an angle or radial.
class CBackdrop : public CWidget, public CDebugInfoHost, public vCBackdropServices {
public:
    struct CScrollCopy {
        CIntRect rect;
        CIntPoint offset;
    };
    struct CCursorEntry {
        CWidget* widget;
        CIntPoint hotSpot;
    };
    // The block's parse-time holder: what is loaded once the children exist.
    class CBWidgetDataHolder : public CWidgetDataHolder {
    public:
        vCArray<vCString> cursorNames;
        vCArray<CIntPoint> cursorHotspots;
        vCString defaultCursorName;
        vCString imageName;
        u32 fullScreen { 0 };
        vCString gradientName;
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
    u32 rolloverTracking { 0 };
    CWidget* cursorWidget { nullptr };
    CIntPoint cursorHotSpot;
    vCArray<CCursorEntry> cursorList;
    // Where the cursor's pixels lie in the offscreen image since the last
    // pass; empty when none were drawn.
    CIntRect cursorDrawn;
    // Off: the offscreen image is rendered with the opaque-destination
    // blends. On: rendered under the alpha-keeping blends, then the rendered
    // rectangles are premultiplied, for windows that are see-through.
    u32 keepAlpha { 0 };
    u32 windowFlag { 1 };
    CPixel backColour { 0xFF303050 };
    CImage* backImage { nullptr };
    CGradient* gradient { nullptr };
    i32 gradientOpacity { 200 };
    f32 gradientAngle { 0.0f };
    u32 gradientRadial { 0 };
    f32 gradientCentreX { 0.5f };
    f32 gradientCentreY { 0.5f };
    // The widget the last focus request came from.
    CWidget* focused { nullptr };
    // How many blits rendered and showed something.
    u32 blitCount { 0 };

    CBackdrop();
    ~CBackdrop() override;

    eWidgetType GetWidgetType() const override { return kBackdropType; }
    static CBackdrop* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CBackdrop* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    eResult ReadData(vCStream* stream) override;
    eResult ParseChunk(u32 tag, vCStream* block, CBWidgetDataHolder* holder);

    void SetBackColour(CPixel colour, u32 redraw);
    eResult SetWindowFlag(u32 flag, u32 redraw);
    eResult RenderMask(CImage8* mask) override;

    void SetWindow(CWindowBase* owner) { window = owner; }
    CWindowBase* GetWindow() const { return window; }

    // Lays the root out at the new size, with the offscreen image (re)made
    // to match, and marks all of it dirty.
    virtual eResult SetSize(i32 w, i32 h, u32 redraw);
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
    void SetWidgetRollover(u32 flag)
    {
        rolloverTracking = flag;
        rollover = nullptr;
    }
    u32 GetWidgetRollover() const { return rolloverTracking; }
    CWidget* GetRolloverWidgetIfReady() const { return nullptr; }

    virtual eResult OnWindowReady() { return eSuccess; }
    void EnableBlit() { ready = 1; }
    u32 IsReady() const { return ready; }
    u32 IsBlitEnabled() const { return ready; }
    // Callers freeze around batches of changes (CBackdropLocker) and put the
    // saved flag back; the region keeps growing meanwhile.
    u32 IsBlitFrozen() override { return frozen; }
    vCBackdropServices* SetBlitFrozen(u32 flag) override
    {
        frozen = flag;
        return this;
    }
    u32 GetRenderCount() const { return blitCount; }
    void SetKeepAlpha(u32 flag) { keepAlpha = flag; }
    // Renders the dirty rectangles into the offscreen image only, keeping
    // them dirty; counts a pass that succeeded.
    eResult RenderDirty();
    // The offscreen pixel as last rendered (cursor included), 0 outside.
    CPixel GetPixel(const CIntPoint& at) const;
    virtual void OnWindowHook() { }
    virtual void OnCloseHook() { }

    // Input goes to the top modal widget and its subtree only; a press it
    // does not take is announced to it as a click outside.
    eResult PushModalWidget(CWidget* widget);
    eResult PushModalWidgetKeepHeartbeat(CWidget* widget);
    void PopModalWidget();
    CWidget* GetModalTop() const { return modalStack.count > 0 ? modalStack[modalStack.count - 1] : nullptr; }
    eResult DispatchMessage(vMessageID messageID, vCCmdTarget* sender, i64 param) override;
    eResult RouteKeyDown(vHandled* handled, i32 key) override;
    eResult RouteKeyUp(vHandled* handled, i32 key) override;
    eResult RouteTimer(vHandled* handled, i32 value) override;
    eResult RouteHeartbeat() override;
    eResult RouteMouseMove(vHandled* handled, const CIntPoint& point) override;
    eResult RouteLButtonDown(vHandled* handled, const CIntPoint& point) override;
    eResult RouteLButtonUp(vHandled* handled, const CIntPoint& point) override;
    eResult RouteMButtonDown(vHandled* handled, const CIntPoint& point) override;
    eResult RouteMButtonUp(vHandled* handled, const CIntPoint& point) override;
    eResult RouteMouseWheel(vHandled* handled, const CIntPoint& delta, const CIntPoint& point) override;
    eResult RouteRButtonDown(vHandled* handled, const CIntPoint& point) override;
    eResult RouteRButtonUp(vHandled* handled, const CIntPoint& point) override;
    eResult DoHeartbeat() { return RouteHeartbeat(); }

    // Software cursors: listed cursors belong to the list; the current one
    // is drawn in front of everything and follows the mouse.
    eResult AddCursor(CWidget* widget, const CIntPoint& hotSpot);
    void SetCursorWidget(CWidget* widget, const CIntPoint& hotSpot);
    eResult SetCursorByIndex(i32 index);
    eResult SetCursorByID(u32 id);
    eResult SetCursorByName(const vCString& name);
    CWidget* GetCursorWidget() const { return cursorWidget; }
    void UpdateCursorPosition();
    void HideCursor();
    void ShowCursor();
    u32 IsCursorVisible();

    // The developer's inspection aid.
    eResult CreateDebugInfoWidget() { return ::CreateDebugInfoWidget(*this); }
    CWidget* GetInspectedRoot() override { return this; }
    u32 IsRolloverEnabled() const override { return rolloverTracking; }
    CWidget* GetRolloverWidget() const override { return rollover; }
    eResult PushInspectorModal(CWidget* panel) override { return PushModalWidget(panel); }
    // One pass of the platform's loop: no heartbeat runs inside it, and the
    // button state it tracks lets the flash loop see the release.
    void PumpInput() override;

private:
    eResult MatchOffscreen();
    eResult RenderPass(const vCArray<CIntRect>& rects);
    void EndFailedPass(eResult result, bool copiesApplied);
    eResult RenderBackground(const CIntRect& clip, CImage* target);
    void DirtyCursorUnderCopies();
    void ApplyScrollCopiesTo(CImage& image) const;
    void ShowPass(const vCArray<CIntRect>& rects);
    template<typename Route>
    eResult RouteModalPointer(vHandled* handled, const CIntPoint& point, vMessageID outside, Route route);
};
