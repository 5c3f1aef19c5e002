#include "Vorlik/Widgets/CWidget.h"

namespace {

CIntRect OwnBounds(const CWidget* widget)
{
    return CIntRect(0, 0, widget->GetWidth(), widget->GetHeight());
}

CIntPoint Origin(const CWidget* widget)
{
    return CIntPoint(widget->rect.left, widget->rect.top);
}

// other's rectangles appended to out, moved by offset.
eResult AddMoved(CRegion& out, const CRegion& other, const CIntPoint& offset)
{
    for (i32 i = 0; i < other.rects.count; ++i) {
        eResult result = out.AddRect(other.rects[i] + offset);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

bool Overlaps(const CIntRect& a, const CIntRect& b)
{
    CIntRect common = a & b;
    return common.Width() > 0 && common.Height() > 0;
}

}

// Each level clips the area to what it paints and to its parent, so only
// what can show reaches the root.
eResult CWidget::InvalidateRect(const CIntRect& local, u32 redraw)
{
    if (!parent)
        return eSuccess;
    if (visible && parent->visible) {
        CIntRect r = local + Origin(this);
        if (r.Intersect(effectArea) && r.Intersect(OwnBounds(parent)))
            return parent->InvalidateRect(r, redraw);
    }
    if (redraw)
        parent->Blit();
    return eSuccess;
}

eResult CWidget::InvalidateMoved(const CIntRect& inParent, u32 redraw)
{
    if (!parent)
        return InvalidateRect(inParent - Origin(this), redraw);
    CIntRect r = inParent;
    if (r.Intersect(OwnBounds(parent)))
        return parent->InvalidateRect(r, redraw);
    if (redraw)
        parent->Blit();
    return eSuccess;
}

eResult CWidget::Invalidate(u32 redraw)
{
    if (IsPlainContainer())
        return InvalidateSelf(redraw);
    return InvalidateRect(OwnBounds(this), redraw);
}

eResult CWidget::InvalidateVisible(u32 redraw)
{
    if (IsPlainContainer())
        return InvalidateSelf(redraw);
    return InvalidateRect(effectArea - Origin(this), redraw);
}

eResult CWidget::InvalidateSelf(u32 redraw)
{
    if (opaqueBlit)
        return InvalidateRect(effectArea - Origin(this), redraw);
    return InvalidateWithEffects(effectArea - Origin(this), redraw);
}

// A plain container without effects draws nothing itself: only what its
// children show within the rectangle is marked.
eResult CWidget::InvalidateWithEffects(const CIntRect& local, u32 redraw)
{
    if (opaqueBlit || HasAnyEffect()) {
        InvalidateRect(local, 0);
    } else {
        for (i32 i = 0; i < children.count; ++i) {
            CWidget* child = children[i];
            CIntRect part = local & child->effectArea;
            if (part.IsEmpty())
                continue;
            if (child->IsPlainContainer())
                child->InvalidateWithEffects(part - Origin(child), 0);
            else
                InvalidateRect(part, 0);
        }
    }
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CWidget::RedrawRect(const CIntRect& local, u32 redraw)
{
    if (!parent)
        return eSuccess;
    CIntRect r = (local + Origin(this)) & rect;
    if (r.IsEmpty()) {
        if (redraw)
            parent->Blit();
        return eSuccess;
    }
    if (IsPlainContainer())
        return InvalidateWithEffects(r - Origin(this), redraw);
    return parent->InvalidateRect(r, redraw);
}

eResult CWidget::InvalidateRegionAt(const CIntRect& area, const CIntPoint& newOrigin)
{
    if (!parent)
        return eSuccess;
    CRegion region;
    eResult result = region.AddRect(area);
    if (result != eSuccess)
        return result;
    return InvalidateRegion(region, newOrigin - CIntPoint(area.left, area.top));
}

// A Direct Blit move: the part of the area whose source and destination are
// both uncovered is copied in the window; the rest of the old and new areas
// is repainted.
eResult CWidget::InvalidateRegion(const CRegion& inParent, const CIntPoint& offset)
{
    CIntRect bounds = parent ? OwnBounds(parent) : OwnBounds(this);
    CRegion copies;
    eResult result = copies.AddRegion(inParent);
    if (result != eSuccess)
        return result;
    if (!copies.ClipTo(bounds)) {
        copies.Clear();
    } else {
        copies.Offset(offset);
        if (!copies.ClipTo(bounds))
            copies.Clear();
    }
    CRegion covering;
    result = CollectCoveringAreas(covering, CIntPoint(0, 0));
    if (result == eSuccess)
        result = copies.SubtractRegion(covering);
    if (result != eSuccess)
        return result;
    copies.Offset(CIntPoint(-offset.x, -offset.y));
    result = copies.SubtractRegion(covering);
    if (result == eSuccess)
        result = QueueScrollCopies(copies, offset);
    if (result != eSuccess)
        return result;
    CRegion repaint;
    result = AddMoved(repaint, inParent, offset);
    if (result == eSuccess)
        result = repaint.AddRegion(inParent);
    if (result != eSuccess)
        return result;
    copies.Offset(offset);
    result = repaint.SubtractRegion(copies);
    if (result != eSuccess)
        return result;
    for (i32 i = 0; i < repaint.rects.count; ++i)
        InvalidateMoved(repaint.rects[i], 0);
    return eSuccess;
}

// What lies in front of this widget, level by level up to the root: front
// siblings, and the visible children of front siblings that are plain
// containers (which draw nothing themselves).
eResult CWidget::CollectCoveringAreas(CRegion& out, const CIntPoint& offset)
{
    if (!parent)
        return eSuccess;
    for (i32 i = 0; i < parent->children.count; ++i) {
        CWidget* sibling = parent->children[i];
        if (sibling == this)
            break;
        eResult result = eSuccess;
        if (!sibling->IsPlainContainer()) {
            if (sibling->visible)
                result = out.AddRect(sibling->effectArea + offset);
        } else {
            for (i32 k = 0; result == eSuccess && k < sibling->children.count; ++k) {
                CWidget* inner = sibling->children[k];
                if (inner->visible)
                    result = out.AddRect(inner->effectArea + Origin(sibling) + offset);
            }
        }
        if (result != eSuccess)
            return result;
    }
    return parent->CollectCoveringAreas(out, offset - Origin(parent));
}

// Copies are queued so that none overwrites a source still waiting: always
// the first rectangle whose destination meets no other waiting rectangle.
eResult CWidget::QueueScrollCopies(const CRegion& sources, const CIntPoint& offset)
{
    vCArray<CIntRect> waiting;
    eResult result = sources.GetRects(waiting);
    if (result != eSuccess)
        return result;
    CWidget* root = GetRoot();
    while (waiting.count > 0) {
        i32 pick = 0;
        for (i32 i = 0; i < waiting.count; ++i) {
            CIntRect destination = waiting[i] + offset;
            bool free = true;
            for (i32 k = 0; free && k < waiting.count; ++k)
                free = k == i || !Overlaps(destination, waiting[k]);
            if (free) {
                pick = i;
                break;
            }
        }
        CIntRect copy = waiting[pick];
        waiting.RemoveAt(pick, 1);
        if (parent)
            parent->LocalToRoot(copy);
        result = root->AddScrollRect(copy, offset);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

void CWidget::Blit()
{
    if (parent)
        parent->Blit();
}

eResult CWidget::AddScrollRect(const CIntRect&, const CIntPoint&)
{
    return eSuccess;
}
