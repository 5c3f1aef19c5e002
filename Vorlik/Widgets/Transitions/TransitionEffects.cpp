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
#include "Vorlik/Widgets/Transitions/TransitionPixels.h"

CTransitionRandom TransitionRandom;

u32 CTransitionRandom::Step()
{
    z = 36969u * (z & 0xFFFF) + (z >> 16) + 214013u;
    w = 18000u * (w & 0xFFFF) + (w >> 16) + 0x9E3779B9u;
    return (z ^ w) & 0xFFFF;
}

namespace {

using namespace TransitionPixels;

u32 LatticeHash(i32 i, i32 j, u32 seed)
{
    const u32 ui = u32(i);
    const u32 uj = u32(j);
    const u32 m = ((ui * 214013u + seed) * 0xD5B132B9u + 0x41C618B1u) * (ui + 0x9E3779B9u);
    const u32 h = ((uj * 214013u + 0x9E3779B9u) * m * (uj + 0x9E3779B9u)) ^ m;
    return (h ^ (h >> 16)) & 0xFFFF;
}

u32 Smooth16(u32 f)
{
    return u32(((u64(0x30000) - 2 * u64(f)) * ((u64(f) * f) >> 16)) >> 16);
}

u32 Lerp16(u32 a, u32 b, u32 t)
{
    return u32(i64(a) + ((i64(b) - i64(a)) * i64(t) >> 16)) & 0xFFFF;
}

// Row pointer of the noise map.
u16* NoiseRow(CImage16* noise, i32 y)
{
    return reinterpret_cast<u16*>(noise->pixels + ptrdiff_t(y) * noise->width * 2);
}

// Averages the odd columns of row 0, then fills each odd row from the rows
// above and below, filling the row below's odd columns on the way.
void FillBetweenSamples(CImage16* noise)
{
    const i32 w = noise->width;
    const i32 h = noise->height;
    u16* top = NoiseRow(noise, 0);
    for (i32 x = 1; x < w - 1; x += 2)
        top[x] = u16((top[x - 1] + top[x + 1]) >> 1);
    for (i32 y = 1; y < h - 1; y += 2) {
        u16* above = NoiseRow(noise, y - 1);
        u16* row = NoiseRow(noise, y);
        u16* below = NoiseRow(noise, y + 1);
        for (i32 x = 0; x <= w - 2; ++x) {
            if (x & 1)
                below[x] = u16((below[x - 1] + below[x + 1]) >> 1);
            row[x] = u16((above[x] + below[x]) >> 1);
        }
    }
}

eResult GenerateValueNoise(CImage16* noise)
{
    const u32 r1 = TransitionRandom.Step();
    const u32 r2 = TransitionRandom.Step();
    const u32 seed = TransitionRandom.z;
    CImNav16 nav(noise);
    if (!nav.locked)
        return eOutOfMemory;
    for (i32 y = 0; y < noise->height; y += 2) {
        const i32 Y = i32(r2 * 3096u) + (y >> 1) * 6192;
        u16* row = NoiseRow(noise, y);
        for (i32 x = 0; x < noise->width; x += 2) {
            const i32 X = i32(r1 * 3096u) + (x >> 1) * 6192;
            const u32 a = TransitionValueNoise(X >> 2, Y >> 2, seed);
            const u32 b = TransitionValueNoise(X >> 1, Y >> 1, seed);
            const u32 c = TransitionValueNoise(X, Y, seed);
            row[x] = u16(((4 * a + 2 * b + c) * 17) >> 7);
        }
    }
    FillBetweenSamples(noise);
    return eSuccess;
}

}

u32 TransitionValueNoise(i32 x, i32 y, u32 seed)
{
    const i32 i = x >> 16;
    const i32 j = y >> 16;
    const u32 sx = Smooth16(u32(x) & 0xFFFF);
    const u32 sy = Smooth16(u32(y) & 0xFFFF);
    const u32 left = Lerp16(LatticeHash(i, j, seed), LatticeHash(i, j + 1, seed), sy);
    const u32 right = Lerp16(LatticeHash(i + 1, j, seed), LatticeHash(i + 1, j + 1, seed), sy);
    return Lerp16(left, right, sx);
}

namespace TransitionPixels {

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

// Samples one snapshot at the target pixel (x, y) pushed by the slope
// (gx, gy) times step, in 16.16.
CPixel SampleShifted(const CImNav& nav, const CIntPoint& offset, i32 x, i32 y, i32 gx, i32 gy, i32 step)
{
    // In 64 bits: a progress far outside 0..1 makes the step huge, and a
    // position beyond the picture samples as clear whatever its size.
    auto at = [](i64 pixel, i64 push) { return i32(std::clamp<i64>((pixel << 16) + push, -(i64(1) << 30), i64(1) << 30)); };
    CPixel out = 0;
    SampleNavBilinear(&out, &nav, at(i64(x) - offset.x, i64(gx) * step), at(i64(y) - offset.y, i64(gy) * step));
    return out;
}

void DissolveOne(CImage* target, CImage16* noise, CImage* snapshot, const CIntPoint& offset, f32 u)
{
    CImNav nav(snapshot);
    if (!nav.locked)
        return;
    const i32 step = RoundFloatToInt((1.0f - u) * 45536.0f) >> 2;
    const i32 a1 = RoundFloatToInt((u / -0.8f + 1.0f) * 256.0f);
    const u32 a2 = u32(std::clamp(RoundFloatToInt(u * 255.0f * 5.0f), 0, 255));
    for (i32 y = 1; y <= target->height - 2; ++y) {
        const u16* above = NoiseRow(noise, y - 1);
        const u16* row = NoiseRow(noise, y);
        const u16* below = NoiseRow(noise, y + 1);
        CPixel* out = target->PixelRow(y);
        for (i32 x = 1; x <= target->width - 2; ++x) {
            const i32 n = row[x];
            CPixel sample = SampleShifted(nav, offset, x, y, row[x - 1] - row[x + 1], above[x] - below[x], step);
            if (PixelAlpha(sample) != 0 && u < 0.8f) {
                const i64 f = std::clamp<i64>(255 - ((i64(n) * a1) >> 14), 0, 255);
                sample = AlphaScale(sample, u32(f) + 1);
                if (PixelAlpha(sample) != 0 && u < 0.2f)
                    sample = AlphaScale(sample, a2 + 1);
            }
            out[x] = sample;
        }
    }
}

void DissolveBoth(CImage* target, CImage16* noise, const Snapshot& from, const Snapshot& to, f32 p)
{
    CImNav fromNav(from.image);
    CImNav toNav(to.image);
    if (!fromNav.locked || !toNav.locked)
        return;
    const f32 q = 1.0f - p;
    const i32 stepF = RoundFloatToInt(p * 45536.0f) >> 3;
    const i32 stepS = RoundFloatToInt(q * 45536.0f) >> 3;
    const i32 a1 = RoundFloatToInt((q / -0.8f + 1.0f) * 256.0f);
    const i32 a2 = RoundFloatToInt(q * 255.0f * 5.0f);
    for (i32 y = 1; y <= target->height - 2; ++y) {
        const u16* above = NoiseRow(noise, y - 1);
        const u16* row = NoiseRow(noise, y);
        const u16* below = NoiseRow(noise, y + 1);
        CPixel* out = target->PixelRow(y);
        for (i32 x = 1; x <= target->width - 2; ++x) {
            const i32 n = row[x];
            const i32 gx = row[x + 1] - row[x - 1];
            const i32 gy = below[x] - above[x];
            const CPixel f = SampleShifted(fromNav, from.offset, x, y, gx, gy, stepF);
            const CPixel s = SampleShifted(toNav, to.offset, x, y, gx, gy, stepS);
            u32 t = 0;
            if (!(p < 0.2f)) {
                i64 f0 = std::clamp<i64>(255 - ((i64(n) * a1) >> 14), 0, i64(1) << 20);
                if (p > 0.8f)
                    f0 = (f0 * a2) >> 8;
                t = u32(std::clamp<i64>(255 - f0, 0, 255));
            }
            out[x] = LerpPixelPremultiplied(f, s, t);
        }
    }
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
    if (target->hasPixels && noise->hasPixels) {
        if (from.image && to.image)
            DissolveBoth(target, noise, from, to, p);
        else if (to.image)
            DissolveOne(target, noise, to.image, to.offset, p);
        else if (from.image)
            DissolveOne(target, noise, from.image, from.offset, 1.0f - p);
    }
    widget->AddDirtyRect(CIntRect(0, 0, target->width, target->height));
    return eSuccess;
}

namespace {

// Draws one picture turned and scaled about a centre given as fractions of
// the target; a scale of 0 draws nothing.
eResult Spin(CImage* target, CImage* picture, f32 angle, f32 scale, f32 cx, f32 cy, bool smooth, CIntRect& touched)
{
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
    Erase(widget);
    const Snapshot from = FromSnapshot(widget);
    const Snapshot to = ToSnapshot(widget);
    CIntRect touched;
    if (from.image && to.image) {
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
        eResult result = p < 0.5f ? Spin(target, to.image, toAngle, p, sx, sy, true, first)
                                  : Spin(target, from.image, fromAngle, 1.0f - p, fx, fy, true, first);
        if (result != eSuccess)
            return result;
        result = p < 0.5f ? Spin(target, from.image, fromAngle, 1.0f - p, fx, fy, true, second)
                          : Spin(target, to.image, toAngle, p, sx, sy, true, second);
        if (result != eSuccess)
            return result;
        touched = first.IsEmpty() ? second : second.IsEmpty() ? first : (first | second);
    } else {
        const Snapshot& only = to.image ? to : from;
        const f32 u = to.image ? 1.0f - p : p;
        eResult result = Spin(target, only.image, f32(4.0 * kPi * u), 1.0f - u, 0.5f, 0.5f, false, touched);
        if (result != eSuccess)
            return result;
    }
    widget->AddDirtyRect(touched);
    return eSuccess;
}
