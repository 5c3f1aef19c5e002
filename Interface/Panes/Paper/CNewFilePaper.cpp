// The new painting pane's paper settings and start image.

#include <cmath>

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Controller/FileChoosers.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/Controls/CVL2FreeButton.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Interface/Panes/Paper/CPaperPanel.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

constexpr u32 kImageNameOpacity = 160;
constexpr u32 kNoImageOpacity = 80;
constexpr u32 kAllImagesType = 21;
constexpr i32 kReadMode = 1;

// Gives null for a null widget as well as for one of another type, so lookups such as FindByID or
// FirstChild can be passed straight in and tested once at the end.
CImWidget* AsImage(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

CWidget* FirstChild(CWidget* widget) { return widget && widget->GetChildCount() > 0 ? widget->GetChild(0) : nullptr; }

// Red from the grain's red, green and blue from its blue, under the
// swatch's own alpha: a grey grain shows as it is.
void CopyGrainInto(CImage* swatch, const CImage* grain)
{
    // The swatch's bounds drive both images, so the grain must be at least as wide and as high as
    // the swatch.
    for (i32 y = 0; y < swatch->height; ++y) {
        CPixel* out = swatch->PixelRow(y);
        const CPixel* in = grain->PixelRow(y);
        for (i32 x = 0; x < swatch->width; ++x)
            out[x] = MakePixel(PixelAlpha(out[x]), PixelRed(in[x]), PixelBlue(in[x]), PixelBlue(in[x]));
    }
}

void WhitenUnderAlpha(CImage* swatch)
{
    // Only the colour is replaced; each pixel keeps its alpha, so the swatch keeps its shape when
    // there is no grain to show.
    for (i32 y = 0; y < swatch->height; ++y) {
        CPixel* row = swatch->PixelRow(y);
        for (i32 x = 0; x < swatch->width; ++x)
            row[x] = PixelWithAlpha(0xFFFFFF, PixelAlpha(row[x]));
    }
}

}

CImWidget* CNewFile::InversionIndicator() const
{
    // An indicator without an image list counts as none, since its image index is what holds the
    // inversion state. OnPaperValue then takes the depth as not inverted, and ToggleInversion does
    // nothing.
    CImWidget* indicator = paperPanel ? AsImage(paperPanel->FindByID(kInvertIndicatorID)) : nullptr;
    return indicator && indicator->GetImageList() ? indicator : nullptr;
}

// The depth dial shows the magnitude; the inversion carries the sign.
eResult CNewFile::OnPaperValue(u32 id, f32 value)
{
    if (!paper)
        return eBadParameter;
    switch (id) {
    case kDepthDialID: {
        CImWidget* indicator = InversionIndicator();
        // Image 1 means inverted. The dial's own sign is dropped in both cases: 0.4 is stored as
        // -0.4 while image 1 shows and as 0.4 otherwise.
        const bool inverted = indicator && indicator->GetImageIndex() == 1;
        paper->grainDepth = inverted ? -std::fabs(value) : std::fabs(value);
        break;
    }
    case kScaleDialID:
        paper->grainScale = value;
        break;
    case kOpacityDialID:
        // The dial's fraction becomes a 0 to 255 level: 0.2 gives 51 and 1.0 gives 255.
        paper->paperOpacity = RoundFloatToInt(value * 255.0f);
        break;
    case kValueDialID:
        paper->paperValueLevel = value;
        break;
    // Ids that are not paper dials are accepted without touching the paper or redrawing the
    // preview.
    default:
        return eSuccess;
    }
    return UpdatePreview(1);
}

eResult CNewFile::ToggleInversion()
{
    CImWidget* indicator = InversionIndicator();
    if (!indicator || !paper)
        return eSuccess;
    const i32 shown = indicator->GetImageIndex() == 1 ? 0 : 1;
    indicator->SetImageIndex(shown, 0, 1);
    // The depth is negated only where its sign disagrees with the picture now shown: 0.3 becomes
    // -0.3 on switching to image 1. A depth of 0 has no sign to turn, so only the picture changes,
    // and the next move of the depth dial takes its sign from it.
    if ((shown == 0 && paper->grainDepth < 0.0f) || (shown == 1 && paper->grainDepth > 0.0f)) {
        paper->grainDepth = -paper->grainDepth;
        return UpdatePreview(1);
    }
    return eSuccess;
}

eResult CNewFile::SetPaperName(const vCString& name)
{
    if (!paper)
        return eBadParameter;
    // The name has to be stored before the swatch is drawn, because DrawPaperSwatch loads the
    // grain through paper. The swatch is drawn without a blit; UpdatePreview then blits the root,
    // which covers both.
    paper->paperName = name;
    DrawPaperSwatch(0);
    return UpdatePreview(1);
}

eResult CNewFile::SetPaperColour(u32 colour)
{
    if (!paper)
        return eBadParameter;
    CWidget* button = paperPanel ? paperPanel->FindByID(kColourButtonID) : nullptr;
    // A missing swatch, or one of another widget type, doesn't stop the change: the colour still
    // goes into the paper and the preview.
    if (CWidget* swatch = FirstChild(button); swatch && swatch->GetWidgetType() == kCoWidgetType)
        static_cast<CCoWidget*>(swatch)->SetColour(colour, 0);
    paper->paperColour = colour;
    return UpdatePreview(1);
}

eResult CNewFile::SyncPaperControls(u32 redraw)
{
    if (!paper)
        return eBadParameter;
    CImWidget* indicator = InversionIndicator();
    for (CVL2Control* control : controls) {
        // ShowValue answers nonzero for the controls it has dealt with itself; the colour and
        // grain buttons are left to be handled here.
        if (CPaperPanel::ShowValue(control, *paper, indicator, this))
            continue;
        if (control->controlID == kColourButtonID) {
            if (CWidget* swatch = FirstChild(control->widget); swatch && swatch->GetWidgetType() == kCoWidgetType)
                static_cast<CCoWidget*>(swatch)->SetColour(paper->paperColour, 0);
        } else if (control->controlID == kGrainButtonID) {
            DrawPaperSwatch(0);
        }
    }
    // The preview is drawn into its image first, so that the one blit of the presets panel shows
    // the new state.
    UpdatePreview(0);
    if (redraw && presetPanel)
        presetPanel->Blit();
    return eSuccess;
}

eResult CNewFile::UpdatePreview(u32 redraw)
{
    CLayer* layer = previewCanvas ? previewCanvas->GetLayer(0) : nullptr;
    // A missing part counts as success, so the paper's setters still work when there is no preview
    // to draw.
    if (!previewWidget || !layer || !paper)
        return eSuccess;
    // The layer must take on the paper's settings before the crayon is drawn, or the preview would
    // show the previous paper.
    layer->ApplyCanvasInfo(*paper);
    const u32 colour = kPreviewColour;
    // The x position is half the widget's width plus 20: a width of 240 gives 140.
    previewCanvas->DrawCrayonPreview(CFloatPoint(f32(previewWidget->GetWidth() / 2 + 20), 0.0f),
        previewWidget->GetImage(), &colour);
    previewWidget->Invalidate(0);
    if (redraw)
        root->Blit();
    return eSuccess;
}

eResult CNewFile::DrawPaperSwatch(u32 redraw)
{
    CWidget* button = paperPanel ? paperPanel->FindByID(kGrainButtonID) : nullptr;
    CImWidget* target = AsImage(FirstChild(button));
    CImage* picture = target ? target->GetImage() : nullptr;
    if (!picture || !paper)
        return eSuccess;
    // The pixels are written directly by either path below, so the picture has to be decompressed
    // first.
    picture->Decompress();
    CImage* grain = paper->LoadPaperImage();
    if (!grain) {
        WhitenUnderAlpha(picture);
        if (redraw)
            target->Blit();
        return eSuccess;
    }
    // Tiling goes into a scratch image of exactly the picture's size, which is what CopyGrainInto
    // needs. If it has no pixels, or tiling fails, the swatch keeps its former look.
    CImage tiled(picture->width, picture->height);
    eResult result = tiled.pixels ? TileImage(&tiled, grain, 0) : eSuccess;
    if (tiled.pixels && result == eSuccess) {
        CopyGrainInto(picture, &tiled);
        target->Invalidate(redraw);
    }
    // The loaded grain belongs to this method and is released whether or not the tiling worked.
    delete grain;
    return result;
}

// ---- the start image ----

eResult CNewFile::ChooseImage()
{
    vCFTypeList types;
    types.AddGroup(eFileType(2));
    types.AddTypes(i32(kAllImagesType), i32(eFileTypeLastIndex));
    // The last entry is preselected, so the order of the Add calls decides the default: with 5
    // entries, index 4 is chosen.
    types.SetSelected(types.GetCount() - 1);
    vCFRef chosen;
    eResult result = OpenFileDialogIn(kStartImageChooser, chosen, &types);
    if (result == eHandled) // cancelled
        return eSuccess;
    // The user has been told of the failure here, so the caller gets success; a failure inside
    // UseImage is passed on instead.
    if (result != eSuccess) {
        ShowInterfaceError(result, kImageUnreadableText);
        return eSuccess;
    }
    return UseImage(chosen);
}

// Only the image's size is kept, which its header gives: nothing of it is
// decoded until the painting reads the file, measured then.
eResult CNewFile::UseImage(const vCFRef& path)
{
    // The former image is given up before the new one is tested, so a file that fails leaves the
    // pane with no image. path must not refer to *imagePath, which is gone before the copy is
    // made.
    delete imagePath;
    imagePath = new vCFRef(path);
    if (!imagePath) {
        ShowInterfaceError(eCreateFailed, kImageFailedText);
        return eCreateFailed;
    }
    ImageHeader header;
    // The watch is created before the file is opened, so that it spans both the open and the
    // header read whose error is reported below.
    vFileFailureWatch watch;
    vCFile file;
    eResult result = file.Open(imagePath, kReadMode);
    if (result == eSuccess)
        result = ReadImageHeader(&file, &header);
    file.Close();
    // A readable header can still be refused for its size; that case gets its own message, with
    // the width and height found.
    if (result == eSuccess && !ImageHeaderWithinLimits(header))
        result = eOutOfRange;
    if (result != eSuccess) {
        delete imagePath;
        imagePath = nullptr;
        imageSize = CIntPoint(-1, -1);
        if (result == eOutOfRange)
            ShowImageTooLarge(kImageUnreadableText, path.GetFileName(), header.width, header.height);
        else
            ShowFileError(result, kImageUnreadableText, path.GetFileName(), watch.GetError());
        // The pane is brought back to its no-image state, but the caller receives the original
        // failure, not the result of this update.
        UpdateImageOption(1);
        return result;
    }
    imageSize = CIntPoint(i32(header.width), i32(header.height));
    return UpdateImageOption(1);
}

eResult CNewFile::ForgetImage(u32 redraw)
{
    // Also fine with no image chosen, as deleting null does nothing.
    delete imagePath;
    imagePath = nullptr;
    imageSize = CIntPoint(-1, -1);
    return UpdateImageOption(redraw);
}

eResult CNewFile::UpdateImageOption(u32 redraw)
{
    CWidget* name = imagePanel ? imagePanel->FindByID(kImageNameID) : nullptr;
    if (!name || name->GetWidgetType() != kTxWidgetType)
        return eResNotFound;
    auto* text = static_cast<CTxWidget*>(name);
    const bool chosen = imagePath != nullptr;
    // The button that takes the image's size is enabled only while there is an image to take it
    // from.
    if (CVL2Control* sizeButton = FindControl(kImageSizeID))
        sizeButton->SetEnabled(chosen ? 1 : 0, 1, 0);
    // One button both chooses and forgets, so its label follows the state. kImageButtonID serves
    // as the control's id and as the string id of its choosing label.
    if (auto* button = static_cast<CVL2FreeButton*>(FindControl(kImageButtonID)))
        button->SetLabel(InterfaceString(chosen ? kForgetImageText : kImageButtonID), 0);
    // The text, label and opacity are all changed without drawing, leaving a single root blit at
    // the end to show them together.
    text->SetText(chosen ? imagePath->GetFileName() : InterfaceString(kNoImageText), 1, 0);
    text->SetOpacity(chosen ? kImageNameOpacity : kNoImageOpacity, 0);
    if (redraw)
        root->Blit();
    return eSuccess;
}
