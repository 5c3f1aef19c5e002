/*
 * Blends a layer, either an image or one constant colour, over a base and writes the result to a
 * destination, using integer arithmetic only. The channel functions hold the blend formulas, and
 * the mode structs lift them to whole pixels. The templated loops run one mode over the area that
 * all the navigators share, so the mode is fixed at compile time rather than chosen per pixel. The
 * image forms lock their images and then use the same loops as the navigator forms. The layer's
 * alpha sets the strength of the blend.
 */
#include "Vorlik/Imaging/Filters/ImageCompose.h"

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelLanes.h"

namespace {

// One colour channel: b of the base, l of the layer, la the layer's alpha.
// Each formula is written so that it never goes negative where a floor
// division is meant, so unsigned shifts floor exactly as required.

// b + floor((t - b) × la / 256) for a target t in 0..255.
u32 TowardTarget(u32 b, u32 target, u32 la)
{
    // The sum equals 256 × b + (t - b) × la, so it stays positive even when t is below b. A rising
    // blend stops short of its target: b = 100, t = 200, la = 255 gives 51100 >> 8 = 199.
    return (b * (256 - la) + target * la) >> 8;
}

// The subtracted part is at most b × 256 × 255, less than 65536 × b, so the unsigned difference
// cannot wrap. The floor makes a full-alpha white layer lower a non-zero b by one: 255 becomes
// 254.
u32 MultiplyChannel(u32 b, u32 l, u32 la)
{
    return (65536 * b - b * (256 - l) * la) >> 16;
}

// The added part is below (256 - b) × 65536, so the result never passes 255 and needs no clamp.
u32 ScreenChannel(u32 b, u32 l, u32 la)
{
    return (65536 * b + (256 - b) * (l + 1) * la) >> 16;
}

// b - floor(((128 - l) × (la + 1) + 1) × q / 32768), q = b - floor(b(b + 1)
// / 256). The correction can be negative either way, so it is floored with
// an arithmetic shift.
u32 SoftLightChannel(u32 b, u32 l, u32 la)
{
    // q is 0 at b = 0 and b = 255 and peaks near the middle (64 at b = 128), so black and white
    // stay fixed.
    i32 q = i32(b) - i32((b * (b + 1)) >> 8);
    // At l = 128, k is 1 and the correction floors to 0, so this grey leaves the base alone at
    // every alpha.
    i32 k = (128 - i32(l)) * i32(la + 1) + 1;
    return u32(i32(b) - ((k * q) >> 15));
}

u32 TintChannel(u32 b, u32 l, u32 la)
{
    u32 t = (b * (l + 1)) >> 8;
    // t never exceeds b, so blending at la = 255 would land on t as well; the branch only saves
    // work.
    return la == 255 ? t : TowardTarget(b, t, la);
}

// This is the tint formula applied to the inverted channels, with the result inverted back.
u32 ScreenTintChannel(u32 b, u32 l, u32 la)
{
    u32 s = ((256 - l) * (255 - b)) >> 8;
    if (la == 255)
        return 255 - s;
    u32 inverse = 255 - b;
    // Blending the inverses turns the floor into rounding up: b = 100, l = 255, la = 128 gives 255
    // - 77 = 178, where a direct blend toward 255 gives 177.
    return 255 - TowardTarget(inverse, s, la);
}

u32 OverlayChannel(u32 b, u32 l, u32 la)
{
    // The base, not the layer, picks the branch. Both stay within 0..255, since 127 × 256 >> 7 is
    // 254.
    u32 o = b < 128 ? (b * (l + 1)) >> 7 : 255 - (((256 - l) * (255 - b)) >> 7);
    // Here the full-alpha case matters: o can lie above b, and TowardTarget would then return o -
    // 1.
    return la == 255 ? o : TowardTarget(b, o, la);
}

// Alpha comes from the base, and the mask on each result keeps a channel from spilling into its
// neighbour.
template<u32 (*Channel)(u32, u32, u32)>
CPixel PerChannel(CPixel base, CPixel layer, u32 la)
{
    CPixel out = base & kPixelAlphaMask;
    for (u32 shift = 0; shift < 24; shift += 8)
        out |= (Channel((base >> shift) & 0xFF, (layer >> shift) & 0xFF, la) & 0xFF) << shift;
    return out;
}

// Each mode as a whole-pixel operation. All but soft light leave the base as
// it is where the layer is transparent.
struct NormalMode {
    static CPixel Pixel(CPixel base, CPixel layer)
    {
        u32 la = PixelAlpha(layer);
        if (la == 0)
            return base;
        // An opaque layer replaces the colour only, so a translucent base stays translucent.
        if (la == 255)
            return (layer & kPixelColourMask) | (base & kPixelAlphaMask);
        return MovePixelColourToward(base, layer, la);
    }
};

template<u32 (*Channel)(u32, u32, u32)>
struct SkipClearMode {
    static CPixel Pixel(CPixel base, CPixel layer)
    {
        u32 la = PixelAlpha(layer);
        // The formulas used here all give back b at la = 0, so this return just skips the
        // arithmetic.
        if (la == 0)
            return base;
        return PerChannel<Channel>(base, layer, la);
    }
};

// No early return for clear layers, because la + 1 is still 1 at alpha 0: b = 128, l = 255 gives
// 129.
struct SoftLightMode {
    static CPixel Pixel(CPixel base, CPixel layer) { return PerChannel<SoftLightChannel>(base, layer, PixelAlpha(layer)); }
};

using MultiplyMode = SkipClearMode<MultiplyChannel>;
using ScreenMode = SkipClearMode<ScreenChannel>;
using TintMode = SkipClearMode<TintChannel>;
using ScreenTintMode = SkipClearMode<ScreenTintChannel>;
using OverlayMode = SkipClearMode<OverlayChannel>;

bool IsUsable(const CImNav* nav)
{
    return nav && nav->locked && nav->pixels;
}

// Hands out writable pixels even from a const navigator; callers keep layer and base rows const
// themselves.
CPixel* Row32(const CImNav* nav, i32 y)
{
    return reinterpret_cast<CPixel*>(nav->Row(y));
}

i32 Smallest(i32 a, i32 b)
{
    return a < b ? a : b;
}

template<typename Mode>
eResult ComposeLayerNav(CImNav* dst, CImNav* layer, CImNav* base)
{
    if (!IsUsable(dst) || !IsUsable(layer) || !IsUsable(base))
        return eBadParameter;
    // Only the common top-left area is written. Destination pixels beyond it keep their values,
    // and an empty area counts as success.
    i32 width = Smallest(dst->width, Smallest(layer->width, base->width));
    i32 height = Smallest(dst->height, Smallest(layer->height, base->height));
    for (i32 y = 0; y < height; ++y) {
        CPixel* out = Row32(dst, y);
        const CPixel* l = Row32(layer, y);
        const CPixel* b = Row32(base, y);
        // Both inputs at x are read before the output at x is written, so dst may be the same
        // navigator as base or layer.
        for (i32 x = 0; x < width; ++x)
            out[x] = Mode::Pixel(b[x], l[x]);
    }
    return eSuccess;
}

template<typename Mode>
eResult ComposeColourNavWith(CImNav* dst, const CPixel* colour, CImNav* base)
{
    if (!IsUsable(dst) || !IsUsable(base) || !colour)
        return eBadParameter;
    // Copied before the loop, so the colour stays constant even if it points into the destination.
    CPixel layer = *colour;
    i32 width = Smallest(dst->width, base->width);
    i32 height = Smallest(dst->height, base->height);
    for (i32 y = 0; y < height; ++y) {
        CPixel* out = Row32(dst, y);
        const CPixel* b = Row32(base, y);
        for (i32 x = 0; x < width; ++x)
            out[x] = Mode::Pixel(b[x], layer);
    }
    return eSuccess;
}

bool HasPlainPixels(const CImage* image)
{
    return image && image->hasPixels;
}

template<typename Mode>
eResult ComposeImages(CImage* dst, CImage* layer, CImage* base)
{
    if (!HasPlainPixels(dst) || !HasPlainPixels(layer) || !HasPlainPixels(base))
        return eBadParameter;
    CImNav dstNav(dst);
    CImNav layerNav(layer);
    CImNav baseNav(base);
    // Nothing has been written yet at this point, so a failed lock leaves the destination's pixels
    // as they were.
    if (!dstNav.locked || !layerNav.locked || !baseNav.locked)
        return eOutOfMemory;
    return ComposeLayerNav<Mode>(&dstNav, &layerNav, &baseNav);
}

}

eResult NormalNav(CImNav* dst, CImNav* layer, CImNav* base) { return ComposeLayerNav<NormalMode>(dst, layer, base); }
eResult TintNav(CImNav* dst, CImNav* layer, CImNav* base) { return ComposeLayerNav<TintMode>(dst, layer, base); }
eResult ScreenTintNav(CImNav* dst, CImNav* layer, CImNav* base) { return ComposeLayerNav<ScreenTintMode>(dst, layer, base); }
eResult OverlayNav(CImNav* dst, CImNav* layer, CImNav* base) { return ComposeLayerNav<OverlayMode>(dst, layer, base); }
eResult ScreenNav(CImNav* dst, CImNav* layer, CImNav* base) { return ComposeLayerNav<ScreenMode>(dst, layer, base); }
eResult MultiplyNav(CImNav* dst, CImNav* layer, CImNav* base) { return ComposeLayerNav<MultiplyMode>(dst, layer, base); }
eResult SoftLightNav(CImNav* dst, CImNav* layer, CImNav* base) { return ComposeLayerNav<SoftLightMode>(dst, layer, base); }

eResult NormalImage(CImage* dst, CImage* layer, CImage* base) { return ComposeImages<NormalMode>(dst, layer, base); }
eResult TintImage(CImage* dst, CImage* layer, CImage* base) { return ComposeImages<TintMode>(dst, layer, base); }
eResult ScreenTintImage(CImage* dst, CImage* layer, CImage* base) { return ComposeImages<ScreenTintMode>(dst, layer, base); }
eResult OverlayImage(CImage* dst, CImage* layer, CImage* base) { return ComposeImages<OverlayMode>(dst, layer, base); }
eResult ScreenImage(CImage* dst, CImage* layer, CImage* base) { return ComposeImages<ScreenMode>(dst, layer, base); }
eResult MultiplyImage(CImage* dst, CImage* layer, CImage* base) { return ComposeImages<MultiplyMode>(dst, layer, base); }
eResult SoftLightImage(CImage* dst, CImage* layer, CImage* base) { return ComposeImages<SoftLightMode>(dst, layer, base); }

eResult NormalColourNav(CImNav* dst, const CPixel* colour, CImNav* base) { return ComposeColourNavWith<NormalMode>(dst, colour, base); }
eResult TintColourNav(CImNav* dst, const CPixel* colour, CImNav* base) { return ComposeColourNavWith<TintMode>(dst, colour, base); }
eResult ScreenTintColourNav(CImNav* dst, const CPixel* colour, CImNav* base) { return ComposeColourNavWith<ScreenTintMode>(dst, colour, base); }
eResult OverlayColourNav(CImNav* dst, const CPixel* colour, CImNav* base) { return ComposeColourNavWith<OverlayMode>(dst, colour, base); }
eResult ScreenColourNav(CImNav* dst, const CPixel* colour, CImNav* base) { return ComposeColourNavWith<ScreenMode>(dst, colour, base); }
eResult MultiplyColourNav(CImNav* dst, const CPixel* colour, CImNav* base) { return ComposeColourNavWith<MultiplyMode>(dst, colour, base); }
eResult SoftLightColourNav(CImNav* dst, const CPixel* colour, CImNav* base) { return ComposeColourNavWith<SoftLightMode>(dst, colour, base); }

eResult ComposeColourNav(CImNav* dst, const CPixel* colour, CImNav* base, eColourComposeMode mode)
{
    if (!colour)
        return eBadParameter;
    CPixel copy = *colour;
    switch (mode) {
    case eComposeNormal:
        return NormalColourNav(dst, &copy, base);
    case eComposeTint:
        return TintColourNav(dst, &copy, base);
    case eComposeScreenTint:
        return ScreenTintColourNav(dst, &copy, base);
    case eComposeOverlay:
        return OverlayColourNav(dst, &copy, base);
    case eComposeScreen:
        return ScreenColourNav(dst, &copy, base);
    case eComposeMultiply:
        return MultiplyColourNav(dst, &copy, base);
    case eComposeSoftLight:
        return SoftLightColourNav(dst, &copy, base);
    }
    // A mode outside the cases writes nothing and reports success, without checking dst or base.
    return eSuccess;
}

// Uses the same mode structs as the loops, so one pixel matches the image result bit for bit. An
// unlisted mode returns the base.
CPixel ComposePixel(eColourComposeMode mode, CPixel base, CPixel layer)
{
    switch (mode) {
    case eComposeNormal:
        return NormalMode::Pixel(base, layer);
    case eComposeTint:
        return TintMode::Pixel(base, layer);
    case eComposeScreenTint:
        return ScreenTintMode::Pixel(base, layer);
    case eComposeOverlay:
        return OverlayMode::Pixel(base, layer);
    case eComposeScreen:
        return ScreenMode::Pixel(base, layer);
    case eComposeMultiply:
        return MultiplyMode::Pixel(base, layer);
    case eComposeSoftLight:
        return SoftLightMode::Pixel(base, layer);
    }
    return base;
}
