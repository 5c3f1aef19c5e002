/*
 * Moves to the asked column first, then blends the four held pixels.
 */
#include "Vorlik/Imaging/CRLESampler.h"

#include "Vorlik/Imaging/CRLE.h"
#include "Vorlik/Imaging/PixelMath.h"

CPixel CRLESampler::Sample(i32 column, u32 fx, u32 fy)
{
    MoveTo(column);
    return BilinearPixel(tl, tr, bl, br, fx, fy);
}
