// The paper controls' settings: their controls, the values they give the
// paper, the colour and grain buttons, and the large preview.

#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/Controls/CVL2FreeButton.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Paper/CPaperPanel.h"
#include "Interface/Panes/Paper/CVL2PaperControls.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

// The type is checked before the cast, so a FindByID result can be passed straight in: null or a
// widget of another kind gives null.
CImWidget* AsImage(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

CWidget* FirstChild(CWidget* widget) { return widget && widget->GetChildCount() > 0 ? widget->GetChild(0) : nullptr; }

// The colour is held by the button's first child, not by the button. Null comes back for a missing
// button, a childless one or a first child of another kind, so callers test the result and skip
// the swatch.
CCoWidget* ColourSwatch(CWidget* button)
{
    CWidget* swatch = FirstChild(button);
    return swatch && swatch->GetWidgetType() == kCoWidgetType ? static_cast<CCoWidget*>(swatch) : nullptr;
}

// Only x moves. A button from 40 to 100 and a label 30 wide give 140 / 2 - 15 = 55.
void CentreUnder(CWidget* label, CWidget* on)
{
    if (label && on)
        label->SetX((on->rect.left + on->rect.right) / 2 - label->GetWidth() / 2, 0);
}

// The layer's own 8-bit paper as an opaque grey picture; null when it
// cannot be had. A failed conversion gives white.
CImage* GreyPicture(CImage8* grey)
{
    if (!grey || grey->width <= 0 || grey->height <= 0)
        return nullptr;
    auto* picture = new CImage(grey->width, grey->height);
    if (!picture || !picture->pixels) {
        delete picture;
        return nullptr;
    }
    // Raw bytes can be read only from an uncompressed picture, so it is decompressed in place
    // first. If that fails, the row pointer below stays null and the pixels come out white.
    const bool readable = !grey->IsCompressed() || grey->Decompress() == eSuccess;
    for (i32 y = 0; y < picture->height; ++y) {
        CPixel* out = picture->PixelRow(y);
        // Rows are stepped by rowBytes, not by width, and the product is widened so that a tall
        // picture does not overflow it.
        const u8* in = readable ? grey->pixels + ptrdiff_t(y) * grey->rowBytes : nullptr;
        // The multiplication repeats the grey byte in red, green and blue: 0x80 becomes 0x808080,
        // and with full alpha 0xFF808080.
        for (i32 x = 0; x < picture->width; ++x)
            out[x] = in ? CPixel(0xFF000000u + u32(in[x]) * 0x010101u) : CPixel(0xFFFFFFFFu);
    }
    return picture;
}

// Every swatch pixel keeps its alpha and takes the grain's grey, the mean
// of its red, green and blue.
void GreyGrainInto(CImage* swatch, const CImage* grain)
{
    // The bounds come from the swatch alone, so the grain must be at least as large.
    // UpdateGrainSwatch tiles it to exactly the swatch's size first.
    for (i32 y = 0; y < swatch->height; ++y) {
        CPixel* out = swatch->PixelRow(y);
        const CPixel* in = grain->PixelRow(y);
        for (i32 x = 0; x < swatch->width; ++x) {
            // Whole-number division rounds down: 200, 100 and 50 give 350 / 3 = 116.
            const u32 grey = (PixelRed(in[x]) + PixelGreen(in[x]) + PixelBlue(in[x])) / 3;
            out[x] = MakePixel(PixelAlpha(out[x]), grey, grey, grey);
        }
    }
}

void WhitenUnderAlpha(CImage* swatch)
{
    for (i32 y = 0; y < swatch->height; ++y) {
        CPixel* row = swatch->PixelRow(y);
        for (i32 x = 0; x < swatch->width; ++x)
            row[x] = PixelWithAlpha(0xFFFFFF, PixelAlpha(row[x]));
    }
}

}

// ---- the controls ----

eResult CVL2PaperControls::AttachButton(CVL2Control* control, CWidget* widget, void* param, u32 id)
{
    return CVL2Control::AttachInto(controls, control, widget, this, param, id);
}

// The panel must already be found. The two buttons and the four dials are required, and a missing
// one ends the set-up with an error; the inversion button may be absent.
eResult CVL2PaperControls::AttachSettingsControls()
{
    for (u32 id : { kColourButtonID, kGrainButtonID }) {
        CWidget* widget = settingsPanel->FindByID(id);
        if (!widget)
            return eResNotFound;
        if (eResult result = AttachButton(new CVL2Button, widget, nullptr, id); result != eSuccess)
            return result;
        CentreUnder(settingsPanel->FindByID(id == kColourButtonID ? kColourLabelID : kGrainLabelID), widget);
    }
    for (u32 id : { kDepthDialID, kScaleDialID, kOpacityDialID, kValueDialID }) {
        CWidget* widget = settingsPanel->FindByID(id);
        if (!widget)
            return eResNotFound;
        // The attach gets the address of a local that lives for this turn of the loop only, so the
        // control has to take what it needs from it during the call.
        u32 label = id;
        if (AttachButton(new CVL2RadialControl, widget, &label, id) != eSuccess)
            return eCreateFailed;
    }
    // The loop above has returned already if the depth dial is missing, so its left edge can be
    // read below without a check.
    CWidget* depth = settingsPanel->FindByID(kDepthDialID);
    CWidget* invert = settingsPanel->FindByID(kInvertButtonID);
    if (!invert)
        return eSuccess;
    // The button follows the dial wherever the layout puts it: a dial whose left edge is at 60
    // puts it at 52.
    invert->SetX(depth->rect.left - 8, 0);
    u32 pictures[2] = { kInvertNormalPicture, kInvertLitPicture };
    return AttachButton(new CVL2FreeButton, invert, pictures, kInvertButtonID) == eSuccess ? eSuccess : eCreateFailed;
}

eResult CVL2PaperControls::AttachListButtons()
{
    for (u32 id : { kPreviousPageID, kNextPageID, kSavePresetID }) {
        // A button the list panel lacks is passed over. UpdatePageButtons allows for that by
        // testing what FindControl returns.
        if (CWidget* widget = listPanel->FindByID(id))
            AttachButton(new CVL2FreeButton, widget, nullptr, id);
    }
    return eSuccess;
}

// The indicator's picture index is the inversion's state: 1 is inverted, anything else normal.
// Without the widget or its image list there is no state to read, so OnControlValue takes the
// depth as not inverted and ToggleInversion does nothing.
CImWidget* CVL2PaperControls::InversionIndicator() const
{
    CImWidget* indicator = settingsPanel ? AsImage(settingsPanel->FindByID(kInvertIndicatorID)) : nullptr;
    return indicator && indicator->GetImageList() ? indicator : nullptr;
}

// ---- values ----

// The depth dial shows the magnitude; the inversion carries the sign.
void CVL2PaperControls::OnControlValue(CVL2Control* control, f32 value)
{
    if (!paper || !control)
        return;
    switch (control->controlID) {
    case kScaleDialID:
        paper->grainScale = value;
        break;
    case kDepthDialID: {
        CImWidget* indicator = InversionIndicator();
        const bool inverted = indicator && indicator->GetImageIndex() == 1;
        // The sign comes from the indicator and not from the old depth, so an inversion outlasts a
        // turn of the dial through zero. With the indicator at 1, 0.5 is stored as -0.5, while
        // zero is kept as plain 0 and never as -0.
        paper->grainDepth = inverted && value != 0.0f ? -std::fabs(value) : std::fabs(value);
        break;
    }
    case kOpacityDialID:
        // Opacity is stored in steps of 1/255: a dial value of 0.2 becomes 51.
        paper->paperOpacity = RoundFloatToInt(value * 255.0f);
        break;
    case kValueDialID:
        paper->paperValueLevel = value;
        break;
    // A control that is not one of these dials leaves the paper alone, so the preview need not be
    // drawn again.
    default:
        return;
    }
    UpdatePreview(1);
}

void CVL2PaperControls::ToggleInversion()
{
    CImWidget* indicator = InversionIndicator();
    if (!indicator || !paper)
        return;
    const i32 shown = indicator->GetImageIndex() == 1 ? 0 : 1;
    indicator->SetImageIndex(shown, 0, 1);
    // The sign is turned only where it disagrees with the new picture: going back to normal makes
    // -0.4 into 0.4. A zero depth stays zero, and the indicator alone remembers the inversion
    // until the dial next moves.
    if ((shown == 0 && paper->grainDepth < 0.0f) || (shown == 1 && paper->grainDepth > 0.0f))
        paper->grainDepth = -paper->grainDepth;
    UpdatePreview(1);
}

// Carries values the other way from OnControlValue, from the paper to the controls. The swatches
// and the preview are updated with redraw off, so a caller that wants the change on screen at once
// must blit the root afterwards, as SelectPreset does.
eResult CVL2PaperControls::RefreshControls()
{
    if (!paper)
        return eBadParameter;
    if (CCoWidget* swatch = ColourSwatch(settingsPanel->FindByID(kColourButtonID)))
        swatch->SetColour(paper->paperColour, 0);
    CImWidget* indicator = InversionIndicator();
    for (CVL2Control* control : controls)
        CPaperPanel::ShowValue(control, *paper, indicator, this);
    UpdateGrainSwatch(0);
    UpdatePreview(0);
    return eSuccess;
}

// ---- colour and grain ----

void CVL2PaperControls::OnColourPressed(CVL2Control* control)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!control || control->controlID != kColourButtonID || !paper || !backdrop)
        return;
    // The popup is handed the address of a copy, so nothing written through that pointer reaches
    // the paper.
    u32 colour = paper->paperColour;
    backdrop->ShowFloatingColour(control->widget, &colour, this);
}

void CVL2PaperControls::SetPaperColour(const u32* colour, u32 redraw)
{
    if (!colour || !paper)
        return;
    if (CCoWidget* swatch = ColourSwatch(settingsPanel->FindByID(kColourButtonID)))
        swatch->SetColour(*colour, redraw);
    // The colour is stored even when no swatch was found, so the paper does not depend on what the
    // panel can show.
    paper->paperColour = *colour;
}

eResult CVL2PaperControls::SetPaperImageName(const vCString* name, u32 redraw)
{
    if (!paper || !name)
        return eBadParameter;
    // The name has to be in the paper before the swatch is redone, because UpdateGrainSwatch loads
    // the grain through the paper.
    paper->paperName = *name;
    UpdateGrainSwatch(redraw);
    return eSuccess;
}

// The grain named by the paper, else the layer's own paper, in grey under
// the swatch's alpha; white without either.
void CVL2PaperControls::UpdateGrainSwatch(u32 redraw)
{
    CImWidget* target = paper ? AsImage(FirstChild(settingsPanel->FindByID(kGrainButtonID))) : nullptr;
    CImage* picture = target ? target->GetImage() : nullptr;
    // The swatch's own pixels are rewritten below, so they must be uncompressed. Since their alpha
    // is kept each time, the same picture can be filled again and again.
    if (!picture || (picture->IsCompressed() && picture->Decompress() != eSuccess))
        return;
    CImage* grain = paper->LoadPaperImage();
    if (!grain) {
        CImage8* layerPaper = nullptr;
        // The sender argument carries the address of layerPaper, through which the answer comes
        // back; a result of 0 means the message was answered. The 8-bit picture is not freed here,
        // while the grey copy made from it is deleted below like a loaded grain.
        if (QueryApp(kLayerPaperImageMessage, PaperImageSlotAsSender(&layerPaper), i64(layerIndex)) == 0)
            grain = GreyPicture(layerPaper);
    }
    if (!grain) {
        WhitenUnderAlpha(picture);
        if (redraw)
            target->Blit();
        return;
    }
    // The copy has the swatch's exact size, which GreyGrainInto relies on. If it cannot be made or
    // tiled, the swatch keeps its earlier look.
    CImage tiled(picture->width, picture->height);
    if (tiled.pixels && TileImage(&tiled, grain, 0) == eSuccess) {
        GreyGrainInto(picture, &tiled);
        target->Invalidate(redraw);
    }
    delete grain;
}

void CVL2PaperControls::UpdatePreview(u32 redraw)
{
    // Without a preview canvas, as when the pane is hidden, this does nothing, so callers need not
    // ask whether the pane is up.
    CLayer* layer = previewCanvas ? previewCanvas->GetLayer(0) : nullptr;
    if (!previewWidget || !layer || !paper)
        return;
    // The paper must be on the layer before the stroke is drawn over it. The drawing goes into the
    // widget's own image, which is why the widget is then invalidated.
    layer->ApplyCanvasInfo(*paper);
    const u32 colour = kPreviewColour;
    // The stroke is placed 20 pixels right of the middle: a widget 300 wide gives x = 170.
    previewCanvas->DrawCrayonPreview(CFloatPoint(f32(previewWidget->GetWidth() / 2 + 20), 0.0f),
        previewWidget->GetImage(), &colour);
    previewWidget->Invalidate(0);
    if (redraw)
        root->Blit();
}
