/*
 * Paints a stretched background into the image widget around an edit field, sets where the field's
 * text sits and passes number limits on to it. Setup places the text and ends with UpdateLook,
 * which repaints the whole background at the image's present size. The pooled picture is just
 * read; the drawing goes into an image the pool does not share.
 */
#include "Interface/Controls/CVL2TextEdit.h"

#include "Interface/CDVXApp.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"

namespace {

constexpr CPixel kOpaqueWhite = 0xFFFFFFFF;

CImWidget* ImageWidget(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

// The surface the background is drawn into: the widget's own image, never
// one the image pool shares with others.
CImage* OwnSurface(CImWidget* surface)
{
    CImage* image = surface->GetImage();
    if (!image || !image->pooled)
        return image;
    auto* own = new CImage(image->width, image->height);
    // The widget has the new image only once SetImage succeeds; after a failure it still belongs
    // to this function, which deletes it.
    if (!own || !own->hasPixels || surface->SetImage(own, 0, 0) != eSuccess) {
        delete own;
        return nullptr;
    }
    return own;
}

}

CVL2TextEdit::CVL2TextEdit()
    : CVL2Control(kTextEditKind)
{
}

CTxEdWidget* CVL2TextEdit::GetTextWidget() const
{
    CWidget* field = widget ? widget->FindByID(kFieldID) : nullptr;
    return field && field->GetWidgetType() == kTxEdWidgetType ? static_cast<CTxEdWidget*>(field) : nullptr;
}

eResult CVL2TextEdit::Setup(void*)
{
    if (CTxEdWidget* field = GetTextWidget()) {
        CTextRenderer& renderer = field->GetTextBlock().GetTextRenderer();
        renderer.xOffset = 0.0f;
        renderer.yOffset
            = CDVXApp::CurrentLanguageVariant() == kLowTextVariant ? kLowTextOffsetY : kTextOffsetY;
    }
    return UpdateLook(0);
}

eResult CVL2TextEdit::UpdateLook(u32 redraw)
{
    CImWidget* surface = ImageWidget(widget);
    if (!surface || !surface->GetImage())
        return eSuccess;
    CImage* picture = CImage::GetPooledFromRes(kBackgroundPicture);
    if (!picture)
        return eResNotFound;
    CImage* image = OwnSurface(surface);
    if (!image)
        return eOutOfMemory;
    // The slices are written into plain pixels, so a compressed image is unpacked first and packed
    // again once drawn.
    bool wasCompressed = image->IsCompressed();
    if (wasCompressed && image->Decompress() != eSuccess)
        return eOutOfMemory;
    if (StretchThreeSlice(image, picture, 1, 1) != eSuccess) {
        CImNav nav(image);
        if (nav.locked)
            nav.Fill(kOpaqueWhite);
    }
    if (wasCompressed)
        image->Compress();
    return surface->RefreshEffects(redraw);
}

void CVL2TextEdit::SetDigitsOnly(u32 numbersOnly, u32 integerOnly)
{
    // The field's second argument allows decimals, the reverse of integerOnly, so an integerOnly
    // of 1 goes in as 0.
    if (CTxEdWidget* field = GetTextWidget())
        field->SetNumberMode(numbersOnly, integerOnly ? 0 : 1);
}
