/*
 * Fills a locked 32-bit window, overwrites its alpha or looks for pixels that are not opaque. The
 * loops go row by row over the clip, so pixels outside it stay as they were, and without a lock
 * nothing is touched.
 */
#include "Vorlik/Imaging/Images/CImNav.h"

CImNav::CImNav(CImageBase* image_, const CIntRect* rect)
    : CImNavBase(image_, rect, 4)
{
}

CImNav::~CImNav() = default;

void CImNav::Fill(const CPixel& value)
{
    if (!locked)
        return;
    CPixel v = value;
    for (i32 y = 0; y < height; ++y) {
        CPixel* row = Row32(y);
        for (i32 x = 0; x < width; ++x)
            row[x] = v;
    }
}

void CImNav::SetAlpha(u8 alpha)
{
    if (!locked)
        return;
    CPixel a = CPixel(alpha) << kPixelAlphaShift;
    for (i32 y = 0; y < height; ++y) {
        CPixel* row = Row32(y);
        for (i32 x = 0; x < width; ++x)
            row[x] = (row[x] & kPixelColourMask) | a;
    }
}

u32 CImNav::HasTransparency() const
{
    if (!locked)
        return 0;
    for (i32 y = 0; y < height; ++y) {
        const CPixel* row = Row32(y);
        // ANDing a row keeps full alpha only if each pixel has it: 0xFF & 0x80 leaves 0x80, so one
        // test per row is enough.
        CPixel all = kPixelAlphaMask;
        for (i32 x = 0; x < width; ++x)
            all &= row[x];
        if ((all & kPixelAlphaMask) != kPixelAlphaMask)
            return 1;
    }
    return 0;
}
