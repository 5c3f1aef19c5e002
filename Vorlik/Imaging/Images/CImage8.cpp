/*
 * A one-byte-per-pixel image, created with unpadded rows, that can trade its buffer for a
 * run-length copy through the shared helpers.
 */
#include "Vorlik/Imaging/Images/CImage8.h"

#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Images/RunLengthImage.h"

CImage8::CImage8()
    : CImageBase(0)
{
    bitsPerPixel = 8;
}

CImage8::CImage8(i32 w, i32 h)
    : CImage8()
{
    Create(w, h);
}

CImage8::~CImage8()
{
    // The base destructor cannot reach this class's Free, so the copy is dropped here.
    DropCopy();
}

void CImage8::DropCopy()
{
    RunLengthImage::DropCopy(rle);
}

void CImage8::Free()
{
    DropCopy();
    CImageBase::Free();
}

u32 CImage8::IsCompressed() const
{
    return RunLengthImage::IsCompressed(rle);
}

eResult CImage8::Compress()
{
    return RunLengthImage::Compress(*this, rle);
}

eResult CImage8::Decompress()
{
    return RunLengthImage::Decompress<u8>(*this, rle);
}
