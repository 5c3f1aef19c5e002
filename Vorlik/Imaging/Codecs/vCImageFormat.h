#pragma once

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"

class vCStream;
class CImage;
class CImage8;
class CImageBase;

// The base of the image codecs. A codec object lives for one read or one
// write of one image; the image file front end creates it from the detected
// or requested format, calls one operation and deletes it.
class vCImageFormat : public vCBaseObject {
public:
    vCImageFormat();
    virtual ~vCImageFormat();

    vCImageFormat(const vCImageFormat&) = delete;
    vCImageFormat& operator=(const vCImageFormat&) = delete;

    // A codec keeps no state between operations, so there is nothing to
    // reset; it answers 0.
    virtual eResult Reset();
    virtual eResult ReadImage(vCStream* stream, CImage* image) = 0;
    virtual eResult ReadImage8(vCStream* stream, CImage8* image) = 0;
    virtual eResult WriteImage(vCStream* stream, CImage* image) = 0;
    virtual eResult WriteImage8(vCStream* stream, CImage8* image) = 0;
    // Decodes into an image of either depth: 32-bit when the image's
    // bitsPerPixel is 32, else 8-bit grey.
    virtual eResult Read(vCStream* stream, CImageBase* image) = 0;

    // Sizes `palette` to `paletteSize` entries, all zero; 0 entries frees
    // it. Answers 5, keeping the old block, when memory runs out.
    eResult ResizePalette();
    // Pixel x's colour, taken from the packed row byte that holds it.
    void GetPaletteColour(i32 x, u8 byte, u8* red, u8* green, u8* blue) const;
    // A packed row of palette indices into opaque pixels, or into grey
    // bytes (red + green + blue) / 3.
    void ConvertRowToARGB(const u8* packed, CPixel* destination, i32 width) const;
    void ConvertRowToGrey(const u8* packed, u8* destination, i32 width) const;
    // Palette entry `index`; an index at or beyond the entries reads as
    // opaque black.
    CPixel PaletteColour(u32 index) const { return PaletteEntry(index); }

    i32 fileBitsPerPixel { 0 };
    i32 paletteSize { 0 };
    CMemBlockT<CPixel> palette;

protected:
    u32 PaletteEntry(u32 index) const;
    u32 PaletteIndex(i32 x, u8 byte) const;
};

// Stream helpers shared by the codecs.

// Reads exactly `bytes` bytes; a stream that holds fewer answers 16 (or its
// own error), so a short file never passes for a whole one.
eResult ReadExact(vCStream* stream, void* buffer, i64 bytes);
// Bytes between the position and the end of the stream (0 when past it).
i64 StreamRemaining(vCStream* stream);
// Reads and drops `bytes` bytes, or seeks past them.
eResult SkipBytes(vCStream* stream, i64 bytes);

// The CodecStreamCallbacks over a vCStream.
CodecStreamCallbacks MakeStreamCallbacks(vCStream* stream);

// A sink that sizes the image and hands the library its locked rows, and a
// source over an image's rows. Both hold the image locked from `size` (or
// BeginImageSource) until EndImageSink (EndImageSource); they are plain
// records, so they may be used by code that a library error jumps across.
struct CodecImageSink {
    CImageBase* image;
    u8* base;
    i64 rowBytes;
    u32 locked;
};
CodecPixelSink MakeImageSink(CodecImageSink* record, CImageBase* image);
void EndImageSink(CodecImageSink* record);

struct CodecImageSource {
    CImageBase* image;
    const u8* base;
    i64 rowBytes;
    u32 locked;
};
// Answers 5 when the image has no pixels to lock.
eResult BeginImageSource(CodecImageSource* record, CImageBase* image, CodecPixelSource* source);
void EndImageSource(CodecImageSource* record);
