#pragma once

#include "Vorlik/Imaging/Resources/CGradient.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Effects/EffectBlend.h"

// The shapes a gradient effect can take.
enum eGradientEffectType : i32 {
    eGradientLinear = 0,
    eGradientRadial = 1,
    eGradientAngular = 2,
};

// A colour gradient laid over the widget, linear at any angle, radial around
// a centre or sweeping around it, blended into what lies below. For a widget
// that hands over an image the gradient is drawn once into an image of the
// widget's size whose alpha follows the image's, so it covers only the
// widget's shape; otherwise it is computed per pixel while drawing.
class CWidgetEffectGradient : public CWidgetEffectBase {
public:
    // The 16.16 start of the linear gradient: the pre-rendered image and the
    // drawing pass start half a table step apart.
    static constexpr u32 kPreRenderStart = 0x7FF7001;
    static constexpr u32 kDrawStart = 0x7FF8000;

    CImage* preRendered { nullptr };
    CGradient gradient;
    f32 angle { 0.0f };
    i32 type { eGradientLinear };
    f32 centreX { 0.5f };
    f32 centreY { 0.5f };
    i32 blend { eEffectBlendNormal };

    CWidgetEffectGradient();
    ~CWidgetEffectGradient() override;

    u32 GetEffectType() const override;
    eResult Render(const CIntRect& rect, CImage* target, u32 opacity) override;
    eResult UpdateBounds() override;
    eResult Update(CImage* image) override;

    // The table index of a widget point for a w × h widget, before it is
    // pulled onto the table: exposed so the three formulas can be checked
    // on their own. drawing picks the drawing pass's start and precision.
    i64 IndexAt(i32 x, i32 y, i32 w, i32 h, bool drawing);

private:
    struct Geometry;
    bool Prepare(Geometry& g, i32 w, i32 h, bool drawing);
    i64 RawIndex(const Geometry& g, i32 x, i32 y);
    void SourceRow(const Geometry& g, i32 x, i32 y, CPixel* out, i32 count);
};
