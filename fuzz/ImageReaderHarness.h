#pragma once

// The shared body of the image reader fuzz targets: every input is read by
// one codec into a 32-bit and into an 8-bit image, from a memory stream. A
// read may fail, but it must not crash, hang, read or write out of bounds,
// or allocate beyond the pixel budget set here.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"
#include "Vorlik/Imaging/Codecs/vCImageFormat.h"

namespace fuzzing {

// 256 K pixels (1 MB for a 32-bit image): every allocation of a forged size
// stays cheap, so the run spends its time on the parsers, not on clearing
// memory. Larger seed files are then refused at their header, which is a
// path worth exercising too.
constexpr u64 kFuzzMaxPixels = u64(1) << 18;

inline void Check(bool condition)
{
    if (!condition)
        abort();
}

template<typename Image>
void CheckImage(const Image& image, eResult result)
{
    if (result != eSuccess)
        return;
    Check(image.width >= 1 && image.height >= 1);
    Check(u64(image.width) * u64(image.height) <= kFuzzMaxPixels);
    // Touch both ends of every row: a row the reader announced but never
    // owned would fault here under AddressSanitizer.
    u32 sum = 0;
    u64 rowBytes = u64(image.width) * u64(image.bitsPerPixel / 8);
    for (i32 y = 0; y < image.height; ++y) {
        const u8* row = image.pixels + u64(y) * rowBytes;
        sum += row[0] + row[rowBytes - 1];
    }
    (void)sum;
}

template<typename Codec>
int ReadAll(const uint8_t* data, size_t size)
{
    SetImageFileMaxPixels(kFuzzMaxPixels);
    CMemBlock block { i32(size) };
    if (size && !block.data)
        return 0;
    if (size)
        memcpy(block.data, data, size);
    {
        vCMemFile stream(&block);
        CImage image;
        Codec codec;
        CheckImage(image, codec.ReadImage(&stream, &image));
    }
    {
        vCMemFile stream(&block);
        CImage8 image;
        Codec codec;
        CheckImage(image, codec.ReadImage8(&stream, &image));
    }
    return 0;
}

} // namespace fuzzing
