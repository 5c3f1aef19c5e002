/*
 * Gives a widget its surface from an image, held on its own or taken from an image list. ReadData
 * gathers the chunks into a holder and only then loads what they name; SetImageIndex picks a list
 * entry and passes it to SetImage. The pooled flag decides ownership: the widget deletes an image
 * or list that is not pooled and merely lets go of one that is. Before pixels are written,
 * MakeImageOwn replaces a pooled image, so that a shared one is not painted over.
 */
#include "Vorlik/Widgets/Kinds/CImWidget.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Kinds/ImageKindDrawing.h"
#include "Vorlik/Widgets/Kinds/ImageMixing.h"

namespace {

eResult ParseImageWidgetChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    // Both casts rely on ReadData, which hands this function to ReadBlock together with a
    // CImWidgetDataHolder.
    return static_cast<CImWidget*>(widget)->ParseChunk(tag, block,
        static_cast<CImWidget::CImWidgetDataHolder*>(holder));
}

}

CImWidget::CImWidgetDataHolder::~CImWidgetDataHolder() = default;

CImWidget::CImWidget()
{
    type = kImWidgetType;
}

CImWidget::~CImWidget()
{
    // The image may be an entry of the list, and DropImage reads its pooled flag, so it goes
    // first, while the list still exists.
    DropImage();
    if (imageList && !imageList->pooled)
        delete imageList;
    imageList = nullptr;
}

void CImWidget::DropImage()
{
    if (image && !image->pooled)
        delete image;
    image = nullptr;
}

CImWidget* CImWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CImWidget, id, stream, directory);
}

CImWidget* CImWidget::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CImWidget, recordName, stream, directory);
}

// ---- reading ----

eResult CImWidget::ParseChunk(u32 tag, vCStream* block, CImWidgetDataHolder* holder)
{
    if (IsImageChunk(tag))
        return ParseImageChunk(tag, block, *holder, holder->imageName, holder->listName, kImWidgetChunkTexts);
    return CCoWidget::ParseChunk(tag, block, holder);
}

eResult CImWidget::ReadData(vCStream* stream)
{
    CImWidgetDataHolder holder;
    eResult result = ReadBlock(stream, ParseImageWidgetChunk, &holder);
    if (result != eSuccess)
        return result;
    return LoadNamedImage(holder, stream);
}

eResult CImWidget::LoadNamedImage(CImWidgetDataHolder& holder, vCStream* stream)
{
    LoadedImageTexts texts = { "ImWidget image load failed!", "ImWidget image load.", "ImWidget assign image failed.",
        "ImWidget image list load failed!", "ImWidget assign image list failed.",
        "ImWidget change image idx failed." };
    return LoadNamedImageInto<CImage, vCImageList>(*this, holder, holder.imageName, holder.listName, stream, texts);
}

// ---- image and list ----

eResult CImWidget::SizeToImage(u32 redraw)
{
    if (!image)
        return eSuccess;
    // Calls the base by name, passing over the override below and the OnSizeChanged call made
    // there.
    return CWidget::SetSize(image->width, image->height, redraw);
}

eResult CImWidget::SetImage(CImage* newImage, u32 sizeToImage, u32 redraw)
{
    return SetImageOf<CImage, CImNav>(*this, image, newImage, sizeToImage, redraw);
}

eResult CImWidget::SetImageList(vCImageList* list)
{
    return SetListOf(imageList, list);
}

eResult CImWidget::SetImageIndex(i32 index, u32 sizeToImage, u32 redraw)
{
    if (!imageList || index < 0 || index >= imageList->images.count)
        return eBadParameter;
    // Both indexes are set before SetImage and stay set if it fails. With four images, 0 to 3 are
    // taken and 4 is refused.
    imageIndex = index;
    imageList->current = index;
    return SetImage(imageList->images[index], sizeToImage, redraw);
}

eResult CImWidget::NextImage(u32 sizeToImage, u32 redraw)
{
    return NextImageOf(*this, imageList, sizeToImage, redraw);
}

u32 CImWidget::IsImageCompressed() const
{
    return IsCompressedOf(image);
}

eResult CImWidget::CompressImage()
{
    return CompressOf(image);
}

eResult CImWidget::DecompressImage()
{
    return DecompressOf(image);
}

// ---- surface ----

eResult CImWidget::SetSize(i32 w, i32 h, u32 redraw)
{
    eResult result = CWidget::SetSize(w, h, redraw);
    // Only a widget without a parent applies its surface rule from here; with one, the base result
    // is returned as it is.
    if (result != eSuccess || parent)
        return result;
    return OnSizeChanged();
}

eResult CImWidget::OnSizeChanged()
{
    return ApplySurfaceRule<CImage>(*this, image);
}

eResult CImWidget::MakeImageOwn()
{
    if (!image || (!image->pooled && !image->IsCompressed()))
        return eSuccess;
    // The new image gets the old one's size but not its pixels, so callers have to fill it. The
    // old one is dropped only once the new one is ready, so a failure leaves the widget as it was.
    CImage* own = new CImage(image->width, image->height);
    if (!own || !own->hasPixels) {
        delete own;
        return eOutOfMemory;
    }
    DropImage();
    image = own;
    return eSuccess;
}

eResult CImWidget::UpdateImage()
{
    if (!image)
        return eSuccess;
    eResult result = MakeImageOwn();
    if (result != eSuccess)
        return result;
    CImNav nav(image);
    if (!nav.locked)
        return eOutOfMemory;
    // The fill is forced opaque: a colour of 0x50606080 is written as 0xFF606080.
    nav.Fill(colour | 0xFF000000u);
    return eSuccess;
}

// ---- drawing ----

eResult CImWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (incoming == 0)
        return eSuccess;
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    if (!image)
        return CCoWidget::Render(clip, target, incoming);
    return DrawImageInto(*image, clip, target, incoming, opaqueBlit);
}

u32 CImWidget::HitTest(const CIntPoint& point)
{
    return HitTestImageOf(*this, image, point);
}

eResult CImWidget::RenderMask(CImage8* mask)
{
    return RenderMaskOf(*this, image, mask);
}

eResult CImWidget::UpdateEffect(CWidgetEffectBase* effect, u32 redraw)
{
    // Without an image there is nothing to build the effect from, but the finishing step still
    // runs.
    return FinishEffectUpdate(*this, image ? UpdateEffectFromImage(effect, *image) : eSuccess, redraw);
}

eResult CImWidget::RefreshEffects(u32 redraw)
{
    return RefreshEffectsOf(*this, redraw);
}

// ---- blending two images ----

eResult CImWidget::SetBlendedImage(CImage* a, CImage* b, f32 t, u32 refreshEffects, u32 redraw)
{
    // Rounds half away from zero: t = 0.5 gives 127.5 and so level 128. A t outside 0 to 1 is not
    // refused; it ends as a plain copy of a or b.
    f32 scaled = 255.0f * t;
    i32 level = i32(scaled >= 0.0f ? scaled + 0.5f : scaled - 0.5f);
    bool usable = a && a->hasPixels && b && b->hasPixels && image && image->hasPixels;
    if (!usable) {
        if (redraw)
            Blit();
        return eSuccess;
    }
    // The mix goes into the widget's own image, never into a list entry it
    // shows (possibly a or b themselves).
    if (image->pooled) {
        eResult result = MakeImageOwn();
        if (result != eSuccess)
            return result;
    }
    // Only the area common to all three is written: 100x80, 64x90 and 120x70 give 64x70.
    CIntRect area(0, 0, std::min({ image->width, a->width, b->width }),
        std::min({ image->height, a->height, b->height }));
    {
        // The navs live only in this block, so they are gone before the effects are updated from
        // the finished pixels.
        CImNav out(image, &area);
        CImNav navA(a, &area);
        CImNav navB(b, &area);
        if (!out.locked || !navA.locked || !navB.locked)
            return eOutOfMemory;
        // Spreads the level over 16 bits: 128 gives 32897, about 0.502 of 65536, and 255 would
        // give exactly 65536. The two ends are copied instead, so they match their source exactly.
        i64 w = 257 * i64(level) + 1;
        for (i32 y = 0; y < out.height; ++y) {
            CPixel* row = out.Row32(y);
            const CPixel* rowA = navA.Row32(y);
            const CPixel* rowB = navB.Row32(y);
            if (level <= 0)
                std::copy(rowA, rowA + out.width, row);
            else if (level >= 255)
                std::copy(rowB, rowB + out.width, row);
            else
                MixPixelRow(row, rowA, rowB, out.width, w);
        }
    }
    if (refreshEffects) {
        eResult result = UpdateAllEffects();
        if (result != eSuccess)
            return result;
    }
    InvalidateVisible(0);
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CImWidget::SetBlendedImageIndex(i32 indexA, i32 indexB, f32 t, u32 refreshEffects, u32 redraw)
{
    // Without a list the count is 0, so every index is out of range. A bad index leaves the image
    // alone and still returns success.
    i32 count = imageList ? imageList->images.count : 0;
    if (indexA < 0 || indexA >= count || indexB < 0 || indexB >= count) {
        if (redraw)
            Blit();
        return eSuccess;
    }
    imageList->current = indexA;
    return SetBlendedImage(imageList->images[indexA], imageList->images[indexB], t, refreshEffects, redraw);
}
