#include "Vorlik/Widgets/Effects/CWidgetEffectLayerShadow.h"

#include <algorithm>

#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

namespace {

constexpr i32 kMaxLevel = 10;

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

u32 ReducedAt(const CImage8* image, i32 x, i32 y)
{
    x = std::clamp(x, 0, image->width - 1);
    y = std::clamp(y, 0, image->height - 1);
    return image->pixels[i64(y) * image->rowBytes + x];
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
    eResult result = SizeImage(reduced, bw / k + k, bh / k + k);
    if (result == eSuccess)
        result = SizeImage(capture, bw, bh);
    if (result != eSuccess)
        return result;
    bounds += offset;
    upperLayer = layer == 1 || layer == 2 ? 1 : 0;
    return AddDirtyRect(bounds);
}

eResult CWidgetEffectLayerShadow::Update(CImage*)
{
    return UpdateBounds();
}

eResult CWidgetEffectLayerShadow::AddDirtyRect(const CIntRect& rect)
{
    if (!owner)
        return eSuccess;
    i32 d = GrowDistance();
    CIntRect grown(rect.left - d, rect.top - d, rect.right + d, rect.bottom + d);
    if (dirtyRegion.AddRect(grown) != eSuccess)
        return eOutOfMemory;
    owner->InvalidateMoved(grown + CIntPoint(owner->rect.left + offset.x, owner->rect.top + offset.y), 0);
    return eSuccess;
}

// The group's silhouettes are gathered by the tree walk that owns the
// capture; what reaches here is the capture as it stands, so the dirty
// region is settled by dropping it.
eResult CWidgetEffectLayerShadow::PreRender(const CIntRect&, CImage*, u32)
{
    if (layer == 1 || layer == 2) {
        delete reduced;
        reduced = nullptr;
        return eSuccess;
    }
    dirtyRegion.Clear();
    return eSuccess;
}

eResult CWidgetEffectLayerShadow::Render(const CIntRect& rect, CImage* target, u32 amount)
{
    // Layer 1 lends its capture to other shadows and draws nothing itself;
    // layer 2 draws only what other shadows cast onto the group.
    if (layer == 1 || layer == 2)
        return eSuccess;
    return CWidgetEffectShadow::Render(rect, target, amount);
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
                u32 u = mx >= 0 && my >= 0 && mx < modulation->width && my < modulation->height
                    ? modulation->pixels[i64(my) * modulation->rowBytes + mx]
                    : 0;
                blend = ((v + 1) * a * u) >> 16;
            }
            WidgetBlendHook(row + x, blend, &colour);
        }
    }
    return eSuccess;
}
