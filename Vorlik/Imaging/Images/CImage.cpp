/*
 * A 32-bit image that can trade its buffer for a run-length copy; the coding is left to shared
 * helpers, which work on the image and its `rle` pointer.
 */
#include "Vorlik/Imaging/Images/CImage.h"

#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/RunLengthImage.h"

CImage::CImage(u32 rowAligned_)
    : CImageBase(rowAligned_)
{
    bitsPerPixel = 32;
}

CImage::CImage(i32 w, i32 h, u32 rowAligned_)
    : CImage(rowAligned_)
{
    Create(w, h);
}

CImage::~CImage()
{
    DropCopy();
}

void CImage::DropCopy()
{
    RunLengthImage::DropCopy(rle);
}

void CImage::Free()
{
    // The base's Allocate calls this override first, so resizing also drops the copy of the old
    // pixels.
    DropCopy();
    CImageBase::Free();
}

u32 CImage::IsCompressed() const
{
    return RunLengthImage::IsCompressed(rle);
}

eResult CImage::Compress()
{
    return RunLengthImage::Compress(*this, rle);
}

eResult CImage::Decompress()
{
    return RunLengthImage::Decompress<CPixel>(*this, rle);
}
