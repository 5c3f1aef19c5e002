#include "Vorlik/Widgets/Kinds/ImageKindDrawing.h"

#include <cstring>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Hands span(values, n, repeat) the next count pixels of a run-length
// image from its cursor, a run (or the part of one) at a time: a repeat
// span is one value standing for n pixels. Advances the cursor as n calls
// of ReadNext would.
template<typename RLE, typename Span>
void WalkRuns(RLE& rle, i32 count, Span span)
{
    using T = std::remove_reference_t<decltype(*rle.pos)>;
    constexpr u32 kTop = 8 * sizeof(T) - 1;
    constexpr T kMask = T((T(1) << kTop) - 1);
    if (!rle.encoded) {
        span(rle.pos, count, false);
        rle.pos += count;
        return;
    }
    while (count > 0) {
        i32 n = std::min(count, rle.remaining);
        span(rle.pos, n, !rle.literal);
        if (rle.literal)
            rle.pos += n;
        count -= n;
        rle.remaining -= n;
        if (rle.remaining == 0) {
            if (!rle.literal)
                ++rle.pos;
            T header = *rle.pos++;
            rle.remaining = i32(header & kMask);
            rle.literal = u32(header >> kTop);
        }
    }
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


#ifdef __SSE2__
// Four pixels of the installed blend at once, in 16-bit lanes: each colour
// channel becomes (d × (256 - w) + (s + 1) × w) >> 8, which stays below
// 65536 for w <= 255, and alpha keeps d's (its lane has weight 0); pixels of
// weight 255 or more take s whole, as the blend does. The test proves it
// equal to the blend called per pixel.
inline __m128i BlendFour(__m128i d, __m128i s, const u32 w[4])
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_setr_epi16(1, 1, 1, 0, 1, 1, 1, 0);
    const __m128i full = _mm_set1_epi16(256);
    __m128i wLow = _mm_setr_epi16(i16(w[0]), i16(w[0]), i16(w[0]), 0, i16(w[1]), i16(w[1]), i16(w[1]), 0);
    __m128i wHigh = _mm_setr_epi16(i16(w[2]), i16(w[2]), i16(w[2]), 0, i16(w[3]), i16(w[3]), i16(w[3]), 0);
    __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, wLow)),
        _mm_mullo_epi16(_mm_add_epi16(_mm_unpacklo_epi8(s, zero), one), wLow));
    __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, wHigh)),
        _mm_mullo_epi16(_mm_add_epi16(_mm_unpackhi_epi8(s, zero), one), wHigh));
    __m128i mixed = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
    __m128i whole = _mm_setr_epi32(w[0] >= 255 ? -1 : 0, w[1] >= 255 ? -1 : 0, w[2] >= 255 ? -1 : 0,
        w[3] >= 255 ? -1 : 0);
    return _mm_or_si128(_mm_and_si128(whole, s), _mm_andnot_si128(whole, mixed));
}
#endif

// Plain pixels at their weights; with the installed blend four at a time,
// groups that are all transparent passed over and all opaque copied.
void DrawPlainRow(CPixel* out, const CPixel* in, i32 width, u32 opacity, bool defaultBlend)
{
    i32 x = 0;
#ifdef __SSE2__
    if (defaultBlend) {
        for (; x + 4 <= width; x += 4) {
            u32 w[4];
            u32 all = 255;
            u32 any = 0;
            for (int i = 0; i < 4; ++i) {
                w[i] = ((in[x + i] >> 24) * (opacity + 1)) >> 8;
                all &= w[i];
                any |= w[i];
            }
            if (any == 0)
                continue;
            if (all == 255) {
                std::copy(in + x, in + x + 4, out + x);
                continue;
            }
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), BlendFour(d, s, w));
        }
    }
#endif
    for (; x < width; ++x)
        PutWeighted(out + x, in[x], ((in[x] >> 24) * (opacity + 1)) >> 8, defaultBlend);
}

// A run-length image drawn a run at a time: a repeated pixel is weighed
// once and then skipped, filled or blended over its whole run.
eResult DrawRunsInto(CRLE& rle, const CIntRect& area, const CImNav& dst, u32 opacity, u32 opaqueBlit,
    bool defaultBlend)
{
    for (i32 y = 0; y < dst.height; ++y) {
        rle.SetCursor(u32(area.left), area.top + y);
        CPixel* out = dst.Row32(y);
        WalkRuns(rle, dst.width, [&](const CPixel* values, i32 n, bool repeat) {
            if (opaqueBlit) {
                if (repeat)
                    std::fill(out, out + n, values[0]);
                else
                    std::copy(values, values + n, out);
            } else if (repeat) {
                CPixel p = values[0];
                u32 weight = ((p >> 24) * (opacity + 1)) >> 8;
                if (weight >= 255)
                    std::fill(out, out + n, p);
                else if (weight > 0) {
                    for (i32 x = 0; x < n; ++x)
                        PutWeighted(out + x, p, weight, defaultBlend);
                }
            } else {
                for (i32 x = 0; x < n; ++x)
                    PutWeighted(out + x, values[x], ((values[x] >> 24) * (opacity + 1)) >> 8, defaultBlend);
            }
            out += n;
        });
    }
    return eSuccess;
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
    if (source.IsCompressed())
        return DrawRunsInto(*source.rle, area, dst, opacity, opaqueBlit, defaultBlend);
    i32 savedX = source.offsetX;
    i32 savedY = source.offsetY;
    source.offsetX = source.offsetY = 0;
    eResult result = eSuccess;
    {
        CImNav from(&source, &area);
        if (!from.locked)
            result = eOutOfMemory;
        for (i32 y = 0; result == eSuccess && y < dst.height; ++y) {
            if (opaqueBlit)
                std::copy(from.Row32(y), from.Row32(y) + dst.width, dst.Row32(y));
            else
                DrawPlainRow(dst.Row32(y), from.Row32(y), dst.width, opacity, defaultBlend);
        }
    }
    source.offsetX = savedX;
    source.offsetY = savedY;
    return result;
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
