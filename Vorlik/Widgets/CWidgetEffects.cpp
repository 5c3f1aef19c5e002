/*
 * Manages the effects a widget holds in its layers of slots: placing and deleting them, passing on
 * change notices and drawing them. Each effect keeps bounds in the widget's own coordinates, and
 * their union with the widget's rectangle becomes effectArea, in the parent's coordinates. A
 * change of bounds therefore has to be followed by a recalculation before the widget is
 * invalidated. Drawing clips each effect to its bounds and scales its opacity by the incoming one.
 */
#include <algorithm>

#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"

namespace {

bool IsEmptyUnion(const CIntRect& r)
{
    return r.left == r.right || r.top == r.bottom;
}

// Adding one before the shift makes an incoming 255 neutral: 128 * 256 >> 8 is 128 again. An
// incoming 127 turns 255 into 127, and an incoming 0 gives 0 for opacities up to 255.
u32 EffectOpacity(const CWidgetEffectBase* effect, u32 incoming)
{
    return (effect->GetOpacity() * (incoming + 1)) >> 8;
}

}

eResult CWidget::SetEffect(CWidgetEffectBase* effect, u32 index, u32 redraw)
{
    return SetLayerEffect(0, effect, index, redraw);
}

eResult CWidget::SetEffect1(CWidgetEffectBase* effect, u32 index, u32 redraw)
{
    return SetLayerEffect(1, effect, index, redraw);
}

eResult CWidget::SetEffect2(CWidgetEffectBase* effect, u32 index, u32 redraw)
{
    return SetLayerEffect(2, effect, index, redraw);
}

// On success the widget owns the effect and deletes it when the slot is cleared or refilled. The
// slot's old occupant is deleted first, so effect must not already sit there, and a later failure
// does not bring the old one back.
eResult CWidget::SetLayerEffect(u32 layer, CWidgetEffectBase* effect, u32 index, u32 redraw)
{
    if (index >= u32(kEffectSlots) || !effect)
        return eBadParameter;
    RemoveLayerEffect(layer, index);
    effects[layer][index] = effect;
    effect->SetLayer(layer);
    effect->owner = this;
    // The slot and the owner must be set by now: UpdateBounds works from the owner, and the
    // recalculation inside UpdateEffect counts only effects found in slots.
    eResult result = UpdateEffect(effect, 0);
    if (result != eSuccess) {
        // The slot is emptied, not freed: the caller still holds the effect
        // and decides what becomes of it.
        effects[layer][index] = nullptr;
        effect->owner = nullptr;
        // Needed even though the new effect never counted: effectArea may still include the bounds
        // of the effect deleted above.
        RecalcEffectArea();
        return result;
    }
    RecalcEffectArea();
    InvalidateVisible(redraw);
    return eSuccess;
}

// Frees the effect but neither recalculates effectArea nor marks anything for repaint; that is
// left to the caller. An empty slot is harmless, since deleting null does nothing.
void CWidget::RemoveLayerEffect(u32 layer, u32 index)
{
    if (index >= u32(kEffectSlots))
        return;
    delete effects[layer][index];
    effects[layer][index] = nullptr;
}

void CWidget::RemoveAllEffects()
{
    for (u32 layer = 0; layer < u32(kEffectLayers); ++layer) {
        for (u32 index = 0; index < u32(kEffectSlots); ++index)
            RemoveLayerEffect(layer, index);
    }
}

// When UpdateBounds fails, effectArea is left as it was and nothing is invalidated.
eResult CWidget::UpdateEffect(CWidgetEffectBase* effect, u32 redraw)
{
    eResult result = effect->UpdateBounds();
    if (result != eSuccess)
        return result;
    RecalcEffectArea();
    InvalidateVisible(redraw);
    return eSuccess;
}

// Stops at the first failure, so effects in later slots are then not updated.
eResult CWidget::UpdateAllEffects()
{
    for (i32 index = 0; index < kEffectSlots; ++index) {
        for (i32 layer = 0; layer < kEffectLayers; ++layer) {
            if (!effects[layer][index])
                continue;
            eResult result = UpdateEffect(effects[layer][index], 0);
            if (result != eSuccess)
                return result;
        }
    }
    return eSuccess;
}

// The rectangle grown by the union of the effects' bounds; the union starts
// over at each effect while it is still without area.
void CWidget::RecalcEffectArea()
{
    CIntRect u;
    for (i32 index = 0; index < kEffectSlots; ++index) {
        for (i32 layer = 0; layer < kEffectLayers; ++layer) {
            const CWidgetEffectBase* effect = effects[layer][index];
            if (!effect)
                continue;
            if (IsEmptyUnion(u)) {
                u = effect->bounds;
            } else {
                u.left = std::min(u.left, effect->bounds.left);
                u.top = std::min(u.top, effect->bounds.top);
                u.right = std::max(u.right, effect->bounds.right);
                u.bottom = std::max(u.bottom, effect->bounds.bottom);
            }
        }
    }
    if (IsEmptyUnion(u)) {
        effectArea = rect;
        return;
    }
    // The bounds are moved by the widget's origin, and the area never gets smaller than rect. With
    // rect 100, 50, 200, 80 and a union of -5, -5, 105, 35 the result is 95, 45, 205, 85.
    effectArea = CIntRect(std::min(rect.left + u.left, rect.left), std::min(rect.top + u.top, rect.top),
        std::max(rect.right, rect.left + u.right), std::max(rect.bottom, rect.top + u.bottom));
}

bool CWidget::HasAnyEffect() const
{
    for (const auto& layer : effects) {
        for (const CWidgetEffectBase* effect : layer) {
            if (effect)
                return true;
        }
    }
    return false;
}

// Falls back on the ancestors, so the result may belong to another widget; the nearest one with a
// match wins.
CWidgetEffectBase* CWidget::FindEffect(u32 effectType)
{
    for (const auto& layer : effects) {
        for (CWidgetEffectBase* effect : layer) {
            if (effect && effect->GetEffectType() == effectType)
                return effect;
        }
    }
    return parent ? parent->FindEffect(effectType) : nullptr;
}

// Goes down the subtree in the order layers 0 and 1, children, layer 2. The area is shifted by
// this widget's origin for the children. A widget that is hidden or has no parent ends the walk
// there with success.
eResult CWidget::InvalidateEffectArea(CWidget* changed, const CIntRect& area)
{
    if (!parent || !visible)
        return eSuccess;
    for (i32 index = 0; index < kEffectSlots; ++index) {
        for (i32 layer = 0; layer < 2; ++layer) {
            if (!effects[layer][index])
                continue;
            eResult result = effects[layer][index]->OnWidgetChanged(changed, area);
            if (result != eSuccess)
                return result;
        }
    }
    // The children's own effects are told, whatever they answer.
    for (i32 i = 0; i < children.count; ++i)
        children[i]->InvalidateEffectArea(changed, area - CIntPoint(rect.left, rect.top));
    for (i32 index = 0; index < kEffectSlots; ++index) {
        if (!effects[2][index])
            continue;
        eResult result = effects[2][index]->OnWidgetChanged(changed, area);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CWidget::RenderEffects(const CIntRect& r, CImage* target, u32 incoming)
{
    return RenderEffectsInRegion(effects[0], r, target, incoming);
}

eResult CWidget::RenderEffects1(const CIntRect& r, CImage* target, u32 incoming)
{
    return RenderEffectsInRegion(effects[1], r, target, incoming);
}

eResult CWidget::RenderEffects2(const CIntRect& r, CImage* target, u32 incoming)
{
    return RenderEffectsInRegion(effects[2], r, target, incoming);
}

// Each effect draws the part of rect inside its bounds, minus its mask.
eResult CWidget::RenderEffectsInRegion(CWidgetEffectBase* const* layer, const CIntRect& r, CImage* target,
    u32 incoming)
{
    for (i32 k = 0; k < kEffectSlots; ++k) {
        CWidgetEffectBase* effect = layer[k];
        // Empty slots may lie between used ones, so the loop goes on instead of stopping.
        if (!effect || !r.Intersects(effect->bounds))
            continue;
        CRegion parts;
        eResult result = parts.AddRect(r & effect->bounds);
        if (result == eSuccess)
            result = parts.SubtractRegion(effect->maskRegion);
        if (result != eSuccess)
            return result;
        u32 amount = EffectOpacity(effect, incoming);
        // The mask can split the area, so Render may run several times for one effect, or not at
        // all when everything is masked.
        for (i32 i = 0; i < parts.rects.count; ++i) {
            result = effect->Render(parts.rects[i], target, amount);
            if (result != eSuccess)
                return result;
        }
    }
    return eSuccess;
}

// Unlike the drawing pass, this makes one call per effect with the clipped rectangle and does not
// take the mask away.
eResult CWidget::PreRenderEffects(CWidgetEffectBase* const* layer, const CIntRect& r, CImage* target, u32 incoming)
{
    for (i32 k = 0; k < kEffectSlots; ++k) {
        CWidgetEffectBase* effect = layer[k];
        if (!effect || !r.Intersects(effect->bounds))
            continue;
        eResult result = effect->PreRender(r & effect->bounds, target, EffectOpacity(effect, incoming));
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}
