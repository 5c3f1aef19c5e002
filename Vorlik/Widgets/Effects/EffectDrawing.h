#pragma once

#include <cmath>

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CWidget;

// The four-character codes the effects answer from GetEffectType.
constexpr u32 kShadowEffectType = MakeOSType('s', 'h', 'f', 'x');
constexpr u32 kGlowEffectType = MakeOSType('g', 'l', 'f', 'x');
constexpr u32 kLayerShadowEffectType = MakeOSType('l', 's', 'f', 'x');
constexpr u32 kCutoutEffectType = MakeOSType('c', 't', 'f', 'x');
constexpr u32 kBorderEffectType = MakeOSType('b', 'd', 'f', 'x');
constexpr u32 kTextureEffectType = MakeOSType('t', 'x', 't', 'r');
constexpr u32 kGradientEffectType = MakeOSType('g', 'r', 'f', 'x');

// Radii outside this range would make the grow distance and the profiles
// huge or negative; setters pull them in.
constexpr f32 kMaxEffectRadius = 256.0f;
f32 ClampEffectRadius(f32 radius);

// The grow distance of a blurred effect: 2.2 × radius in single precision,
// truncated toward zero.
i32 EffectGrowDistance(f32 radius);

// Nearest integer with halves taken away from zero. Values past the range
// (from angles or centres far outside anything sensible) saturate, and
// not-a-number gives 0, so no conversion can overflow.
inline i64 RoundHalfAway(f64 v)
{
    if (!(v > -9.0e18 && v < 9.0e18))
        return v > 0 ? i64(9.0e18) : (v < 0 ? i64(-9.0e18) : 0);
    return v > 0 ? i64(std::trunc(v + 0.5)) : i64(std::trunc(v - 0.5));
}
inline i32 RoundHalfAwayF(f32 v)
{
    if (!(v > -2.0e9f && v < 2.0e9f))
        return v > 0 ? i32(2000000000) : (v < 0 ? i32(-2000000000) : 0);
    return v > 0 ? i32(std::trunc(v + 0.5f)) : i32(std::trunc(v - 0.5f));
}

// The colour's alpha scaled by a = opacity + 1: the top byte of
// (colour >> 8) × a.
inline CPixel ScaleColourAlpha(CPixel colour, u32 a)
{
    return PixelWithAlpha(colour, ((colour >> 8) * a) >> 24);
}

// Row y of an 8-bit image held in memory. The image's rowBytes is set only
// while it is locked, so the stride is worked out from the width.
inline u8* ByteRow(const CImage8* image, i32 y)
{
    return image->pixels + i64(y) * image->RowBytesFor(image->width);
}

// The owner's width and height, or false when either is not positive.
bool OwnerExtent(const CWidget* owner, i32& w, i32& h);

// No image to build from: none, one without pixels, or an owner drawn with
// Opaque Blit. The effects then keep to their bounds alone.
bool LacksSourceImage(const CWidget* owner, const CImage* image);

// The owner's rectangle as the effect's bounds, and the object the effect
// builds into, made when missing. False with result eSuccess when the owner
// has no extent (nothing to build), false with eOutOfMemory when the object
// cannot be made.
template<typename Object>
bool ReadyOwnerSurface(const CWidget* owner, CIntRect& bounds, Object*& slot, i32& w, i32& h, eResult& result)
{
    result = eSuccess;
    if (!OwnerExtent(owner, w, h))
        return false;
    bounds = CIntRect(0, 0, w, h);
    if (!slot)
        slot = new Object;
    if (!slot) {
        result = eOutOfMemory;
        return false;
    }
    return true;
}

// As above for a pre-rendered image, which is also brought to the owner's
// size; false with the failure when that cannot be done.
bool ReadyPreRendered(const CWidget* owner, CIntRect& bounds, CImage*& preRendered, i32& w, i32& h,
    eResult& result);

// The pre-rendered image dropped (it is made again on the next update) and
// the bounds kept to the owner's rectangle.
eResult DropPreRendered(const CWidget* owner, CIntRect& bounds, CImage*& preRendered);

// The target locked over a rectangle given in the widget's coordinates,
// with the widget point of the navigator's first pixel.
class CEffectTarget {
public:
    CEffectTarget(CImage* target, const CIntRect& rect)
        : nav(target, &rect)
    {
        if (target && nav.locked) {
            originX = nav.clip.left - target->offsetX;
            originY = nav.clip.top - target->offsetY;
        }
    }
    // False when the target could not be locked; a lock that leaves no
    // pixel (the rectangle misses the image) is not a failure.
    bool Locked() const { return nav.locked != 0; }
    bool Empty() const { return nav.width <= 0 || nav.height <= 0; }

    CImNav nav;
    i32 originX { 0 };
    i32 originY { 0 };
};
