#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCResourceObject.h"

struct ImageLoadTexts;

// What tells one image file from another: its length and a digest of its
// bytes (two 64-bit FNV-1a lanes with different primes).
struct ImageFileKey {
    i64 length { 0 };
    u64 digest[2] { 0, 0 };

    bool operator==(const ImageFileKey&) const = default;
};

// One owned pixel buffer of a fixed depth (32, 8, 16 or 80 bits per pixel),
// its size, and the lock protocol through which navigators reach any pixel.
// Row y starts at pixels + y × rowBytes; rows are contiguous unless the image
// was made with CreateAligned. Images are resources of type 'imag', so that
// they can be kept in the application's resource pools.
class CImageBase : public vCResourceObject {
public:
    static constexpr vResourceType kResourceType = MakeOSType('i', 'm', 'a', 'g');

    // No buffer may exceed this many bytes, so that every byte offset inside
    // an image, and every row stride, fits a signed 32-bit value.
    static constexpr u64 kMaxImageBytes = 0x7FFFFFFF;

    explicit CImageBase(u32 rowAligned = 0);
    ~CImageBase() override;

    CImageBase(const CImageBase&) = delete;
    CImageBase& operator=(const CImageBase&) = delete;

    virtual void Free();
    virtual eResult SetSize(i32 newWidth, i32 newHeight);
    virtual eResult SetSizeTo(const CIntPoint& size);
    // Sizes the image for a writer that writes every pixel before any is
    // read (a decoder, a copy over the whole image): the buffer is not
    // cleared, and an image of that size already keeps its buffer as it
    // is. A class that overrides SetSize overrides this too.
    virtual eResult SetSizeUncleared(i32 newWidth, i32 newHeight);
    virtual eResult Lock(void** out);
    virtual eResult Unlock();
    virtual void Clear();
    virtual eResult Compress();
    virtual u32 IsCompressed() const;
    virtual eResult Decompress();
    virtual eResult LockRect(void** out, const CIntRect* rect);
    virtual eResult UnlockRect(const CIntRect* rect);
    virtual eResult Create(i32 newWidth, i32 newHeight);
    virtual eResult CreateAligned(i32 newWidth, i32 newHeight);

    // Bytes of one row as a lock computes it (padded when rowAligned is set).
    i64 RowBytesFor(i32 columns) const;

    i32 width { 0 };
    i32 height { 0 };
    i32 bitsPerPixel { 32 };
    u32 hasPixels { 0 };
    u32 rowAligned { 0 };
    i32 offsetX { 0 };
    i32 offsetY { 0 };
    u8* pixels { nullptr };
    i32 rowBytes { 0 };
    i32 rowPixels { 0 };
    i32 bytesPerPixel { 0 };
    // The image file this image was last loaded from in a resource record
    // (length 0 when it came from elsewhere). Two records may hold the same
    // file; the second is then copied from a pooled image rather than
    // decoded again.
    ImageFileKey sourceKey;

protected:
    // The loaders of the 32-bit and 8-bit images: find the 'imag' record by
    // id or name, copy its image file into memory and hand it to `decode`,
    // showing the class's alerts on the way.
    using RecordDecoder = eResult (*)(vCStream* file, CImageBase* image);
    eResult LoadRecord(vResourceID id, vCStream* stream, vCResourceDirectory* directory,
        const ImageLoadTexts& texts, RecordDecoder decode);
    eResult LoadRecord(const vCString& name, vCStream* stream, vCResourceDirectory* directory,
        const ImageLoadTexts& texts, RecordDecoder decode);

    // Frees, sizes and allocates; `aligned` pads rows to 4 bytes; `clear`
    // zeroes the new buffer.
    eResult Allocate(i32 newWidth, i32 newHeight, bool aligned, bool clear = true);
    // The plain buffer size of a width × height image of this depth, or -1
    // when it cannot be represented.
    i64 PlainBytes(i32 w, i32 h) const;
};
