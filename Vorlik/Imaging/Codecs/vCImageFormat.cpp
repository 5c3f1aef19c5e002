/*
 * Gives the codecs their common ground: unpacking palette indices into pixels, stream reads that
 * refuse short data, and plain callbacks that let a decoding library work on a vCStream and an
 * image. A codec sets fileBitsPerPixel and fills the palette before it converts rows. For a
 * library, MakeImageSink prepares a record, the size callback sizes and locks the image, the row
 * callback hands out row addresses, and EndImageSink unlocks. A source locks at once in
 * BeginImageSource and is released by EndImageSource.
 */
#include "Vorlik/Imaging/Codecs/vCImageFormat.h"

#include <cstring>

#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImageBase.h"

vCImageFormat::vCImageFormat() = default;

vCImageFormat::~vCImageFormat() = default;

eResult vCImageFormat::Reset()
{
    return eSuccess;
}

eResult vCImageFormat::ResizePalette()
{
    if (paletteSize < 0)
        return eBadParameter;
    if (!palette.SetSize(paletteSize, true))
        return eOutOfMemory;
    return eSuccess;
}

u32 vCImageFormat::PaletteIndex(i32 x, u8 byte) const
{
    // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is bit 7 - 2 = 5 of its byte;
    // at 2 bits, x = 6 is shifted down by 2 * (3 - 2) = 2.
    switch (fileBitsPerPixel) {
    case 1:
        return (byte >> (7 - (x & 7))) & 1;
    case 2:
        return (byte >> (2 * (3 - (x & 3)))) & 3;
    case 4:
        return (x & 1) ? (byte & 0x0F) : (byte >> 4);
    default:
        return byte;
    }
}

// An index at or beyond the palette's entries reads as opaque black; the
// palette the header announced may be shorter than the index range.
u32 vCImageFormat::PaletteEntry(u32 index) const
{
    if (index < u32(palette.count) && palette.data)
        return palette.data[index];
    return MakePixel(0xFF, 0, 0, 0);
}

void vCImageFormat::GetPaletteColour(i32 x, u8 byte, u8* red, u8* green, u8* blue) const
{
    CPixel colour = PaletteEntry(PaletteIndex(x, byte));
    *red = u8(PixelRed(colour));
    *green = u8(PixelGreen(colour));
    *blue = u8(PixelBlue(colour));
}

void vCImageFormat::ConvertRowToARGB(const u8* packed, CPixel* destination, i32 width) const
{
    for (i32 x = 0; x < width; ++x) {
        // At 4 bits, pixel 5 starts at bit 20 and so lies in byte 2. The product is taken in 64
        // bits so that a wide row cannot overflow it.
        u8 byte = packed[(i64(x) * fileBitsPerPixel) / 8];
        // Alpha is forced on because a palette entry may carry none, as those fresh from
        // ResizePalette do.
        destination[x] = PaletteEntry(PaletteIndex(x, byte)) | kPixelAlphaMask;
    }
}

void vCImageFormat::ConvertRowToGrey(const u8* packed, u8* destination, i32 width) const
{
    for (i32 x = 0; x < width; ++x) {
        u8 byte = packed[(i64(x) * fileBitsPerPixel) / 8];
        CPixel colour = PaletteEntry(PaletteIndex(x, byte));
        destination[x] = u8((PixelRed(colour) + PixelGreen(colour) + PixelBlue(colour)) / 3);
    }
}

eResult ReadExact(vCStream* stream, void* buffer, i64 bytes)
{
    u8* to = static_cast<u8*>(buffer);
    while (bytes > 0) {
        // Read takes a 32-bit count, so larger requests go in pieces of at most 1 GiB.
        i32 chunk = bytes > 0x40000000 ? 0x40000000 : i32(bytes);
        // Checked before each piece, so a piece the stream cannot fill is not begun; pieces
        // already read stay in the buffer.
        if (StreamRemaining(stream) < chunk)
            return eFileIOError;
        i32 got = 0;
        eResult result = stream->Read(to, chunk, &got);
        if (result != eSuccess)
            return result;
        // A read can succeed and still bring fewer bytes, which counts as a short file too.
        if (got != chunk)
            return eFileIOError;
        to += chunk;
        bytes -= chunk;
    }
    return eSuccess;
}

i64 StreamRemaining(vCStream* stream)
{
    i64 position = stream->GetPosition();
    i64 length = stream->GetLength();
    if (position < 0 || length < position)
        return 0;
    return length - position;
}

eResult SkipBytes(vCStream* stream, i64 bytes)
{
    // Zero or a negative count leaves the stream where it is, so callers can pass a difference
    // without checking it.
    if (bytes <= 0)
        return eSuccess;
    if (StreamRemaining(stream) < bytes)
        return eFileIOError;
    return stream->Seek(stream->GetPosition() + bytes);
}

namespace {

i64 StreamWrite(void* stream, const u8* buffer, i64 n)
{
    vCStream* s = static_cast<vCStream*>(stream);
    i64 done = 0;
    while (done < n) {
        i32 chunk = n - done > 0x40000000 ? 0x40000000 : i32(n - done);
        // The error goes back negated, so an out-of-memory answer of 5 becomes -5 and cannot be
        // mistaken for a byte count.
        if (eResult refused = s->Write(buffer + done, chunk); refused != eSuccess)
            return -i64(refused);
        done += chunk;
    }
    return n;
}

i64 StreamRead(void* stream, u8* buffer, i64 n)
{
    vCStream* s = static_cast<vCStream*>(stream);
    // Here a short read is a normal answer: the count is cut to what remains, and 0 stands for
    // both the end of the stream and a failed read.
    i64 available = StreamRemaining(s);
    if (n > available)
        n = available;
    if (n > 0x40000000)
        n = 0x40000000;
    if (n <= 0)
        return 0;
    i32 got = 0;
    if (s->Read(buffer, i32(n), &got) != eSuccess)
        return 0;
    return got;
}

u32 SinkSize(void* context, u32 width, u32 height)
{
    CodecImageSink* record = static_cast<CodecImageSink*>(context);
    CImageBase* image = record->image;
    // The decoders write every pixel, or clear what they could not write.
    if (image->SetSizeUncleared(i32(width), i32(height)) != eSuccess)
        return eOutOfMemory;
    // The lock follows the sizing, so the address and row length recorded below belong to the new
    // pixels.
    void* pixels = nullptr;
    if (image->Lock(&pixels) != eSuccess || !pixels)
        return eOutOfMemory;
    // Set once the lock is held, so that EndImageSink unlocks nothing after a failed size.
    record->locked = 1;
    record->base = static_cast<u8*>(pixels);
    record->rowBytes = image->rowBytes;
    return eSuccess;
}

u8* SinkRow(void* context, u32 y)
{
    CodecImageSink* record = static_cast<CodecImageSink*>(context);
    // Valid from a successful SinkSize until EndImageSink. The offset is computed in 64 bits, as
    // 40000 rows of 160000 bytes pass the 32-bit range.
    return record->base + i64(y) * record->rowBytes;
}

const u8* SourceRow(void* context, u32 y)
{
    CodecImageSource* record = static_cast<CodecImageSource*>(context);
    return record->base + i64(y) * record->rowBytes;
}

} // namespace

CodecStreamCallbacks MakeStreamCallbacks(vCStream* stream)
{
    return CodecStreamCallbacks { StreamWrite, StreamRead, stream };
}

CodecPixelSink MakeImageSink(CodecImageSink* record, CImageBase* image)
{
    // The image is neither sized nor locked yet; that waits until the library has read the size
    // and calls SinkSize.
    record->image = image;
    record->base = nullptr;
    record->rowBytes = 0;
    record->locked = 0;
    // The image's depth decides what the decoder delivers: 4 bytes per pixel for a 32-bit image,
    // otherwise one grey byte.
    return CodecPixelSink { record, SinkSize, SinkRow, image->bitsPerPixel == 32 ? 4u : 1u };
}

void EndImageSink(CodecImageSink* record)
{
    // Clearing the flag makes a second call harmless, and a call is also fine when SinkSize was
    // never reached.
    if (record->locked)
        record->image->Unlock();
    record->locked = 0;
}

eResult BeginImageSource(CodecImageSource* record, CImageBase* image, CodecPixelSource* source)
{
    record->image = image;
    record->base = nullptr;
    record->rowBytes = 0;
    record->locked = 0;
    void* pixels = nullptr;
    // On failure the source is left unfilled and the record unlocked, so the source must not be
    // used, while EndImageSource may still be called.
    if (!image->hasPixels || image->Lock(&pixels) != eSuccess || !pixels)
        return eOutOfMemory;
    record->locked = 1;
    record->base = static_cast<const u8*>(pixels);
    record->rowBytes = image->rowBytes;
    *source = CodecPixelSource { record, SourceRow, u32(image->width), u32(image->height),
        image->bitsPerPixel == 32 ? 4u : 1u };
    return eSuccess;
}

void EndImageSource(CodecImageSource* record)
{
    if (record->locked)
        record->image->Unlock();
    record->locked = 0;
}
