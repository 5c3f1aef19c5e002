#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"

class CImage8;
class CRLE8;

// A soft drop shadow of its widget, drawn in its colour at an offset. A
// widget that hands over an image (Update) gets its silhouette: the image's
// alpha blurred and kept run-length coded. Any other widget gets a soft
// rectangle made of two falloff profiles, so nothing proportional to the
// area is stored.
//
// The layer-shadow hooks (source mask, layer-shadow IDs, render stamp,
// OnWidgetChanged) do nothing while no layer shadow is alive.
class CWidgetEffectShadow : public CWidgetEffectBase {
public:
    CRLE8* mask { nullptr };
    CPixel colour { 0xFF000000 };
    f32 radius { 7.0f };
    CIntPoint offset { 8, 8 };
    u32 clipInside { 0 };
    u32 clipOutside { 0 };
    CMemBlockT<f32> kernelX;
    CMemBlockT<f32> kernelY;
    u32 layerSource { 0 };
    u32 renderStamp { 0xFFFFFFFF };
    CRLE8* sourceMask { nullptr };
    vCArray<u32> layerShadowIDs;

    CWidgetEffectShadow();
    ~CWidgetEffectShadow() override;

    u32 GetEffectType() const override;
    eResult Render(const CIntRect& rect, CImage* target, u32 opacity) override;
    eResult UpdateBounds() override;
    eResult Update(CImage* image) override;
    eResult OnWidgetChanged(CWidget* changed, const CIntRect& area) override;

    virtual eResult RenderShadow(const CIntRect& rect, CImage* target, u32 opacity, CImage8* modulation);
    virtual eResult AddLayerShadowID(u32 id, u32 redraw);
    virtual eResult RemoveLayerShadowID(u32 id, u32 redraw);
    virtual i32 GetLayerShadowIDCount() const { return layerShadowIDs.count; }
    // 0 for an index outside the list.
    virtual u32 GetLayerShadowID(i32 index) const;
    virtual void SetRenderStamp(u32 stamp) { renderStamp = stamp; }
    virtual eResult BuildKernel(u32 width, u32 height);

    eResult SetOffset(const CIntPoint& value, u32 redraw);
    // Colour changes repaint; radius and clip changes rebuild the shape.
    void SetColourRGB(u32 rgb, u32 redraw);
    eResult SetRadius(f32 value, u32 redraw);
    eResult SetClip(u32 inside, u32 outside, u32 redraw);
    CRLE8* GetSourceMask();
    i32 GrowDistance() const;

    // How the shadow learns the root's render count; without a root (or
    // until a window installs one) the linked rendering is never current.
    using RenderCountFunc = bool (*)(const CWidget* owner, u32* count);
    static RenderCountFunc renderCountHook;

protected:
    bool FeedsLayerShadows() const;
    eResult StoreSolidSourceMask(i32 w, i32 h);
    void FinishBounds(i32 w, i32 h);
    eResult RenderMaskPath(const CIntRect& rect, CImage* target, u32 a, CImage8* modulation);
    eResult RenderRectanglePath(const CIntRect& rect, CImage* target, u32 a, CImage8* modulation);
    eResult RenderLinked(const CIntRect& rect, CImage* target, u32 opacity);
};

// The number of layer shadows alive in the process; while it is 0 the
// shadows' layer hooks do nothing.
i32 LiveLayerShadowCount();
void ChangeLiveLayerShadowCount(i32 delta);
