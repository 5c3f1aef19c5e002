/*
 * Supplies the default behaviour of an effect: two hooks that do nothing and succeed, and setters
 * that change opacity or mask and then have the owner repaint. Without an owner the state still
 * changes, but nothing is repainted.
 */
#include "Vorlik/Widgets/CWidgetEffectBase.h"

#include "Vorlik/Widgets/CWidget.h"

eResult CWidgetEffectBase::PreRender(const CIntRect&, CImage*, u32)
{
    return eSuccess;
}

eResult CWidgetEffectBase::OnWidgetChanged(CWidget*, const CIntRect&)
{
    return eSuccess;
}

eResult CWidgetEffectBase::SetOpacity(u32 value, u32 redraw)
{
    opacity = value;
    if (owner)
        owner->InvalidateVisible(redraw);
    return eSuccess;
}

void CWidgetEffectBase::Refresh(u32 redraw)
{
    maskRegion.Clear();
    if (owner)
        owner->InvalidateVisible(redraw);
}

eResult CWidgetEffectBase::MaskRect(const CIntRect& r, u32 redraw)
{
    if (maskRegion.AddRect(r) != eSuccess)
        return eOutOfMemory;
    RepaintOwnerPart(r, redraw);
    return eSuccess;
}

eResult CWidgetEffectBase::UnmaskRect(const CIntRect& r, u32 redraw)
{
    if (maskRegion.SubtractRect(r) != eSuccess)
        return eOutOfMemory;
    RepaintOwnerPart(r, redraw);
    return eSuccess;
}

// Both rectangles in the owner's own coordinates.
void CWidgetEffectBase::RepaintOwnerPart(const CIntRect& r, u32 redraw)
{
    // effectArea is in the parent's coordinates, so the owner's origin is taken off: an area
    // starting at 90 with the owner at 100 becomes -10.
    if (!owner)
        return;
    CIntRect part = r & (owner->effectArea - CIntPoint(owner->rect.left, owner->rect.top));
    if (!part.IsEmpty())
        owner->InvalidateRect(part, 0);
    if (redraw)
        owner->Blit();
}
