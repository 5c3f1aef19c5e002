/*
 * Draws a widget tree into an image and leaves out what an opaque widget hides. RenderOpaque
 * searches front to back for an opaque rectangle, draws from there forwards and reports the
 * covered part; RenderTree draws a whole subtree back to front, and PreRenderTree walks it in the
 * same order for PreRender. Clips arrive in the parent's coordinates and are moved into the
 * widget's own, while CTargetOrigin moves the image's drawing offset to match. Child 0 is the
 * frontmost.
 */
#include <algorithm>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

// Moves the target's drawing offset to a widget's origin for a scope and
// puts it back on every way out.
class CTargetOrigin {
public:
    CTargetOrigin(CImage* target, const CIntRect& rect)
        : m_target(target)
        , m_x(target->offsetX)
        , m_y(target->offsetY)
    {
        // The offset is added to, not replaced, so origins add up down the tree: a child at 5 in a
        // parent at 10 draws at 15.
        target->offsetX += rect.left;
        target->offsetY += rect.top;
    }
    ~CTargetOrigin()
    {
        m_target->offsetX = m_x;
        m_target->offsetY = m_y;
    }
    CTargetOrigin(const CTargetOrigin&) = delete;
    CTargetOrigin& operator=(const CTargetOrigin&) = delete;

private:
    CImage* m_target;
    i32 m_x;
    i32 m_y;
};

u32 Combine(u32 own, u32 incoming)
{
    // The + 1 makes an own value of 255 neutral: 255 with 200 gives 256 * 200 >> 8 = 200, while
    // 127 with 200 gives 100.
    return ((own + 1) * incoming) >> 8;
}

}

eResult CWidget::Render(const CIntRect&, CImage*, u32)
{
    // Having nothing to draw is a success, so the walk goes on to the effects and children.
    return eSuccess;
}

eResult CWidget::PreRender(const CIntRect&, CImage*, u32)
{
    return eSuccess;
}

eResult CWidget::RenderMask(CImage8*)
{
    return eSuccess;
}

eResult CWidget::DoRender(const CIntRect& clip, CImage* target, u32 incoming)
{
    const CWidgetProcPair& pair = procs[eRenderProc];
    if (pair.IsSet())
        return pair.render(pair.context, this, clip, target, incoming);
    return Render(clip, target, incoming);
}

// The search for the frontmost opaque widget: what it covers is drawn from it
// forwards, and nothing behind it is drawn at all.
eResult CWidget::RenderOpaque(const CIntRect& clip, CImage* target, u32 incoming, CIntRect& covered)
{
    if (!visible)
        return eSuccess;
    CIntRect area = clip & effectArea;
    if (area.IsEmpty())
        return eSuccess;
    CTargetOrigin origin(target, rect);
    CIntRect local = area - CIntPoint(rect.left, rect.top);
    u32 childOpacity = propOpacity ? Combine(opacity, incoming) : 255;
    for (i32 i = 0; i < children.count; ++i) {
        CWidget* child = children[i];
        CIntRect part = local & child->rect;
        if (part.IsEmpty())
            continue;
        eResult result = child->RenderOpaque(part, target, 255, covered);
        if (result != eSuccess)
            return result;
        // covered has to come in empty, since a non-empty value after a child's call is taken as
        // that child's hit.
        if (!covered.IsEmpty()) {
            // The child left covered in its own coordinates, so it is mapped before use here. Only
            // the siblings with a lower index lie in front of the child and are still to be drawn.
            child->LocalToParent(covered);
            return RenderAbove(covered, target, childOpacity, i - 1);
        }
    }
    if (!opaqueBlit)
        return eSuccess;
    // Only the rectangle is opaque: the effects' margin around it is drawn
    // by the ordinary walk, with what lies behind it.
    CIntRect own = local & CIntRect(0, 0, GetWidth(), GetHeight());
    if (own.IsEmpty())
        return eSuccess;
    // RenderEffects is left out, as the opaque rectangle would paint over it.
    eResult result = DoRender(own, target, 255);
    if (result == eSuccess)
        result = RenderEffects1(own, target, childOpacity);
    if (result == eSuccess)
        result = RenderAbove(own, target, childOpacity, children.count - 1);
    if (result == eSuccess)
        covered = own;
    return result;
}

eResult CWidget::RenderTree(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (!visible)
        return eSuccess;
    CIntRect area = clip & effectArea;
    if (area.IsEmpty())
        return eSuccess;
    CIntPoint originPoint(rect.left, rect.top);
    CIntRect areaLocal = area - originPoint;
    CTargetOrigin origin(target, rect);
    u32 own = Combine(opacity, incoming);
    eResult result = RenderEffects(areaLocal, target, own);
    if (result != eSuccess)
        return result;
    // The widget and its children are clipped to rect, while the effect passes may draw anywhere
    // in effectArea.
    CIntRect self = clip & rect;
    if (!self.IsEmpty()) {
        result = DoRender(self - originPoint, target, own);
        if (result != eSuccess)
            return result;
    }
    result = RenderEffects1(areaLocal, target, own);
    if (result != eSuccess)
        return result;
    if (!self.IsEmpty()) {
        // Without propOpacity the children start again from 255. With it the values multiply: 127
        // under 127 gives 63.
        u32 childOpacity = propOpacity ? own : 255;
        for (i32 i = children.count - 1; i >= 0; --i) {
            result = children[i]->RenderTree(self - originPoint, target, childOpacity);
            if (result != eSuccess)
                return result;
        }
    }
    return RenderEffects2(areaLocal, target, own);
}

eResult CWidget::RenderAbove(const CIntRect& clip, CImage* target, u32 incoming, i32 index)
{
    // An index of -1 draws no child and leaves only the last effect pass. The clip and the
    // target's offset must already be in this widget's coordinates.
    for (i32 i = std::min(index, children.count - 1); i >= 0; --i) {
        eResult result = children[i]->RenderTree(clip, target, incoming);
        if (result != eSuccess)
            return result;
    }
    return RenderEffects2(clip, target, incoming);
}

eResult CWidget::PreRenderTree(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (!visible)
        return eSuccess;
    CIntRect area = clip & effectArea;
    if (area.IsEmpty())
        return eSuccess;
    CIntPoint originPoint(rect.left, rect.top);
    CIntRect areaLocal = area - originPoint;
    CTargetOrigin origin(target, rect);
    u32 own = Combine(opacity, incoming);
    // The three effect lists run before PreRender, between it and the children, and after the
    // children, matching the passes in RenderTree.
    eResult result = PreRenderEffects(effects[0], areaLocal, target, own);
    if (result != eSuccess)
        return result;
    CIntRect self = clip & rect;
    if (!self.IsEmpty()) {
        result = PreRender(self - originPoint, target, own);
        if (result != eSuccess)
            return result;
    }
    result = PreRenderEffects(effects[1], areaLocal, target, own);
    if (result != eSuccess)
        return result;
    if (!self.IsEmpty()) {
        u32 childOpacity = propOpacity ? own : 255;
        for (i32 i = children.count - 1; i >= 0; --i) {
            result = children[i]->PreRenderTree(self - originPoint, target, childOpacity);
            if (result != eSuccess)
                return result;
        }
    }
    return PreRenderEffects(effects[2], areaLocal, target, own);
}
