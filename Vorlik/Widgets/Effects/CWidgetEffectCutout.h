#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"

class CRLE8;

// Makes a widget look stamped into its background: the rim of its shape on
// the side away from the offset, where a blurred copy of the shape moved by
// the offset does not reach, is darkened in the colour. It draws only
// inside the widget.
class CWidgetEffectCutout : public CWidgetEffectBase {
public:
    CRLE8* cutMask { nullptr };
    CRLE8* silhouette { nullptr };
    CPixel colour { 0xFF000000 };
    f32 radius { 1.0f };
    CIntPoint offset { 1, 1 };

    CWidgetEffectCutout();
    ~CWidgetEffectCutout() override;

    u32 GetEffectType() const override;
    eResult Render(const CIntRect& rect, CImage* target, u32 opacity) override;
    eResult UpdateBounds() override;
    eResult Update(CImage* image) override;

    eResult SetOffset(const CIntPoint& value, u32 redraw);
    void SetColourRGB(u32 rgb) { colour = (colour & kPixelAlphaMask) | (rgb & kPixelColourMask); }
    void SetRadiusValue(f32 value);
    // Rebuilds the cut mask from the silhouette; 0 while there is none.
    eResult BuildCutoutMask();
};
