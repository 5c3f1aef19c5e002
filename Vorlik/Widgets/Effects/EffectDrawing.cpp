#include "Vorlik/Widgets/Effects/EffectDrawing.h"

#include "Vorlik/Widgets/CWidget.h"

f32 ClampEffectRadius(f32 radius)
{
    if (!(radius > 0.0f))
        return 0.0f;
    return radius > kMaxEffectRadius ? kMaxEffectRadius : radius;
}

i32 EffectGrowDistance(f32 radius)
{
    // Kept in single precision on purpose: 2.2f × 7 is 15.4 and must
    // truncate to 15, exactly as the bounds and kernels expect. A radius
    // stored directly outside 0..256 (or not a number) is taken as the
    // nearest of those, so the bounds can never turn inside out.
    volatile f32 product = 2.2f * ClampEffectRadius(radius);
    return i32(product);
}

bool OwnerExtent(const CWidget* owner, i32& w, i32& h)
{
    if (!owner)
        return false;
    w = owner->rect.Width();
    h = owner->rect.Height();
    return w > 0 && h > 0;
}

bool LacksSourceImage(const CWidget* owner, const CImage* image)
{
    return !image || !image->hasPixels || (owner && owner->GetOpaqueBlit());
}

bool ReadyPreRendered(const CWidget* owner, CIntRect& bounds, CImage*& preRendered, i32& w, i32& h,
    eResult& result)
{
    if (!ReadyOwnerSurface(owner, bounds, preRendered, w, h, result))
        return false;
    result = preRendered->SetSize(w, h);
    return result == eSuccess;
}

eResult DropPreRendered(const CWidget* owner, CIntRect& bounds, CImage*& preRendered)
{
    delete preRendered;
    preRendered = nullptr;
    i32 w = 0;
    i32 h = 0;
    if (OwnerExtent(owner, w, h))
        bounds = CIntRect(0, 0, w, h);
    return eSuccess;
}
