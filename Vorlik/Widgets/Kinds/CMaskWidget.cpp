/*
 * Paints a widget's colour through an 8-bit mask, and covers loading, replacing, filling, drawing
 * and hit testing that mask. ReadData gathers the block's chunks in a holder first, and only once
 * the block is read is the mask or list it names loaded and assigned. Much of the work goes to
 * helpers shared with other image kinds, which are handed the mask, the colour or the list to work
 * on. Whoever writes into the mask must first make sure that no other holder shows it, as
 * UpdateImage does.
 */
#include "Vorlik/Widgets/Kinds/CMaskWidget.h"

#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Imaging/Resources/vCImageList8.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Kinds/ImageKindDrawing.h"

namespace {

// The casts are unchecked, so this may only be passed to a ReadBlock call made on a CMaskWidget
// with a CMaskWidgetDataHolder, as ReadData does.
eResult ParseMaskWidgetChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CMaskWidget*>(widget)->ParseChunk(tag, block,
        static_cast<CMaskWidget::CMaskWidgetDataHolder*>(holder));
}

const LoadedImageTexts kMaskLoadTexts = { "MaskWidget image load failed!", "MaskWidget image load.",
    "MaskWidget assign image failed.", "MaskWidget image list load failed!", "MaskWidget assign image list failed.",
    "MaskWidget change image idx failed." };

}

CMaskWidget::CMaskWidgetDataHolder::~CMaskWidgetDataHolder() = default;

CMaskWidget::CMaskWidget()
{
    type = kMaskWidgetType;
}

CMaskWidget::~CMaskWidget()
{
    // The mask may be an entry of the list, set by SetImageIndex, so it is let go while the list
    // still exists.
    DropUnpooled(mask);
    if (imageList && !imageList->pooled)
        delete imageList;
    imageList = nullptr;
}

CMaskWidget* CMaskWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CMaskWidget, id, stream, directory);
}

CMaskWidget* CMaskWidget::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CMaskWidget, recordName, stream, directory);
}

eResult CMaskWidget::ParseChunk(u32 tag, vCStream* block, CMaskWidgetDataHolder* holder)
{
    // Image chunks only fill the holder here; every other tag goes on to the colour widget's
    // parser.
    if (IsImageChunk(tag))
        return ParseImageChunk(tag, block, *holder, holder->imageName, holder->listName, kMaskWidgetChunkTexts);
    return CCoWidget::ParseChunk(tag, block, holder);
}

eResult CMaskWidget::ReadData(vCStream* stream)
{
    CMaskWidgetDataHolder holder;
    eResult result = ReadBlock(stream, ParseMaskWidgetChunk, &holder);
    if (result != eSuccess)
        return result;
    return LoadNamedImageInto<CImage8, vCImageList8>(*this, holder, holder.imageName, holder.listName, stream,
        kMaskLoadTexts);
}

eResult CMaskWidget::SizeToImage(u32 redraw)
{
    if (!mask)
        return eSuccess;
    return CWidget::SetSize(mask->width, mask->height, redraw);
}

eResult CMaskWidget::SetImage(CImage8* newMask, u32 sizeToImage, u32 redraw)
{
    return SetImageOf<CImage8, CImNav8>(*this, mask, newMask, sizeToImage, redraw);
}

eResult CMaskWidget::SetImageList(vCImageList8* list)
{
    return SetListOf(imageList, list);
}

eResult CMaskWidget::SetImageIndex(i32 index, u32 sizeToImage, u32 redraw)
{
    // With three images the indexes 0 to 2 pass; 3, a negative index or a missing list is refused
    // before the list is touched.
    if (!imageList || index < 0 || index >= imageList->images.count)
        return eBadParameter;
    imageList->current = index;
    return SetImage(imageList->images[index], sizeToImage, redraw);
}

eResult CMaskWidget::NextImage(u32 sizeToImage, u32 redraw)
{
    return NextImageOf(*this, imageList, sizeToImage, redraw);
}

i32 CMaskWidget::GetImageIndex() const
{
    return imageList ? imageList->current : 0;
}

u32 CMaskWidget::IsImageCompressed() const
{
    return IsCompressedOf(mask);
}

eResult CMaskWidget::CompressImage()
{
    return CompressOf(mask);
}

eResult CMaskWidget::DecompressImage()
{
    return DecompressOf(mask);
}

eResult CMaskWidget::OnSizeChanged()
{
    return ApplySurfaceRule<CImage8>(*this, mask);
}

eResult CMaskWidget::UpdateImage()
{
    if (!mask)
        return eSuccess;
    // Only a mask of its own is filled: a pooled or listed one is shown by
    // others too.
    if (mask->pooled || mask->IsCompressed()) {
        // The new mask is made in full before the old one is let go, so running out of memory
        // leaves the widget with the mask it had.
        CImage8* own = new CImage8(mask->width, mask->height);
        if (!own || !own->hasPixels) {
            delete own;
            return eOutOfMemory;
        }
        DropUnpooled(mask);
        mask = own;
    }
    CImNav8 nav(mask);
    if (!nav.locked)
        return eOutOfMemory;
    // Only the alpha goes into the mask: a colour of alpha 128 sets every byte to 128, whatever
    // its red, green and blue.
    nav.Fill(u8(PixelAlpha(colour)));
    return eSuccess;
}

eResult CMaskWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    // Tested before the target, so a fully transparent draw succeeds even with a null target.
    if (incoming == 0)
        return eSuccess;
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    // Opaque Blit and a missing mask both draw as the colour widget: the
    // first fills the clip opaque whatever the mask.
    if (opaqueBlit || !mask)
        return CCoWidget::Render(clip, target, incoming);
    return DrawMaskInto(*mask, colour, clip, target, incoming);
}

u32 CMaskWidget::HitTest(const CIntPoint& point)
{
    return HitTestImageOf(*this, mask, point);
}

eResult CMaskWidget::RenderMask(CImage8* into)
{
    return RenderMaskOf(*this, mask, into);
}

eResult CMaskWidget::UpdateEffect(CWidgetEffectBase* effect, u32 redraw)
{
    // Without a mask there is no shape to build the effect from, but the finishing step still
    // runs, with a success result.
    return FinishEffectUpdate(*this, mask ? UpdateEffectFromMask(effect, *mask, colour) : eSuccess, redraw);
}

eResult CMaskWidget::RefreshEffects(u32 redraw)
{
    return RefreshEffectsOf(*this, redraw);
}
