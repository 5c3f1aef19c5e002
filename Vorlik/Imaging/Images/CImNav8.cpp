/*
 * Limits the base navigator to one-byte pixels and fills its clip a row at a time, leaving bytes
 * outside it alone.
 */
#include "Vorlik/Imaging/Images/CImNav8.h"

#include <cstring>

CImNav8::CImNav8(CImageBase* image_, const CIntRect* rect)
    : CImNavBase(image_, rect, 1)
{
}

CImNav8::~CImNav8() = default;

void CImNav8::Fill(u8 value)
{
    if (!locked)
        return;
    for (i32 y = 0; y < height; ++y)
        memset(Row(y), value, size_t(width));
}
