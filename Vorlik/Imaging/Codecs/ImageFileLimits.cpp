/*
 * Holds the pixel budget in one static variable and tests announced image sizes against it.
 */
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

bool ImageFileSizeAllowed(i64 width, i64 height, u64 decoderBytes)
{
    if (width < 1 || height < 1 || width > kImageFileMaxSide || height > kImageFileMaxSide)
        return false;
    u64 pixels = u64(width) * u64(height);
    u64 decoderPixels = decoderBytes / 4 + (decoderBytes % 4 != 0);
    // The first comparison guards the subtraction, which would wrap around if pixels exceeded the
    // budget.
    return pixels <= sMaxPixels && decoderPixels <= sMaxPixels - pixels;
}
