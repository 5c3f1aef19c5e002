/*
 * Draws a widget's drop shadow from one of two stored shapes: a blurred, run-length coded
 * silhouette (mask), or two one-dimensional falloff profiles multiplied together. Update builds
 * the first from an image, or falls back to UpdateBounds, which frees mask and builds the second;
 * RenderShadow picks the path by whether mask is set. Both shapes reach GrowDistance beyond the
 * widget, so drawing turns a widget point into a shape index by adding that distance and
 * subtracting offset. Render draws plainly or, when layer-shadow IDs are listed, once for each
 * matching capture, whose bytes scale the shadow.
 */
#include "Vorlik/Widgets/Effects/CWidgetEffectShadow.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Pixels/PixelLanes.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectLayerShadow.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

namespace {

i32 g_liveLayerShadows = 0;

// One falloff profile: 1.0 in the middle, a Gaussian of deviation radius
// over n entries at each end, the outermost entry the lowest.
void FillProfile(f32* k, i32 length, i32 ramp, f32 step)
{
    for (i32 i = 0; i < length; ++i)
        k[i] = 1.0f;
    // Half the length, rounded up, caps the ramp so that neither end runs past the middle: with
    // length 5 and ramp 9, n is 3 and both ramps put their 1.0 at index 2.
    i32 n = std::min(ramp, (length >> 1) + (length & 1));
    for (i32 i = 0; i < n; ++i) {
        f32 t = f32(i) * step;
        f32 v = expf(-(t * t) * 0.5f);
        k[n - 1 - i] = v;
        k[length - n + i] = v;
    }
}

// The installed blend (BlendPixel) inlined for the long loops; the tests
// prove it equal to the call through the hook.
inline void BlendInline(CPixel* dst, u32 amount, CPixel colour)
{
    if (amount == 0)
        return;
    *dst = amount >= 255 ? colour : MovePixelColourToward(*dst, colour, amount);
}

// Blends count pixels from the mask's cursor on, a run at a time: a
// repeated byte gives one amount for the whole run (nothing, a fill, or one
// constant blend), a literal run goes byte by byte. Walks the run form as
// CRLEBaseT::ReadNext does.
void BlendMaskRun(CRLE8* mask, CPixel* row, i32 count, u32 a, CPixel colour)
{
    // An unencoded mask has one byte per pixel at pos. The cursor is not advanced here, so the
    // caller has to set it again before the next row.
    if (!mask->encoded) {
        for (i32 i = 0; i < count; ++i)
            BlendInline(row + i, (a * mask->pos[i]) >> 8, colour);
        return;
    }
    i32 i = 0;
    while (i < count && mask->remaining > 0) {
        const i32 n = std::min(mask->remaining, count - i);
        if (mask->literal) {
            for (i32 k = 0; k < n; ++k)
                BlendInline(row + i + k, (a * mask->pos[k]) >> 8, colour);
        } else {
            // With a at 201, a mask byte of 255 gives (201 * 255) >> 8 = 200. For a up to 256, the
            // plain fill needs both a at 256 and the byte at 255.
            const u32 amount = (a * *mask->pos) >> 8;
            if (amount >= 255) {
                std::fill(row + i, row + i + n, colour);
            } else if (amount > 0) {
                for (i32 k = i; k < i + n; ++k)
                    row[k] = MovePixelColourToward(row[k], colour, amount);
            }
        }
        i += n;
        // A repeated run keeps pos on its single byte, while a literal run moves pos past the
        // bytes used. When a run ends exactly at count, neither branch runs, so no header is read
        // beyond the last run; RenderMaskPath sets the cursor anew for each row.
        if (n < mask->remaining) {
            if (mask->literal)
                mask->pos += n;
            mask->remaining -= n;
        } else if (i < count) {
            // The run is used up: step to the next header.
            mask->pos += mask->literal ? n : 1;
            // The low seven bits are the run's length and the top bit marks literal bytes: 0x85
            // means five separate bytes follow, 0x05 that the next byte stands for five pixels.
            u8 header = *mask->pos++;
            mask->remaining = i32(header & 0x7F);
            mask->literal = u32(header >> 7);
        }
    }
}

// The modulation byte of a capture image at a widget point, or 0 outside.
u32 ModulationAt(CImage8* modulation, i32 x, i32 y)
{
    // With offsets (30, 40), widget point (0, 0) reads byte 30 of row 40 in the capture.
    i32 mx = x + modulation->offsetX;
    i32 my = y + modulation->offsetY;
    if (mx < 0 || my < 0 || mx >= modulation->width || my >= modulation->height)
        return 0;
    return ByteRow(modulation, my)[mx];
}

}

CWidgetEffectShadow::RenderCountFunc CWidgetEffectShadow::renderCountHook = nullptr;

i32 LiveLayerShadowCount()
{
    return g_liveLayerShadows;
}

void ChangeLiveLayerShadowCount(i32 delta)
{
    g_liveLayerShadows += delta;
}

CWidgetEffectShadow::CWidgetEffectShadow()
{
    opacity = 200;
}

CWidgetEffectShadow::~CWidgetEffectShadow()
{
    // The effect owns both masks. GetSourceMask hands out a borrowed pointer, which ends here or
    // when Update or UpdateBounds drops the source mask.
    delete mask;
    delete sourceMask;
}

u32 CWidgetEffectShadow::GetEffectType() const
{
    return kShadowEffectType;
}

// Computed from the current radius at each call, while mask and the profiles keep the size they
// were built with. A new radius therefore needs a rebuild, or drawing would index the old shape
// with the wrong margin.
i32 CWidgetEffectShadow::GrowDistance() const
{
    return EffectGrowDistance(radius);
}

bool CWidgetEffectShadow::FeedsLayerShadows() const
{
    return layerSource || layerShadowIDs.count > 0;
}

eResult CWidgetEffectShadow::SetOffset(const CIntPoint& value, u32 redraw)
{
    bounds += CIntPoint(value.x - offset.x, value.y - offset.y);
    offset = value;
    if (owner)
        owner->InvalidateVisible(redraw);
    return eSuccess;
}

void CWidgetEffectShadow::SetColourRGB(u32 rgb, u32 redraw)
{
    // Only the colour bits change. The kept alpha matters to the mask path, which passes colour as
    // it is; the rectangle path replaces the alpha pixel by pixel.
    colour = (colour & kPixelAlphaMask) | (rgb & kPixelColourMask);
    if (owner)
        owner->InvalidateVisible(redraw);
}

eResult CWidgetEffectShadow::SetRadius(f32 value, u32 redraw)
{
    // Without an owner the clamped value is just stored, and takes effect when the shape is next
    // built.
    radius = ClampEffectRadius(value);
    return owner ? owner->UpdateEffect(this, redraw) : eSuccess;
}

eResult CWidgetEffectShadow::SetClip(u32 inside, u32 outside, u32 redraw)
{
    clipInside = inside;
    clipOutside = outside;
    return owner ? owner->UpdateEffect(this, redraw) : eSuccess;
}

eResult CWidgetEffectShadow::BuildKernel(u32 width, u32 height)
{
    // A size outside 1 to 0x7FFFFFFF leaves the old profiles in place and still reports success.
    if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return eSuccess;
    if (!kernelX.SetSize(i32(width), true) || !kernelY.SetSize(i32(height), true))
        return eOutOfMemory;
    // The step comes to 1 / radius, which makes radius the deviation. Radius 7 gives s = 24.5, a
    // ramp of 25 and a step of 1/7, so the outermost entry is exp(-(24/7)^2 / 2), about 0.003.
    // With s at 0.5 or less the ramp has at most one entry, itself 1.0, and the edge is hard.
    f32 s = 3.5f * radius;
    f32 step = s > 0.5f ? 3.5f / s : 7.0f;
    i32 ramp = RoundHalfAwayF(s);
    FillProfile(kernelX.data, i32(width), ramp, step);
    FillProfile(kernelY.data, i32(height), ramp, step);
    return eSuccess;
}

// A widget that supplies no image counts as covering its whole area, so its silhouette is 255
// everywhere.
eResult CWidgetEffectShadow::StoreSolidSourceMask(i32 w, i32 h)
{
    if (!sourceMask)
        sourceMask = new CRLE8;
    if (!sourceMask)
        return eOutOfMemory;
    CImage8 solid(w, h);
    if (!solid.hasPixels)
        return eOutOfMemory;
    {
        CImNav8 nav(&solid);
        if (!nav.locked)
            return eOutOfMemory;
        nav.Fill(255);
    }
    return sourceMask->Encode(solid);
}

void CWidgetEffectShadow::FinishBounds(i32 w, i32 h)
{
    // The offset has to come before the clip, which is in widget coordinates. For a 100 by 50
    // widget with a margin of 20 and offset (8, 8), the bounds go from (-20, -20, 120, 70) to
    // (-12, -12, 128, 78), and clipInside cuts them to (0, 0, 100, 50).
    bounds += offset;
    if (clipInside)
        bounds.Intersect(CIntRect(0, 0, w, h));
}

eResult CWidgetEffectShadow::UpdateBounds()
{
    i32 w = 0;
    i32 h = 0;
    if (!OwnerExtent(owner, w, h))
        return eSuccess;
    i32 d = GrowDistance();
    bounds = CIntRect(-d, -d, w + d, h + d);
    if (FeedsLayerShadows()) {
        eResult result = StoreSolidSourceMask(w, h);
        if (result != eSuccess)
            return result;
        // The source mask is stored before the layer shadows are told, so the change they hear of
        // is already in place. The owner's rect is in its parent's coordinates, as OnWidgetChanged
        // expects.
        result = OnWidgetChanged(owner, owner->rect);
        if (result != eSuccess)
            return result;
    } else {
        delete sourceMask;
        sourceMask = nullptr;
    }
    // Clearing mask is what sends RenderShadow to the rectangle path, so the profiles must then
    // match the grown size: a width of 100 with a margin of 20 needs 140 entries.
    delete mask;
    mask = nullptr;
    eResult result = BuildKernel(u32(w + 2 * d), u32(h + 2 * d));
    if (result != eSuccess)
        return result;
    FinishBounds(w, h);
    return eSuccess;
}

eResult CWidgetEffectShadow::Update(CImage* image)
{
    if (LacksSourceImage(owner, image))
        return UpdateBounds();
    i32 w = 0;
    i32 h = 0;
    if (!OwnerExtent(owner, w, h))
        return eSuccess;
    i32 d = GrowDistance();
    bounds = CIntRect(-d, -d, w + d, h + d);
    CImage work(w + 2 * d, h + 2 * d);
    if (!work.hasPixels)
        return eOutOfMemory;
    {
        CImNav source(image);
        CImNav out(&work);
        if (!source.locked || !out.locked)
            return eOutOfMemory;
        // The image may differ in size from the widget; only the part they share is copied.
        i32 cw = std::min(w, source.width);
        i32 ch = std::min(h, source.height);
        for (i32 y = 0; y < ch; ++y) {
            const CPixel* in = source.Row32(y);
            CPixel* row = out.Row32(y + d) + d;
            // Multiplying by 257 repeats the alpha in the two low bytes, so 0x80 becomes 0x8080.
            for (i32 x = 0; x < cw; ++x)
                row[x] = PixelAlpha(in[x]) * 257;
        }
    }
    if (FeedsLayerShadows()) {
        if (!sourceMask)
            sourceMask = new CRLE8;
        if (!sourceMask)
            return eOutOfMemory;
        // The source mask is taken before the blur overwrites work, so it stays sharp. The inner
        // rectangle leaves out the margin and gives it the widget's own size.
        CIntRect inner(d, d, d + w, d + h);
        CImNav area(&work, &inner);
        eResult result = sourceMask->EncodeChannelNav(area, 0);
        if (result == eSuccess)
            result = OnWidgetChanged(owner, owner->rect);
        if (result != eSuccess)
            return result;
    } else {
        delete sourceMask;
        sourceMask = nullptr;
    }
    // A radius below 0.000001 skips the blur and keeps the sharp silhouette. A return of 0 from
    // the blur is treated as lack of memory.
    if (radius >= 0.000001f && BlurImageHalf(&work, radius, 0) == 0)
        return eOutOfMemory;
    if (clipOutside) {
        CImNav source(image);
        CImNav out(&work);
        if (!source.locked || !out.locked)
            return eOutOfMemory;
        for (i32 ty = 0; ty < out.height; ++ty) {
            // Finds the widget row that this mask row will cover once the offset is applied: with
            // a margin of 20 and an offset of 8, mask row 12 falls on widget row 0. Rows and
            // columns off the image are left as they are.
            i32 sy = ty - d + offset.y;
            if (sy < 0 || sy >= source.height)
                continue;
            CPixel* row = out.Row32(ty);
            const CPixel* in = source.Row32(sy);
            for (i32 tx = 0; tx < out.width; ++tx) {
                i32 sx = tx - d + offset.x;
                if (sx >= 0 && sx < source.width)
                    row[tx] = ((256 - PixelAlpha(in[sx])) * row[tx]) >> 8;
            }
        }
    }
    if (!mask)
        mask = new CRLE8;
    if (!mask)
        return eOutOfMemory;
    eResult result = mask->EncodeChannel(work, 0);
    if (result != eSuccess)
        return result;
    FinishBounds(w, h);
    return eSuccess;
}

eResult CWidgetEffectShadow::OnWidgetChanged(CWidget* changed, const CIntRect& area)
{
    if (LiveLayerShadowCount() == 0 || !owner)
        return eSuccess;
    // Every layer shadow up the tree gathers the changed area again. area is
    // in the owner's parent's coordinates, the own coordinates of the first
    // widget up; each step up adds that widget's position.
    CIntRect r = area;
    // The loop step moves r by w's position before w goes up, and that order matters. An area (10,
    // 10, 30, 30) inside a parent at (5, 7) reaches the grandparent as (15, 17, 35, 37).
    for (CWidget* w = owner->GetParent(); w; r += CIntPoint(w->rect.left, w->rect.top), w = w->GetParent()) {
        for (CWidgetEffectBase* effect : w->effects[0]) {
            // The type check is what makes the cast below valid. Leaving out this effect keeps a
            // layer shadow from marking itself dirty through its own change.
            if (effect && effect->GetEffectType() == kLayerShadowEffectType && effect != this) {
                eResult result = static_cast<CWidgetEffectLayerShadow*>(effect)->AddDirtyRect(r);
                if (result != eSuccess)
                    return result;
            }
        }
    }
    (void)changed;
    return eSuccess;
}

eResult CWidgetEffectShadow::AddLayerShadowID(u32 id, u32 redraw)
{
    // Just the list changes here. A shadow that had no source mask until now gets one when
    // GetSourceMask is first asked for it.
    if (layerShadowIDs.Add(id) != eSuccess)
        return eOutOfMemory;
    if (owner)
        owner->InvalidateVisible(redraw);
    return eSuccess;
}

eResult CWidgetEffectShadow::RemoveLayerShadowID(u32 id, u32 redraw)
{
    // Going backwards keeps the indices still to be visited valid while RemoveAt closes the gaps.
    // Duplicates of id all go, and an id not in the list still gives success.
    for (i32 i = layerShadowIDs.count - 1; i >= 0; --i) {
        if (layerShadowIDs[i] == id)
            layerShadowIDs.RemoveAt(i, 1);
    }
    if (owner)
        owner->InvalidateVisible(redraw);
    return eSuccess;
}

u32 CWidgetEffectShadow::GetLayerShadowID(i32 index) const
{
    if (index < 0 || index >= layerShadowIDs.count)
        return 0;
    return layerShadowIDs[index];
}

CRLE8* CWidgetEffectShadow::GetSourceMask()
{
    // Past this test the shadow feeds layer shadows but has no silhouette yet, so one is rendered
    // from the widget and kept for later calls. If any step fails the result is null, and the next
    // call tries again.
    if (!FeedsLayerShadows() || sourceMask || !owner)
        return sourceMask;
    i32 w = 0;
    i32 h = 0;
    if (!OwnerExtent(owner, w, h))
        return sourceMask;
    CImage8 silhouette(w, h);
    if (!silhouette.hasPixels)
        return sourceMask;
    owner->RenderMask(&silhouette);
    CRLE8* made = new CRLE8;
    if (made && made->Encode(silhouette) == eSuccess)
        sourceMask = made;
    else
        delete made;
    return sourceMask;
}

eResult CWidgetEffectShadow::Render(const CIntRect& rect, CImage* target, u32 amount)
{
    // A shadow marked layerSource does not draw itself; it serves as a silhouette for layer
    // shadows.
    if (amount == 0 || layerSource)
        return eSuccess;
    if (layerShadowIDs.count == 0)
        return RenderShadow(rect, target, amount, nullptr);
    return RenderLinked(rect, target, amount);
}

// The shadow falls only onto the groups of the layer shadows it names, and
// only while their captures belong to the render under way.
eResult CWidgetEffectShadow::RenderLinked(const CIntRect& rect, CImage* target, u32 amount)
{
    u32 count = 0;
    // The stamp must equal the root's current render count, so SetRenderStamp has to be called for
    // each render in which the linked shadow is to appear. A missing hook or a stale stamp draws
    // nothing and is no error.
    if (!owner || !renderCountHook || !renderCountHook(owner, &count) || count != renderStamp)
        return eSuccess;
    for (i32 i = 0; i < layerShadowIDs.count; ++i) {
        CWidget* ancestor = owner->FindAncestorByID(layerShadowIDs[i]);
        if (!ancestor)
            continue;
        // Gives the ancestor's origin in the owner's coordinates. With plain translation, an
        // ancestor at root (100, 100) and an owner at (130, 140) give (-30, -40); the negated
        // offsets (30, 40) then map the owner's origin to capture pixel (30, 40).
        CIntPoint origin(0, 0);
        ancestor->LocalToRoot(origin);
        owner->RootToLocal(origin);
        for (CWidgetEffectBase* effect : ancestor->effects[1]) {
            if (!effect || effect->GetEffectType() != kLayerShadowEffectType)
                continue;
            CImage8* capture = static_cast<CWidgetEffectLayerShadow*>(effect)->GetCapture();
            if (!capture || !capture->hasPixels)
                continue;
            // The capture belongs to the layer shadow, so its offsets are borrowed for one draw
            // and put back before the result is tested, on failure too.
            i32 savedX = capture->offsetX;
            i32 savedY = capture->offsetY;
            capture->offsetX = -origin.x;
            capture->offsetY = -origin.y;
            eResult result = RenderShadow(rect, target, amount, capture);
            capture->offsetX = savedX;
            capture->offsetY = savedY;
            if (result != eSuccess)
                return result;
        }
    }
    return eSuccess;
}

eResult CWidgetEffectShadow::RenderShadow(const CIntRect& rect, CImage* target, u32 amount, CImage8* modulation)
{
    // Adding one makes full opacity neutral under the later shift by 8: (256 * 255) >> 8 is 255,
    // where 255 * 255 would give 254.
    u32 a = amount + 1;
    CIntRect area = rect;
    if (modulation && modulation->hasPixels) {
        // The capture's area in widget coordinates: offsets (30, 40) and a size of 200 by 100 give
        // (-30, -40, 170, 60). Nothing is drawn outside it.
        CIntRect placed(-modulation->offsetX, -modulation->offsetY, modulation->width - modulation->offsetX,
            modulation->height - modulation->offsetY);
        if (!area.Intersect(placed))
            return eSuccess;
    } else {
        modulation = nullptr;
    }
    // The profiles cannot hold a hole, so the owner's rectangle is cut from the area and the up to
    // four pieces left are drawn one by one. With a mask, Update has already applied clipOutside.
    if (clipOutside && owner && !mask) {
        CIntRect pieces[4];
        i32 n = RectDifference(area, CIntRect(0, 0, owner->rect.Width(), owner->rect.Height()), pieces);
        for (i32 i = 0; i < n; ++i) {
            eResult result = RenderRectanglePath(pieces[i], target, a, modulation);
            if (result != eSuccess)
                return result;
        }
        return eSuccess;
    }
    if (mask)
        return RenderMaskPath(area, target, a, modulation);
    return RenderRectanglePath(area, target, a, modulation);
}

eResult CWidgetEffectShadow::RenderMaskPath(const CIntRect& rect, CImage* target, u32 a, CImage8* modulation)
{
    CEffectTarget t(target, rect);
    if (!t.Locked())
        return eOutOfMemory;
    if (t.Empty() || mask->width <= 0 || mask->height <= 0)
        return eSuccess;
    // The inlined loop is used only while the standard blend is installed, so that any other hook
    // still gets each pixel.
    const bool inlineBlend = WidgetBlendHook == BlendPixel;
    i32 d = GrowDistance();
    for (i32 y = 0; y < t.nav.height; ++y) {
        i32 wy = t.originY + y;
        i32 my = wy + d - offset.y;
        i32 mx = t.originX + d - offset.x;
        // Points off the mask (a rectangle that strays outside the bounds)
        // have no shadow.
        if (my < 0 || my >= mask->height)
            continue;
        CPixel* row = t.nav.Row32(y);
        // Skips target columns left of the mask: with mx at -5, drawing starts at x = 5, which is
        // mask column 0.
        i32 x = std::max(0, -mx);
        if (x >= t.nav.width || mx + x >= mask->width)
            continue;
        mask->SetCursor(u32(mx + x), my);
        i32 end = std::min(t.nav.width, mask->width - mx);
        if (!modulation && inlineBlend) {
            BlendMaskRun(mask, row + x, end - x, a, colour);
            continue;
        }
        for (; x < end; ++x) {
            u32 m = mask->ReadNext();
            // Adding one to m keeps full values whole: (256 * 256 * 255) >> 16 is 255. A mask byte
            // of 0 still gives 0, since (1 * 256 * 255) >> 16 rounds down. ReadNext runs for every
            // x so that the cursor stays in step.
            u32 blend = modulation ? ((m + 1) * a * ModulationAt(modulation, t.originX + x, wy)) >> 16 : (a * m) >> 8;
            WidgetBlendHook(row + x, blend, &colour);
        }
    }
    return eSuccess;
}

eResult CWidgetEffectShadow::RenderRectanglePath(const CIntRect& rect, CImage* target, u32 a, CImage8* modulation)
{
    CEffectTarget t(target, rect);
    if (!t.Locked())
        return eOutOfMemory;
    if (t.Empty())
        return eSuccess;
    const bool inlineBlend = WidgetBlendAlphaHook == BlendPixelOverOpaque;
    i32 d = GrowDistance();
    // The x profile's columns that hold exactly 1.0.
    i32 flatLeft = 0;
    while (flatLeft < kernelX.count && kernelX.data[flatLeft] != 1.0f)
        ++flatLeft;
    // The range is half-open. A profile of 150 entries with a ramp of 25 has its 1.0 values at 24
    // to 125, so flatLeft is 24 and flatRight 126.
    i32 flatRight = flatLeft;
    while (flatRight < kernelX.count && kernelX.data[flatRight] == 1.0f)
        ++flatRight;
    for (i32 y = 0; y < t.nav.height; ++y) {
        i32 wy = t.originY + y;
        i32 ky = wy + d - offset.y;
        if (ky < 0 || ky >= kernelY.count)
            continue;
        // The modulation byte is multiplied in later, so the division by 255 is done once per row
        // here; a byte of 255 then leaves the strength unchanged.
        f32 r = modulation ? f32(a) * kernelY.data[ky] / 255.0f : f32(a) * kernelY.data[ky];
        CPixel* row = t.nav.Row32(y);
        // The columns inside the profile, in target and kernel terms.
        i32 first = std::max(0, offset.x - d - t.originX);
        i32 last = std::min(t.nav.width, kernelX.count + offset.x - d - t.originX);
        if (!modulation && inlineBlend) {
            // Inside the flat middle of the x profile every pixel of the row
            // takes the same alpha: one fill or one constant blend.
            const i32 shift = t.originX + d - offset.x;
            const i32 flatFirst = std::clamp(flatLeft - shift, first, last);
            const i32 flatLast = std::clamp(flatRight - shift, flatFirst, last);
            const u32 flatAlpha = u32(std::min(RoundHalfAwayF(r * 1.0f), 255));
            const CPixel flatColour = PixelWithAlpha(colour, flatAlpha);
            for (i32 x = first; x < last; ++x) {
                // The flat stretch is drawn in one go and x is set to its last column, so the loop
                // goes on at flatLast. Without the test for an empty stretch, x would step back by
                // one and meet flatFirst again for ever.
                if (x == flatFirst && flatLast > flatFirst) {
                    if (flatAlpha >= 255) {
                        std::fill(row + flatFirst, row + flatLast, flatColour);
                    } else if (flatAlpha > 0) {
                        for (i32 f = flatFirst; f < flatLast; ++f)
                            row[f] = MovePixelColourToward(row[f], flatColour, flatAlpha);
                    }
                    x = flatLast - 1;
                    continue;
                }
                i32 alpha = std::min(RoundHalfAwayF(r * kernelX.data[x + shift]), 255);
                BlendInline(row + x, u32(alpha), PixelWithAlpha(colour, u32(alpha)));
            }
            continue;
        }
        for (i32 x = first; x < last; ++x) {
            i32 wx = t.originX + x;
            i32 kx = wx + d - offset.x;
            f32 v = r * kernelX.data[kx];
            if (modulation)
                v *= f32(ModulationAt(modulation, wx, wy));
            i32 alpha = std::min(RoundHalfAwayF(v), 255);
            // This hook takes no separate amount: the strength travels in the pixel's alpha,
            // replacing the one kept in colour.
            CPixel pixel = PixelWithAlpha(colour, u32(alpha));
            WidgetBlendAlphaHook(row + x, &pixel);
        }
    }
    return eSuccess;
}
