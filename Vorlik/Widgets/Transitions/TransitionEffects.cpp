/*
 * Draws one frame of a fade, a dissolve or a spinning swap into a widget's image, from its two
 * snapshots, at progress p. The dissolve gets its noise map from PrepareNoise, which keeps the map
 * on the widget and calls the generator only when the map is new or resized. That generator steps
 * the shared TransitionRandom, so the pattern holds still between frames of one size.
 */
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Filters/CRotaterer.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav16.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Pixels/LerpPixelPremultiplied.h"
#include "Vorlik/Imaging/Pixels/PixelSampling.h"
#include "Vorlik/Widgets/Transitions/DissolveDrawing.h"
#include "Vorlik/Widgets/Transitions/TransitionPixels.h"

CTransitionRandom TransitionRandom;

// The added constants move the generator off zero: without them both words, which start at 0,
// would stay 0. The first step gives z = 0x343FD and w = 0x9E3779B9, so the answer is 0x43FD ^
// 0x79B9 = 0x3A44.
u32 CTransitionRandom::Step()
{
    z = 36969u * (z & 0xFFFF) + (z >> 16) + 214013u;
    w = 18000u * (w & 0xFFFF) + (w >> 16) + 0x9E3779B9u;
    return (z ^ w) & 0xFFFF;
}

namespace {

using namespace TransitionPixels;

eResult GenerateValueNoise(CImage16* noise)
{
    // Separate statements fix the order of the steps, and z is read after both. The generator has
    // moved on even when the lock fails.
    const u32 r1 = TransitionRandom.Step();
    const u32 r2 = TransitionRandom.Step();
    CImNav16 nav(noise);
    if (!nav.locked)
        return eOutOfMemory;
    DissolveDrawing::GenerateNoise(noise, r1, r2, TransitionRandom.z);
    return eSuccess;
}

}

namespace TransitionPixels {

// The image must exist, since its size is read unchecked. out is set before generate runs, but
// left alone when making or resizing the map fails. An empty image gets a map and no generate
// call.
eResult PrepareNoise(CTransitionWidget* widget, CImage16*& out, u32 (*generate)(CImage16*))
{
    CImage* target = widget->GetImage();
    bool fresh = false;
    if (!widget->noise) {
        widget->noise = new CImage16(target->width, target->height);
        if (!widget->noise || (target->width > 0 && target->height > 0 && !widget->noise->hasPixels))
            return eOutOfMemory;
        fresh = true;
    } else if (widget->noise->width != target->width || widget->noise->height != target->height) {
        eResult result = widget->noise->SetSize(target->width, target->height);
        if (result != eSuccess)
            return result;
        fresh = true;
    }
    out = widget->noise;
    if (fresh && out->width > 0 && out->height > 0)
        return eResult(generate(out));
    return eSuccess;
}

}

eResult TransitionFade(u32, CTransitionWidget* widget, f32 p)
{
    CImage* target = widget->GetImage();
    if (!target || !target->hasPixels)
        return eSuccess;
    // The two weights sum to 255 even after rounding: p = 0.25 gives a = 191 and b = 64.
    const u32 a = u32(std::clamp(RoundFloatToInt((1.0f - p) * 255.0f), 0, 255));
    const u32 b = 255 - a;
    const Snapshot from = FromSnapshot(widget);
    const Snapshot to = ToSnapshot(widget);
    if (from.image && to.image) {
        CIntRect area = from.rect | to.rect;
        if (!ClipToTarget(area, target))
            return eSuccess;
        for (i32 y = area.top; y < area.bottom; ++y) {
            CPixel* row = target->PixelRow(y);
            for (i32 x = area.left; x < area.right; ++x) {
                // The joined area can hold corners that lie in neither snapshot, and these are
                // cleared. AlphaScale takes 1..256, hence the + 1: weight 255 becomes 256 and
                // keeps the alpha exactly, weight 0 becomes 1 and gives alpha 0.
                const bool inF = from.Contains(x, y);
                const bool inS = to.Contains(x, y);
                if (inF && inS)
                    row[x] = LerpPixelPremultiplied(from.At(x, y), to.At(x, y), b);
                else if (inF)
                    row[x] = AlphaScale(from.At(x, y), a + 1);
                else if (inS)
                    row[x] = AlphaScale(to.At(x, y), b + 1);
                else
                    row[x] = 0;
            }
        }
        widget->AddDirtyRect(area);
        return eSuccess;
    }
    const Snapshot& only = to.image ? to : from;
    const u32 weight = to.image ? u32(std::clamp(RoundFloatToInt(p * 255.0f), 0, 255)) : a;
    CIntRect area = only.rect;
    if (!ClipToTarget(area, target))
        return eSuccess;
    for (i32 y = area.top; y < area.bottom; ++y) {
        CPixel* row = target->PixelRow(y);
        for (i32 x = area.left; x < area.right; ++x)
            row[x] = AlphaScale(only.At(x, y), weight + 1);
    }
    widget->AddDirtyRect(area);
    return eSuccess;
}

namespace {

u32 DissolveNoise(CImage16* noise)
{
    return u32(GenerateValueNoise(noise));
}

}

eResult TransitionDissolve(u32, CTransitionWidget* widget, f32 p)
{
    CImage* target = widget->GetImage();
    if (!target)
        return eOutOfMemory;
    CImage16* noise = nullptr;
    eResult result = PrepareNoise(widget, noise, DissolveNoise);
    if (result != eSuccess)
        return result;
    const Snapshot from = FromSnapshot(widget);
    const Snapshot to = ToSnapshot(widget);
    if (target->hasPixels && noise->hasPixels)
        DissolveDrawing::DrawFrame(target, noise, from, to, p);
    widget->AddDirtyRect(CIntRect(0, 0, target->width, target->height));
    return eSuccess;
}

namespace {

// Draws one picture turned and scaled about a centre given as fractions of
// the target; a scale of 0 draws nothing.
eResult Spin(CImage* target, CImage* picture, f32 angle, f32 scale, f32 cx, f32 cy, bool smooth, CIntRect& touched)
{
    // Cleared first so that a picture that is not drawn reports an empty area. The negated test
    // below also turns away a NaN scale.
    touched = CIntRect();
    if (!picture || !(scale > 0.0f) || picture->width <= 0 || picture->height <= 0)
        return eSuccess;
    if (smooth)
        return CRotaterer::DrawRotatedSmooth(target, picture, angle, scale, cx, cy, &touched);
    return CRotaterer::DrawRotated(target, picture, angle, scale, cx, cy, &touched, 0);
}

}

eResult TransitionSpinSwap(u32, CTransitionWidget* widget, f32 p)
{
    CImage* target = widget->GetImage();
    if (!target || !target->hasPixels)
        return eSuccess;
    // Must run before the pictures are drawn, or it would wipe parts of the new frame.
    Erase(widget);
    const Snapshot from = FromSnapshot(widget);
    const Snapshot to = ToSnapshot(widget);
    CIntRect touched;
    if (from.image && to.image) {
        // The pictures circle the centre on opposite sides, one and a half times round. At p =
        // 0.5, d is 1 and turn is 1.5π, so from sits at (0.5, 0.75) and to at (0.5, 0.25); at
        // either end d is 0 and both are centred.
        const f32 d = Ramp(p);
        const f32 turn = f32(3.0 * kPi * p);
        const f32 co = std::cos(turn);
        const f32 si = std::sin(turn);
        const f32 fx = 0.5f - 0.25f * d * co;
        const f32 fy = 0.5f - 0.25f * d * si;
        const f32 sx = 0.5f + 0.25f * d * co;
        const f32 sy = 0.5f + 0.25f * d * si;
        const f32 fromAngle = f32(4.0 * kPi * p);
        const f32 toAngle = f32(4.0 * kPi * (1.0 - p));
        CIntRect first;
        CIntRect second;
        // The larger picture goes last, over the other: at p = 0.25, to is drawn at scale 0.25 and
        // then from at 0.75.
        eResult result = p < 0.5f ? Spin(target, to.image, toAngle, p, sx, sy, true, first)
                                  : Spin(target, from.image, fromAngle, 1.0f - p, fx, fy, true, first);
        if (result != eSuccess)
            return result;
        result = p < 0.5f ? Spin(target, from.image, fromAngle, 1.0f - p, fx, fy, true, second)
                          : Spin(target, to.image, toAngle, p, sx, sy, true, second);
        if (result != eSuccess)
            return result;
        // At p = 0 and at p = 1 the first picture has scale 0 and leaves first empty, so second
        // stands alone.
        touched = first.IsEmpty() ? second : second.IsEmpty() ? first : (first | second);
    } else {
        const Snapshot& only = to.image ? to : from;
        // u is the distance from the whole, upright picture: to alone at p = 0.25 has u = 0.75, so
        // angle 3π and scale 0.25.
        const f32 u = to.image ? 1.0f - p : p;
        eResult result = Spin(target, only.image, f32(4.0 * kPi * u), 1.0f - u, 0.5f, 0.5f, false, touched);
        if (result != eSuccess)
            return result;
    }
    widget->AddDirtyRect(touched);
    return eSuccess;
}
