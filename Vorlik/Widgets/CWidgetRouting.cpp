/*
 * Sends pointer, key, timer, heartbeat and message events through a tree of widgets, and stores
 * the callback procedures that can stand in for a widget's own handlers. A route first passes the
 * widget's gate (visible, active, event bit set), then visits children, and ends in the stored
 * procedure or, when none is set, in the On handler (Notify for messages). Pointer, key and timer
 * routes share a handled flag that ends the walk once it is non-zero; heartbeats and messages have
 * no such flag. Children come before the widget itself, except for messages, which run from the
 * top down. Handlers may change the tree, so walks find their place again after each child.
 */
#include <algorithm>

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

// Both edges count as inside: with left 10 and right 20, x = 10 and x = 20 are accepted. Where two
// siblings share an edge, the one earlier in the child list is therefore asked first.
bool InsideEdges(const CIntRect& r, const CIntPoint& p)
{
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Where a walk over a list goes on after visiting `child` at `index`: a
// handler may have deleted or moved children, so the child is looked for
// again when it is no longer there. Front to back goes up from it, back to
// front down; a child that has left resumes at the same place.
i32 NextIndex(const CWidget* owner, const CWidget* child, i32 index, bool frontToBack)
{
    // The child is only compared, not read through, because it may be gone by now. The bounds test
    // comes first so that GetChild is not asked for an index past a list that has shrunk.
    i32 at = index < owner->GetChildCount() && owner->GetChild(index) == child ? index : owner->GetChildIndex(child);
    // Say index 2 was visited and its handler removed child 0: the visited child is now at 1, so
    // the walk goes on at 2, the child that followed it. If the visited child itself left, its
    // follower has slid into 2, and 2 is returned unchanged.
    if (frontToBack)
        return at >= 0 ? at + 1 : index;
    // Going down from index 2 after the visited child left gives 1. If the list has meanwhile
    // shrunk to a single entry, the smaller value 1 is used and the walk goes on at 0, not past
    // the end.
    return (at >= 0 ? at : std::min(index, owner->GetChildCount())) - 1;
}

// Answers false as well when there is no application services object, so a heartbeat walk then
// ends after its first child.
bool MainWindowExists()
{
    vCAppServices* app = GetAppServices();
    return app && app->HasMainWindow();
}

}

// ---- own handlers ----

eResult CWidget::OnKeyDown(vHandled*, i32) { return eSuccess; }
// Success with the handled flag left alone means "not taken": the route goes on to the next
// candidate. A handler that wants to stop the event must set the flag itself.
eResult CWidget::OnKeyUp(vHandled*, i32) { return eSuccess; }
eResult CWidget::OnTimer(vHandled*, i32) { return eSuccess; }
eResult CWidget::OnHeartbeat() { return eSuccess; }
eResult CWidget::OnMouseMove(vHandled*, CIntPoint*) { return eSuccess; }
eResult CWidget::OnLButtonDown(vHandled*, CIntPoint*) { return eSuccess; }
eResult CWidget::OnLButtonUp(vHandled*, CIntPoint*) { return eSuccess; }
eResult CWidget::OnMButtonDown(vHandled*, CIntPoint*) { return eSuccess; }
eResult CWidget::OnMButtonUp(vHandled*, CIntPoint*) { return eSuccess; }
eResult CWidget::OnMouseWheel(vHandled*, CIntPoint*, CIntPoint*) { return eSuccess; }
eResult CWidget::OnRButtonDown(vHandled*, CIntPoint*) { return eSuccess; }
eResult CWidget::OnRButtonUp(vHandled*, CIntPoint*) { return eSuccess; }

// ---- callbacks ----

void CWidget::SetProc(eWidgetProc index, const CWidgetProcPair& pair, u32 bit)
{
    // Procedure and context are replaced together, so a procedure is not called with the context
    // of its predecessor. The event bit is enabled for whatever is passed, null included; removing
    // a callback through here does not close the gate again.
    procs[index] = pair;
    if (bit)
        EnableEvents(bit, 0);
}

// The member named here must be the one the matching route calls, as nothing else ties the two
// together. Timer procedures, for instance, are stored in `key`, and RouteTimer calls `pair.key`.
#define VORLIK_PROC_SETTER(Name, Type, member, index, bit) \
    void CWidget::Name(Type proc, void* context)           \
    {                                                      \
        CWidgetProcPair pair;                              \
        pair.member = proc;                                \
        pair.context = context;                            \
        SetProc(index, pair, bit);                         \
    }

// Down and up of one button share an event bit, as do key down and key up, so setting either
// procedure opens the gate for both. SetRenderProc passes 0 and leaves the event mask as it is.
VORLIK_PROC_SETTER(SetKeyDownProc, vKeyProc, key, eKeyDownProc, eKeyEvent)
VORLIK_PROC_SETTER(SetKeyUpProc, vKeyProc, key, eKeyUpProc, eKeyEvent)
VORLIK_PROC_SETTER(SetTimerProc, vKeyProc, key, eTimerProc, eTimerEvent)
VORLIK_PROC_SETTER(SetHeartbeatProc, vHeartbeatProc, heartbeat, eHeartbeatProc, eHeartbeatEvent)
VORLIK_PROC_SETTER(SetMouseMoveProc, vPointerProc, pointer, eMouseMoveProc, eMouseMoveEvent)
VORLIK_PROC_SETTER(SetLButtonDownProc, vPointerProc, pointer, eLButtonDownProc, eLButtonEvent)
VORLIK_PROC_SETTER(SetLButtonUpProc, vPointerProc, pointer, eLButtonUpProc, eLButtonEvent)
VORLIK_PROC_SETTER(SetMButtonDownProc, vPointerProc, pointer, eMButtonDownProc, eMButtonEvent)
VORLIK_PROC_SETTER(SetMButtonUpProc, vPointerProc, pointer, eMButtonUpProc, eMButtonEvent)
VORLIK_PROC_SETTER(SetRButtonDownProc, vPointerProc, pointer, eRButtonDownProc, eRButtonEvent)
VORLIK_PROC_SETTER(SetRButtonUpProc, vPointerProc, pointer, eRButtonUpProc, eRButtonEvent)
VORLIK_PROC_SETTER(SetMessageProc, vMessageProc, message, eMessageProc, eMessageEvent)
VORLIK_PROC_SETTER(SetRenderProc, vRenderProc, render, eRenderProc, 0)
VORLIK_PROC_SETTER(SetMouseWheelProc, vWheelProc, wheel, eMouseWheelProc, eMouseWheelEvent)

#undef VORLIK_PROC_SETTER

template<typename Proc>
void CWidget::SetProcTree(u32 bit, void (CWidget::*setter)(Proc, void*), Proc proc, void* context, u32 childrenOnly)
{
    // A widget without the bit ends the descent for its whole subtree, even if widgets further
    // down have it. The test must come before the setter, which turns the bit on and would
    // otherwise spread the event to widgets that did not take it before.
    if (!(eventMask & bit))
        return;
    // Only the widget the call started from can be left out; the recursion passes 0, so
    // descendants that are reached get the procedure themselves.
    if (!childrenOnly)
        (this->*setter)(proc, context);
    for (i32 i = 0; i < children.count; ++i)
        children[i]->SetProcTree(bit, setter, proc, context, 0);
}

#define VORLIK_PROC_TREE(Name, Setter, Type, bit)                          \
    void CWidget::Name(Type proc, void* context, u32 childrenOnly)         \
    {                                                                      \
        SetProcTree<Type>(bit, &CWidget::Setter, proc, context, childrenOnly); \
    }

// There is no tree form for the render procedure: its bit is 0, and the mask test in SetProcTree
// would turn back at the first widget.
VORLIK_PROC_TREE(SetKeyDownProcTree, SetKeyDownProc, vKeyProc, eKeyEvent)
VORLIK_PROC_TREE(SetKeyUpProcTree, SetKeyUpProc, vKeyProc, eKeyEvent)
VORLIK_PROC_TREE(SetTimerProcTree, SetTimerProc, vKeyProc, eTimerEvent)
VORLIK_PROC_TREE(SetHeartbeatProcTree, SetHeartbeatProc, vHeartbeatProc, eHeartbeatEvent)
VORLIK_PROC_TREE(SetMouseMoveProcTree, SetMouseMoveProc, vPointerProc, eMouseMoveEvent)
VORLIK_PROC_TREE(SetLButtonDownProcTree, SetLButtonDownProc, vPointerProc, eLButtonEvent)
VORLIK_PROC_TREE(SetLButtonUpProcTree, SetLButtonUpProc, vPointerProc, eLButtonEvent)
VORLIK_PROC_TREE(SetMButtonDownProcTree, SetMButtonDownProc, vPointerProc, eMButtonEvent)
VORLIK_PROC_TREE(SetMButtonUpProcTree, SetMButtonUpProc, vPointerProc, eMButtonEvent)
VORLIK_PROC_TREE(SetRButtonDownProcTree, SetRButtonDownProc, vPointerProc, eRButtonEvent)
VORLIK_PROC_TREE(SetRButtonUpProcTree, SetRButtonUpProc, vPointerProc, eRButtonEvent)
VORLIK_PROC_TREE(SetMessageProcTree, SetMessageProc, vMessageProc, eMessageEvent)
VORLIK_PROC_TREE(SetMouseWheelProcTree, SetMouseWheelProc, vWheelProc, eMouseWheelEvent)

#undef VORLIK_PROC_TREE

// ---- hit test and search ----

u32 CWidget::HitTest(const CIntPoint&)
{
    // The point plays no part here: a threshold of 0 lets the pointer through everywhere, while
    // another value makes the whole rectangle solid.
    return opaqueThreshold != 0 ? 1 : 0;
}

// Takes the point in this widget's own coordinates, unlike FindWidgetAt, which expects the
// parent's. The event mask is not consulted, so a widget can be found here that a pointer route
// would pass by.
CWidget* CWidget::GetWidgetAt(const CIntPoint& local)
{
    if (!visible || !active)
        return nullptr;
    // A point outside the widget ends the search before the children are asked, so a child
    // reaching beyond its parent cannot be found there. The far edges are inclusive, as in
    // InsideEdges.
    if (local.x < 0 || local.x > GetWidth() || local.y < 0 || local.y > GetHeight())
        return nullptr;
    for (i32 i = 0; i < children.count; ++i) {
        CWidget* child = children[i];
        // Each level takes off the child's corner: for a child at (10, 20), the local point (15,
        // 25) becomes (5, 5). The first answer wins, which puts children before their parent and
        // earlier siblings before later ones.
        if (CWidget* found = child->GetWidgetAt(local - CIntPoint(child->rect.left, child->rect.top)))
            return found;
    }
    return HitTest(local) ? this : nullptr;
}

// `out` must be null on entry. It doubles as the stop signal, so a leftover value would end the
// loop after the first child; when nothing is hit, it stays as the caller set it.
void CWidget::FindWidgetAt(CWidget*& out, const CIntPoint& point)
{
    if (!visible || !active || !InsideEdges(rect, point))
        return;
    CIntPoint local = point - CIntPoint(rect.left, rect.top);
    for (i32 i = 0; i < children.count; ++i) {
        children[i]->FindWidgetAt(out, local);
        if (out)
            return;
    }
    if (HitTest(local))
        out = this;
}

// ---- routing ----

// Children are asked front to back before the widget's own hit test, so a
// child may take a point where its parent is transparent. The child count is
// read at every step: a handler may delete children.
template<typename RouteChild, typename Handle>
eResult CWidget::RoutePointer(u32 bit, vHandled* handled, const CIntPoint& point, RouteChild routeChild, Handle handle,
    bool takesFocus)
{
    // The gate covers the subtree too: a child that wants the event is not reached while its
    // parent lacks the bit or does not contain the point.
    if (!visible || !active || !(eventMask & bit) || !InsideEdges(rect, point))
        return eSuccess;
    // The mark stands until the call returns, because this widget's members are still used after
    // child handlers have run, and those may delete widgets.
    CInUse mark(this);
    CIntPoint local = point - CIntPoint(rect.left, rect.top);
    for (i32 i = 0; i < children.count;) {
        CWidget* child = children[i];
        eResult result = routeChild(child, local);
        // A failure goes straight up through all levels, ahead of the handled flag, so no further
        // widget sees the event.
        if (result != eSuccess)
            return result;
        if (*handled)
            return eSuccess;
        i = NextIndex(this, child, i, true);
    }
    // Where the widget is transparent, it returns with the flag still zero. The parent's loop then
    // moves on, and a sibling behind it may take the point.
    if (!HitTest(local))
        return eSuccess;
    // Decided before the handler runs and kept in a local, so the test after the handler does not
    // depend on what the handler did to canGetFocus. Focus is requested first, so the handler
    // already runs after the request.
    bool requested = takesFocus && canGetFocus;
    if (requested)
        RequestFocus(1);
    // The handler receives the point by value; if it changes the point through its pointer, no
    // other widget sees the change.
    eResult result = handle(local);
    // A click on a focusable widget is always taken.
    if (requested && result == eSuccess && *handled == 0)
        *handled = reinterpret_cast<vHandled>(this);
    return result;
}

// Expands to one route per event. The child lambda calls the same route one level down with the
// point already made local, and the other lambda picks the stored procedure over the member
// handler. The two are alternatives: a procedure that also wants the default behaviour has to call
// it itself.
#define VORLIK_ROUTE_POINTER(Name, bit, index, Handler, takesFocus)                                   \
    eResult CWidget::Name(vHandled* handled, const CIntPoint& point)                                  \
    {                                                                                                 \
        return RoutePointer(                                                                          \
            bit, handled, point,                                                                      \
            [handled](CWidget* child, const CIntPoint& local) { return child->Name(handled, local); }, \
            [this, handled](CIntPoint local) {                                                        \
                const CWidgetProcPair& pair = procs[index];                                           \
                if (pair.IsSet())                                                                     \
                    return pair.pointer(pair.context, this, handled, &local);                         \
                return Handler(handled, &local);                                                      \
            },                                                                                        \
            takesFocus);                                                                              \
    }

// Pressing the left button is the only pointer event here that moves the focus; the other buttons,
// the moves and the releases leave it alone.
VORLIK_ROUTE_POINTER(RouteMouseMove, eMouseMoveEvent, eMouseMoveProc, OnMouseMove, false)
VORLIK_ROUTE_POINTER(RouteLButtonDown, eLButtonEvent, eLButtonDownProc, OnLButtonDown, true)
VORLIK_ROUTE_POINTER(RouteLButtonUp, eLButtonEvent, eLButtonUpProc, OnLButtonUp, false)
VORLIK_ROUTE_POINTER(RouteMButtonDown, eMButtonEvent, eMButtonDownProc, OnMButtonDown, false)
VORLIK_ROUTE_POINTER(RouteMButtonUp, eMButtonEvent, eMButtonUpProc, OnMButtonUp, false)
VORLIK_ROUTE_POINTER(RouteRButtonDown, eRButtonEvent, eRButtonDownProc, OnRButtonDown, false)
VORLIK_ROUTE_POINTER(RouteRButtonUp, eRButtonEvent, eRButtonUpProc, OnRButtonUp, false)

#undef VORLIK_ROUTE_POINTER

eResult CWidget::RouteMouseWheel(vHandled* handled, const CIntPoint& delta, const CIntPoint& point)
{
    // The point is made local at each level, while the delta travels down unchanged.
    return RoutePointer(
        eMouseWheelEvent, handled, point,
        [handled, delta](CWidget* child, const CIntPoint& local) { return child->RouteMouseWheel(handled, delta, local); },
        [this, handled, delta](CIntPoint local) {
            // A copy for the handler to point at, since the captured delta is constant inside the
            // lambda.
            CIntPoint d = delta;
            const CWidgetProcPair& pair = procs[eMouseWheelProc];
            // The stored procedure is given the point before the delta, the member handler the
            // delta before the point. Both are CIntPoint pointers, so the compiler would not
            // notice a swap.
            if (pair.IsSet())
                return pair.wheel(pair.context, this, handled, &local, &d);
            return OnMouseWheel(handled, &d, &local);
        },
        false);
}

// Keys go down the focus chain first; on the way back every widget of the
// chain has its own chance until one takes the key.
template<typename RouteChild, typename Handle>
eResult CWidget::RouteKey(vHandled* handled, RouteChild routeChild, Handle handle)
{
    if (!visible || !active || !(eventMask & eKeyEvent))
        return eSuccess;
    CInUse mark(this);
    CWidget* focused = focusChild;
    // Three cases end the descent here: no focused child, this widget holding the focus itself
    // (routing to it would recurse without end), and a pointer that is no longer among the
    // children. The widget's own handler then gets the key.
    if (focused && focused != this && GetChildIndex(focused) >= 0) {
        eResult result = routeChild(focused);
        if (result != eSuccess)
            return result;
        if (*handled)
            return eSuccess;
    }
    // Reached with the key still untaken. With a panel holding a focused field, the field is asked
    // first, then the panel, then the panel's parent.
    return handle();
}

eResult CWidget::RouteKeyDown(vHandled* handled, i32 key)
{
    return RouteKey(
        handled, [handled, key](CWidget* child) { return child->RouteKeyDown(handled, key); },
        [this, handled, key]() {
            const CWidgetProcPair& pair = procs[eKeyDownProc];
            return pair.IsSet() ? pair.key(pair.context, this, handled, key) : OnKeyDown(handled, key);
        });
}

eResult CWidget::RouteKeyUp(vHandled* handled, i32 key)
{
    // The focus chain is read afresh, so if the focus moved while the key was held, the release
    // goes to a different widget than the press.
    return RouteKey(
        handled, [handled, key](CWidget* child) { return child->RouteKeyUp(handled, key); },
        [this, handled, key]() {
            const CWidgetProcPair& pair = procs[eKeyUpProc];
            return pair.IsSet() ? pair.key(pair.context, this, handled, key) : OnKeyUp(handled, key);
        });
}

eResult CWidget::RouteTimer(vHandled* handled, i32 value)
{
    // No point and no focus narrow a timer event: the children are asked in list order until one
    // takes it, and only then comes the widget itself.
    if (!visible || !active || !(eventMask & eTimerEvent))
        return eSuccess;
    CInUse mark(this);
    for (i32 i = 0; i < children.count;) {
        CWidget* child = children[i];
        eResult result = child->RouteTimer(handled, value);
        if (result != eSuccess)
            return result;
        if (*handled)
            return eSuccess;
        i = NextIndex(this, child, i, true);
    }
    const CWidgetProcPair& pair = procs[eTimerProc];
    return pair.IsSet() ? pair.key(pair.context, this, handled, value) : OnTimer(handled, value);
}

eResult CWidget::RouteHeartbeat()
{
    // The top of a tree, outside every event, is where deletions that were
    // put off are carried out.
    if (!parent)
        FreeDeferredWidgets(this);
    // Tested after the deferred deletions, so a hidden or inactive top widget still has them
    // carried out.
    if (!visible || !active || !(eventMask & eHeartbeatEvent))
        return eSuccess;
    CInUse mark(this);
    for (i32 i = children.count - 1; i >= 0 && i < children.count;) {
        CWidget* child = children[i];
        eResult result = child->RouteHeartbeat();
        if (result != eSuccess)
            return result;
        // A beat may have closed the main window. Stopping here skips the remaining children and
        // this widget's own handler, and since each level above repeats the test, the whole walk
        // unwinds.
        if (!MainWindowExists())
            return eSuccess;
        i = NextIndex(this, child, i, false);
    }
    const CWidgetProcPair& pair = procs[eHeartbeatProc];
    // A member handler asks for no further beats on its own behalf here; only a stored procedure
    // leads to the check below.
    if (!pair.IsSet())
        return OnHeartbeat();
    // A procedure not known to say when it needs beats may need every one.
    if (!vHeartbeatDemand::IsRestingProc(reinterpret_cast<vHeartbeatDemand::AnyProc>(pair.heartbeat)))
        vHeartbeatDemand::Keep();
    return pair.heartbeat(pair.context, this);
}

eResult CWidget::DispatchMessage(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    if (!visible || !active || !(eventMask & eMessageEvent))
        return eSuccess;
    CInUse mark(this);
    const CWidgetProcPair& pair = procs[eMessageProc];
    // The widget hears the message before its children, so it can prepare them or hold the message
    // back from them.
    eResult result = pair.IsSet() ? pair.message(pair.context, this, messageID, sender, param)
                                  : eResult(Notify(messageID, sender, param));
    // Any result other than eSuccess ends the dispatch, not just an error. It is passed up
    // unchanged, so siblings not yet visited miss the message too.
    if (result != eSuccess)
        return result;
    for (i32 i = 0; i < children.count;) {
        CWidget* child = children[i];
        result = child->DispatchMessage(messageID, sender, param);
        if (result != eSuccess)
            return result;
        i = NextIndex(this, child, i, true);
    }
    return eSuccess;
}
