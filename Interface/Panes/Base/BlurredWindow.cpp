/*
 * Makes a soft backdrop picture by shrinking the source, blurring the small copy and stretching it
 * over the target.
 */
#include "Interface/Panes/Base/BlurredWindow.h"

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

eResult Resample(CImage* into, CImage* from, u32 allowBox)
{
    CImNav to(into);
    CImNav source(from);
    // Both images must be locked for the resampling; the navigators stay in scope until it is
    // done.
    if (!to.locked || !source.locked)
        return eOutOfMemory;
    return ResampleNavBilinear(&to, &source, allowBox);
}

}

eResult DrawBlurredWindow(CImage* into, CImage* window)
{
    if (!into || !window || !window->hasPixels)
        return eBadParameter;
    // Integer division rounds down: 1921 × 1080 reduces to 960 × 360, and a width of 1 gives 0,
    // refused below.
    const i32 width = into->width / 2;
    const i32 height = into->height / 3;
    if (width < 1 || height < 1)
        return eBadParameter;
    CImage reduced(width, height);
    if (!reduced.hasPixels)
        return eOutOfMemory;
    if (eResult result = Resample(&reduced, window, 1); result != eSuccess)
        return result;
    const CIntRect whole(0, 0, width, height);
    if (!BlurImageARGB(&reduced, kWindowBlurRadius, &whole))
        return eOutOfMemory;
    return Resample(into, &reduced, 0);
}
