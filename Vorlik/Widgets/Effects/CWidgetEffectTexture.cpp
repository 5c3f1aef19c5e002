/*
 * Blends the image held in preRendered over the target at a given opacity, pixel by pixel. Update
 * readies that image, or goes through UpdateBounds when there is no source image; Render draws
 * nothing while it is null.
 */
#include "Vorlik/Widgets/Effects/CWidgetEffectTexture.h"

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

CWidgetEffectTexture::~CWidgetEffectTexture()
{
    delete preRendered;
}

u32 CWidgetEffectTexture::GetEffectType() const
{
    return kTextureEffectType;
}

eResult CWidgetEffectTexture::UpdateBounds()
{
    return DropPreRendered(owner, bounds, preRendered);
}

eResult CWidgetEffectTexture::Update(CImage* image)
{
    if (LacksSourceImage(owner, image))
        return UpdateBounds();
    i32 w = 0;
    i32 h = 0;
    eResult result = eSuccess;
    // A false return ends the update with whatever result holds, which is eSuccess unless the
    // helper changed it.
    if (!ReadyPreRendered(owner, bounds, preRendered, w, h, result))
        return result;
    CImNav made(preRendered);
    CImNav source(image);
    return made.locked && source.locked ? eSuccess : eOutOfMemory;
}

eResult CWidgetEffectTexture::Render(const CIntRect& rect, CImage* target, u32 amount)
{
    if (amount == 0)
        return eSuccess;
    u32 a = amount + 1;
    CEffectTarget t(target, rect);
    if (!t.Locked())
        return eOutOfMemory;
    if (t.Empty() || !preRendered)
        return eSuccess;
    // The target's clipped area in widget coordinates also selects the part of preRendered, so
    // both share one origin.
    CIntRect own(t.originX, t.originY, t.originX + t.nav.width, t.originY + t.nav.height);
    CImNav source(preRendered, &own);
    if (!source.locked)
        return eOutOfMemory;
    // If own starts at -5 and the image at 0, sx is 5 and drawing begins five columns in.
    i32 sx = source.clip.left - t.originX;
    i32 sy = source.clip.top - t.originY;
    for (i32 y = 0; y < source.height; ++y) {
        CPixel* row = t.nav.Row32(y + sy) + sx;
        const CPixel* in = source.Row32(y);
        for (i32 x = 0; x < source.width; ++x)
            BlendEffectPixel(row + x, in[x], ScaledSourceAlpha(in[x], a), blend);
    }
    return eSuccess;
}
