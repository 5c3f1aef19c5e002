/*
 * Paints one colour into the part of a widget rectangle that lies on an image, filling outright
 * when opaque and blending pixel by pixel otherwise.
 */
#include "Vorlik/Widgets/Shapes/ShapePaint.h"

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace ShapePaint {

eResult FillRect(CImage* target, const CIntRect& rect, CPixel colour)
{
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    CIntRect onImage = rect + CIntPoint(target->offsetX, target->offsetY);
    if (!onImage.Intersect(CIntRect(0, 0, target->width, target->height)))
        return eSuccess;
    // The nav is handed widget coordinates again, so the clipped rectangle moves back: x from 0 to
    // 10 with offset −4 becomes −4 to 6, is clipped to 0 to 6 and ends as 4 to 10.
    CIntRect local = onImage - CIntPoint(target->offsetX, target->offsetY);
    CImNav nav(target, &local);
    if (!nav.locked)
        return eOutOfMemory;
    if (nav.width <= 0 || nav.height <= 0)
        return eSuccess;
    if (PixelAlpha(colour) == 255) {
        nav.Fill(colour);
        return eSuccess;
    }
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < nav.width; ++x)
            WidgetBlendAlphaHook(row + x, &colour);
    }
    return eSuccess;
}

}
