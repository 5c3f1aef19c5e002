/*
 * A two-byte-per-pixel image whose depth is set before Create computes the buffer size from it.
 */
#include "Vorlik/Imaging/Images/CImage16.h"

CImage16::CImage16(u32 rowAligned_)
    : CImageBase(rowAligned_)
{
    bitsPerPixel = 16;
}

CImage16::CImage16(i32 w, i32 h, u32 rowAligned_)
    : CImage16(rowAligned_)
{
    Create(w, h);
}

CImage16::~CImage16() = default;
