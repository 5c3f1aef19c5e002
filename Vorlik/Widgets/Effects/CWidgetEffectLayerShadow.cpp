/*
 * Casts one shared shadow for a widget and its subtree. UpdateBounds sizes two byte images: the
 * capture, where Gather collects the silhouettes of the shadows it finds, and the smaller reduced
 * image, a blurred copy that RenderShadow stretches back while drawing. PreRender has to run
 * between UpdateBounds and Render; outside layers 1 and 2 it redoes only what dirtyRegion holds.
 * In those two layers the capture stays unblurred and the reduced image is freed. During a walk
 * through the tree the capture's offset carries the shift between coordinate systems, and it goes
 * back to 0 afterwards.
 */
#include "Vorlik/Widgets/Effects/CWidgetEffectLayerShadow.h"

#include <algorithm>
#include <cstring>

#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

namespace {

constexpr i32 kMaxLevel = 10;

// An image that already has the size is kept with its old bytes, so callers cannot count on a
// cleared one.
eResult SizeImage(CImage8*& image, i32 w, i32 h)
{
    if (!image)
        image = new CImage8;
    if (!image)
        return eOutOfMemory;
    if (image->width == w && image->height == h && image->hasPixels)
        return eSuccess;
    return image->SetSize(w, h);
}

// Clamping to the edge lets the interpolation ask for a neighbour past the last cell.
u32 ReducedAt(const CImage8* image, i32 x, i32 y)
{
    x = std::clamp(x, 0, image->width - 1);
    y = std::clamp(y, 0, image->height - 1);
    return ByteRow(image, y)[x];
}

}

CWidgetEffectLayerShadow::CWidgetEffectLayerShadow()
{
    ChangeLiveLayerShadowCount(1);
}

CWidgetEffectLayerShadow::~CWidgetEffectLayerShadow()
{
    delete capture;
    delete reduced;
    ChangeLiveLayerShadowCount(-1);
}

u32 CWidgetEffectLayerShadow::GetEffectType() const
{
    return kLayerShadowEffectType;
}

// The level sets the block side, level + 1, and with it the size of the reduced image, so an
// effect with an owner is resized and marked dirty at once. Without an owner only the number is
// kept.
eResult CWidgetEffectLayerShadow::SetLevel(i32 value)
{
    level = std::clamp(value, 0, kMaxLevel);
    return owner ? UpdateBounds() : eSuccess;
}

void CWidgetEffectLayerShadow::SetMode(u32 value, u32 redraw)
{
    mode = value;
    if (owner)
        owner->InvalidateVisible(redraw);
}

eResult CWidgetEffectLayerShadow::UpdateBounds()
{
    i32 w = 0;
    i32 h = 0;
    if (!OwnerExtent(owner, w, h))
        return eSuccess;
    i32 d = GrowDistance();
    bounds = CIntRect(-d, -d, w + d, h + d);
    i32 k = level + 1;
    i32 bw = bounds.Width();
    i32 bh = bounds.Height();
    // The extra k cells make up for the division's remainder and give the interpolation neighbours
    // to read. A width of 100 with d = 10 at level 1 gives a capture 120 wide and a reduced image
    // of 60 + 2.
    eResult result = SizeImage(reduced, bw / k + k, bh / k + k);
    if (result == eSuccess)
        result = SizeImage(capture, bw, bh);
    if (result != eSuccess)
        return result;
    // The offset moves the drawn area but not the image sizes, so it comes in only after both are
    // made.
    bounds += offset;
    upperLayer = layer == 1 || layer == 2 ? 1 : 0;
    return AddDirtyRect(bounds);
}

// The image is ignored, because the capture is filled from silhouettes found in the subtree.
eResult CWidgetEffectLayerShadow::Update(CImage*)
{
    return UpdateBounds();
}

eResult CWidgetEffectLayerShadow::AddDirtyRect(const CIntRect& rect)
{
    if (!owner)
        return eSuccess;
    i32 d = GrowDistance();
    // The blur spreads a change outwards, so the region is stored with that margin, in the owner's
    // coordinates. The redraw request is moved by the owner's position and the offset as well.
    CIntRect grown(rect.left - d, rect.top - d, rect.right + d, rect.bottom + d);
    if (dirtyRegion.AddRect(grown) != eSuccess)
        return eOutOfMemory;
    owner->InvalidateMoved(grown + CIntPoint(owner->rect.left + offset.x, owner->rect.top + offset.y), 0);
    return eSuccess;
}

// Folds one silhouette into the capture over the widget-local area, by
// the gathering rule: cut out of it, or merged in as its larger bytes.
eResult CWidgetEffectLayerShadow::CombineMask(CWidget* widget, CRLE8* source, const CIntRect& area, CImage8* into,
    u32 o, bool cut)
{
    i32 ox = into->offsetX;
    i32 oy = into->offsetY;
    CIntRect r = area;
    if (!r.Intersect(CIntRect(0, 0, source->width, source->height)))
        return eSuccess;
    if (!r.Intersect(CIntRect(-ox, -oy, into->width - ox, into->height - oy)))
        return eSuccess;
    if (!cut)
        return MergeSilhouette(widget, source, r, o);
    for (i32 y = r.top; y < r.bottom; ++y) {
        source->SetCursor(u32(r.left), y);
        u8* row = ByteRow(into, y + oy) + ox;
        // A cut caps the byte already there instead of subtracting from it: with o = 255 a
        // silhouette byte of 255 leaves at most 1, and a byte of 0 changes nothing.
        for (i32 x = r.left; x < r.right; ++x)
            row[x] = u8(std::min<u32>(row[x], 255 - ((o * source->ReadNext()) >> 8)));
    }
    return eSuccess;
}

// The silhouette's bytes over r (the widget's own coordinates), scaled by
// the opacity, are merged in at the widget's place.
eResult CWidgetEffectLayerShadow::MergeSilhouette(CWidget* widget, CRLE8* source, const CIntRect& r, u32 o)
{
    CImage8 scaled(r.Width(), r.Height());
    if (!scaled.hasPixels)
        return eOutOfMemory;
    for (i32 y = r.top; y < r.bottom; ++y) {
        source->SetCursor(u32(r.left), y);
        u8* row = ByteRow(&scaled, y - r.top);
        for (i32 x = 0; x < scaled.width; ++x)
            row[x] = u8((o * source->ReadNext()) >> 8);
    }
    CIntPoint widgetRoot(0, 0);
    widget->LocalToRoot(widgetRoot);
    CIntPoint ownerRoot(0, 0);
    owner->LocalToRoot(ownerRoot);
    // MergeCapture looks for a source byte at owner point plus offset. With the owner at root 10,
    // the widget at 30 and r.left = 5 the offset is -25, so owner point 25, which is root 35,
    // reads byte 0.
    scaled.offsetX = ownerRoot.x - widgetRoot.x - r.left;
    scaled.offsetY = ownerRoot.y - widgetRoot.y - r.top;
    return MergeCapture(&scaled, r + widgetRoot);
}

// Visits widget and, unless it draws with Opaque Blit, its subtree, folding
// every shadow's silhouette found below each widget into the capture. rect
// is in the widget's parent's coordinates.
eResult CWidgetEffectLayerShadow::Gather(CWidget* widget, const CIntRect& rect, CImage8* into, u32 incoming, bool group)
{
    if (!widget->IsVisible())
        return eSuccess;
    CIntRect clip = rect;
    if (!clip.Intersect(widget->rect))
        return eSuccess;
    const CIntPoint position(widget->rect.left, widget->rect.top);
    // From here the offset maps this widget's own coordinates. The ways out below have to take the
    // position off again, or the siblings visited next would land in the wrong place.
    into->offsetX += position.x;
    into->offsetY += position.y;
    const u32 o = ((widget->GetOpacity() + 1) * incoming) >> 8;
    const CIntRect local = clip - position;
    for (CWidgetEffectBase* effect : widget->effects[0]) {
        if (!effect)
            continue;
        u32 type = effect->GetEffectType();
        if (type != kShadowEffectType && type != kLayerShadowEffectType)
            continue;
        auto* shadow = static_cast<CWidgetEffectShadow*>(effect);
        if (group && renderCountHook) {
            u32 count = 0;
            if (renderCountHook(owner, &count))
                shadow->SetRenderStamp(count);
        }
        CRLE8* source = shadow->GetSourceMask();
        if (!source)
            continue;
        // In a group with mode 0 only the owner's shadows add to the capture, and those of the
        // widgets below it cut holes. The owner is visited first, which matters because a cut
        // lowers only what is already there.
        eResult combined = CombineMask(widget, source, local, into, o, group && mode == 0 && widget != owner);
        if (combined != eSuccess) {
            into->offsetX -= position.x;
            into->offsetY -= position.y;
            return combined;
        }
    }
    eResult result = eSuccess;
    if (!widget->GetOpaqueBlit()) {
        // A widget that does not pass its opacity on restarts the chain: its children begin at
        // 255, whatever came from above.
        const u32 childOpacity = widget->GetPropOpacity() ? o : 255;
        for (i32 i = 0; i < widget->GetChildCount() && result == eSuccess; ++i)
            result = Gather(widget->GetChild(i), local, into, childOpacity, group);
    }
    into->offsetX -= position.x;
    into->offsetY -= position.y;
    return result;
}

eResult CWidgetEffectLayerShadow::PreRender(const CIntRect& rect, CImage*, u32 amount)
{
    if (!owner)
        return eSuccess;
    const CIntPoint position(owner->rect.left, owner->rect.top);
    if (layer == 1 || layer == 2) {
        // These layers need only the capture, with the owner's corner at 0. RenderShadow draws
        // nothing once the reduced image is gone.
        delete reduced;
        reduced = nullptr;
        if (!capture || !capture->hasPixels)
            return eSuccess;
        CIntRect area = rect;
        if (!area.Intersect(CIntRect(0, 0, capture->width, capture->height)))
            return eSuccess;
        ClearCapture(area);
        // Gather adds the owner's position before it folds anything in, so starting from minus
        // that position puts the owner's corner at 0.
        capture->offsetX = -position.x;
        capture->offsetY = -position.y;
        eResult result = Gather(owner, area + position, capture, amount, true);
        capture->offsetX = 0;
        capture->offsetY = 0;
        return result;
    }
    if (!reduced || !capture || !capture->hasPixels || dirtyRegion.IsEmpty()) {
        dirtyRegion.Clear();
        return eSuccess;
    }
    const i32 d = GrowDistance();
    for (i32 i = 0; i < dirtyRegion.rects.count; ++i) {
        // Region rectangles are in owner coordinates while the capture starts d earlier. Each part
        // is cleared before it is gathered again, because a merge can only raise bytes and would
        // keep stale ones.
        CIntRect area = dirtyRegion.rects[i] + CIntPoint(d, d);
        if (!area.Intersect(CIntRect(0, 0, capture->width, capture->height)))
            continue;
        ClearCapture(area);
        capture->offsetX = d - position.x;
        capture->offsetY = d - position.y;
        eResult result = Gather(owner, area - CIntPoint(d, d) + position, capture, amount, false);
        capture->offsetX = 0;
        capture->offsetY = 0;
        // Leaving here keeps the region filled, so the next call takes up the same parts again.
        if (result != eSuccess)
            return result;
    }
    eResult result = Reduce(dirtyRegion.bounds);
    dirtyRegion.Clear();
    return result;
}

CIntPoint CWidgetEffectLayerShadow::CaptureOrigin() const
{
    const i32 d = layer == 1 || layer == 2 ? 0 : GrowDistance();
    return CIntPoint(d, d);
}

eResult CWidgetEffectLayerShadow::MergeCapture(const CImage8* source, const CIntRect& rect)
{
    if (!owner || !capture || !capture->hasPixels || !source || !source->hasPixels)
        return eSuccess;
    const i32 d = GrowDistance();
    CIntPoint ownerRoot(0, 0);
    owner->LocalToRoot(ownerRoot);
    const CIntPoint origin = CaptureOrigin();
    // In capture coordinates; a source byte sits at capture point + shift.
    CIntRect area = CIntRect(rect.left - d, rect.top - d, rect.right + d, rect.bottom + d) - ownerRoot + origin;
    const CIntPoint shift(source->offsetX - origin.x, source->offsetY - origin.y);
    if (!area.Intersect(CIntRect(0, 0, capture->width, capture->height)))
        return eSuccess;
    // The margin of d may reach past the source; this second intersection keeps the reads inside
    // it.
    if (!area.Intersect(CIntRect(-shift.x, -shift.y, source->width - shift.x, source->height - shift.y)))
        return eSuccess;
    for (i32 y = area.top; y < area.bottom; ++y) {
        u8* row = ByteRow(capture, y);
        const u8* from = ByteRow(source, y + shift.y) + shift.x;
        // With the larger byte kept, overlapping silhouettes do not add up, and merging the same
        // one twice changes nothing.
        for (i32 x = area.left; x < area.right; ++x)
            row[x] = std::max(row[x], from[x]);
    }
    return eSuccess;
}

void CWidgetEffectLayerShadow::ClearCapture(const CIntRect& area)
{
    for (i32 y = area.top; y < area.bottom; ++y)
        memset(ByteRow(capture, y) + area.left, 0, size_t(area.Width()));
}

// Averages k × k blocks of the capture into a work image, blurs it at
// radius / k and keeps the result in the reduced image.
eResult CWidgetEffectLayerShadow::Reduce(const CIntRect& dirty)
{
    const i32 k = level + 1;
    const i32 d = GrowDistance();
    // Right and bottom round up so that a partly touched block is redone too. At level 1 with d =
    // 10, owner columns 4 up to 9 become cells 7 up to 10, which are capture columns 14 up to 20.
    CIntRect small(dirty.left / k + d / k, dirty.top / k + d / k, (dirty.right + level) / k + d / k,
        (dirty.bottom + level) / k + d / k);
    if (!small.Intersect(CIntRect(0, 0, reduced->width, reduced->height)))
        return eSuccess;
    CImage work(small.Width(), small.Height());
    if (!work.hasPixels)
        return eOutOfMemory;
    {
        CImNav out(&work);
        if (!out.locked)
            return eOutOfMemory;
        for (i32 y = 0; y < out.height; ++y) {
            for (i32 x = 0; x < out.width; ++x) {
                u32 sum = 0;
                u32 n = 0;
                for (i32 by = (small.top + y) * k; by < (small.top + y + 1) * k && by < capture->height; ++by) {
                    for (i32 bx = (small.left + x) * k; bx < (small.left + x + 1) * k && bx < capture->width; ++bx) {
                        sum += ByteRow(capture, by)[bx];
                        ++n;
                    }
                }
                // Cells past the capture's edge, which the spare k allows, have nothing to average
                // and become 0. Times 257 spreads the byte over 16 bits for the blur, and the
                // shift by 8 further down brings it back.
                out.Row32(y)[x] = n ? (sum / n) * 257 : 0;
            }
        }
    }
    // The blur works on the small image, so its radius shrinks by the same factor: 10 at level 1
    // becomes 5.
    f32 r = radius / f32(k);
    if (r >= 0.000001f && BlurImageHalf(&work, r, 0) == 0)
        return eOutOfMemory;
    CImNav in(&work);
    if (!in.locked)
        return eOutOfMemory;
    for (i32 y = 0; y < in.height; ++y) {
        u8* row = ByteRow(reduced, small.top + y) + small.left;
        for (i32 x = 0; x < in.width; ++x)
            row[x] = u8((in.Row32(y)[x] & 0xFFFF) >> 8);
    }
    return eSuccess;
}

eResult CWidgetEffectLayerShadow::Render(const CIntRect& rect, CImage* target, u32 amount)
{
    // Layer 1 lends its capture to other shadows and draws nothing itself;
    // layer 2 draws only what other shadows cast onto the group.
    if (layer == 1)
        return eSuccess;
    if (layer != 2)
        return CWidgetEffectShadow::Render(rect, target, amount);
    delete reduced;
    reduced = nullptr;
    if (!capture || !capture->hasPixels || !owner || !target)
        return eSuccess;
    CIntRect area = rect;
    if (!area.Intersect(CIntRect(0, 0, capture->width, capture->height)))
        return eSuccess;
    CIntPoint ownerRoot(0, 0);
    owner->LocalToRoot(ownerRoot);
    const CIntPoint targetOrigin(target->offsetX, target->offsetY);
    // The walk moves the offsets of target and capture for the shadows it draws, so they are put
    // back afterwards even when it fails.
    eResult result = RenderBelow(owner->GetRoot(), area + ownerRoot, target, ownerRoot, targetOrigin);
    target->offsetX = targetOrigin.x;
    target->offsetY = targetOrigin.y;
    capture->offsetX = 0;
    capture->offsetY = 0;
    return result == eHandled ? eSuccess : result;
}

// Walks the tree from the root in drawing order up to the owner (2 on
// reaching it): each shadow on the way that names the owner among its layer
// shadows is drawn again, modulated by the capture, so it falls only on the
// owner's group. rootRect is in root coordinates; the target's origin maps
// the owner's coordinates as the owner's drawing left it.
eResult CWidgetEffectLayerShadow::RenderBelow(CWidget* widget, const CIntRect& rootRect, CImage* target,
    const CIntPoint& ownerRoot, const CIntPoint& targetOrigin)
{
    // This result differs from eSuccess, so it also ends the loops of the callers above, and
    // widgets that come after the owner are not visited.
    if (widget == owner)
        return eHandled;
    if (!widget->IsVisible())
        return eSuccess;
    CIntPoint widgetRoot(0, 0);
    widget->LocalToRoot(widgetRoot);
    const CIntPoint shift(widgetRoot.x - ownerRoot.x, widgetRoot.y - ownerRoot.y);
    for (CWidgetEffectBase* effect : widget->effects[0]) {
        if (!effect)
            continue;
        u32 type = effect->GetEffectType();
        if (type != kShadowEffectType && type != kLayerShadowEffectType)
            continue;
        auto* shadow = static_cast<CWidgetEffectShadow*>(effect);
        bool named = false;
        for (i32 i = 0; i < shadow->GetLayerShadowIDCount() && !named; ++i)
            named = shadow->GetLayerShadowID(i) == owner->resourceID;
        CIntRect local = rootRect - widgetRoot;
        if (!named || !local.Intersect(shadow->bounds))
            continue;
        target->offsetX = targetOrigin.x + shift.x;
        target->offsetY = targetOrigin.y + shift.y;
        capture->offsetX = shift.x;
        capture->offsetY = shift.y;
        eResult result = shadow->RenderShadow(local, target, shadow->GetOpacity(), capture);
        if (result != eSuccess)
            return result;
    }
    for (i32 i = widget->GetChildCount() - 1; i >= 0; --i) {
        eResult result = RenderBelow(widget->GetChild(i), rootRect, target, ownerRoot, targetOrigin);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CWidgetEffectLayerShadow::RenderShadow(const CIntRect& rect, CImage* target, u32 amount, CImage8* modulation)
{
    if (!reduced || !reduced->hasPixels || amount == 0)
        return eSuccess;
    CEffectTarget t(target, rect);
    if (!t.Locked())
        return eOutOfMemory;
    if (t.Empty())
        return eSuccess;
    i32 k = level + 1;
    i32 d = GrowDistance();
    u32 a = amount + 1;
    for (i32 y = 0; y < t.nav.height; ++y) {
        i32 wy = t.originY + y;
        // A position in the reduced image with 8 fraction bits. At level 1 with d = 10 and offset
        // 3, widget point 5 gives (5 + 10 - 3 - 1) × 256 / 2 = 1408: cell 5 and a fraction of 128,
        // halfway to cell 6. Taking off k / 2 puts a cell's value at the middle of its block.
        i32 py = std::max(0, ((wy + d - offset.y - k / 2) * 256) / k);
        CPixel* row = t.nav.Row32(y);
        for (i32 x = 0; x < t.nav.width; ++x) {
            i32 wx = t.originX + x;
            i32 px = std::max(0, ((wx + d - offset.x - k / 2) * 256) / k);
            i32 cx = px >> 8;
            i32 cy = py >> 8;
            i32 fx = px & 255;
            i32 fy = py & 255;
            i32 top = i32(ReducedAt(reduced, cx, cy));
            top += ((i32(ReducedAt(reduced, cx + 1, cy)) - top) * fx) >> 8;
            i32 bottom = i32(ReducedAt(reduced, cx, cy + 1));
            bottom += ((i32(ReducedAt(reduced, cx + 1, cy + 1)) - bottom) * fx) >> 8;
            u32 v = u32(top + (((bottom - top) * fy) >> 8));
            u32 blend = (v * a) >> 8;
            if (modulation) {
                i32 mx = wx + modulation->offsetX;
                i32 my = wy + modulation->offsetY;
                // Points outside the capture count as 0, so the shadow does not show beyond the
                // group.
                u32 u = mx >= 0 && my >= 0 && mx < modulation->width && my < modulation->height
                    ? ByteRow(modulation, my)[mx]
                    : 0;
                blend = ((v + 1) * a * u) >> 16;
            }
            WidgetBlendHook(row + x, blend, &colour);
        }
    }
    return eSuccess;
}
