// Reading a PSD file: the header, the layer records (walked to validate
// them and to learn whether the merged image has a transparency channel)
// and the merged image, raw or packed, at 8 or 16 bits. The writer is in
// vCPsdIOWrite.cpp.
#include "Vorlik/Imaging/Codecs/vCPsdIO.h"

#include <cstring>

#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/PsdFileLayout.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

constexpr i32 kMaxChannels = 24;
constexpr u32 kMaxLayerChannels = 1000;

u16 Get16(const u8* p)
{
    return u16((p[0] << 8) | p[1]);
}

u32 Get32(const u8* p)
{
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

eResult ReadU16(vCStream* stream, u16* value)
{
    u8 b[2];
    eResult result = ReadExact(stream, b, 2);
    *value = result == eSuccess ? Get16(b) : 0;
    return result;
}

eResult ReadU32(vCStream* stream, u32* value)
{
    u8 b[4];
    eResult result = ReadExact(stream, b, 4);
    *value = result == eSuccess ? Get32(b) : 0;
    return result;
}

// A seek forward that must stay inside the stream.
eResult SeekInside(vCStream* stream, i64 position)
{
    if (position < 0 || position > stream->GetLength())
        return eFileIOError;
    return stream->Seek(position);
}

struct PsdHeader {
    u16 channels;
    u32 height;
    u32 width;
    u16 depth;
    u16 mode;
};

eResult PsdReadHeader(vCStream* stream, PsdHeader* header)
{
    u8 b[26];
    eResult result = ReadExact(stream, b, 4);
    if (result != eSuccess)
        return result;
    if (Get32(b) != kSignature)
        return eInvalidFile;
    result = ReadExact(stream, b + 4, 22);
    if (result != eSuccess)
        return result;
    if (Get16(b + 4) != 1)
        return eInvalidFile;
    header->channels = Get16(b + 12);
    header->height = Get32(b + 14);
    header->width = Get32(b + 18);
    header->depth = Get16(b + 22);
    header->mode = Get16(b + 24);
    if (header->mode != kModeGreyscale && header->mode != kModeRGB)
        return eNotImplemented;
    if (header->depth != 8 && header->depth != 16)
        return eNotImplemented;
    if (header->height > kImageFileMaxSide || header->width > kImageFileMaxSide)
        return eInvalidFile;
    if (header->height < 1 || header->width < 1)
        return eNotImplemented;
    if (header->channels > kMaxChannels)
        return eInvalidFile;
    if (!ImageFileSizeAllowed(header->width, header->height))
        return eInvalidFile;
    return eSuccess;
}

eResult SkipSection(vCStream* stream)
{
    u32 length;
    eResult result = ReadU32(stream, &length);
    if (result != eSuccess)
        return result;
    return SkipBytes(stream, length);
}

// Walks the layer records to validate them; a negative layer count says the
// merged image's first extra channel is its transparency. The records
// themselves are not kept: only the merged image is read.
eResult PsdReadLayerRecords(vCStream* stream, u32* mergedAlpha)
{
    u16 raw;
    eResult result = ReadU16(stream, &raw);
    if (result != eSuccess)
        return result;
    i32 count = i16(raw);
    if (count < 0) {
        *mergedAlpha = 1;
        count = -count;
    }
    i64 streamLength = stream->GetLength();
    for (i32 layer = 0; layer < count; ++layer) {
        u8 b[18];
        result = ReadExact(stream, b, 18);
        if (result != eSuccess)
            return result;
        u32 channels = Get16(b + 16);
        if (channels > kMaxLayerChannels)
            return eInvalidFile;
        for (u32 c = 0; c < channels; ++c) {
            u8 info[6];
            result = ReadExact(stream, info, 6);
            if (result != eSuccess)
                return result;
            if (i64(Get32(info + 2)) > streamLength)
                return eInvalidFile;
        }
        u32 signature;
        result = ReadU32(stream, &signature);
        if (result != eSuccess)
            return result;
        if (signature != kResourceSignature)
            return eSuccess;
        u8 blend[8];
        result = ReadExact(stream, blend, 8);
        if (result != eSuccess)
            return result;
        u32 extra;
        result = ReadU32(stream, &extra);
        if (result != eSuccess)
            return result;
        if (extra == 0)
            continue;
        i64 extraStart = stream->GetPosition();
        u32 skipLength;
        if ((result = ReadU32(stream, &skipLength)) != eSuccess || (result = SkipBytes(stream, skipLength)) != eSuccess)
            return result;
        if ((result = ReadU32(stream, &skipLength)) != eSuccess || (result = SkipBytes(stream, skipLength)) != eSuccess)
            return result;
        u8 nameLength;
        if ((result = ReadExact(stream, &nameLength, 1)) != eSuccess || (result = SkipBytes(stream, nameLength)) != eSuccess)
            return result;
        result = SeekInside(stream, extraStart + i64(extra));
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

// Puts one decoded row of channel `channel` into image row y.
struct SampleSink {
    CImNavBase* nav;
    bool wide;
    bool greyscale;

    void Put(i32 channel, i32 y, const u8* row, i32 bytesPerSample) const
    {
        u8* out = nav->Row(y);
        i32 width = nav->width;
        if (wide) {
            // Memory order blue, green, red, alpha.
            if (greyscale && channel == 0) {
                for (i32 x = 0; x < width; ++x, out += 4)
                    out[0] = out[1] = out[2] = row[x * bytesPerSample];
                return;
            }
            i32 byte = greyscale ? 3 : (channel == 0 ? 2 : channel == 1 ? 1 : channel == 2 ? 0 : 3);
            for (i32 x = 0; x < width; ++x)
                out[4 * x + byte] = row[x * bytesPerSample];
            return;
        }
        if (channel == 0) {
            for (i32 x = 0; x < width; ++x)
                out[x] = row[x * bytesPerSample];
        } else if (channel == 1 && !greyscale) {
            for (i32 x = 0; x < width; ++x)
                out[x] = u8((u32(row[x * bytesPerSample]) + out[x]) / 2);
        } else if (channel == 2 && !greyscale) {
            for (i32 x = 0; x < width; ++x)
                out[x] = u8((u32(row[x * bytesPerSample]) + 2 * u32(out[x])) / 3);
        }
    }
};

} // namespace

// Decodes `count` packed bytes into a row of `rowBytes` bytes. The packets
// count bytes at every depth: a 16-bit row is packed as the byte string of
// its big-endian samples, which is how image editors write them. A packet
// that runs past the row or past the packed bytes answers 16; bytes the
// packets do not reach are 0.
static eResult PsdUnpackRow(vCStream* stream, u8* row, i32 rowBytes, u8* scratch, u32 count)
{
    eResult result = ReadExact(stream, scratch, count);
    if (result != eSuccess)
        return result;
    memset(row, 0, size_t(rowBytes));
    u32 in = 0;
    i64 out = 0;
    while (in < count) {
        i32 h = i8(scratch[in++]);
        if (h >= 0) {
            i64 bytes = i64(h) + 1;
            if (in + bytes > count || out + bytes > rowBytes)
                return eFileIOError;
            memcpy(row + out, scratch + in, size_t(bytes));
            in += u32(bytes);
            out += bytes;
        } else if (h > -128) {
            i64 repeat = 1 - h;
            if (in >= count || out + repeat > rowBytes)
                return eFileIOError;
            memset(row + out, scratch[in], size_t(repeat));
            in += 1;
            out += repeat;
        }
    }
    return eSuccess;
}

static eResult PsdReadImageData(vCStream* stream, CImageBase* image, const PsdHeader& header, u32 mergedAlpha)
{
    bool wide = image->bitsPerPixel == 32;
    bool greyscale = header.mode == kModeGreyscale;
    i32 bytesPerSample = header.depth / 8;
    u16 compression;
    eResult result = ReadU16(stream, &compression);
    if (result != eSuccess)
        return result;
    i32 toRead = (greyscale ? 1 : 3) + (mergedAlpha ? 1 : 0);
    if (toRead > header.channels)
        toRead = header.channels;
    i32 height = i32(header.height);
    i32 rowBytes = i32(header.width) * bytesPerSample;

    // Raw data must be in the file before the image is sized for it; packed
    // data must at least hold its table of row counts.
    if (compression == 0) {
        if (StreamRemaining(stream) < i64(rowBytes) * height * toRead)
            return eFileIOError;
    } else if (StreamRemaining(stream) < 2 * i64(height) * header.channels) {
        return eFileIOError;
    }
    // A colour image is filled with opaque black below, so its buffer need
    // not be cleared first.
    result = wide ? image->SetSizeUncleared(i32(header.width), height) : image->SetSize(i32(header.width), height);
    if (result != eSuccess)
        return result;
    CImNavBase nav(image);
    if (!nav.locked)
        return eOutOfMemory;
    if (wide) {
        // Opaque black, so that pixels keep alpha 255 when no transparency
        // channel is read.
        for (i32 y = 0; y < nav.height; ++y) {
            CPixel* row = reinterpret_cast<CPixel*>(nav.Row(y));
            for (i32 x = 0; x < nav.width; ++x)
                row[x] = kPixelAlphaMask;
        }
    }
    SampleSink sink { &nav, wide, greyscale };

    u8* row = static_cast<u8*>(MemHookAlloc(size_t(rowBytes)));
    if (!row)
        return eOutOfMemory;
    memset(row, 0, size_t(rowBytes));
    if (compression == 0) {
        for (i32 c = 0; c < toRead && result == eSuccess; ++c) {
            for (i32 y = 0; y < height && result == eSuccess; ++y) {
                result = ReadExact(stream, row, rowBytes);
                if (result == eSuccess)
                    sink.Put(c, y, row, bytesPerSample);
            }
        }
        MemHookFree(row);
        return result;
    }

    u64 countEntries = u64(height) * header.channels;
    u8* counts = static_cast<u8*>(MemHookAllocArray(countEntries, 2));
    u8* scratch = static_cast<u8*>(MemHookAlloc(0x10000));
    if (!counts || !scratch)
        result = eOutOfMemory;
    if (result == eSuccess)
        result = ReadExact(stream, counts, i64(countEntries) * 2);
    for (i32 c = 0; c < toRead && result == eSuccess; ++c) {
        for (i32 y = 0; y < height && result == eSuccess; ++y) {
            u32 count = Get16(counts + 2 * (i64(c) * height + y));
            if (count > StreamRemaining(stream)) {
                result = eFileIOError;
                break;
            }
            result = PsdUnpackRow(stream, row, rowBytes, scratch, count);
            if (result == eSuccess)
                sink.Put(c, y, row, bytesPerSample);
        }
    }
    if (scratch)
        MemHookFree(scratch);
    if (counts)
        MemHookFree(counts);
    MemHookFree(row);
    return result;
}

eResult vCPsdIO::Read(vCStream* stream, CImageBase* image)
{
    if (!stream || !image)
        return eBadParameter;
    PsdHeader header;
    eResult result = PsdReadHeader(stream, &header);
    if (result != eSuccess)
        return result;
    if ((result = SkipSection(stream)) != eSuccess || (result = SkipSection(stream)) != eSuccess)
        return result;

    u32 sectionLength;
    if ((result = ReadU32(stream, &sectionLength)) != eSuccess)
        return result;
    i64 sectionStart = stream->GetPosition();
    // The layer records are checked at both depths, so that a damaged file
    // answers the same whichever image it is read into; a grey image reads
    // (and drops) the transparency channel for the same reason.
    u32 mergedAlpha = 0;
    if (sectionLength != 0) {
        u32 infoLength;
        if ((result = ReadU32(stream, &infoLength)) != eSuccess)
            return result;
        if (infoLength != 0) {
            i64 infoStart = stream->GetPosition();
            if ((result = PsdReadLayerRecords(stream, &mergedAlpha)) != eSuccess)
                return result;
            if ((result = SeekInside(stream, infoStart + i64(infoLength))) != eSuccess)
                return result;
        }
    }
    if ((result = SeekInside(stream, sectionStart + i64(sectionLength))) != eSuccess)
        return result;
    return PsdReadImageData(stream, image, header, mergedAlpha);
}
