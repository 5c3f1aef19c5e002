#pragma once

#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"

// Edges in an edge mask.
enum eBorderEdge : u32 {
    eBorderTop = 1,
    eBorderBottom = 2,
    eBorderLeft = 4,
    eBorderRight = 8,
};

// A one-pixel frame along the widget's four edges, each in its own colour:
// by default a light top and left and a dark bottom and right, a raised
// bevel. The width and the dash patterns are kept for whoever edits the
// border; drawing uses the colours only.
class CWidgetEffectBorder : public CWidgetEffectBase {
public:
    CPixel topColour { 0xA0FFFFFF };
    CPixel leftColour { 0xA0FFFFFF };
    CPixel bottomColour { 0x80000000 };
    CPixel rightColour { 0x80000000 };
    f32 width { 1.0f };
    u32 topPattern { 0xFFFFFFFF };
    u32 leftPattern { 0xFFFFFFFF };
    u32 rightPattern { 0xFFFFFFFF };
    u32 bottomPattern { 0xFFFFFFFF };

    CWidgetEffectBorder();

    u32 GetEffectType() const override;
    eResult Render(const CIntRect& rect, CImage* target, u32 opacity) override;
    eResult UpdateBounds() override;
    eResult Update(CImage* image) override;

    virtual eResult SetWidth(f32 value, u32 redraw);
    virtual f32 GetWidth() const { return width; }
    virtual eResult SetEdgeStyle(u32 edgeMask, u32 pattern, u32 redraw);
    virtual eResult SetEdgeColour(u32 edgeMask, const CPixel& colour, u32 redraw);
    virtual eResult SetLightColour(const CPixel& colour, u32 redraw);
    virtual eResult SetDarkColour(const CPixel& colour, u32 redraw);

    // The dash pattern of an edge-style number; unknown styles are solid.
    static u32 PatternForStyle(u32 style);

private:
    eResult Changed(u32 redraw);
};
