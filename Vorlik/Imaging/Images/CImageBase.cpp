/*
 * Owns a pixel buffer and hands out addresses into it through locks. The creating and resizing
 * calls meet in Allocate, which frees the old buffer, checks the byte count and sets the new size
 * and flags. LockRect derives the strides afresh from the width and depth, while unlocking,
 * Compress and Decompress do nothing at this level and answer success.
 */
#include "Vorlik/Imaging/Images/CImageBase.h"

#include <cstdint>
#include <cstring>

#include "Vorlik/Core/MemHooks.h"

CImageBase::CImageBase(u32 rowAligned_)
    : rowAligned(rowAligned_)
{
    type = kResourceType;
}

CImageBase::~CImageBase()
{
    if (pixels)
        MemHookFree(pixels);
    pixels = nullptr;
}

void CImageBase::Free()
{
    if (pixels)
        MemHookFree(pixels);
    pixels = nullptr;
    hasPixels = 0;
    // Without its pixels the image no longer stands for the file it was loaded from.
    sourceKey = ImageFileKey();
}

eResult CImageBase::SetSize(i32 newWidth, i32 newHeight)
{
    if (newWidth == width && newHeight == height) {
        Clear();
        return eSuccess;
    }
    return Create(newWidth, newHeight);
}

eResult CImageBase::SetSizeUncleared(i32 newWidth, i32 newHeight)
{
    // Free keeps width and height, so an equal size alone does not prove that there is a buffer.
    if (newWidth == width && newHeight == height && hasPixels && pixels)
        return eSuccess;
    return Allocate(newWidth, newHeight, false, false);
}

eResult CImageBase::SetSizeTo(const CIntPoint& size)
{
    return SetSize(size.x, size.y);
}

eResult CImageBase::Lock(void** out)
{
    return LockRect(out, nullptr);
}

eResult CImageBase::Unlock()
{
    return UnlockRect(nullptr);
}

void CImageBase::Clear()
{
    if (rowAligned) {
        void* base = nullptr;
        // Lock also refreshes rowBytes, so the size cleared includes the padding even if nothing
        // has locked the image before.
        if (Lock(&base) == eSuccess && base)
            memset(base, 0, size_t(i64(height) * rowBytes));
        Unlock();
        return;
    }
    i64 bytes = PlainBytes(width, height);
    if (pixels && bytes > 0)
        memset(pixels, 0, size_t(bytes));
}

eResult CImageBase::Compress()
{
    return eSuccess;
}

u32 CImageBase::IsCompressed() const
{
    return 0;
}

eResult CImageBase::Decompress()
{
    return eSuccess;
}

i64 CImageBase::RowBytesFor(i32 columns) const
{
    i64 bytes = i64(bitsPerPixel / 8) * columns;
    // Rounds up to a multiple of 4: 5 bytes become 8, and 8 stay 8.
    if (rowAligned)
        bytes = (bytes + 3) & ~i64(3);
    return bytes;
}

eResult CImageBase::LockRect(void** out, const CIntRect* rect)
{
    *out = nullptr;
    if (!hasPixels || !pixels)
        return eGenericFailure;
    bytesPerPixel = bitsPerPixel / 8;
    rowBytes = i32(RowBytesFor(width));
    u8* first = pixels;
    // The rectangle is used as given, so the caller must clip it first, as CImNavBase does. In a
    // 32-bit image with rows of 40 bytes, left 2 and top 3 give 2 × 4 + 3 × 40 = 128.
    if (rect)
        first += ptrdiff_t(rect->left) * bytesPerPixel + ptrdiff_t(rect->top) * rowBytes;
    *out = first;
    rowPixels = bytesPerPixel > 0 ? rowBytes / bytesPerPixel : 0;
    return eSuccess;
}

eResult CImageBase::UnlockRect(const CIntRect*)
{
    return eSuccess;
}

i64 CImageBase::PlainBytes(i32 w, i32 h) const
{
    if (w < 0 || h < 0 || bitsPerPixel < 8)
        return -1;
    // At most 2^31 × 2^31 × 10, which a signed 64-bit value holds.
    i64 rowSize = i64(bitsPerPixel / 8) * w;
    if (rowAligned)
        rowSize = (rowSize + 3) & ~i64(3);
    // The row is tested by itself as well, so the stride fits 32 bits even when the height is 0. A
    // 32-bit image of 30000 × 20000 passes here with 120,000 bytes a row, but its total of
    // 2,400,000,000 is refused below.
    if (rowSize > i64(kMaxImageBytes))
        return -1;
    i64 total = rowSize * h;
    if (total > i64(kMaxImageBytes))
        return -1;
    return total;
}

eResult CImageBase::Allocate(i32 newWidth, i32 newHeight, bool aligned, bool clear)
{
    // The old pixels go first, even if the new size is then refused. The call is virtual, so
    // derived images drop their run-length copies too.
    Free();
    rowAligned = aligned ? 1 : 0;
    bytesPerPixel = bitsPerPixel / 8;
    if (newWidth < 0 || newHeight < 0) {
        width = 0;
        height = 0;
        return eBadParameter;
    }
    i64 bytes = PlainBytes(newWidth, newHeight);
    if (bytes < 0) {
        // Too large to address: refused before any allocation is tried.
        width = 0;
        height = 0;
        return eOutOfMemory;
    }
    pixels = static_cast<u8*>(MemHookAlloc(size_t(bytes)));
    // Without its pixels the image holds nothing, and says so: a size kept
    // here would pass for pixels had at the next sizing to it.
    if (!pixels) {
        width = 0;
        height = 0;
        return eOutOfMemory;
    }
    width = newWidth;
    height = newHeight;
    hasPixels = 1;
    // The advice comes before the clear because huge pages help most when asked for before the
    // memory is first written.
    AdviseHugePages(pixels, size_t(bytes));
    if (clear)
        Clear();
    return eSuccess;
}

eResult CImageBase::Create(i32 newWidth, i32 newHeight)
{
    return Allocate(newWidth, newHeight, false);
}

eResult CImageBase::CreateAligned(i32 newWidth, i32 newHeight)
{
    return Allocate(newWidth, newHeight, true);
}
