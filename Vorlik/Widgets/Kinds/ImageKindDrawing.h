#pragma once

#include <algorithm>

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/ImageChunks.h"

class CWidgetEffectBase;

// What the image and mask widgets share: their loading, their image and list
// ownership, their surface rule, and their drawing from plain pixels or from
// runs. The 32-bit and 8-bit widgets differ only in the image class.

// ---- drawing (ImageKindDrawing.cpp) ----

// The image over the part of clip (widget coordinates, which are the
// image's) that lies inside it and the target: copied with Opaque Blit,
// otherwise each pixel at weight (alpha × (opacity + 1)) >> 8 through
// WidgetBlendHook. A run-length image is read from its runs.
eResult DrawImageInto(CImage& source, const CIntRect& clip, CImage* target, u32 opacity, u32 opaqueBlit);
// The colour through the mask: each byte m gives the colour's alpha scaled
// by m + 1, then weighted by the opacity as above.
eResult DrawMaskInto(CImage8& mask, CPixel colour, const CIntRect& clip, CImage* target, u32 opacity);

// The alpha (or mask byte) at a point inside the image; false when it cannot
// be read.
bool ImageAlphaAt(CImage& image, const CIntPoint& point, u32& alpha);
bool MaskByteAt(CImage8& mask, const CIntPoint& point, u32& value);

// The silhouette written into the top-left area of an 8-bit mask, whatever
// the mask's drawing offset: a constant, the image's alpha, or the bytes of
// another mask.
eResult FillMaskCorner(CImage8* mask, i32 width, i32 height, u8 value);
eResult CopyAlphaIntoMask(CImage& image, CImage8* mask, const CIntRect& area);
eResult CopyMaskIntoMask(CImage8& source, CImage8* mask, const CIntRect& area);

// The effect rebuilt from the image (a decoded copy of a run-length one), or
// from a 32-bit image of the colour with the mask's bytes as its alpha.
eResult UpdateEffectFromImage(CWidgetEffectBase* effect, CImage& image);
eResult UpdateEffectFromMask(CWidgetEffectBase* effect, CImage8& mask, CPixel colour);

// The two image classes under one name, so the widgets' shared steps below
// pick the 32-bit or 8-bit form by overload.
inline bool SilhouetteValueAt(CImage& image, const CIntPoint& point, u32& value)
{
    return ImageAlphaAt(image, point, value);
}

inline bool SilhouetteValueAt(CImage8& mask, const CIntPoint& point, u32& value)
{
    return MaskByteAt(mask, point, value);
}

inline eResult CopySilhouetteIntoMask(CImage& image, CImage8* mask, const CIntRect& area)
{
    return CopyAlphaIntoMask(image, mask, area);
}

inline eResult CopySilhouetteIntoMask(CImage8& source, CImage8* mask, const CIntRect& area)
{
    return CopyMaskIntoMask(source, mask, area);
}

// A hit wherever the widget has no threshold; otherwise where the image's
// alpha (or mask byte) at the point reaches it.
template<typename Image, typename Widget>
u32 HitTestImageOf(const Widget& widget, Image* slot, const CIntPoint& point)
{
    if (widget.opaqueThreshold == 0)
        return 1;
    if (!slot || point.x < 0 || point.y < 0 || point.x >= slot->width || point.y >= slot->height)
        return 0;
    u32 value = 0;
    if (!SilhouetteValueAt(*slot, point, value))
        return 0;
    return value >= widget.opaqueThreshold ? 1 : 0;
}

// The widget's silhouette: its whole rectangle with Opaque Blit, else the
// image's alpha (or mask bytes) over the part both cover, else the colour
// widget's.
template<typename Image, typename Widget>
eResult RenderMaskOf(Widget& widget, Image* slot, CImage8* into)
{
    if (!into || !into->hasPixels || into->IsCompressed())
        return eSuccess;
    if (widget.opaqueBlit)
        return FillMaskCorner(into, widget.GetWidth(), widget.GetHeight(), 255);
    if (slot && slot->hasPixels) {
        CIntRect area(0, 0, std::min(into->width, slot->width), std::min(into->height, slot->height));
        if (!area.IsEmpty())
            return CopySilhouetteIntoMask(*slot, into, area);
    }
    return widget.CCoWidget::RenderMask(into);
}

// After an effect is rebuilt (rebuilt is its result): the effect area and
// the visible part brought up to date, unless the rebuild failed.
template<typename Widget>
eResult FinishEffectUpdate(Widget& widget, eResult rebuilt, u32 redraw)
{
    if (rebuilt != eSuccess)
        return rebuilt;
    widget.RecalcEffectArea();
    widget.InvalidateVisible(redraw);
    return eSuccess;
}

template<typename Widget>
eResult RefreshEffectsOf(Widget& widget, u32 redraw)
{
    eResult result = widget.UpdateAllEffects();
    if (result != eSuccess)
        return result;
    widget.InvalidateVisible(redraw);
    return eSuccess;
}

// ---- ownership and loading ----

template<typename Image>
void DropUnpooled(Image*& slot)
{
    if (slot && !slot->pooled)
        delete slot;
    slot = nullptr;
}

template<typename List>
eResult SetListOf(List*& slot, List* list)
{
    if (!list)
        return eBadParameter;
    if (slot && slot != list && !slot->pooled)
        delete slot;
    slot = list;
    return eSuccess;
}

// The list's next image after its current one, back to the first past the
// end; a list of fewer than two images has none.
template<typename List, typename Widget>
eResult NextImageOf(Widget& widget, List* list, u32 sizeToImage, u32 redraw)
{
    if (!list || list->images.count < 2)
        return eBadParameter;
    i32 next = list->current + 1;
    if (next >= list->images.count || next < 0)
        next = 0;
    return widget.SetImageIndex(next, sizeToImage, redraw);
}

template<typename Image>
u32 IsCompressedOf(const Image* slot)
{
    return slot && slot->IsCompressed() ? 1 : 0;
}

template<typename Image>
eResult CompressOf(Image* slot)
{
    return slot && !slot->IsCompressed() ? slot->Compress() : eSuccess;
}

template<typename Image>
eResult DecompressOf(Image* slot)
{
    return slot && slot->IsCompressed() ? slot->Decompress() : eSuccess;
}

// Resamples a plain or run-length image over the whole of a plain one.
template<typename Nav, typename Image>
eResult ResampleWhole(Image* into, Image* from)
{
    Nav dst(into);
    if (!dst.locked)
        return eOutOfMemory;
    if (from->IsCompressed())
        return ResampleRLEBilinear(&dst, from, 0);
    Nav src(from);
    if (!src.locked)
        return eOutOfMemory;
    return ResampleNavBilinear(&dst, &src, 0);
}

template<typename Image, typename Nav, typename Widget>
eResult SetImageOf(Widget& widget, Image*& slot, Image* given, u32 sizeToImage, u32 redraw)
{
    if (!given || !given->hasPixels)
        return eBadParameter;
    if (slot != given)
        DropUnpooled(slot);
    if (!widget.imageFlag) {
        slot = given;
        if (sizeToImage)
            return widget.SizeToImage(redraw);
    } else {
        Image* own = new Image(widget.GetWidth(), widget.GetHeight());
        slot = own;
        if (!own || !own->hasPixels)
            return eOutOfMemory;
        eResult result = ResampleWhole<Nav>(own, given);
        if (result != eSuccess)
            return result;
        if (!given->pooled)
            delete given;
    }
    if (widget.visible)
        widget.Invalidate(0);
    if (redraw)
        widget.Blit();
    return eSuccess;
}

// The surface rule: an image of the widget's pixel size, made when missing
// and made anew when the size differs. An image that a pool or a list holds
// is shown by other holders too, so it is left as it is and the widget takes
// an image of its own instead.
template<typename Image, typename Widget>
eResult ApplySurfaceRule(Widget& widget, Image*& slot)
{
    i32 w = widget.GetWidth();
    i32 h = widget.GetHeight();
    if (w < 1 || h < 1)
        return eSuccess;
    if (slot && slot->width == w && slot->height == h)
        return eSuccess;
    if (!slot || slot->pooled) {
        Image* own = new Image(w, h);
        slot = own;
        if (!own || !own->hasPixels)
            return eOutOfMemory;
        return widget.UpdateImage();
    }
    eResult result = slot->SetSize(w, h);
    if (result != eSuccess)
        return result;
    return widget.UpdateImage();
}

struct LoadedImageTexts {
    const char* imageLoadFailed;
    const char* sharedImageLoad;
    const char* assignImageFailed;
    const char* listLoadFailed;
    const char* assignListFailed;
    const char* listIndexFailed;
};

// After the block: the named image (private, or the pool's shared object)
// or else the named list, each applied and optionally sized to.
template<typename Image, typename List, typename Widget>
eResult LoadNamedImageInto(Widget& widget, const ImageChunkFields& fields, const vCString& imageName,
    const vCString& listName, vCStream* stream, const LoadedImageTexts& texts)
{
    if (!imageName.IsEmpty()) {
        Image* loaded = nullptr;
        if (!fields.shared) {
            loaded = Image::CreateFromRes(imageName, stream, nullptr);
            if (!loaded) {
                ReportError(eCreateFailed, texts.imageLoadFailed);
                return eResReadError;
            }
        } else {
            loaded = Image::GetPooledFromRes(imageName, stream, nullptr);
            if (!loaded) {
                ReportError(eResNotFound, texts.sharedImageLoad);
                return eResReadError;
            }
        }
        eResult result = widget.SetImage(loaded, 0, 0);
        if (result != eSuccess) {
            ReportError(eCreateFailed, texts.assignImageFailed);
            if (!loaded->pooled && widget.GetImage() != loaded)
                delete loaded;
            return result;
        }
        if (fields.compress) {
            result = widget.CompressImage();
            if (result != eSuccess)
                return result;
        }
        if (fields.sizeToImage)
            widget.SizeToImage(0);
        return eSuccess;
    }
    if (listName.IsEmpty())
        return eSuccess;
    List* list = List::CreateFromRes(listName, stream, nullptr);
    if (!list) {
        ReportError(eCreateFailed, texts.listLoadFailed);
        return eResReadError;
    }
    eResult result = widget.SetImageList(list);
    if (result != eSuccess) {
        ReportError(eCreateFailed, texts.assignListFailed);
        delete list;
        return result;
    }
    result = widget.SetImageIndex(fields.listIndex, 0, 0);
    if (result != eSuccess) {
        ReportError(eCreateFailed, texts.listIndexFailed);
        return result;
    }
    if (fields.sizeToImage)
        widget.SizeToImage(0);
    return eSuccess;
}
