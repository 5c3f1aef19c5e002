#include "Vorlik/Imaging/Codecs/ImageHeader.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "Vorlik/Core/vCStream.h"
#include "Vorlik/FileIO/eFileType.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"
#include "Vorlik/Imaging/Codecs/JpegStreamGlue.h"
#include "Vorlik/Imaging/Codecs/PngStreamGlue.h"
#include "Vorlik/Imaging/Codecs/vCImageFormat.h"

namespace {

u32 Big16(const u8* p) { return (u32(p[0]) << 8) | p[1]; }
u32 Big32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]; }
u32 Little16(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8); }
u32 Little32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

// The bit depths each PNG colour type allows.
bool PngDepthAllowed(u32 colourType, u32 depth)
{
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// The samples a pixel of each allowed PNG colour type has.
u32 PngChannels(u32 colourType)
{
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// Signature, then the IHDR chunk whole: a header whose fields or checksum
// the reader would refuse is refused here.
eResult ReadPngHeader(vCStream* stream, ImageHeader* header)
{
    u8 b[33];
    if (ReadExact(stream, b, sizeof(b)) != eSuccess || Big32(b + 8) != 13 || memcmp(b + 12, "IHDR", 4) != 0)
        return eInvalidFile;
    if (u32(crc32(crc32(0, nullptr, 0), b + 12, 17)) != Big32(b + 29))
        return eInvalidFile;
    if (!PngDepthAllowed(b[25], b[24]) || b[26] != 0 || b[27] != 0 || b[28] > 1)
        return eInvalidFile;
    header->width = Big32(b + 16);
    header->height = Big32(b + 20);
    header->bitsPerPixel = b[24] * PngChannels(b[25]);
    return eSuccess;
}

eResult ReadBmpHeader(vCStream* stream, ImageHeader* header)
{
    const i64 start = stream->GetPosition();
    u8 b[34];
    if (ReadExact(stream, b, 18) != eSuccess)
        return eInvalidFile;
    const u32 infoSize = Little32(b + 14);
    if (infoSize == 12) {
        if (ReadExact(stream, b + 18, 4) != eSuccess)
            return eInvalidFile;
        header->width = Little16(b + 18);
        header->height = Little16(b + 20);
        return eSuccess;
    }
    if (infoSize < 40 || ReadExact(stream, b + 18, 16) != eSuccess)
        return eInvalidFile;
    // A negative height means rows from the top; the image is as high.
    header->width = i32(Little32(b + 18));
    const i64 height = i32(Little32(b + 22));
    header->height = height < 0 ? -height : height;
    const u32 bits = Little16(b + 28), compression = Little32(b + 30);
    const bool plain = compression == 0;
    const bool packed = (bits == 8 && compression == 1) || (bits == 4 && compression == 2);
    if (!(plain && (bits == 1 || bits == 4 || bits == 8 || bits == 24)) && !packed)
        return eInvalidFile;
    // Plain rows must all be in the file, as the reader asks.
    if (plain && header->width > 0) {
        const u64 rows = u64(header->height) * ((u64(bits) * u64(header->width) + 31) / 32 * 4);
        const i64 held = stream->GetLength() - start;
        if (held < 0 || u64(Little32(b + 10)) + rows > u64(held))
            return eInvalidFile;
    }
    return eSuccess;
}

eResult ReadPsdHeader(vCStream* stream, ImageHeader* header)
{
    u8 b[26];
    if (ReadExact(stream, b, sizeof(b)) != eSuccess)
        return eInvalidFile;
    header->components = Big16(b + 12);
    header->height = Big32(b + 14);
    header->width = Big32(b + 18);
    // Version 1, 8 or 16 bits, greyscale or RGB, as the reader takes them.
    const u32 depth = Big16(b + 22), mode = Big16(b + 24);
    if (Big16(b + 4) != 1 || (depth != 8 && depth != 16) || (mode != 1 && mode != 3) || header->components > 24)
        return eInvalidFile;
    return eSuccess;
}

bool IsJpegFrame(u32 marker)
{
    // Every start of frame but the Huffman table (C4), the reserved C8 and
    // the arithmetic conditioning (CC) markers that share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressiveFrame(u32 marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// 64 16-bit coefficients per 8 × 8 block of every component, each
// component's blocks rounded up to its sampling factors, as the library
// allocates its whole-image buffer.
u64 JpegCoefficients(const u8* frame, u32 components, u64 width, u64 height)
{
    u64 maxAcross = 1, maxDown = 1;
    for (u32 c = 0; c < components; ++c) {
        maxAcross = std::max<u64>(maxAcross, frame[6 + 3 * c + 1] >> 4);
        maxDown = std::max<u64>(maxDown, frame[6 + 3 * c + 1] & 15);
    }
    u64 bytes = 0;
    for (u32 c = 0; c < components; ++c) {
        const u64 across = std::max<u64>(1, frame[6 + 3 * c + 1] >> 4);
        const u64 down = std::max<u64>(1, frame[6 + 3 * c + 1] & 15);
        const u64 blocksAcross = (width * across + maxAcross * 8 - 1) / (maxAcross * 8);
        const u64 blocksDown = (height * down + maxDown * 8 - 1) / (maxDown * 8);
        bytes += (blocksAcross + across - 1) / across * across * ((blocksDown + down - 1) / down * down) * 128;
    }
    return bytes;
}

// The segments are walked up to the first scan: the frame gives the size
// and components, the scan whether it holds them all.
eResult ReadJpegHeader(vCStream* stream, ImageHeader* header)
{
    u8 b[2];
    if (ReadExact(stream, b, 2) != eSuccess)
        return eInvalidFile;
    bool framed = false, progressive = false;
    u8 frame[6 + 3 * 255] = {};
    for (;;) {
        u8 byte = 0;
        if (ReadExact(stream, &byte, 1) != eSuccess)
            return eInvalidFile;
        if (byte != 0xFF)
            continue;
        // Fill bytes may stand before a marker.
        while (byte == 0xFF)
            if (ReadExact(stream, &byte, 1) != eSuccess)
                return eInvalidFile;
        const u32 marker = byte;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (marker == 0xD9 || ReadExact(stream, b, 2) != eSuccess)
            return eInvalidFile;
        const i64 length = i64(Big16(b)) - 2;
        if (length < 0)
            return eInvalidFile;
        if (IsJpegFrame(marker)) {
            if (length < 6 || length > i64(sizeof(frame)) || ReadExact(stream, frame, length) != eSuccess)
                return eInvalidFile;
            header->height = Big16(frame + 1);
            header->width = Big16(frame + 3);
            header->components = frame[5];
            if (header->components == 0 || length < 6 + 3 * i64(header->components))
                return eInvalidFile;
            framed = true;
            progressive = IsProgressiveFrame(marker);
            continue;
        }
        if (marker == 0xDA) {
            if (!framed || length < 1 || ReadExact(stream, b, 1) != eSuccess)
                return eInvalidFile;
            header->multipleScans = progressive || b[0] < header->components;
            if (header->multipleScans)
                header->coefficientBytes
                    = JpegCoefficients(frame, header->components, u64(header->width), u64(header->height));
            return eSuccess;
        }
        if (stream->Seek(stream->GetPosition() + length) != eSuccess || stream->GetPosition() > stream->GetLength())
            return eInvalidFile;
    }
}

eResult ReadHeaderOf(i32 type, vCStream* stream, ImageHeader* header)
{
    switch (type) {
    case eFileTypePNG:
        return ReadPngHeader(stream, header);
    case eFileTypeJPEG:
        return ReadJpegHeader(stream, header);
    case eFileTypeBMP:
        return ReadBmpHeader(stream, header);
    case eFileTypePSD:
        return ReadPsdHeader(stream, header);
    default:
        return eBadParameter;
    }
}

} // namespace

eResult ReadImageHeader(vCStream* stream, ImageHeader* header)
{
    if (!stream || !header)
        return eBadParameter;
    *header = ImageHeader();
    header->type = DetectImageFormat(stream);
    if (header->type == eFileTypeNone)
        return eBadParameter;
    const i64 position = stream->GetPosition();
    eResult result = ReadHeaderOf(header->type, stream, header);
    stream->Seek(position);
    if (result == eSuccess && (header->width < 1 || header->height < 1))
        result = eInvalidFile;
    return result;
}

bool ImageHeaderWithinLimits(const ImageHeader& header)
{
    return ImageFileSizeAllowed(header.width, header.height, header.coefficientBytes);
}

ImageDecodeBytes ImageDecodeNeed(const ImageHeader& header, u32 bytesPerPixel)
{
    const u64 width = u64(std::max<i64>(header.width, 0));
    const u64 height = u64(std::max<i64>(header.height, 0));
    ImageDecodeBytes need;
    need.image = width * height * bytesPerPixel;
    switch (header.type) {
    case eFileTypePNG:
        // The library's own holdings, then the table of row addresses.
        need.reader = PngReadMemoryBudget(width) + height * sizeof(void*);
        break;
    case eFileTypeJPEG:
        need.reader = JpegReadMemoryBudget(width, height, header.components, header.multipleScans);
        break;
    case eFileTypeBMP:
        // One stored row of the widest kind and the palette.
        need.reader = (24 * width + 31) / 32 * 4 + 1024;
        break;
    case eFileTypePSD:
        // A row of 16-bit samples, every row's packed length of every
        // channel, and the unpacking buffer.
        need.reader = width * 2 + height * u64(header.components) * 2 + 0x10000;
        break;
    default:
        break;
    }
    return need;
}
