#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"

static u64 sMaxPixels = kImageFileDefaultMaxPixels;

u64 GetImageFileMaxPixels()
{
    return sMaxPixels;
}

void SetImageFileMaxPixels(u64 pixels)
{
    sMaxPixels = pixels;
}

bool ImageFileSizeAllowed(i64 width, i64 height)
{
    if (width < 1 || height < 1 || width > kImageFileMaxSide || height > kImageFileMaxSide)
        return false;
    return u64(width) * u64(height) <= sMaxPixels;
}
