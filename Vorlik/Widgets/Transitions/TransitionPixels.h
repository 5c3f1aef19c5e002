#pragma once

#include <algorithm>

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelLanes.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"

class CImage16;

// The pixel operations and inputs the transition effects share.
namespace TransitionPixels {

constexpr double kPi = 3.14159265358979323846;

// A snapshot and where it lies in the widget's image.
struct Snapshot {
    CImage* image { nullptr };
    CIntPoint offset;
    CIntRect rect;

    bool Contains(i32 x, i32 y) const { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; }
    // The snapshot's pixel under the image's pixel (x, y), which it must
    // contain.
    CPixel At(i32 x, i32 y) const { return image->PixelRow(y - offset.y)[x - offset.x]; }
};

inline Snapshot MakeSnapshot(CImage* image, const CIntPoint& offset)
{
    Snapshot s;
    if (!image || !image->hasPixels || image->width <= 0 || image->height <= 0)
        return s;
    s.image = image;
    s.offset = offset;
    s.rect = CIntRect(offset.x, offset.y, offset.x + image->width, offset.y + image->height);
    return s;
}
inline Snapshot FromSnapshot(const CTransitionWidget* w) { return MakeSnapshot(w->fromSnapshot, w->fromOffset); }
inline Snapshot ToSnapshot(const CTransitionWidget* w) { return MakeSnapshot(w->toSnapshot, w->toOffset); }

// Keeps the colour bytes; the new alpha is the top byte of (c >> 8) × k,
// k in 1..256.
inline CPixel AlphaScale(CPixel c, u32 k)
{
    return PixelWithAlpha(c, ((c >> 8) * k) >> 24);
}

// Moves red, green and blue toward K's by k in 0..255; alpha kept. Each
// channel is (c + (((K - c + 1) × k) >> 8)) & 255, which is
// floor((c × (256 - k) + (K + 1) × k) / 256): never negative and at most
// 255 + k / 256, so red and blue travel as a pair with 0x00010001 added to
// K's lanes, as in MovePixelColourToward, and green beside them.
inline CPixel Tint(CPixel c, CPixel K, u32 k)
{
    const u32 redBlue = MixLanes(c & kPixelRedBlueMask, (K & kPixelRedBlueMask) + 0x00010001, k);
    const u32 green = (PixelGreen(c) * (256 - k) + (PixelGreen(K) + 1) * k) >> 8;
    return (c & kPixelAlphaMask) | redBlue | (green << kPixelGreenShift);
}

inline f32 Smoothstep(f32 v)
{
    return v * v * (3.0f - 2.0f * v);
}

// 0 at both ends, 1 in the middle.
inline f32 Ramp(f32 p)
{
    return p < 0.5f ? Smoothstep(2.0f * p) : 1.0f - Smoothstep(2.0f * (p - 0.5f));
}

// Restricts r to the image; false when nothing is left.
inline bool ClipToTarget(CIntRect& r, const CImage* target)
{
    return r.Intersect(CIntRect(0, 0, target->width, target->height)) && !r.IsEmpty();
}

// Clears the last reported area, for the effects that draw somewhere new
// each frame.
inline void Erase(CTransitionWidget* widget)
{
    CImage* target = widget->GetImage();
    CIntRect area = widget->lastDirty;
    if (area.IsEmpty() || !ClipToTarget(area, target))
        return;
    for (i32 y = area.top; y < area.bottom; ++y)
        std::fill(target->PixelRow(y) + area.left, target->PixelRow(y) + area.right, CPixel(0));
}

// The noise map of the widget, made or resized to the image's size and then
// drawn by generate (which answers a result code); kept as it is otherwise.
eResult PrepareNoise(CTransitionWidget* widget, CImage16*& out, u32 (*generate)(CImage16*));

}
