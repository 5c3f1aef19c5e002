/*
 * Renders two lines of text flat and bends them along a ring into the mask of a widget laid over a
 * button. AddCurvedLabel leads the work: MakeLabelText draws the flat picture, MakeLabelWidget
 * makes the child, LabelArcFor sizes the ring and BendLabelText fills the mask. The bending runs
 * backwards, from each mask pixel to the place in the text it shows, so the curve has no holes.
 * The flat picture is freed once the mask is filled.
 */
#include "Interface/Panes/Base/CurvedLabel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/PixelSampling.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectShadow.h"
#include "Vorlik/Widgets/Kinds/CMaskWidget.h"

namespace {

constexpr f64 kPi = std::numbers::pi;
// Beyond the mask's bottom-right corner, the ring's centre.
constexpr i32 kCentreBeyond = 9;
constexpr i32 kPixelSize = 20;
constexpr u32 kLabelOpacity = 200;
constexpr f32 kShadowRadius = 3.0f;
constexpr u32 kShadowOpacity = 140;
constexpr CPixel kInk = 0xFF000000;
constexpr CPixel kPaper = 0xFFFFFFFF;

// 16.16 fixed point, as the sampler takes it: 1.5 becomes 98304.
i32 FixedPoint(f64 value) { return i32(std::round(value * 65536.0)); }

u8 MaskByte(i32 x, i32 y, const CImNav8& mask, const CImNav& text, const CLabelArc& arc)
{
    // Distances run left and up from the ring's centre. In a mask 60 wide, the last column, x =
    // 59, gives 60 - 59 + 9 = 10, so dx and dy stay positive inside the mask.
    const i32 dx = mask.width - x + kCentreBeyond;
    const i32 dy = mask.height - y + kCentreBeyond;
    const i64 d2 = i64(dx) * dx + i64(dy) * dy;
    // Squares are compared, so pixels off the ring are dropped without a square root; 64 bits keep
    // the products from overflowing.
    if (d2 > i64(arc.outer) * arc.outer || d2 < i64(arc.inner) * arc.inner)
        return 0;
    const f64 th = text.height;
    // The outer radius maps to v = 0, the top of the text, and the inner one to v = th, its
    // bottom.
    const f64 v = th - ((std::sqrt(f64(d2)) - arc.inner) / f64(arc.outer - arc.inner)) * th;
    // Turned so that 0 lies on the diagonal, where dx equals dy. Towards the lower left the angle
    // is negative, which is where the text begins.
    const f64 a = std::atan2(f64(dy), f64(dx)) - kPi * 0.5 + kPi * 0.25;
    if (a <= -arc.half || a >= arc.half)
        return 0;
    // An angle of -half gives 0, 0 gives the middle of the text and +half its full width.
    const f64 u = (a / (2.0 * arc.half) + 0.5) * f64(text.width);
    CPixel sample = 0;
    SampleNavBilinear(&sample, &text, FixedPoint(u), FixedPoint(v));
    return u8(255 - PixelGrey(&sample));
}

CMaskWidget* MakeLabelWidget(CWidget* button)
{
    auto* label = new CMaskWidget;
    if (!label)
        return nullptr;
    if (label->SetSize(button->GetWidth(), button->GetHeight(), 1) != eSuccess) {
        delete label;
        return nullptr;
    }
    label->SetOpacity(kLabelOpacity, 0);
    label->SetVisible(1, 1);
    label->SetActive(0);
    label->SetColour(kInk, 1);
    if (auto* shadow = new CWidgetEffectShadow) {
        shadow->SetRadius(kShadowRadius, 0);
        shadow->SetOffset(CIntPoint(1, 0), 1);
        shadow->SetOpacityValue(kShadowOpacity, 0);
        label->SetEffect(shadow, 0, 1);
    }
    // From a successful add on, the label belongs to the button; before that it has to be deleted
    // here.
    if (button->AddChild(label, 0) != eSuccess) {
        delete label;
        return nullptr;
    }
    return label;
}

}

CLabelArc LabelArcFor(i32 buttonWidth, i32 textWidth, i32 textHeight, u32 variant)
{
    CLabelArc arc;
    arc.outer = variant == kWideLabelVariant ? buttonWidth : 5 * buttonWidth / 6;
    arc.inner = arc.outer - 2 * textHeight / 3;
    // For a button 120 wide and text 120 by 45, outer is 100, inner 100 - 30 = 70 and half 0.45.
    // The text thus covers 0.9 radians, 90 pixels along the outer edge, three quarters of its flat
    // width.
    arc.half = (f64(textWidth) / (f64(arc.outer) * 6.2831855)) * 3.0 * 0.25 * kPi;
    return arc;
}

CImage* MakeLabelText(const vCString& first, const vCString& second)
{
    CTextRenderer renderer;
    renderer.fontName = vCString("VL2_Kabel");
    renderer.pixelSize = kPixelSize;
    renderer.pointSize = 0.0f;
    renderer.colour = kInk;
    const i32 w0 = renderer.GetTextWidth(first);
    const i32 w1 = renderer.GetTextWidth(second);
    const i32 tw = std::max(w0, w1);
    const i32 th = RoundFloatToInt(2.0f * renderer.lineHeight);
    if (tw <= 0 || th <= 0)
        return nullptr;
    auto* text = new CImage;
    if (!text)
        return nullptr;
    if (text->SetSize(tw, th) != eSuccess) {
        delete text;
        return nullptr;
    }
    {
        // The inner block ends this navigator before the renderer draws into the same image.
        CImNav paper(text);
        paper.Fill(kPaper);
    }
    renderer.DrawTextAt(first, text, CFloatPoint(f32(tw - w0) * 0.5f, 0.0f), tw);
    // The shorter line is moved in by half the difference: 60 in a picture 100 wide starts at 20.
    // The second line starts at half the height.
    renderer.DrawTextAt(second, text, CFloatPoint(f32(tw - w1) * 0.5f, f32(th) * 0.5f), tw);
    return text;
}

void BendLabelText(const CImNav8& mask, const CImNav& text, const CLabelArc& arc)
{
    for (i32 y = 0; y < mask.height; ++y) {
        u8* row = mask.Row8(y);
        for (i32 x = 0; x < mask.width; ++x)
            row[x] = MaskByte(x, y, mask, text, arc);
    }
}

eResult AddCurvedLabel(CWidget* button, const vCString& first, const vCString& second, u32 variant)
{
    CImage* text = MakeLabelText(first, second);
    if (!text)
        return eCreateFailed;
    CMaskWidget* label = MakeLabelWidget(button);
    eResult result = label ? eSuccess : eCreateFailed;
    if (label) {
        CImNav8 mask(label->GetImage());
        CImNav from(text);
        if (mask.locked && from.locked) {
            BendLabelText(mask, from, LabelArcFor(button->GetWidth(), text->width, text->height, variant));
            label->RefreshEffects(0);
        } else {
            result = eOutOfMemory;
        }
    }
    // Both navigators have gone out of scope by now, so nothing still refers to the picture.
    delete text;
    return result;
}
