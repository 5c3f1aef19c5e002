#pragma once

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Images/RLERuns.h"

// The run-length state of CImage and CImage8, which differ only in their
// run-length class and pixel type. An image is compressed while its copy
// exists with its encoded flag set; the pixel buffer is then gone.
namespace RunLengthImage {

template<typename RLE>
void DropCopy(RLE*& rle)
{
    delete rle;
    rle = nullptr;
}

template<typename RLE>
u32 IsCompressed(const RLE* rle)
{
    return rle && rle->encoded ? 1 : 0;
}

// Compresses only when the runs save more than a fifth of the plain size.
template<typename Image, typename RLE>
eResult Compress(Image& image, RLE*& rle)
{
    if (image.rowAligned || IsCompressed(rle))
        return eSuccess;
    DropCopy(rle);
    rle = new RLE;
    if (!rle)
        return eOutOfMemory;
    i64 estimate = RLE::Estimate(image);
    if (FourFifthsOf(i64(image.width) * image.height) > estimate) {
        eResult result = rle->Encode(image, estimate);
        if (result != eSuccess) {
            DropCopy(rle);
            return result;
        }
        image.CImageBase::Free();
        image.hasPixels = 1;
        return eSuccess;
    }
    DropCopy(rle);
    return eSuccess;
}

// Out of memory the image stays compressed.
template<typename Pixel, typename Image, typename RLE>
eResult Decompress(Image& image, RLE*& rle)
{
    if (image.rowAligned || !IsCompressed(rle))
        return eSuccess;
    if (image.pixels)
        MemHookFree(image.pixels);
    i64 width = image.width;
    image.pixels = static_cast<u8*>(MemHookAlloc(size_t(width * image.height * i64(sizeof(Pixel)))));
    if (!image.pixels)
        return eOutOfMemory;
    for (i32 y = 0; y < image.height; ++y) {
        Pixel* row = reinterpret_cast<Pixel*>(image.pixels) + y * width;
        rle->SetCursor(0, y);
        for (i64 x = 0; x < width; ++x)
            row[x] = rle->ReadNext();
    }
    DropCopy(rle);
    return eSuccess;
}

}
