#pragma once

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Effects/EffectBlend.h"

// Blends an image of the widget's size into what lies below, in one of the
// effect blend modes. Nothing loads a texture yet: the image it blends is
// made cleared whenever the widget hands over an image, so drawing leaves
// the target as it is.
class CWidgetEffectTexture : public CWidgetEffectBase {
public:
    CImage* preRendered { nullptr };
    CImage texture;
    i32 blend { eEffectBlendMultiply };
    u32 tiled { 1 };

    CWidgetEffectTexture() = default;
    ~CWidgetEffectTexture() override;

    u32 GetEffectType() const override;
    eResult Render(const CIntRect& rect, CImage* target, u32 opacity) override;
    eResult UpdateBounds() override;
    eResult Update(CImage* image) override;
};
