/*
 * Works out which part of a widget's shape is left uncovered by a blurred, shifted copy of the
 * same shape, and blends a colour through that part. UpdateBounds fills the silhouette as a solid
 * rectangle and Update fills it from an image; both end in BuildCutoutMask, which turns the
 * silhouette into the cut mask. Render reads only the cut mask, so it draws nothing until that
 * mask has been built.
 */
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"

#include <algorithm>

#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

CWidgetEffectCutout::CWidgetEffectCutout() = default;

CWidgetEffectCutout::~CWidgetEffectCutout()
{
    delete cutMask;
    delete silhouette;
}

u32 CWidgetEffectCutout::GetEffectType() const
{
    return kCutoutEffectType;
}

// Stores the clamped radius and nothing more: the cut mask keeps the old one until BuildCutoutMask
// runs again, whereas SetOffset rebuilds at once.
void CWidgetEffectCutout::SetRadiusValue(f32 value)
{
    radius = ClampEffectRadius(value);
}

eResult CWidgetEffectCutout::SetOffset(const CIntPoint& value, u32 redraw)
{
    offset = value;
    eResult result = BuildCutoutMask();
    if (result != eSuccess)
        return result;
    if (owner)
        owner->InvalidateVisible(redraw);
    return eSuccess;
}

eResult CWidgetEffectCutout::UpdateBounds()
{
    i32 w = 0;
    i32 h = 0;
    eResult result = eSuccess;
    if (!ReadyOwnerSurface(owner, bounds, silhouette, w, h, result))
        return result;
    CImage8 solid(w, h);
    if (!solid.hasPixels)
        return eOutOfMemory;
    {
        CImNav8 nav(&solid);
        if (!nav.locked)
            return eOutOfMemory;
        nav.Fill(255);
    }
    result = silhouette->Encode(solid);
    if (result != eSuccess)
        return result;
    return BuildCutoutMask();
}

eResult CWidgetEffectCutout::Update(CImage* image)
{
    if (LacksSourceImage(owner, image))
        return UpdateBounds();
    i32 w = 0;
    i32 h = 0;
    eResult result = eSuccess;
    if (!ReadyOwnerSurface(owner, bounds, silhouette, w, h, result))
        return result;
    result = silhouette->EncodeChannel(*image, 1);
    if (result != eSuccess)
        return result;
    return BuildCutoutMask();
}

eResult CWidgetEffectCutout::BuildCutoutMask()
{
    if (!silhouette || silhouette->width <= 0 || silhouette->height <= 0)
        return eSuccess;
    if (!cutMask)
        cutMask = new CRLE8;
    if (!cutMask)
        return eOutOfMemory;
    i32 d = EffectGrowDistance(radius);
    // The silhouette is the widget's size, or its image's when the image
    // differs; the cut mask follows it.
    i32 w = silhouette->width;
    i32 h = silhouette->height;
    // The margin of d on each side gives the blur room to spread past the shape: with w = 100 and
    // d = 4 the work image is 108 wide.
    CImage work(w + 2 * d, h + 2 * d);
    CImage8 cut(w, h);
    if (!work.hasPixels || !cut.hasPixels)
        return eOutOfMemory;
    {
        CImNav out(&work);
        CImNav8 bytes(&cut);
        if (!out.locked || !bytes.locked)
            return eOutOfMemory;
        for (i32 y = 0; y < h; ++y) {
            silhouette->SetCursor(0, y);
            CPixel* row = out.Row32(y + d) + d;
            u8* b = bytes.Row8(y);
            for (i32 x = 0; x < w; ++x) {
                u8 s = silhouette->ReadNext();
                // Times 257 widens a byte to 16 bits, 255 becoming 65535, so the blur works in
                // finer steps. The unblurred byte waits in cut for the second pass.
                row[x] = u32(s) * 257;
                b[x] = s;
            }
        }
    }
    if (radius >= 0.000001f && BlurImageHalf(&work, radius, 0) == 0)
        return eOutOfMemory;
    {
        CImNav in(&work);
        CImNav8 bytes(&cut);
        if (!in.locked || !bytes.locked)
            return eOutOfMemory;
        for (i32 y = 0; y < h; ++y) {
            u8* b = bytes.Row8(y);
            // Reads the blurred copy as if moved by the offset: with offset 1 and d = 4, widget
            // row 0 reads work row 3, one row above the shape.
            i32 sy = y - offset.y + d;
            bool rowInside = sy >= 0 && sy < in.height;
            const CPixel* row = rowInside ? in.Row32(sy) : nullptr;
            for (i32 x = 0; x < w; ++x) {
                i32 sx = x - offset.x + d;
                if (!rowInside || sx < 0 || sx >= in.width) {
                    b[x] = 255;
                    continue;
                }
                u32 blurred = row[sx] & 0xFFFF;
                // Shape times what the blur leaves free. A full byte gives 256 × 65535 >> 16 = 255
                // under no blur and 0 under full blur; a byte of 0 stays 0.
                b[x] = u8(((u32(b[x]) + 1) * (65535 - blurred)) >> 16);
            }
        }
    }
    return cutMask->Encode(cut);
}

eResult CWidgetEffectCutout::Render(const CIntRect& rect, CImage* target, u32 amount)
{
    if (amount == 0)
        return eSuccess;
    u32 a = amount + 1;
    CEffectTarget t(target, rect);
    if (!t.Locked())
        return eOutOfMemory;
    if (t.Empty() || !cutMask || cutMask->width <= 0 || cutMask->height <= 0)
        return eSuccess;
    for (i32 y = 0; y < t.nav.height; ++y) {
        i32 my = t.originY + y;
        // Skips columns left of the mask, since the cursor cannot start below 0; from there
        // ReadNext moves on one byte per pixel.
        i32 x = std::max(0, -t.originX);
        if (my < 0 || my >= cutMask->height || x >= t.nav.width || t.originX + x >= cutMask->width)
            continue;
        CPixel* row = t.nav.Row32(y);
        cutMask->SetCursor(u32(t.originX + x), my);
        for (; x < t.nav.width && t.originX + x < cutMask->width; ++x)
            WidgetBlendHook(row + x, (a * cutMask->ReadNext()) >> 8, &colour);
    }
    return eSuccess;
}
