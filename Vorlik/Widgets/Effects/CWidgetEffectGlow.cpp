/*
 * Draws a soft halo by adding coloured light to the pixels below instead of covering them. Render
 * doubles the strength, leaves out the widget's own rectangle when clipOutside is set, and hands
 * the remaining pieces to RenderPiece. That method takes its weights from the inherited mask if
 * there is one and otherwise from the inherited pair of kernels, and AddGlowPixel does the adding.
 */
#include "Vorlik/Widgets/Effects/CWidgetEffectGlow.h"

#include <algorithm>

#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

void AddGlowPixel(CPixel* dst, CPixel colour, u32 amount)
{
    u32 alpha = PixelAlpha(colour);
    CPixel d = *dst;
    // White can take no more light, so it is left untouched, its alpha byte included.
    if (amount == 0 || alpha == 0 || (d & kPixelColourMask) == kPixelColourMask)
        return;
    u64 k = u64(alpha) * amount;
    i64 red = PixelRed(d) + i64((PixelRed(colour) * k) >> 16);
    i64 grn = PixelGreen(d) + i64((PixelGreen(colour) * k) >> 16);
    i64 blu = PixelBlue(d) + i64((PixelBlue(colour) * k) >> 16);
    // Overflow is settled in the order red, green, blue. A later step can push surplus back into a
    // channel that is already full, which is why the branches clamp again. Over black, 0xFFFFFF00
    // at amount 510 starts as 506, 506, 0 and ends as white.
    if (red > 255) {
        i64 e = (red - 255) >> 1;
        grn += e;
        blu += e;
        red = 255;
    }
    if (grn > 255) {
        i64 e = (grn - 255) >> 1;
        red += e;
        if (red > 255) {
            e += red - 255;
            red = 255;
        }
        blu += e;
        grn = 255;
    }
    if (blu > 255) {
        i64 e = (blu - 255) >> 1;
        red += e;
        if (red > 255) {
            grn += e + (red - 255);
            red = 255;
        } else {
            grn += e;
        }
        if (grn > 255) {
            red = std::min<i64>(red + grn - 255, 255);
            grn = 255;
        }
        blu = 255;
    }
    *dst = 0xFF000000u | u32(red) << 16 | u32(grn) << 8 | u32(blu);
}

CWidgetEffectGlow::CWidgetEffectGlow()
{
    colour = 0xFFFFFF00;
    radius = 10.0f;
    offset = CIntPoint(0, 0);
    opacity = 100;
}

u32 CWidgetEffectGlow::GetEffectType() const
{
    return kGlowEffectType;
}

eResult CWidgetEffectGlow::Render(const CIntRect& rect, CImage* target, u32 amount)
{
    if (amount == 0)
        return eSuccess;
    // At amount 100 this is 202, so a full mask byte yields 202 × 255 >> 8 = 201, about twice what
    // the opacity alone would give.
    u32 a2 = 2 * amount + 2;
    // Unlike the shadow, the widget's own rectangle stays clear of the glow
    // even when it has a silhouette.
    if (clipOutside && owner) {
        CIntRect pieces[4];
        i32 n = RectDifference(rect, CIntRect(0, 0, owner->rect.Width(), owner->rect.Height()), pieces);
        for (i32 i = 0; i < n; ++i) {
            eResult result = RenderPiece(pieces[i], target, a2);
            if (result != eSuccess)
                return result;
        }
        return eSuccess;
    }
    return RenderPiece(rect, target, a2);
}

eResult CWidgetEffectGlow::RenderPiece(const CIntRect& rect, CImage* target, u32 a2)
{
    CEffectTarget t(target, rect);
    if (!t.Locked())
        return eOutOfMemory;
    if (t.Empty())
        return eSuccess;
    i32 d = GrowDistance();
    for (i32 y = 0; y < t.nav.height; ++y) {
        // Mask and kernels begin d before the shape: with d = 10 and offset 0, widget row 0 is
        // entry 10.
        i32 my = t.originY + y + d - offset.y;
        CPixel* row = t.nav.Row32(y);
        if (mask) {
            if (my < 0 || my >= mask->height)
                continue;
            i32 mx = t.originX + d - offset.x;
            i32 x = std::max(0, -mx);
            if (x >= t.nav.width || mx + x >= mask->width)
                continue;
            mask->SetCursor(u32(mx + x), my);
            for (; x < t.nav.width && mx + x < mask->width; ++x)
                AddGlowPixel(row + x, colour, (a2 * mask->ReadNext()) >> 8);
            continue;
        }
        if (my < 0 || my >= kernelY.count)
            continue;
        // Without a mask a pixel's weight is the row's kernel value times the column's, so the
        // row's share is worked out once.
        f32 r = f32(a2) * kernelY.data[my];
        for (i32 x = 0; x < t.nav.width; ++x) {
            i32 kx = t.originX + x + d - offset.x;
            if (kx < 0 || kx >= kernelX.count)
                continue;
            AddGlowPixel(row + x, colour, u32(std::max(RoundHalfAwayF(r * kernelX.data[kx]), 0)));
        }
    }
    return eSuccess;
}
