/*
 * Keeps an 8-bit image either as plain bytes or as a run-length copy, on the same plan as CImage.
 * The pixels must be brought back with Decompress before code can use the buffer again after a
 * successful swap.
 */
#include "Vorlik/Imaging/CImage8.h"

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/CRLE8.h"
#include "Vorlik/Imaging/RLERuns.h"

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
    DropCopy();
}

void CImage8::DropCopy()
{
    delete rle;
    rle = nullptr;
}

void CImage8::Free()
{
    DropCopy();
    CImageBase::Free();
}

u32 CImage8::IsCompressed() const
{
    return rle && rle->encoded ? 1 : 0;
}

eResult CImage8::Compress()
{
    if (rowAligned || IsCompressed())
        return eSuccess;
    // Clears away a copy that is there but not encoded.
    DropCopy();
    rle = new CRLE8;
    if (!rle)
        return eOutOfMemory;
    i64 estimate = CRLE8::Estimate(*this);
    if (FourFifthsOf(i64(width) * height) > estimate) {
        eResult result = rle->Encode(*this);
        if (result != eSuccess) {
            DropCopy();
            return result;
        }
        // Frees only the plain bytes; the copy now holds the image, which is why hasPixels is set
        // again.
        CImageBase::Free();
        hasPixels = 1;
        return eSuccess;
    }
    DropCopy();
    return eSuccess;
}

eResult CImage8::Decompress()
{
    if (rowAligned || !IsCompressed())
        return eSuccess;
    if (pixels)
        MemHookFree(pixels);
    pixels = static_cast<u8*>(MemHookAlloc(size_t(i64(width) * height)));
    if (!pixels)
        return eOutOfMemory;
    for (i32 y = 0; y < height; ++y) {
        u8* row = pixels + i64(y) * width;
        // Runs end with their row, so the cursor is placed anew for each one.
        rle->SetCursor(0, y);
        for (i32 x = 0; x < width; ++x)
            row[x] = rle->ReadNext();
    }
    DropCopy();
    return eSuccess;
}
