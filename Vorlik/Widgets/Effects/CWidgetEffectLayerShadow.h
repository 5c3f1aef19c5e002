#pragma once

#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectShadow.h"

class CImage8;
class CRLE8;

// The group form of the shadow: one soft shadow of a whole group of widgets
// drawn from an 8-bit capture of their silhouettes, reduced by a level and
// blurred. In layer 0 it gathers, before anything is drawn, the silhouettes
// of the shadows of its owner's subtree that feed layer shadows, and draws
// the group's shadow; in layers 1 and 2 it only keeps the capture for other
// shadows to fall on. Nothing in the program makes one; while none is alive
// the plain shadows' layer hooks stay idle.
class CWidgetEffectLayerShadow : public CWidgetEffectShadow {
public:
    CImage8* capture { nullptr };
    CImage8* reduced { nullptr };
    CRegion dirtyRegion;
    i32 level { 0 };
    u32 upperLayer { 0 };
    u32 mode { 1 };

    CWidgetEffectLayerShadow();
    ~CWidgetEffectLayerShadow() override;

    u32 GetEffectType() const override;
    eResult Render(const CIntRect& rect, CImage* target, u32 opacity) override;
    eResult PreRender(const CIntRect& rect, CImage* target, u32 opacity) override;
    eResult UpdateBounds() override;
    eResult Update(CImage* image) override;
    eResult RenderShadow(const CIntRect& rect, CImage* target, u32 opacity, CImage8* modulation) override;

    CImage8* GetCapture() const { return capture; }
    eResult AddDirtyRect(const CIntRect& rect);
    i32 GetLevel() const { return level; }
    eResult SetLevel(i32 value);
    void SetMode(u32 value, u32 redraw);
    // The larger of the source's byte and the capture's, pixel by pixel,
    // over rect (root coordinates) grown by the spread and clipped to the
    // capture. The source is read at the same point of the owner, which its
    // origin offset places (index = owner point + offset).
    eResult MergeCapture(const CImage8* source, const CIntRect& rect);

private:
    eResult Gather(CWidget* widget, const CIntRect& rect, CImage8* into, u32 opacity, bool group);
    eResult CombineMask(CWidget* widget, CRLE8* source, const CIntRect& area, CImage8* into, u32 opacity, bool cut);
    eResult MergeSilhouette(CWidget* widget, CRLE8* source, const CIntRect& r, u32 opacity);
    // Where the owner's origin lies in the capture: layers 1 and 2 capture
    // the owner's own area, layer 0 its area grown by the spread.
    CIntPoint CaptureOrigin() const;
    void ClearCapture(const CIntRect& area);
    eResult Reduce(const CIntRect& dirty);
    eResult RenderBelow(CWidget* widget, const CIntRect& rootRect, CImage* target, const CIntPoint& ownerRoot,
        const CIntPoint& targetOrigin);
};
