/*
 * Decides which widget gets each input event, and keeps the focus, the rollover widget and the
 * software cursor. With an empty modal stack, events take CWidget's ordinary routes; otherwise
 * they go to the top entry, and pointer events pass through RouteModalPointer, which converts the
 * point and can announce a click outside. The stack, focus, rollover and current cursor are plain
 * pointers into the tree, so ForgetSubtree must run before widgets they name go away.
 */
#include "Vorlik/Widgets/CBackdrop.h"

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Platform/vPlatform.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

constexpr vMessageID kFocusIn = 0xF0000000;
constexpr vMessageID kFocusOut = 0xF0000001;
constexpr vMessageID kClickOutsideLeft = 0xF0000005;
constexpr vMessageID kClickOutsideMiddle = 0xF0000006;
constexpr vMessageID kClickOutsideRight = 0xF0000007;

bool InSubtree(const CWidget* widget, const CWidget* subtree)
{
    return widget && (widget == subtree || widget->HasAncestor(subtree));
}

// A point of the root in the coordinates the top widget's routing expects:
// its parent's.
CIntPoint ForTop(const CWidget* top, const CIntPoint& point)
{
    CIntPoint p = point;
    if (top->GetParent())
        top->GetParent()->RootToLocal(p);
    return p;
}

i64 PointerParam(const void* pointer)
{
    return i64(reinterpret_cast<intptr_t>(pointer));
}

}

// Deleting or detaching a subtree leaves no reference into it behind.
void CBackdrop::ForgetSubtree(CWidget* subtree)
{
    // The focus is dropped silently: no kFocusOut is sent for a widget that is going away.
    if (InSubtree(focused, subtree))
        focused = nullptr;
    if (InSubtree(rollover, subtree))
        rollover = nullptr;
    if (InSubtree(focusChild, subtree))
        focusChild = nullptr;
    if (cursorWidget && cursorWidget != this && InSubtree(cursorWidget, subtree)) {
        cursorDrawn = CIntRect();
        cursorWidget = nullptr;
    }
    // Entries below the top are removed as well. Going down from the end keeps the indexes still
    // to be visited valid, since RemoveAt shifts only the entries above i.
    for (i32 i = modalStack.count - 1; i >= 0; --i) {
        if (InSubtree(modalStack[i], subtree))
            modalStack.RemoveAt(i, 1);
    }
}

// The widget pointers go in the 64-bit parameter as well as in the sender,
// so a receiver that reads either finds the widget.
void CBackdrop::SetFocus(CWidget* child, CWidget* requester, u32 notify)
{
    if (!visible || !active)
        return;
    focusChild = child;
    if (requester == focused)
        return;
    CWidget* previous = focused;
    focused = requester;
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    // The member focused already names the new widget when either message goes out. The focus-out
    // message does not depend on notify, and with no earlier focus it is sent with a null sender
    // and 0.
    app->SendMessage(kFocusOut, previous, PointerParam(previous));
    if (notify)
        app->SendMessage(kFocusIn, requester, PointerParam(requester));
}

eResult CBackdrop::PushModalWidget(CWidget* widget)
{
    if (!widget)
        return eBadParameter;
    // The flag lives on the widget, not in the stack entry, so pushing the same widget again by
    // the other method changes it for both entries. A widget pushed twice needs two pops.
    widget->modalHeartbeat = 0;
    return modalStack.Add(widget);
}

eResult CBackdrop::PushModalWidgetKeepHeartbeat(CWidget* widget)
{
    if (!widget)
        return eBadParameter;
    widget->modalHeartbeat = 1;
    return modalStack.Add(widget);
}

void CBackdrop::PopModalWidget()
{
    if (modalStack.count > 0)
        modalStack.RemoveAt(modalStack.count - 1, 1);
}

// Needs a modal widget on the stack, which the callers check. When the route succeeds without the
// event being marked handled, the outside message follows, unless its ID is 0. A null handled
// cannot show that a press was taken, so the message follows then too.
template<typename Route>
eResult CBackdrop::RouteModalPointer(vHandled* handled, const CIntPoint& point, vMessageID outside, Route route)
{
    CWidget* top = GetModalTop();
    CIntPoint p = ForTop(top, point);
    CInUse mark(this);
    eResult code = route(top, p);
    if (outside == 0 || code != eSuccess || (handled && *handled))
        return code;
    // The parameter is the address of the local p, so a receiver must copy the point to keep it
    // after the call.
    return top->DispatchMessage(outside, this, PointerParam(&p));
}

eResult CBackdrop::DispatchMessage(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    // What the modal widget leaves unhandled does not come back to the rest of the tree. Keys and
    // timers below work the same way and, having no point to convert, bypass RouteModalPointer.
    if (CWidget* top = GetModalTop()) {
        CInUse mark(this);
        return top->DispatchMessage(messageID, sender, param);
    }
    return CWidget::DispatchMessage(messageID, sender, param);
}

eResult CBackdrop::RouteKeyDown(vHandled* handled, i32 key)
{
    if (CWidget* top = GetModalTop()) {
        CInUse mark(this);
        return top->RouteKeyDown(handled, key);
    }
    return CWidget::RouteKeyDown(handled, key);
}

eResult CBackdrop::RouteKeyUp(vHandled* handled, i32 key)
{
    if (CWidget* top = GetModalTop()) {
        CInUse mark(this);
        return top->RouteKeyUp(handled, key);
    }
    return CWidget::RouteKeyUp(handled, key);
}

eResult CBackdrop::RouteTimer(vHandled* handled, i32 value)
{
    if (CWidget* top = GetModalTop()) {
        CInUse mark(this);
        return top->RouteTimer(handled, value);
    }
    return CWidget::RouteTimer(handled, value);
}

// A modal widget that asked to keep heartbeats lets the whole tree have
// them; otherwise only its own subtree ticks.
eResult CBackdrop::RouteHeartbeat()
{
    CWidget* top = GetModalTop();
    if (!top || top->modalHeartbeat)
        return CWidget::RouteHeartbeat();
    // Freeing deferred widgets can take the top off the stack through ForgetSubtree, so it is read
    // again before use. If the stack is now empty, this beat ends here and the tree ticks on the
    // next one.
    FreeDeferredWidgets(this);
    top = GetModalTop();
    if (!top)
        return eSuccess;
    CInUse mark(this);
    return top->RouteHeartbeat();
}

eResult CBackdrop::RouteMouseMove(vHandled* handled, const CIntPoint& point)
{
    if (!GetModalTop())
        return CWidget::RouteMouseMove(handled, point);
    // The 0 means that a move outside the modal widget is not announced; neither are releases and
    // the wheel, only the three button presses.
    return RouteModalPointer(handled, point, 0,
        [handled](CWidget* top, const CIntPoint& p) { return top->RouteMouseMove(handled, p); });
}

eResult CBackdrop::RouteLButtonDown(vHandled* handled, const CIntPoint& point)
{
    if (!GetModalTop())
        return CWidget::RouteLButtonDown(handled, point);
    return RouteModalPointer(handled, point, kClickOutsideLeft,
        [handled](CWidget* top, const CIntPoint& p) { return top->RouteLButtonDown(handled, p); });
}

eResult CBackdrop::RouteLButtonUp(vHandled* handled, const CIntPoint& point)
{
    if (!GetModalTop())
        return CWidget::RouteLButtonUp(handled, point);
    return RouteModalPointer(handled, point, 0,
        [handled](CWidget* top, const CIntPoint& p) { return top->RouteLButtonUp(handled, p); });
}

eResult CBackdrop::RouteMButtonDown(vHandled* handled, const CIntPoint& point)
{
    if (!GetModalTop())
        return CWidget::RouteMButtonDown(handled, point);
    return RouteModalPointer(handled, point, kClickOutsideMiddle,
        [handled](CWidget* top, const CIntPoint& p) { return top->RouteMButtonDown(handled, p); });
}

eResult CBackdrop::RouteMButtonUp(vHandled* handled, const CIntPoint& point)
{
    if (!GetModalTop())
        return CWidget::RouteMButtonUp(handled, point);
    return RouteModalPointer(handled, point, 0,
        [handled](CWidget* top, const CIntPoint& p) { return top->RouteMButtonUp(handled, p); });
}

eResult CBackdrop::RouteMouseWheel(vHandled* handled, const CIntPoint& delta, const CIntPoint& point)
{
    if (!GetModalTop())
        return CWidget::RouteMouseWheel(handled, delta, point);
    return RouteModalPointer(handled, point, 0,
        [handled, &delta](CWidget* top, const CIntPoint& p) { return top->RouteMouseWheel(handled, delta, p); });
}

eResult CBackdrop::RouteRButtonDown(vHandled* handled, const CIntPoint& point)
{
    if (!GetModalTop())
        return CWidget::RouteRButtonDown(handled, point);
    return RouteModalPointer(handled, point, kClickOutsideRight,
        [handled](CWidget* top, const CIntPoint& p) { return top->RouteRButtonDown(handled, p); });
}

eResult CBackdrop::RouteRButtonUp(vHandled* handled, const CIntPoint& point)
{
    if (!GetModalTop())
        return CWidget::RouteRButtonUp(handled, point);
    return RouteModalPointer(handled, point, 0,
        [handled](CWidget* top, const CIntPoint& p) { return top->RouteRButtonUp(handled, p); });
}

void CBackdrop::UpdateRollover()
{
    if (!rolloverTracking)
        return;
    // Cleared first, so a missing app leaves null here rather than the last widget found.
    rollover = nullptr;
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    CIntPoint at = app->GetMousePosition();
    ScreenToRoot(at);
    CWidget* top = GetModalTop();
    // The search takes a point in the coordinates of the parent of the widget it is called on. For
    // the root that means adding its own corner: a root at (10, 5) turns (30, 20) into (40, 25).
    if (top)
        top->FindWidgetAt(rollover, ForTop(top, at));
    else
        FindWidgetAt(rollover, at + CIntPoint(rect.left, rect.top));
}

// Listed cursors belong to the list: the pooled flag keeps selection from
// deleting them.
eResult CBackdrop::AddCursor(CWidget* widget, const CIntPoint& hotSpot)
{
    if (!widget)
        return eBadParameter;
    widget->pooled = 1;
    return cursorList.Add({ widget, hotSpot });
}

void CBackdrop::SetCursorWidget(CWidget* widget, const CIntPoint& hotSpot)
{
    vCAppServices* app = GetAppServices();
    if (CWidget* old = cursorWidget) {
        // A visible cursor has its area marked so that its pixels are drawn over. A hidden one is
        // made visible again, so a listed cursor that HideCursor hid shows when it is next
        // selected.
        if (old->IsVisible())
            old->InvalidateVisible(0);
        else
            old->visible = 1;
        cursorWidget = nullptr;
        if (!old->pooled)
            delete old;
    }
    if (!widget) {
        if (app)
            app->UseSystemCursor();
        return;
    }
    if (app)
        app->HideSystemCursor();
    cursorWidget = widget;
    widget->SetParent(this);
    cursorHotSpot = hotSpot;
    widget->InvalidateVisible(0);
    UpdateCursorPosition();
}

eResult CBackdrop::SetCursorByIndex(i32 index)
{
    if (index < 0 || index >= cursorList.count)
        return eBadParameter;
    SetCursorWidget(cursorList[index].widget, cursorList[index].hotSpot);
    return eSuccess;
}

eResult CBackdrop::SetCursorByID(u32 id)
{
    // The first match wins when two listed cursors share an ID; the search by name works alike.
    for (i32 i = 0; i < cursorList.count; ++i) {
        if (cursorList[i].widget->resourceID == id)
            return SetCursorByIndex(i);
    }
    return eBadParameter;
}

eResult CBackdrop::SetCursorByName(const vCString& wanted)
{
    if (!wanted.chars)
        return eBadParameter;
    for (i32 i = 0; i < cursorList.count; ++i) {
        const vCString& name = cursorList[i].widget->name;
        if (name.chars && name == wanted)
            return SetCursorByIndex(i);
    }
    return eBadParameter;
}

void CBackdrop::UpdateCursorPosition()
{
    vCAppServices* app = GetAppServices();
    if (!cursorWidget || !app || !window)
        return;
    CIntPoint at = app->GetMousePosition();
    ScreenToRoot(at);
    // The hot spot, not the corner, lands on the mouse: a mouse at (120, 90) in the root and a hot
    // spot of (4, 7) put the widget at (116, 83).
    cursorWidget->SetPosition(at.x - cursorHotSpot.x, at.y - cursorHotSpot.y, 1);
}

void CBackdrop::HideCursor()
{
    // With a cursor widget the system cursor is left alone, since SetCursorWidget has already
    // asked the app to hide it.
    if (cursorWidget) {
        cursorWidget->SetVisible(0, 1);
    } else if (vCAppServices* app = GetAppServices()) {
        app->HideSystemCursor();
    }
}

void CBackdrop::ShowCursor()
{
    if (cursorWidget) {
        cursorWidget->SetVisible(1, 1);
    } else if (vCAppServices* app = GetAppServices()) {
        app->UseSystemCursor();
    }
}

u32 CBackdrop::IsCursorVisible()
{
    if (cursorWidget)
        return cursorWidget->IsVisible();
    vCAppServices* app = GetAppServices();
    // Without app services the cursor counts as visible.
    return app ? app->GetSystemCursorVisible() : 1;
}

void CBackdrop::PumpInput()
{
    if (vPlatform* platform = vPlatform::Get())
        platform->RunEventLoopOnce();
}
