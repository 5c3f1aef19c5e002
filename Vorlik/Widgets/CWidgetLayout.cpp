/*
 * Turns a widget's two axis descriptions into an integer rect in its parent's coordinates,
 * converts coordinates between widget, parent, root and screen, and keeps the focus path.
 * UpdateLayout resolves both axes against the parent's size and hands the rect to ApplyLayout,
 * which stores it, lays out the children again on a size change and invalidates the old and new
 * places. The geometry setters rewrite axis fields and go through UpdateLayout. Focus is a chain
 * of focusChild pointers from the root down to a widget that points to itself.
 */
#include <algorithm>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Widgets/CWidget.h"

i32 RoundWidgetValue(f32 value)
{
    return RoundFloatToInt(value);
}

// ---- layout ----

// One axis of the layout rule, in single precision as the values are held.
// The rounded values saturate at the i32 range, so the sums and differences
// are taken in 64 bits and only the finished edges are brought back in.
void CWidget::LayoutAxis(const CWidgetAxis& axis, i32 extent, i64& position, i64& size) const
{
    // Inset is tested before relative, so it wins when both flags are set. With an extent of 200,
    // an inset size of 30 gives 170 and a relative size of 0.25 gives 50.
    if (axis.sizeInset)
        size = i64(extent) - RoundWidgetValue(axis.size);
    else if (axis.sizeRelative)
        size = RoundWidgetValue(f32(extent) * axis.size);
    else
        size = RoundWidgetValue(axis.size);
    if (axis.centre) {
        position = RoundWidgetValue(f32(i64(extent) - size) * 0.5f);
        return;
    }
    position = axis.positionRelative ? RoundWidgetValue(f32(extent) * axis.position) : RoundWidgetValue(axis.position);
    // The two far-edge flags are independent: the first measures from the parent's far edge, the
    // second lets the position name the widget's own far edge. With extent 200, position 10 and
    // size 50, both together give 190 and then 140, a span of 140 to 190.
    if (axis.positionFromFarEdge)
        position = extent - position;
    if (axis.farEdge)
        position -= size;
}

namespace {

// Pushes [low, high) back inside [0, extent): the near edge wins when the
// span is wider than the parent.
void KeepInside(i64& low, i64& high, i32 extent)
{
    i64 shift = 0;
    if (low < 0)
        shift = -low;
    else if (high > extent)
        shift = extent - high;
    // One shift for both ends keeps the size: in an extent of 100, a span of 80 to 120 moves by
    // -20 and becomes 60 to 100.
    low += shift;
    high += shift;
}

i32 WithinEdgeLimit(i64 edge)
{
    return i32(std::clamp<i64>(edge, -kWidgetEdgeLimit, kWidgetEdgeLimit));
}

bool HasArea(const CIntRect& r)
{
    return r.left != r.right && r.top != r.bottom;
}

}

eResult CWidget::UpdateLayout(u32 redraw)
{
    i32 extentX = 0;
    i32 extentY = 0;
    if (parent) {
        extentX = parent->GetWidth();
        extentY = parent->GetHeight();
    } else if (axisX.HasParentFlag() || axisY.HasParentFlag()) {
        // An axis that depends on the parent cannot be resolved yet, so rect stays as it is and
        // this counts as success.
        return eSuccess;
    }
    i64 x, w, y, h;
    LayoutAxis(axisX, extentX, x, w);
    LayoutAxis(axisY, extentY, y, h);
    // A negative size, such as an inset larger than the parent, becomes an empty span instead of
    // an inverted one.
    i64 right = x + std::max<i64>(w, 0);
    i64 bottom = y + std::max<i64>(h, 0);
    if (stayInParent && parent) {
        // A centred axis is not shifted, so a size of 140 in an extent of 100 sticks out evenly,
        // from -20 to 120.
        if (!axisX.centre)
            KeepInside(x, right, extentX);
        if (!axisY.centre)
            KeepInside(y, bottom, extentY);
    }
    CIntRect newRect(WithinEdgeLimit(x), WithinEdgeLimit(y), WithinEdgeLimit(right), WithinEdgeLimit(bottom));
    return ApplyLayout(newRect, redraw);
}

eResult CWidget::ApplyLayout(const CIntRect& newRect, u32 redraw)
{
    if (newRect == rect) {
        if (redraw)
            Blit();
        return eSuccess;
    }
    CIntRect oldRect = rect;
    CIntRect oldArea = effectArea;
    bool plain = IsPlainContainer();
    if (visible && plain)
        InvalidateSelf(0);
    rect = newRect;
    bool sameSize = oldRect.Width() == newRect.Width() && oldRect.Height() == newRect.Height();
    // Child rects are relative to this widget, so a pure move only shifts effectArea by the same
    // offset. A new size restarts effectArea from the rect and lays the children out again, since
    // their axes may depend on it.
    if (sameSize) {
        effectArea += CIntPoint(newRect.left - oldRect.left, newRect.top - oldRect.top);
    } else {
        effectArea = newRect;
        eResult result = OnSizeChanged();
        if (result == eSuccess)
            result = UpdateAllEffects();
        for (i32 i = 0; result == eSuccess && i < children.count; ++i)
            result = children[i]->UpdateLayout(0);
        if (result != eSuccess)
            return result;
    }
    if (visible && plain)
        InvalidateSelf(0);
    if (visible) {
        if (directBlit && sameSize) {
            eResult result = InvalidateRegionAt(oldRect, CIntPoint(newRect.left, newRect.top));
            if (result != eSuccess)
                return result;
            // The effects' margins are not part of the copy.
            CRegion margins;
            // Along x, a rect of 0 to 100 with a margin of 5, moved by 10, leaves the strips -5 to
            // 0 and 110 to 115.
            margins.AddRect(oldArea);
            margins.AddRect(effectArea);
            margins.SubtractRect(oldRect);
            margins.SubtractRect(newRect);
            for (i32 i = 0; i < margins.rects.count; ++i)
                InvalidateMoved(margins.rects[i], 0);
        } else if (!plain) {
            if (HasArea(oldArea))
                InvalidateMoved(oldArea, 0);
            if (HasArea(effectArea))
                InvalidateMoved(effectArea, 0);
        }
        if (HasArea(oldRect))
            InvalidateEffectArea(this, oldRect);
        if (HasArea(rect))
            InvalidateEffectArea(this, rect);
    }
    eResult result = OnPositionChanged();
    if (result != eSuccess)
        return result;
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CWidget::OnSizeChanged()
{
    return eSuccess;
}

// Called after the invalidation for every changed rect, a resize in place included; a failure
// skips the redraw.
eResult CWidget::OnPositionChanged()
{
    return eSuccess;
}

// ---- geometry setters ----

eResult CWidget::SetSize(i32 w, i32 h, u32 redraw)
{
    axisX.size = f32(w);
    axisY.size = f32(h);
    // With both mode flags cleared LayoutAxis takes the size as it stands; the position flags keep
    // their meaning.
    axisX.sizeRelative = axisX.sizeInset = 0;
    axisY.sizeRelative = axisY.sizeInset = 0;
    eResult result = UpdateLayout(0);
    if (result == eSuccess)
        InvalidateVisible(0);
    if (redraw)
        Blit();
    return result;
}

eResult CWidget::SetWidth(i32 w, u32 redraw)
{
    axisX.size = f32(w);
    axisX.sizeRelative = axisX.sizeInset = 0;
    eResult result = UpdateLayout(0);
    if (result == eSuccess)
        InvalidateVisible(0);
    if (redraw)
        Blit();
    return result;
}

eResult CWidget::SetHeight(i32 h, u32 redraw)
{
    axisY.size = f32(h);
    axisY.sizeRelative = axisY.sizeInset = 0;
    eResult result = UpdateLayout(0);
    if (result == eSuccess)
        InvalidateVisible(0);
    if (redraw)
        Blit();
    return result;
}

eResult CWidget::SetPosition(i32 x, i32 y, u32 redraw)
{
    axisX.position = f32(x);
    axisY.position = f32(y);
    // The far-edge flags are kept, so with positionFromFarEdge set, x still counts from the
    // parent's far edge.
    axisX.positionRelative = axisX.centre = 0;
    axisY.positionRelative = axisY.centre = 0;
    return UpdateLayout(redraw);
}

eResult CWidget::SetX(i32 x, u32 redraw)
{
    axisX.position = f32(x);
    axisX.positionRelative = axisX.centre = 0;
    return UpdateLayout(redraw);
}

eResult CWidget::SetY(i32 y, u32 redraw)
{
    axisY.position = f32(y);
    axisY.positionRelative = axisY.centre = 0;
    return UpdateLayout(redraw);
}

eResult CWidget::MoveBy(i32 dx, i32 dy, u32 redraw)
{
    return SetPosition(rect.left + dx, rect.top + dy, redraw);
}

// ---- coordinates ----

void CWidget::LocalToParent(CIntPoint& p) const
{
    p += CIntPoint(rect.left, rect.top);
}

void CWidget::LocalToParent(CIntRect& r) const
{
    r += CIntPoint(rect.left, rect.top);
}

void CWidget::ParentToLocal(CIntPoint& p) const
{
    p = p - CIntPoint(rect.left, rect.top);
}

void CWidget::ParentToLocal(CIntRect& r) const
{
    r -= CIntPoint(rect.left, rect.top);
}

void CWidget::LocalToRoot(CIntPoint& p) const
{
    // The loop stops at the widget without a parent, so the root's own origin is not added.
    for (const CWidget* w = this; w->parent; w = w->parent)
        w->LocalToParent(p);
}

void CWidget::LocalToRoot(CIntRect& r) const
{
    for (const CWidget* w = this; w->parent; w = w->parent)
        w->LocalToParent(r);
}

void CWidget::RootToLocal(CIntPoint& p) const
{
    if (!parent)
        return;
    parent->RootToLocal(p);
    ParentToLocal(p);
}

void CWidget::RootToLocal(CIntRect& r) const
{
    if (!parent)
        return;
    parent->RootToLocal(r);
    ParentToLocal(r);
}

void CWidget::LocalToScreen(CIntPoint& p)
{
    LocalToRoot(p);
    GetRoot()->RootToScreen(p);
}

void CWidget::ScreenToLocal(CIntPoint& p)
{
    GetRoot()->ScreenToRoot(p);
    RootToLocal(p);
}

// ---- focus ----

void CWidget::RequestFocus(u32 notify)
{
    if (visible && active)
        SetFocus(this, this, notify);
}

void CWidget::TakeFocus(u32 notify)
{
    RequestFocus(notify);
}

void CWidget::SetFocus(CWidget* child, CWidget* requester, u32 notify)
{
    if (!visible || !active)
        return;
    // The requester stores itself, which marks the end of the chain; each ancestor then stores the
    // child the request came through. A hidden or inactive ancestor stops the climb.
    focusChild = child;
    if (parent)
        parent->SetFocus(this, requester, notify);
}

u32 CWidget::IsInFocusChain()
{
    CWidget* root = GetRoot();
    CWidget* node = root->focusChild;
    if (node == this)
        return 1;
    if (node == root)
        return 0;
    while (node) {
        CWidget* next = node->focusChild;
        if (next == this)
            return 1;
        // A widget that points to itself ends the chain; without this test the walk would circle
        // on it forever.
        if (next == node)
            return 0;
        node = next;
    }
    return 0;
}
