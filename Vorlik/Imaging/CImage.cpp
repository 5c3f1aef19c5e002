/*
 * Keeps a 32-bit image either as a plain buffer or as a run-length copy in `rle`. Compress swaps
 * the buffer for the copy when that saves enough, and Decompress rebuilds the buffer from the
 * copy.
 */
#include "Vorlik/Imaging/CImage.h"

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/CRLE.h"
#include "Vorlik/Imaging/RLERuns.h"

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
    delete rle;
    rle = nullptr;
}

void CImage::Free()
{
    DropCopy();
    CImageBase::Free();
}

u32 CImage::IsCompressed() const
{
    return rle && rle->encoded ? 1 : 0;
}

eResult CImage::Compress()
{
    if (rowAligned || IsCompressed())
        return eSuccess;
    DropCopy();
    rle = new CRLE;
    if (!rle)
        return eOutOfMemory;
    i64 estimate = CRLE::Estimate(*this);
    // Encode makes the same test, so a copy made here comes out as runs and IsCompressed answers
    // 1.
    if (FourFifthsOf(i64(width) * height) > estimate) {
        eResult result = rle->Encode(*this);
        if (result != eSuccess) {
            DropCopy();
            return result;
        }
        // The base's Free, since this class's own would delete the new copy too.
        CImageBase::Free();
        hasPixels = 1;
        return eSuccess;
    }
    DropCopy();
    return eSuccess;
}

eResult CImage::Decompress()
{
    if (rowAligned || !IsCompressed())
        return eSuccess;
    if (pixels)
        MemHookFree(pixels);
    pixels = static_cast<u8*>(MemHookAlloc(size_t(i64(width) * height * 4)));
    // The copy is still there on this way out, so the image stays compressed.
    if (!pixels)
        return eOutOfMemory;
    for (i32 y = 0; y < height; ++y) {
        CPixel* row = PixelRow(y);
        rle->SetCursor(0, y);
        for (i32 x = 0; x < width; ++x)
            row[x] = rle->ReadNext();
    }
    DropCopy();
    return eSuccess;
}
