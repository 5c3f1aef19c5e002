/*
 * Turns the input calls of a window into routes through its root widget, and keeps the window list
 * and the main window pointer. An input handler starts with a fresh handled flag and goes through
 * RouteToRoot, which reports failures; only OnKeyDown acts on the flag afterwards. Code run by a
 * route or a heartbeat may dispose of the window, so DisposeLater merely marks it, and the last
 * CBusy to end deletes it. The destructor unlists the window before it releases the root.
 */
#include "Vorlik/Widgets/CWindowBase.h"

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/vCWindowServices.h"

namespace {

// The list is built on first use, so a window constructed during static initialisation of another
// source file still finds it ready.
vCArray<CWindowBase*>& WindowList()
{
    static vCArray<CWindowBase*> list;
    return list;
}

// Neither pointer owns its object: nothing here deletes through them, and a main window clears its
// own entry when it goes.
CWindowBase* gMainWindow = nullptr;
vCWindowServices* gWindowServices = nullptr;

// Routes one call into the root; a failing route is shown, never retried.
template<typename Route>
eResult RouteToRoot(CBackdrop* root, vHandled& handled, Route route)
{
    // A window without a root counts as success with the flag at zero, so OnKeyDown still goes on
    // to its built-in keys.
    if (!root)
        return eSuccess;
    eResult result = route(root, &handled);
    if (result != eSuccess)
        ReportError(result, nullptr);
    return result;
}

}

vCWindowServices* GetWindowServices() { return gWindowServices; }
void SetWindowServices(vCWindowServices* services) { gWindowServices = services; }

CWindowBase::CWindowBase()
{
    RegisterWindow(this, 1);
}

CWindowBase::~CWindowBase()
{
    // After DisposeLater the window is already off the list; removing it again finds nothing and
    // does no harm.
    RegisterWindow(this, 0);
    CWindowBase::ReleaseRootWidget();
}

CWindowBase::CBusy::CBusy(CWindowBase* window)
    : m_window(window)
{
    ++m_window->m_busy;
}

CWindowBase::CBusy::~CBusy()
{
    // Nested holds count up: with two of them, the inner one leaves 1 and only the outer one
    // deletes. The window may be gone after this line, so code following the outermost hold must
    // not touch its members.
    if (--m_window->m_busy == 0 && m_window->m_disposePending)
        delete m_window;
}

void CWindowBase::DisposeLater()
{
    // The caller is still running inside the window, so the object stays intact; only the ways to
    // find it from outside are cut.
    m_disposePending = true;
    RegisterWindow(this, 0);
    if (gMainWindow == this)
        gMainWindow = nullptr;
}

eResult CWindowBase::RegisterWindow(CWindowBase* window, u32 add)
{
    vCArray<CWindowBase*>& list = WindowList();
    if (add)
        return list.Add(window);
    // Walks from the end, so that removing an entry does not shift one not yet looked at.
    for (i32 i = list.count - 1; i >= 0; --i) {
        if (list[i] == window)
            list.RemoveAt(i, 1);
    }
    if (list.count == 0)
        list.RemoveAll();
    return eSuccess;
}

vCArray<CWindowBase*>& CWindowBase::GetWindowList() { return WindowList(); }

// Compares addresses and reads nothing through the pointer, which lets callers ask whether a
// window they remember is still listed.
bool CWindowBase::IsRegistered(const CWindowBase* window)
{
    const vCArray<CWindowBase*>& list = WindowList();
    for (i32 i = 0; i < list.count; ++i) {
        if (list[i] == window)
            return true;
    }
    return false;
}

CWindowBase* CWindowBase::GetMainWindow() { return gMainWindow; }
void CWindowBase::SetMainWindow(CWindowBase* window) { gMainWindow = window; }

eResult CWindowBase::SetRootWidget(CBackdrop* widget, u32 keepSize)
{
    eResult result = eSuccess;
    // The test against the current root keeps a repeated call from deleting the very widget it is
    // setting. Only this branch deletes the former root.
    if (root && keepSize && widget != root) {
        // The size has to be read before the old root is deleted.
        i32 w = root->GetWidth();
        i32 h = root->GetHeight();
        delete root;
        root = widget;
        if (root)
            result = root->SetSize(w, h, 1);
    } else {
        root = widget;
    }
    // Done even when SetSize failed: the new root stays installed, and the caller learns of the
    // failure from the result.
    if (widget)
        widget->SetWindow(this);
    return result;
}

void CWindowBase::ReleaseRootWidget()
{
    if (root) {
        // The hook runs while the root is still whole and attached to the window.
        root->OnCloseHook();
        // Cleared before the deletion, or the view target would point at a deleted widget.
        if (vCCmdTarget::GetViewTarget() == root)
            vCCmdTarget::SetViewTarget(nullptr);
        // The member is emptied before the deletion, so code run by the root's destructor finds no
        // root in the window, and a second release has nothing to do.
        CBackdrop* old = root;
        root = nullptr;
        delete old;
    }
    if (gMainWindow == this)
        gMainWindow = nullptr;
}

void CWindowBase::SetFullScreen(u32 flag, u32 modeArg)
{
    if (flag == fullScreen)
        return;
    // Stored before the calls below, so that whatever they set off already sees the new state.
    fullScreen = flag;
    SetSystemUIMode(flag, modeArg);
    if (fillsScreen) {
        // A named variable is needed, because SetWindowRect takes the size by reference and may
        // write to it.
        CFloatPoint size(-1.0f, -1.0f);
        SetWindowRect(1, size, CFloatPoint(-1.0f, -1.0f), 1);
    }
}

eResult CWindowBase::Heartbeat()
{
    if (!root || m_disposePending)
        return eSuccess;
    // Holds the window until the route has returned. The result is worked out before the hold
    // ends, so a deletion at that point does not affect it.
    CBusy busy(this);
    // Remembered only to be compared afterwards; it is not read through, since the update may have
    // changed the tree.
    CWidget* rollover = root->GetRollover();
    if (IsMouseInside())
        root->UpdateRollover();
    else
        root->ClearRollover();
    // Whatever follows the pointer hears of it over the next beats.
    if (root->GetRollover() != rollover)
        vHeartbeatDemand::Keep();
    return root->RouteHeartbeat();
}

eResult CWindowBase::OnKeyDown(i32 key)
{
    vHandled handled = 0;
    // The result is dropped because RouteToRoot has already reported a failure. The flag alone
    // decides whether the built-in keys are tried.
    RouteToRoot(root, handled, [key](CBackdrop* r, vHandled* h) { return r->RouteKeyDown(h, key); });
    if (handled)
        return eHandled;
    // A key handler may have disposed of the window, and a window about to be deleted must not be
    // resized.
    if (m_disposePending)
        return eSuccess;
    switch (key) {
    case -241: // F8
        return SetContentSizeRelative(0.8f, 0.8f, 1);
#ifndef NDEBUG
    // Checks of the largest window and of the heartbeat switch, kept out of
    // the release program where a stray key would use them.
    case -242: // F7
        return SetContentSize(5000, 5000, 1);
    case -238: // F11
        if (vCAppServices* app = GetAppServices()) {
            if (app->GetHeartbeatEnabled())
                app->Disable();
            else
                app->Enable();
        }
        return eSuccess;
#endif
    default:
        return eSuccess;
    }
}

eResult CWindowBase::OnKeyUp(i32 key)
{
    vHandled handled = 0;
    // The flag ends with this call: as with the timer and pointer handlers below, the caller gets
    // the route's result but not whether a widget took the event.
    return RouteToRoot(root, handled, [key](CBackdrop* r, vHandled* h) { return r->RouteKeyUp(h, key); });
}

eResult CWindowBase::OnTimer(i32 value)
{
    vHandled handled = 0;
    return RouteToRoot(root, handled, [value](CBackdrop* r, vHandled* h) { return r->RouteTimer(h, value); });
}

eResult CWindowBase::OnLButtonDown(const CIntPoint& p)
{
    vHandled handled = 0;
    return RouteToRoot(root, handled, [&p](CBackdrop* r, vHandled* h) { return r->RouteLButtonDown(h, p); });
}

eResult CWindowBase::OnLButtonUp(const CIntPoint& p)
{
    vHandled handled = 0;
    return RouteToRoot(root, handled, [&p](CBackdrop* r, vHandled* h) { return r->RouteLButtonUp(h, p); });
}

eResult CWindowBase::OnMButtonDown(const CIntPoint& p)
{
    vHandled handled = 0;
    return RouteToRoot(root, handled, [&p](CBackdrop* r, vHandled* h) { return r->RouteMButtonDown(h, p); });
}

eResult CWindowBase::OnMButtonUp(const CIntPoint& p)
{
    vHandled handled = 0;
    return RouteToRoot(root, handled, [&p](CBackdrop* r, vHandled* h) { return r->RouteMButtonUp(h, p); });
}

eResult CWindowBase::OnMouseWheel(const CIntPoint& delta, const CIntPoint& p)
{
    vHandled handled = 0;
    CIntPoint copy = delta;
    return RouteToRoot(root, handled,
        [&copy, &p](CBackdrop* r, vHandled* h) { return r->RouteMouseWheel(h, copy, p); });
}

eResult CWindowBase::OnMouseMove(const CIntPoint& p)
{
    vHandled handled = 0;
    return RouteToRoot(root, handled, [&p](CBackdrop* r, vHandled* h) { return r->RouteMouseMove(h, p); });
}

eResult CWindowBase::OnRButtonDown(const CIntPoint& p)
{
    vHandled handled = 0;
    return RouteToRoot(root, handled, [&p](CBackdrop* r, vHandled* h) { return r->RouteRButtonDown(h, p); });
}

eResult CWindowBase::OnRButtonUp(const CIntPoint& p)
{
    vHandled handled = 0;
    return RouteToRoot(root, handled, [&p](CBackdrop* r, vHandled* h) { return r->RouteRButtonUp(h, p); });
}

void CWindowBase::OnResize(i32 w, i32 h)
{
    if (!root || w <= 7)
        return;
    // A repeated size is dropped here, so the root is not resized for nothing.
    if (root->GetWidth() == w && root->GetHeight() == h)
        return;
    eResult result = root->SetSize(w, h, 1);
    if (result == eSuccess)
        return;
    // A root that could not take the new size no longer matches its window, so the failure is
    // shown and the application quits.
    ReportError(result, "Window SetSize failed. Offscreen buffer error.");
    if (vCAppServices* app = GetAppServices())
        app->Quit();
}

// Does nothing by default, so a root may ask any window to show pixels; a window with a real
// surface overrides both.
void CWindowBase::ShowRect(const CImage&, const CIntRect&) { }
void CWindowBase::CopyWithin(const CIntRect&, const CIntPoint&) { }
