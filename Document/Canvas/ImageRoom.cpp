/*
 * Estimates the address space and memory needed to decode an image or write one to a file, and
 * compares a need with the room left for paint. CheckImageDecodeRoom decides from the header
 * alone, before any pixels are decoded.
 */
#include "Document/Canvas/ImageRoom.h"

#include "Document/Canvas/CCanvas.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"

MemoryAmount ImageDecodeRoomNeed(const ImageHeader& header, u32 bytesPerPixel)
{
    const ImageDecodeBytes bytes = ImageDecodeNeed(header, bytesPerPixel);
    return MemoryAmount { i64(MemHookFootprint(size_t(bytes.image)) + bytes.reader),
        i64(MemHookTouched(size_t(bytes.image)) + bytes.reader) };
}

bool FitsInRoomForPaint(const MemoryAmount& need, const MemoryAmount& freed)
{
    return need.FitsIn(CCanvas::GetRoomForPaint(freed));
}

eResult CheckImageDecodeRoom(vCStream* stream, ImageHeader* header, u32 bytesPerPixel, const MemoryAmount& alsoNeeded)
{
    eResult result = ReadImageHeader(stream, header);
    if (result != eSuccess)
        return result;
    // Checked first, so an oversized header never reaches the byte sums.
    if (!ImageHeaderWithinLimits(*header))
        return eOutOfRange;
    return FitsInRoomForPaint(ImageDecodeRoomNeed(*header, bytesPerPixel) + alsoNeeded) ? eSuccess : eOutOfMemory;
}

MemoryAmount ImageFileRoomNeed(CImageBase* image, i32 type)
{
    const u64 bytes = ImageFileBytesBound(image, type);
    if (bytes == 0)
        return MemoryAmount();
    // The last block may be up to half as large again as the file; the one
    // before it, which it is copied from, up to the file's size.
    const size_t last = size_t(bytes + bytes / 2), before = size_t(bytes);
    // A bound of 1000 bytes means blocks of 1500 and 1000: both count fully as address space, but
    // as touched memory each counts 1000.
    return MemoryAmount { i64(MemHookFootprint(last) + MemHookFootprint(before)),
        i64(MemHookTouched(before) + MemHookTouched(before)) };
}
