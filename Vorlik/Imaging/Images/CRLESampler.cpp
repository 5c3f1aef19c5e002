/*
 * Brings the four corner pixels to the column, then mixes them bilinearly.
 */
#include "Vorlik/Imaging/Images/CRLESampler.h"

#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

CPixel CRLESampler::Sample(i32 column, u32 fx, u32 fy)
{
    MoveTo(column);
    return BilinearPixel(tl, tr, bl, br, fx, fy);
}
