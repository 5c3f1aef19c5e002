#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCResourceObject.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Widgets/WidgetTypes.h"

class CImage;
class CImage8;
class CWidget;
class CWidgetEffectBase;
class vCStream;
class vCResourceDirectory;

// Callbacks a pane or control registers on a widget: the context first, then
// the widget, then the event's arguments. A set callback replaces the
// widget's own handler for that event.
using vKeyProc = eResult (*)(void* context, CWidget* widget, vHandled* handled, i32 value);
using vPointerProc = eResult (*)(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);
using vWheelProc = eResult (*)(void* context, CWidget* widget, vHandled* handled, CIntPoint* local, CIntPoint* delta);
using vHeartbeatProc = eResult (*)(void* context, CWidget* widget);
using vMessageProc = eResult (*)(void* context, CWidget* widget, vMessageID messageID, vCCmdTarget* sender, i64 param);
using vRenderProc = eResult (*)(void* context, CWidget* widget, const CIntRect& clip, CImage* target, u32 opacity);

struct CWidgetProcPair {
    union {
        void* any;
        vKeyProc key;
        vPointerProc pointer;
        vWheelProc wheel;
        vHeartbeatProc heartbeat;
        vMessageProc message;
        vRenderProc render;
    };
    void* context;

    CWidgetProcPair()
        : any(nullptr)
        , context(nullptr)
    {
    }
    bool IsSet() const { return any != nullptr; }
};

// Placement of a widget along one axis: float values and the flags that
// relate them to the parent's extent.
struct CWidgetAxis {
    f32 position { 0.0f };
    f32 size { 0.0f };
    u32 positionRelative { 0 };
    u32 positionFromFarEdge { 0 };
    u32 sizeRelative { 0 };
    u32 sizeInset { 0 };
    u32 farEdge { 0 };
    u32 centre { 0 };

    bool HasParentFlag() const
    {
        return positionRelative || positionFromFarEdge || sizeRelative || sizeInset || farEdge || centre;
    }
};

// The node of every window's widget tree and the base of every widget
// class. A node owns its children (index 0 is the front: hit first, painted
// last), its effects and its user objects; it keeps its placement as floats
// relative to its parent and lays them out into a pixel rectangle in the
// parent's coordinates; it marks what must be repainted and routes events.
//
// A widget is never freed while an event, a message or a heartbeat is inside
// it or inside one of its descendants: deleting it then takes it out of the
// tree at once and frees it at the next top-level heartbeat.
class CWidget : public vCResourceObject {
public:
    // The parse-time holder of one ReadData call: the children listed by
    // 'hier', one name and one type per entry, always in step.
    class CWidgetDataHolder : public vCBaseObject {
    public:
        vCArray<u32> types;
        vCArray<vCString> names;

        CWidgetDataHolder() = default;
        virtual ~CWidgetDataHolder();
        CWidgetDataHolder(const CWidgetDataHolder&) = delete;
        CWidgetDataHolder& operator=(const CWidgetDataHolder&) = delete;

        // Appends one entry to both lists, or to neither (5).
        eResult AddEntry(const vCString& name, u32 type);
    };

    static constexpr i32 kUserSlots = 8;
    static constexpr i32 kEffectSlots = 4;
    static constexpr i32 kEffectLayers = 3;

    uintptr_t userData[kUserSlots] {};
    vCBaseObject* userObjects[kUserSlots] {};
    CWidgetProcPair procs[kWidgetProcCount];
    u32 eventMask { eMessageEvent };
    CIntRect rect;
    // The rectangle extended by what the effects draw; parent's coordinates.
    CIntRect effectArea;
    vCArray<CWidget*> children;
    CWidget* parent { nullptr };
    u32 stayInParent { 0 };
    u32 canGetFocus { 1 };
    u32 visible { 0 };
    u32 active { 1 };
    CWidget* focusChild { nullptr };
    u32 modalHeartbeat { 0 };
    u32 opacity { 255 };
    u32 opaqueThreshold { 0 };
    u32 propOpacity { 1 };
    u32 opaqueBlit { 0 };
    u32 directBlit { 0 };
    CWidgetEffectBase* effects[kEffectLayers][kEffectSlots] {};
    CWidgetAxis axisX;
    CWidgetAxis axisY;

    CWidget();
    ~CWidget() override;
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    virtual eWidgetType GetWidgetType() const { return kWidgetType; }
    // A widget drawn by a render procedure draws itself, whatever its type.
    bool IsPlainContainer() const { return GetWidgetType() == kWidgetType && !procs[eRenderProc].IsSet(); }

    // Loading. A null stream means the application's resource file.
    static CWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    virtual eResult GetFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory);
    virtual eResult GetFromRes(const vCString& name, vCStream* stream, vCResourceDirectory* directory);
    virtual eResult ReadData(vCStream* stream);
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);
    virtual eResult ConstructHierarchy(CWidgetDataHolder* holder, vCStream* stream);

    // Own handlers; all answer 0 and take nothing here.
    virtual eResult OnKeyDown(vHandled* handled, i32 key);
    virtual eResult OnKeyUp(vHandled* handled, i32 key);
    virtual eResult OnTimer(vHandled* handled, i32 value);
    virtual eResult OnHeartbeat();
    virtual eResult OnMouseMove(vHandled* handled, CIntPoint* local);
    virtual eResult OnLButtonDown(vHandled* handled, CIntPoint* local);
    virtual eResult OnLButtonUp(vHandled* handled, CIntPoint* local);
    virtual eResult OnMButtonDown(vHandled* handled, CIntPoint* local);
    virtual eResult OnMButtonUp(vHandled* handled, CIntPoint* local);
    virtual eResult OnMouseWheel(vHandled* handled, CIntPoint* delta, CIntPoint* local);
    virtual eResult OnRButtonDown(vHandled* handled, CIntPoint* local);
    virtual eResult OnRButtonUp(vHandled* handled, CIntPoint* local);

    // Callbacks. Each setter stores the pair and enables its event bit on this
    // widget only; the render callback enables nothing.
    void SetKeyDownProc(vKeyProc proc, void* context);
    void SetKeyUpProc(vKeyProc proc, void* context);
    void SetTimerProc(vKeyProc proc, void* context);
    void SetHeartbeatProc(vHeartbeatProc proc, void* context);
    void SetMouseMoveProc(vPointerProc proc, void* context);
    void SetLButtonDownProc(vPointerProc proc, void* context);
    void SetLButtonUpProc(vPointerProc proc, void* context);
    void SetMButtonDownProc(vPointerProc proc, void* context);
    void SetMButtonUpProc(vPointerProc proc, void* context);
    void SetRButtonDownProc(vPointerProc proc, void* context);
    void SetRButtonUpProc(vPointerProc proc, void* context);
    void SetMessageProc(vMessageProc proc, void* context);
    void SetRenderProc(vRenderProc proc, void* context);
    void SetMouseWheelProc(vWheelProc proc, void* context);
    const CWidgetProcPair& GetProc(u32 index) const { return procs[index]; }

    // The same setter on this widget (unless childrenOnly) and on every
    // descendant, stopping below any widget that lacks the event's bit.
    void SetKeyDownProcTree(vKeyProc proc, void* context, u32 childrenOnly);
    void SetKeyUpProcTree(vKeyProc proc, void* context, u32 childrenOnly);
    void SetTimerProcTree(vKeyProc proc, void* context, u32 childrenOnly);
    void SetHeartbeatProcTree(vHeartbeatProc proc, void* context, u32 childrenOnly);
    void SetMouseMoveProcTree(vPointerProc proc, void* context, u32 childrenOnly);
    void SetLButtonDownProcTree(vPointerProc proc, void* context, u32 childrenOnly);
    void SetLButtonUpProcTree(vPointerProc proc, void* context, u32 childrenOnly);
    void SetMButtonDownProcTree(vPointerProc proc, void* context, u32 childrenOnly);
    void SetMButtonUpProcTree(vPointerProc proc, void* context, u32 childrenOnly);
    void SetRButtonDownProcTree(vPointerProc proc, void* context, u32 childrenOnly);
    void SetRButtonUpProcTree(vPointerProc proc, void* context, u32 childrenOnly);
    void SetMessageProcTree(vMessageProc proc, void* context, u32 childrenOnly);
    void SetMouseWheelProcTree(vWheelProc proc, void* context, u32 childrenOnly);

    void EnableEvents(u32 mask, u32 toAncestors);
    void DisableEvents(u32 mask) { eventMask &= ~mask; }
    u32 GetEventMask() const { return eventMask; }

    // State.
    void SetVisible(u32 flag, u32 redraw);
    void SetOpacity(u32 value, u32 redraw);
    void SetPropOpacity(u32 flag, u32 redraw);
    void SetActive(u32 flag) { active = flag; }
    void SetStayInParent(u32 flag) { stayInParent = flag; }
    void SetOpaqueThreshold(u32 value) { opaqueThreshold = value; }
    void SetOpaqueBlit(u32 flag) { opaqueBlit = flag; }
    void SetDirectBlit(u32 flag) { directBlit = flag; }
    void SetCanGetFocus(u32 flag) { canGetFocus = flag; }
    u32 IsVisible() const { return visible; }
    u32 IsActive() const { return active; }
    u32 GetOpacity() const { return opacity; }
    u32 GetPropOpacity() const { return propOpacity; }
    u32 GetOpaqueThreshold() const { return opaqueThreshold; }
    u32 GetOpaqueBlit() const { return opaqueBlit; }
    u32 GetDirectBlit() const { return directBlit; }
    u32 GetCanGetFocus() const { return canGetFocus; }
    u32 GetStayInParent() const { return stayInParent; }

    // User words (pointer-sized) and owned user objects, index 0 to 7.
    u32 SetUserData(u32 index, uintptr_t value);
    uintptr_t GetUserData(u32 index) const;
    u32 SetUserObject(u32 index, vCBaseObject* object);
    vCBaseObject* GetUserObject(u32 index) const;
    void DeleteUserObjects();

    // Child list.
    eResult AddChild(CWidget* child, u32 redraw);
    i32 GetChildCount() const { return children.count; }
    CWidget* GetChild(i32 index) const { return children[index]; }
    i32 GetChildIndex(const CWidget* child) const;
    CWidget* FindByName(const vCString& name);
    CWidget* FindByID(u32 id);
    eResult DeleteChild(CWidget* child, u32 redraw);
    // An index outside the list answers 6 and changes nothing.
    eResult DeleteChildAt(i32 index, u32 redraw);
    eResult DeleteChildByName(const vCString& name, u32 redraw);
    eResult DeleteChildByID(u32 id, u32 redraw);
    eResult DeleteAllChildren(u32 redraw);
    eResult RemoveChild(CWidget* child, u32 redraw);
    eResult RemoveChildAt(i32 index, u32 redraw);
    void DeleteChildrenNow();
    i32 CountWidgets() const;
    void SetParent(CWidget* newParent) { parent = newParent; }
    CWidget* GetParent() const { return parent; }
    CWidget* GetRoot();

    // Order among siblings.
    void BringToFront(u32 redraw);
    void SendToBack(u32 redraw);
    void MoveInFrontOf(CWidget* sibling, u32 redraw);
    void MoveBehind(CWidget* sibling, u32 redraw);
    static void MoveChildToFront(CWidget* owner, i32 index, u32 redraw);
    static void MoveChildToBack(CWidget* owner, i32 index, u32 redraw);
    static void MoveChildInFrontOf(CWidget* owner, CWidget* child, CWidget* sibling, u32 redraw);
    static void MoveChildBehind(CWidget* owner, CWidget* child, CWidget* sibling, u32 redraw);

    // Ancestors, starting at the parent.
    u32 HasAncestor(const CWidget* widget) const;
    u32 HasAncestorWithID(u32 id) const;
    u32 HasAncestorNamed(const vCString& name) const;
    CWidget* FindAncestorByID(u32 id) const;
    CWidget* FindAncestorByName(const vCString& name) const;

    // Focus.
    CWidget* GetFocusChild() const { return focusChild; }
    void RequestFocus(u32 notify);
    virtual void TakeFocus(u32 notify);
    u32 IsInFocusChain();
    virtual void SetFocus(CWidget* child, CWidget* requester, u32 notify);

    // Geometry.
    eResult SetSize(i32 w, i32 h, u32 redraw);
    eResult SetSize(const CIntPoint& size, u32 redraw) { return SetSize(size.x, size.y, redraw); }
    eResult SetWidth(i32 w, u32 redraw);
    eResult SetHeight(i32 h, u32 redraw);
    eResult SetPosition(i32 x, i32 y, u32 redraw);
    eResult SetPosition(const CIntPoint& p, u32 redraw) { return SetPosition(p.x, p.y, redraw); }
    eResult SetX(i32 x, u32 redraw);
    eResult SetY(i32 y, u32 redraw);
    eResult MoveBy(i32 dx, i32 dy, u32 redraw);
    eResult MoveBy(const CIntPoint& d, u32 redraw) { return MoveBy(d.x, d.y, redraw); }
    CFloatPoint GetPosition() const { return CFloatPoint(axisX.position, axisY.position); }
    i32 GetWidth() const { return rect.Width(); }
    i32 GetHeight() const { return rect.Height(); }
    virtual eResult UpdateLayout(u32 redraw);
    virtual eResult OnSizeChanged();
    virtual eResult OnPositionChanged();

    // Coordinates.
    void LocalToParent(CIntPoint& p) const;
    void LocalToParent(CIntRect& r) const;
    void ParentToLocal(CIntPoint& p) const;
    void ParentToLocal(CIntRect& r) const;
    void LocalToRoot(CIntPoint& p) const;
    void LocalToRoot(CIntRect& r) const;
    void RootToLocal(CIntPoint& p) const;
    void RootToLocal(CIntRect& r) const;
    void LocalToScreen(CIntPoint& p);
    void ScreenToLocal(CIntPoint& p);
    // The root's conversion between its own coordinates and the screen's;
    // none here (the window's root adds its content origin).
    virtual void RootToScreen(CIntPoint&) { }
    virtual void ScreenToRoot(CIntPoint&) { }

    // Hit test and search.
    virtual u32 HitTest(const CIntPoint& local);
    CWidget* GetWidgetAt(const CIntPoint& local);
    void FindWidgetAt(CWidget*& out, const CIntPoint& point);

    // Routing: the point is in the parent's coordinates. A heartbeat stops
    // walking the tree once the application has no main window (or there is
    // no application); at the top of a tree it first frees the widgets whose
    // deletion was put off.
    virtual eResult RouteKeyDown(vHandled* handled, i32 key);
    virtual eResult RouteKeyUp(vHandled* handled, i32 key);
    virtual eResult RouteTimer(vHandled* handled, i32 value);
    virtual eResult RouteHeartbeat();
    virtual eResult RouteMouseMove(vHandled* handled, const CIntPoint& point);
    virtual eResult RouteLButtonDown(vHandled* handled, const CIntPoint& point);
    virtual eResult RouteLButtonUp(vHandled* handled, const CIntPoint& point);
    virtual eResult RouteMButtonDown(vHandled* handled, const CIntPoint& point);
    virtual eResult RouteMButtonUp(vHandled* handled, const CIntPoint& point);
    virtual eResult RouteMouseWheel(vHandled* handled, const CIntPoint& delta, const CIntPoint& point);
    virtual eResult RouteRButtonDown(vHandled* handled, const CIntPoint& point);
    virtual eResult RouteRButtonUp(vHandled* handled, const CIntPoint& point);
    virtual eResult DispatchMessage(vMessageID messageID, vCCmdTarget* sender, i64 param);

    // Invalidation. "Local" rectangles are in this widget's own coordinates.
    virtual eResult InvalidateRect(const CIntRect& local, u32 redraw);
    eResult InvalidateMoved(const CIntRect& inParent, u32 redraw);
    eResult Invalidate(u32 redraw);
    eResult InvalidateVisible(u32 redraw);
    eResult InvalidateSelf(u32 redraw);
    eResult InvalidateWithEffects(const CIntRect& local, u32 redraw);
    eResult RedrawRect(const CIntRect& local, u32 redraw);
    eResult InvalidateRegionAt(const CIntRect& area, const CIntPoint& newOrigin);
    eResult InvalidateRegion(const CRegion& inParent, const CIntPoint& offset);
    eResult CollectCoveringAreas(CRegion& out, const CIntPoint& offset);
    eResult QueueScrollCopies(const CRegion& sources, const CIntPoint& offset);
    eResult InvalidateEffectArea(CWidget* changed, const CIntRect& area);
    virtual void Blit();
    // The root's queue of window copies; a tree without a window has none.
    virtual eResult AddScrollRect(const CIntRect& rootRect, const CIntPoint& offset);
    // Called on the root before a subtree leaves the tree (deleted or
    // detached): the root drops every reference it holds into it.
    virtual void ForgetSubtree(CWidget* subtree);

    // Rendering. clip is in the parent's coordinates for the tree walks and
    // in this widget's own for Render, DoRender and RenderAbove.
    virtual eResult Render(const CIntRect& clip, CImage* target, u32 opacity);
    virtual eResult PreRender(const CIntRect& clip, CImage* target, u32 opacity);
    virtual eResult RenderMask(CImage8* mask);
    eResult DoRender(const CIntRect& clip, CImage* target, u32 opacity);
    virtual eResult RenderOpaque(const CIntRect& clip, CImage* target, u32 opacity, CIntRect& covered);
    virtual eResult RenderTree(const CIntRect& clip, CImage* target, u32 opacity);
    eResult RenderAbove(const CIntRect& clip, CImage* target, u32 opacity, i32 index);
    eResult PreRenderTree(const CIntRect& clip, CImage* target, u32 opacity);

    // Effects: three layers of four, owned by the widget from SetEffect on.
    // An index above 3 (or no effect) answers 6 and the caller keeps it; so
    // does an effect that fails to fit the widget, leaving the slot empty.
    eResult SetEffect(CWidgetEffectBase* effect, u32 index, u32 redraw);
    eResult SetEffect1(CWidgetEffectBase* effect, u32 index, u32 redraw);
    eResult SetEffect2(CWidgetEffectBase* effect, u32 index, u32 redraw);
    virtual eResult UpdateEffect(CWidgetEffectBase* effect, u32 redraw);
    eResult UpdateAllEffects();
    void RecalcEffectArea();
    void RemoveAllEffects();
    void RemoveEffect(u32 index) { RemoveLayerEffect(0, index); }
    void RemoveEffect1(u32 index) { RemoveLayerEffect(1, index); }
    void RemoveEffect2(u32 index) { RemoveLayerEffect(2, index); }
    CWidgetEffectBase* GetEffect(u32 index) const { return index < 4 ? effects[0][index] : nullptr; }
    CWidgetEffectBase* GetEffect1(u32 index) const { return index < 4 ? effects[1][index] : nullptr; }
    CWidgetEffectBase* GetEffect2(u32 index) const { return index < 4 ? effects[2][index] : nullptr; }
    CWidgetEffectBase* FindEffect(u32 type);
    bool HasAnyEffect() const;
    eResult RenderEffects(const CIntRect& rect, CImage* target, u32 opacity);
    eResult RenderEffects1(const CIntRect& rect, CImage* target, u32 opacity);
    eResult RenderEffects2(const CIntRect& rect, CImage* target, u32 opacity);
    eResult RenderEffectsInRegion(CWidgetEffectBase* const* layer, const CIntRect& rect, CImage* target, u32 opacity);
    eResult PreRenderEffects(CWidgetEffectBase* const* layer, const CIntRect& rect, CImage* target, u32 opacity);

    // Deletion while in use. Routing marks every widget it is inside; a
    // marked subtree that is deleted waits, detached, in a process-wide list
    // until FreeDeferredWidgets runs outside every event.
    class CInUse {
    public:
        explicit CInUse(CWidget* widget);
        ~CInUse();
        CInUse(const CInUse&) = delete;
        CInUse& operator=(const CInUse&) = delete;

    private:
        CWidget* m_widget;
    };
    u32 inUse { 0 };
    bool IsSubtreeInUse() const;
    // Frees the widgets whose deletion was put off; does nothing while any
    // event is being routed. Answers how many subtrees were freed.
    static i32 FreeDeferredWidgets(const CWidget* keep = nullptr);
    static i32 DeferredWidgetCount();

protected:
    // The reading procedure with a class's own chunk parser; every widget
    // class with chunks of its own reads its block through this.
    using ChunkParser = eResult (*)(CWidget* widget, u32 tag, vCStream* block, CWidgetDataHolder* holder);
    eResult ReadBlock(vCStream* stream, ChunkParser parser, CWidgetDataHolder* holder);
    // Finds the record of this class's type and reads it, refusing a record
    // that is already being read further up (a child list that loops) and
    // nesting deeper than kMaxNesting.
    template<typename Key>
    eResult LoadRecord(const Key& key, vCStream* stream, vCResourceDirectory* directory);

public:
    static constexpr i32 kMaxNesting = 64;

protected:

private:
    eResult SetLayerEffect(u32 layer, CWidgetEffectBase* effect, u32 index, u32 redraw);
    void RemoveLayerEffect(u32 layer, u32 index);
    eResult RenderLayer(u32 layer, const CIntRect& rect, CImage* target, u32 opacity);
    eResult TakeChildAt(i32 index, u32 redraw, bool deleteIt);
    void InvalidateAfterMove(CWidget* child, u32 redraw);
    void InvalidateShownArea();
    void LayoutAxis(const CWidgetAxis& axis, i32 extent, i64& position, i64& size) const;
    eResult ApplyLayout(const CIntRect& newRect, u32 redraw);
    template<typename RouteChild, typename Handle>
    eResult RoutePointer(u32 bit, vHandled* handled, const CIntPoint& point, RouteChild routeChild, Handle handle,
        bool takesFocus);
    template<typename RouteChild, typename Handle>
    eResult RouteKey(vHandled* handled, RouteChild routeChild, Handle handle);
    template<typename Proc>
    void SetProcTree(u32 bit, void (CWidget::*setter)(Proc, void*), Proc proc, void* context, u32 childrenOnly);
    void SetProc(eWidgetProc index, const CWidgetProcPair& pair, u32 bit);
    static i32 s_routingDepth;
};

// R(v): the nearest integer, halves away from zero, in single precision.
i32 RoundWidgetValue(f32 value);

// No edge a layout works out lies beyond ±kWidgetEdgeLimit, so the width and
// height of any laid-out rectangle fit in an i32.
constexpr i32 kWidgetEdgeLimit = 0x3FFFFFFF;
