#include "Vorlik/Widgets/Kinds/ImageKindDrawing.h"

#include <cstring>

#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Pixels/PixelLanes.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"

namespace {

// The part of clip that lies inside the source and the target, in the
// widget's (and the source's) coordinates.
CIntRect DrawnArea(const CIntRect& clip, const CImageBase& source, const CImage& target)
{
    CIntRect area = clip;
    if (!area.Intersect(CIntRect(0, 0, source.width, source.height)))
        return CIntRect();
    CIntRect onTarget(-target.offsetX, -target.offsetY, target.width - target.offsetX,
        target.height - target.offsetY);
    if (!area.Intersect(onTarget))
        return CIntRect();
    return area;
}

// Hands fn(y, next) each row of area, where next() yields the row's pixels
// from left to right: read from the runs of a run-length image (the cursor
// set at the row's start), or from the plain pixels. False when the plain
// image cannot be opened.
template<typename Nav, typename Pixel, typename Image, typename Fn>
bool ForEachSourceRow(Image& source, const CIntRect& area, Fn fn)
{
    if (source.IsCompressed()) {
        auto* rle = source.rle;
        for (i32 y = 0; y < area.Height(); ++y) {
            rle->SetCursor(u32(area.left), area.top + y);
            fn(y, [rle]() { return Pixel(rle->ReadNext()); });
        }
        return true;
    }
    i32 savedX = source.offsetX;
    i32 savedY = source.offsetY;
    source.offsetX = source.offsetY = 0;
    bool opened = false;
    {
        Nav nav(&source, &area);
        opened = nav.locked != 0;
        for (i32 y = 0; opened && y < nav.height; ++y) {
            const Pixel* row = reinterpret_cast<const Pixel*>(nav.Row(y));
            fn(y, [&row]() { return *row++; });
        }
    }
    source.offsetX = savedX;
    source.offsetY = savedY;
    return opened;
}

// One pixel at its weight: skipped at 0, copied at 255, blended between.
inline void PutWeighted(CPixel* dst, CPixel p, u32 weight, bool defaultBlend)
{
    if (weight == 0)
        return;
    if (weight >= 255)
        *dst = p;
    else if (defaultBlend)
        *dst = MovePixelColourToward(*dst, p, weight);
    else
        WidgetBlendHook(dst, weight, &p);
}

// Runs fn on a mask whose drawing offset is set aside, so its corner is
// addressed whatever the offset.
template<typename Fn>
eResult AtMaskCorner(CImage8* mask, Fn fn)
{
    i32 savedX = mask->offsetX;
    i32 savedY = mask->offsetY;
    mask->offsetX = mask->offsetY = 0;
    eResult result = fn();
    mask->offsetX = savedX;
    mask->offsetY = savedY;
    return result;
}

}

eResult DrawImageInto(CImage& source, const CIntRect& clip, CImage* target, u32 opacity, u32 opaqueBlit)
{
    CIntRect area = DrawnArea(clip, source, *target);
    if (area.IsEmpty())
        return eSuccess;
    CImNav dst(target, &area);
    if (!dst.locked)
        return eOutOfMemory;
    // The installed blend is called in line; any other through the hook.
    const bool defaultBlend = WidgetBlendHook == BlendPixel;
    bool opened = ForEachSourceRow<CImNav, CPixel>(source, area, [&](i32 y, auto next) {
        CPixel* out = dst.Row32(y);
        if (opaqueBlit) {
            for (i32 x = 0; x < dst.width; ++x)
                out[x] = next();
            return;
        }
        for (i32 x = 0; x < dst.width; ++x) {
            CPixel p = next();
            PutWeighted(out + x, p, ((p >> 24) * (opacity + 1)) >> 8, defaultBlend);
        }
    });
    return opened ? eSuccess : eOutOfMemory;
}

eResult DrawMaskInto(CImage8& mask, CPixel colour, const CIntRect& clip, CImage* target, u32 opacity)
{
    CIntRect area = DrawnArea(clip, mask, *target);
    if (area.IsEmpty())
        return eSuccess;
    CImNav dst(target, &area);
    if (!dst.locked)
        return eOutOfMemory;
    const bool defaultBlend = WidgetBlendHook == BlendPixel;
    const u32 scaledColour = colour >> 8;
    bool opened = ForEachSourceRow<CImNav8, u8>(mask, area, [&](i32 y, auto next) {
        CPixel* out = dst.Row32(y);
        for (i32 x = 0; x < dst.width; ++x) {
            u32 m = next();
            u32 alpha = (scaledColour * (m + 1)) >> 24;
            CPixel p = PixelWithAlpha(colour, alpha);
            PutWeighted(out + x, p, (alpha * (opacity + 1)) >> 8, defaultBlend);
        }
    });
    return opened ? eSuccess : eOutOfMemory;
}

bool ImageAlphaAt(CImage& image, const CIntPoint& point, u32& alpha)
{
    CIntRect one(point.x, point.y, point.x + 1, point.y + 1);
    return ForEachSourceRow<CImNav, CPixel>(image, one, [&](i32, auto next) { alpha = PixelAlpha(next()); });
}

bool MaskByteAt(CImage8& mask, const CIntPoint& point, u32& value)
{
    CIntRect one(point.x, point.y, point.x + 1, point.y + 1);
    return ForEachSourceRow<CImNav8, u8>(mask, one, [&](i32, auto next) { value = next(); });
}

eResult FillMaskCorner(CImage8* mask, i32 width, i32 height, u8 value)
{
    CIntRect area(0, 0, std::min(mask->width, width), std::min(mask->height, height));
    if (area.IsEmpty())
        return eSuccess;
    return AtMaskCorner(mask, [&]() {
        CImNav8 nav(mask, &area);
        if (!nav.locked)
            return eOutOfMemory;
        nav.Fill(value);
        return eSuccess;
    });
}

eResult CopyAlphaIntoMask(CImage& image, CImage8* mask, const CIntRect& area)
{
    return AtMaskCorner(mask, [&]() {
        CImNav8 out(mask, &area);
        if (!out.locked)
            return eOutOfMemory;
        bool opened = ForEachSourceRow<CImNav, CPixel>(image, area, [&](i32 y, auto next) {
            u8* row = out.Row8(y);
            for (i32 x = 0; x < out.width; ++x)
                row[x] = u8(PixelAlpha(next()));
        });
        return opened ? eSuccess : eOutOfMemory;
    });
}

eResult CopyMaskIntoMask(CImage8& source, CImage8* mask, const CIntRect& area)
{
    return AtMaskCorner(mask, [&]() {
        CImNav8 out(mask, &area);
        if (!out.locked)
            return eOutOfMemory;
        bool opened = ForEachSourceRow<CImNav8, u8>(source, area, [&](i32 y, auto next) {
            u8* row = out.Row8(y);
            for (i32 x = 0; x < out.width; ++x)
                row[x] = next();
        });
        return opened ? eSuccess : eOutOfMemory;
    });
}

eResult UpdateEffectFromImage(CWidgetEffectBase* effect, CImage& image)
{
    if (!image.IsCompressed())
        return effect->Update(&image);
    CImage decoded(image.width, image.height);
    if (!decoded.hasPixels)
        return eOutOfMemory;
    CIntRect whole(0, 0, image.width, image.height);
    ForEachSourceRow<CImNav, CPixel>(image, whole, [&](i32 y, auto next) {
        CPixel* row = decoded.PixelRow(y);
        for (i32 x = 0; x < decoded.width; ++x)
            row[x] = next();
    });
    return effect->Update(&decoded);
}

eResult UpdateEffectFromMask(CWidgetEffectBase* effect, CImage8& mask, CPixel colour)
{
    CImage tinted(mask.width, mask.height);
    if (!tinted.hasPixels)
        return eOutOfMemory;
    CIntRect whole(0, 0, mask.width, mask.height);
    bool opened = ForEachSourceRow<CImNav8, u8>(mask, whole, [&](i32 y, auto next) {
        CPixel* row = tinted.PixelRow(y);
        for (i32 x = 0; x < tinted.width; ++x)
            row[x] = PixelWithAlpha(colour, next());
    });
    if (!opened)
        return eOutOfMemory;
    return effect->Update(&tinted);
}
