#pragma once

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"

class CImage;
class CWidget;

// The four-character codes of the widget effects.
constexpr u32 kWidgetEffectType = MakeOSType('w', 'g', 'f', 'x');

// The base of every widget effect (shadow, glow, cut-out, border, gradient,
// texture). An effect draws in `bounds`, in its owner's own coordinates,
// except where its mask region says not to; the owner draws it below itself
// (layer 0), between itself and its children (1) or over its children (2).
class CWidgetEffectBase : public vCBaseObject {
public:
    CWidget* owner { nullptr };
    CIntRect bounds;
    u32 opacity { 255 };
    CRegion maskRegion;
    u32 layer { 0 };

    CWidgetEffectBase() = default;
    virtual ~CWidgetEffectBase() = default;
    CWidgetEffectBase(const CWidgetEffectBase&) = delete;
    CWidgetEffectBase& operator=(const CWidgetEffectBase&) = delete;

    virtual u32 GetEffectType() const { return kWidgetEffectType; }
    // Draws the part of the effect inside rect (owner's coordinates).
    virtual eResult Render(const CIntRect& rect, CImage* target, u32 opacity) = 0;
    // The first pass, before anything of the dirty rectangle is drawn.
    virtual eResult PreRender(const CIntRect& rect, CImage* target, u32 opacity);
    // Recomputes bounds from the owner.
    virtual eResult UpdateBounds() = 0;
    virtual eResult Update(CImage* image) = 0;
    // Another widget of the owner's subtree changed over area.
    virtual eResult OnWidgetChanged(CWidget* changed, const CIntRect& area);
    virtual void SetLayer(u32 value) { layer = value; }
    virtual u32 GetLayer() const { return layer; }
    virtual eResult SetOpacityValue(u32 value, u32 redraw) { return SetOpacity(value, redraw); }
    virtual eResult SetOpacity(u32 value, u32 redraw);
    virtual u32 GetOpacity() const { return opacity; }

    // Empties the mask and has the owner repaint.
    void Refresh(u32 redraw);
    // Keeps the effect off rect, or lets it draw there again; 5 when the
    // region cannot grow.
    eResult MaskRect(const CIntRect& rect, u32 redraw);
    eResult UnmaskRect(const CIntRect& rect, u32 redraw);

private:
    void RepaintOwnerPart(const CIntRect& rect, u32 redraw);
};
