/*
 * Keeps a colour and a pattern for each of a widget's four edges and blends the edges as single
 * rows and columns of pixels into a target image. Setters store their values and end in Changed,
 * which passes the update on to the owner. Render works on one rectangle at a time and compares it
 * with `bounds`, so UpdateBounds must have run since the owner last changed size.
 */
#include "Vorlik/Widgets/Effects/CWidgetEffectBorder.h"

#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

namespace {

// Entry 0 also serves style numbers outside the table. The limit in PatternForStyle is a literal
// and must follow the table's length.
constexpr u32 kPatterns[] = { 0xFFFFFFFF, 0x55555555, 0xCCCCCCCC, 0xF0F0F0F0, 0xFCCCFCCC };

// The column counts from the navigator's left, not the widget's, and must be below its width;
// nothing here checks it.
void BlendColumn(const CEffectTarget& t, i32 x, CPixel colour)
{
    for (i32 y = 0; y < t.nav.height; ++y)
        WidgetBlendAlphaHook(t.nav.Row32(y) + x, &colour);
}

void BlendRow(const CEffectTarget& t, i32 y, CPixel colour)
{
    CPixel* row = t.nav.Row32(y);
    for (i32 x = 0; x < t.nav.width; ++x)
        WidgetBlendAlphaHook(row + x, &colour);
}

}

CWidgetEffectBorder::CWidgetEffectBorder() = default;

u32 CWidgetEffectBorder::GetEffectType() const
{
    return kBorderEffectType;
}

u32 CWidgetEffectBorder::PatternForStyle(u32 style)
{
    return style < 5 ? kPatterns[style] : kPatterns[0];
}

eResult CWidgetEffectBorder::Changed(u32 redraw)
{
    // Without an owner the new value is simply kept, so an effect can be set up before it is
    // attached.
    return owner ? owner->UpdateEffect(this, redraw) : eSuccess;
}

eResult CWidgetEffectBorder::SetWidth(f32 value, u32 redraw)
{
    width = value;
    return Changed(redraw);
}

eResult CWidgetEffectBorder::SetEdgeStyle(u32 edgeMask, u32 pattern, u32 redraw)
{
    // The bits are tested one by one, so a single call can set several edges. The pattern is
    // stored as given; a style number has to go through PatternForStyle first.
    if (edgeMask & eBorderTop)
        topPattern = pattern;
    if (edgeMask & eBorderBottom)
        bottomPattern = pattern;
    if (edgeMask & eBorderLeft)
        leftPattern = pattern;
    if (edgeMask & eBorderRight)
        rightPattern = pattern;
    return Changed(redraw);
}

eResult CWidgetEffectBorder::SetEdgeColour(u32 edgeMask, const CPixel& colour, u32 redraw)
{
    if (edgeMask & eBorderTop)
        topColour = colour;
    if (edgeMask & eBorderBottom)
        bottomColour = colour;
    if (edgeMask & eBorderLeft)
        leftColour = colour;
    if (edgeMask & eBorderRight)
        rightColour = colour;
    return Changed(redraw);
}

eResult CWidgetEffectBorder::SetLightColour(const CPixel& colour, u32 redraw)
{
    // Light falls on top and left, dark on bottom and right, which gives a raised look; swapping
    // the two colours makes it sunken.
    return SetEdgeColour(eBorderTop | eBorderLeft, colour, redraw);
}

eResult CWidgetEffectBorder::SetDarkColour(const CPixel& colour, u32 redraw)
{
    return SetEdgeColour(eBorderBottom | eBorderRight, colour, redraw);
}

eResult CWidgetEffectBorder::UpdateBounds()
{
    i32 w = 0;
    i32 h = 0;
    // When no extent can be had, the previous bounds stay in force.
    if (OwnerExtent(owner, w, h))
        bounds = CIntRect(0, 0, w, h);
    return eSuccess;
}

eResult CWidgetEffectBorder::Update(CImage*)
{
    return UpdateBounds();
}

eResult CWidgetEffectBorder::Render(const CIntRect& rect, CImage* target, u32 amount)
{
    if (amount == 0)
        return eSuccess;
    // Shifts the amount up by one, so 255 becomes 256. Zero has to return earlier, as it would
    // otherwise turn into 1.
    u32 a = amount + 1;
    CEffectTarget t(target, rect);
    if (!t.Locked())
        return eOutOfMemory;
    if (t.Empty())
        return eSuccess;
    // An edge is drawn only when the navigator still holds the rectangle's
    // edge column or row (the target may have cut it off).
    bool firstColumn = t.originX == rect.left;
    // For a rectangle from 0 to 100 on a target only 80 wide, the navigator ends at 80, not 100:
    // the right edge is left out instead of being drawn at column 79.
    bool firstRow = t.originY == rect.top;
    bool lastColumn = t.originX + t.nav.width == rect.right;
    bool lastRow = t.originY + t.nav.height == rect.bottom;
    // The rectangle must also touch the widget's own border. A partial redraw from 40 to 60 in a
    // widget 100 wide draws neither side edge. A corner pixel is blended once for each of its two
    // edges.
    if (rect.left == 0 && firstColumn)
        BlendColumn(t, 0, ScaleColourAlpha(leftColour, a));
    if (rect.top == 0 && firstRow)
        BlendRow(t, 0, ScaleColourAlpha(topColour, a));
    if (rect.right == bounds.right && lastColumn)
        BlendColumn(t, t.nav.width - 1, ScaleColourAlpha(rightColour, a));
    if (rect.bottom == bounds.bottom && lastRow)
        BlendRow(t, t.nav.height - 1, ScaleColourAlpha(bottomColour, a));
    return eSuccess;
}
