#include "Vorlik/Imaging/Codecs/vCPsdIO.h"

#include <cmath>
#include <cstring>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"

const u32 PsdLayerChannelShifts[4] = { 24, 16, 8, 0 };
const u32 PsdMergedChannelShifts[4] = { 16, 8, 0, 24 };

namespace {

constexpr u32 kSignature = 0x38425053; // "8BPS"
constexpr u32 kResourceSignature = 0x3842494D; // "8BIM"
constexpr u32 kBlendNormal = 0x6E6F726D; // "norm"
constexpr i32 kMaxChannels = 24;
constexpr u32 kMaxLayerChannels = 1000;
constexpr u16 kModeGreyscale = 1;
constexpr u16 kModeRGB = 3;
constexpr i32 kThumbnailSide = 112;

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

// Big-endian values collected in a small buffer and written in one go.
class BigEndianBytes {
public:
    void U8(u32 v) { bytes[count++] = u8(v); }
    void U16(u32 v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(u32 v)
    {
        U16(v >> 16);
        U16(v);
    }
    const u8* Data() const { return bytes; }
    i32 Size() const { return count; }
    eResult WriteTo(vCStream* stream)
    {
        eResult result = stream->Write(bytes, count);
        count = 0;
        return result;
    }

private:
    u8 bytes[64];
    i32 count { 0 };
};

eResult WriteU16(vCStream* stream, u32 v)
{
    BigEndianBytes b;
    b.U16(v);
    return b.WriteTo(stream);
}

eResult WriteU32(vCStream* stream, u32 v)
{
    BigEndianBytes b;
    b.U32(v);
    return b.WriteTo(stream);
}

// Writes a 32-bit length at `at` and returns to the position it was at.
eResult PatchU32(vCStream* stream, i64 at, u32 v)
{
    i64 back = stream->GetPosition();
    eResult result = stream->Seek(at);
    if (result == eSuccess)
        result = WriteU32(stream, v);
    if (result == eSuccess)
        result = stream->Seek(back);
    return result;
}

// Where the samples of one channel lie in an image row: byte `offset` of
// every `step` bytes (a CPixel channel, or every byte of a grey row).
struct ChannelLayout {
    i32 offset;
    i32 step;
};

ChannelLayout LayoutFor(const CImNavBase& nav, u32 shift)
{
    if (nav.bytesPerPixel == 4)
        return ChannelLayout { i32(shift / 8), 4 };
    return ChannelLayout { 0, 1 };
}

} // namespace

vCPsdIO::vCPsdIO() = default;

vCPsdIO::~vCPsdIO() = default;

eResult vCPsdIO::ReadImage(vCStream* stream, CImage* image)
{
    return Read(stream, image);
}

eResult vCPsdIO::ReadImage8(vCStream* stream, CImage8* image)
{
    return Read(stream, image);
}

eResult vCPsdIO::WriteImage(vCStream* stream, CImage* image)
{
    return Write(stream, image);
}

eResult vCPsdIO::WriteImage8(vCStream* stream, CImage8* image)
{
    return Write(stream, image);
}

// ---------------------------------------------------------------- reading

namespace {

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

// ---------------------------------------------------------------- writing

i32 vCPsdIO::MeasurePackBits(const u8* samples, i32 n, i32 step)
{
    i32 bytes = 0;
    i32 k = 0;
    while (k < n) {
        if (k == n - 1) {
            bytes += 2;
            k += 1;
        } else if (samples[(k + 1) * step] == samples[k * step]) {
            i32 r = 2;
            while (r < 127 && k + r < n && samples[(k + r) * step] == samples[k * step])
                ++r;
            bytes += 2;
            k += r;
        } else {
            i32 l = 2;
            while (l != n - k && l != 127 && samples[(k + l - 1) * step] != samples[(k + l) * step])
                ++l;
            bytes += 1 + l;
            k += l;
        }
    }
    return bytes;
}

i32 vCPsdIO::PackBits(const u8* samples, i32 n, i32 step, u8* destination, i32 capacity)
{
    i32 out = 0;
    i32 k = 0;
    while (k < n) {
        if (k == n - 1) {
            if (out + 2 > capacity)
                break;
            destination[out++] = 0;
            destination[out++] = samples[k * step];
            k += 1;
        } else if (samples[(k + 1) * step] == samples[k * step]) {
            i32 r = 2;
            while (r < 127 && k + r < n && samples[(k + r) * step] == samples[k * step])
                ++r;
            if (out + 2 > capacity)
                break;
            destination[out++] = u8(i8(1 - r));
            destination[out++] = samples[k * step];
            k += r;
        } else {
            i32 l = 2;
            while (l != n - k && l != 127 && samples[(k + l - 1) * step] != samples[(k + l) * step])
                ++l;
            if (out + 1 + l > capacity)
                break;
            destination[out++] = u8(l - 1);
            for (i32 i = 0; i < l; ++i)
                destination[out++] = samples[(k + i) * step];
            k += l;
        }
    }
    return out;
}

void vCPsdIO::ThumbnailSize(i32 width, i32 height, i32* thumbWidth, i32* thumbHeight)
{
    f32 scaleX = f32(kThumbnailSide) / f32(width);
    f32 scaleY = f32(kThumbnailSide) / f32(height);
    f32 scale = scaleX < scaleY ? scaleX : scaleY;
    i32 w = i32(std::round(scale * f32(width)));
    i32 h = i32(std::round(scale * f32(height)));
    // A very long, thin image would round one side to 0, which no JPEG can
    // hold; the thumbnail keeps at least one pixel.
    *thumbWidth = w < 1 ? 1 : w;
    *thumbHeight = h < 1 ? 1 : h;
}

namespace {

// One channel of an image, row by row, PackBits-packed or raw.
class ChannelWriter {
public:
    ChannelWriter(const CImNavBase& nav_, ChannelLayout layout_)
        : nav(nav_)
        , layout(layout_)
    {
    }

    i32 MeasureRow(i32 y) const
    {
        return vCPsdIO::MeasurePackBits(nav.Row(y) + layout.offset, nav.width, layout.step);
    }

    i64 Measure() const
    {
        i64 total = 0;
        for (i32 y = 0; y < nav.height; ++y)
            total += MeasureRow(y);
        return total;
    }

    eResult WriteCounts(vCStream* stream) const
    {
        for (i32 y = 0; y < nav.height; ++y) {
            eResult result = WriteU16(stream, u32(MeasureRow(y)));
            if (result != eSuccess)
                return result;
        }
        return eSuccess;
    }

    // `buffer` holds at least width × 2 + 2 bytes.
    eResult WritePackedRows(vCStream* stream, u8* buffer) const
    {
        for (i32 y = 0; y < nav.height; ++y) {
            i32 capacity = MeasureRow(y);
            i32 bytes = vCPsdIO::PackBits(nav.Row(y) + layout.offset, nav.width, layout.step, buffer, capacity);
            eResult result = stream->Write(buffer, bytes);
            if (result != eSuccess)
                return result;
        }
        return eSuccess;
    }

    eResult WriteRawRows(vCStream* stream, u8* buffer) const
    {
        for (i32 y = 0; y < nav.height; ++y) {
            const u8* in = nav.Row(y) + layout.offset;
            for (i32 x = 0; x < nav.width; ++x)
                buffer[x] = in[x * layout.step];
            eResult result = stream->Write(buffer, nav.width);
            if (result != eSuccess)
                return result;
        }
        return eSuccess;
    }

private:
    const CImNavBase& nav;
    ChannelLayout layout;
};

eResult PsdWriteResourceBlock(vCStream* stream, u32 id, const u8* data, u32 size, const u8* tail, u32 tailSize)
{
    u32 total = size + tailSize;
    u32 padded = total + (total & 1);
    BigEndianBytes b;
    b.U32(kResourceSignature);
    b.U16(id);
    b.U16(0);
    b.U32(padded);
    eResult result = b.WriteTo(stream);
    if (result == eSuccess && size)
        result = stream->Write(data, i32(size));
    if (result == eSuccess && tailSize)
        result = stream->Write(tail, i32(tailSize));
    if (result == eSuccess && (total & 1)) {
        u8 zero = 0;
        result = stream->Write(&zero, 1);
    }
    return result;
}

eResult PsdWriteThumbnail(vCStream* resources, CImageBase* image)
{
    i32 thumbWidth, thumbHeight;
    vCPsdIO::ThumbnailSize(image->width, image->height, &thumbWidth, &thumbHeight);
    CImage thumb(thumbWidth, thumbHeight);
    if (!thumb.hasPixels)
        return eOutOfMemory;
    eResult result = ScaleImage(&thumb, image, 1);
    if (result != eSuccess)
        return result;
    vCMemFile jpeg;
    result = SaveImageToStream(&jpeg, &thumb, 4);
    if (result != eSuccess)
        return result;
    i64 jpegBytes = jpeg.GetDataSize();
    u32 rowBytes = u32((thumbWidth * 24 + 31) / 32 * 4);
    BigEndianBytes b;
    b.U32(1);
    b.U32(u32(thumbWidth));
    b.U32(u32(thumbHeight));
    b.U32(rowBytes);
    b.U32(rowBytes * u32(thumbHeight));
    b.U32(u32(jpegBytes));
    b.U16(24);
    b.U16(1);
    return PsdWriteResourceBlock(resources, 1036, b.Data(), u32(b.Size()), jpeg.block->data, u32(jpegBytes));
}

eResult PsdWriteResources(vCStream* stream, CImageBase* image)
{
    vCMemFile resources;
    static const u8 resolution[16] = { 0x00, 0x48, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x48, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x05 };
    static const u8 lightAngle[4] = { 0, 0, 0, 30 };
    static const u8 notMarked[1] = { 0 };
    eResult result = PsdWriteResourceBlock(&resources, 1005, resolution, sizeof(resolution), nullptr, 0);
    if (result == eSuccess)
        result = PsdWriteResourceBlock(&resources, 1037, lightAngle, sizeof(lightAngle), nullptr, 0);
    if (result == eSuccess)
        result = PsdWriteResourceBlock(&resources, 1034, notMarked, sizeof(notMarked), nullptr, 0);
    if (result == eSuccess)
        result = PsdWriteThumbnail(&resources, image);
    if (result != eSuccess)
        return result;
    i64 bytes = resources.GetDataSize();
    result = WriteU32(stream, u32(bytes));
    if (result == eSuccess)
        result = stream->Write(resources.block->data, i32(bytes));
    return result;
}

eResult PsdWriteLayerRecord(vCStream* stream, const CImNavBase& nav, PsdLayerRecord* record)
{
    record->bounds = CIntRect { 0, 0, nav.width, nav.height };
    record->channelCount = 4;
    record->blendKey = kBlendNormal;
    record->opacity = 255;
    record->flags = 8;
    BigEndianBytes b;
    b.U32(0);
    b.U32(0);
    b.U32(u32(nav.height));
    b.U32(u32(nav.width));
    b.U16(4);
    eResult result = b.WriteTo(stream);
    for (i32 c = 0; c < 4 && result == eSuccess; ++c) {
        record->channels[c].id = i16(c - 1);
        record->channels[c].dataLength = 0;
        record->channels[c].lengthPosition = stream->GetPosition() + 2;
        b.U16(u16(i16(c - 1)));
        b.U32(0);
        result = b.WriteTo(stream);
    }
    if (result != eSuccess)
        return result;
    b.U32(kResourceSignature);
    b.U32(record->blendKey);
    b.U8(record->opacity);
    b.U8(0);
    b.U8(record->flags);
    b.U8(0);
    b.U32(0);
    return b.WriteTo(stream);
}

eResult PsdWriteLayerChannels(vCStream* stream, const CImNavBase& nav, PsdLayerRecord* record, u8* buffer)
{
    i64 plain = i64(nav.width) * nav.height;
    for (i32 c = 0; c < 4; ++c) {
        ChannelWriter channel(nav, LayoutFor(nav, PsdLayerChannelShifts[c]));
        i64 packed = channel.Measure() + 2 * i64(nav.height);
        bool compressed = packed < plain;
        record->channels[c].dataLength = u32(2 + (compressed ? packed : plain));
        eResult result = PatchU32(stream, record->channels[c].lengthPosition, record->channels[c].dataLength);
        if (result == eSuccess)
            result = WriteU16(stream, compressed ? 1 : 0);
        if (result == eSuccess && compressed) {
            result = channel.WriteCounts(stream);
            if (result == eSuccess)
                result = channel.WritePackedRows(stream, buffer);
        } else if (result == eSuccess) {
            result = channel.WriteRawRows(stream, buffer);
        }
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult PsdWriteLayerSection(vCStream* stream, const CImNavBase& nav, bool transparency, u8* buffer)
{
    i64 sectionAt = stream->GetPosition();
    eResult result = WriteU32(stream, 0);
    if (result != eSuccess || !transparency)
        return result;
    i64 infoAt = stream->GetPosition();
    PsdLayerRecord record;
    if ((result = WriteU32(stream, 0)) != eSuccess || (result = WriteU16(stream, u16(i16(-1)))) != eSuccess)
        return result;
    if ((result = PsdWriteLayerRecord(stream, nav, &record)) != eSuccess)
        return result;
    if ((result = PsdWriteLayerChannels(stream, nav, &record, buffer)) != eSuccess)
        return result;
    // The layer information is padded to an even length, as readers of the
    // format expect.
    i64 infoLength = stream->GetPosition() - infoAt - 4;
    if (infoLength & 1) {
        u8 zero = 0;
        if ((result = stream->Write(&zero, 1)) != eSuccess)
            return result;
        ++infoLength;
    }
    if ((result = PatchU32(stream, infoAt, u32(infoLength))) != eSuccess)
        return result;
    if ((result = WriteU32(stream, 0)) != eSuccess)
        return result;
    return PatchU32(stream, sectionAt, u32(stream->GetPosition() - sectionAt - 4));
}

eResult PsdWriteMergedImage(vCStream* stream, const CImNavBase& nav, i32 channels, u8* buffer)
{
    i64 packed = 0;
    for (i32 c = 0; c < channels; ++c)
        packed += ChannelWriter(nav, LayoutFor(nav, PsdMergedChannelShifts[c])).Measure();
    i64 plain = i64(channels) * nav.width * nav.height;
    bool compressed = packed + 2 * i64(channels) * nav.height < plain;
    eResult result = WriteU16(stream, compressed ? 1 : 0);
    if (result != eSuccess)
        return result;
    if (compressed) {
        for (i32 c = 0; c < channels && result == eSuccess; ++c)
            result = ChannelWriter(nav, LayoutFor(nav, PsdMergedChannelShifts[c])).WriteCounts(stream);
        for (i32 c = 0; c < channels && result == eSuccess; ++c)
            result = ChannelWriter(nav, LayoutFor(nav, PsdMergedChannelShifts[c])).WritePackedRows(stream, buffer);
        return result;
    }
    for (i32 c = 0; c < channels && result == eSuccess; ++c)
        result = ChannelWriter(nav, LayoutFor(nav, PsdMergedChannelShifts[c])).WriteRawRows(stream, buffer);
    return result;
}

} // namespace

eResult vCPsdIO::Write(vCStream* stream, CImageBase* image)
{
    if (!stream)
        return eBadParameter;
    if (!image || !image->hasPixels || !image->pixels)
        return eSuccess;
    CImNavBase nav(image);
    if (!nav.locked)
        return eOutOfMemory;
    bool wide = image->bitsPerPixel == 32;
    bool transparency = false;
    if (wide) {
        CImNav colour(image);
        transparency = colour.HasTransparency() != 0;
    }
    i32 channels = wide ? (transparency ? 4 : 3) : 1;

    BigEndianBytes b;
    b.U32(kSignature);
    b.U16(1);
    for (i32 i = 0; i < 6; ++i)
        b.U8(0);
    b.U16(u32(channels));
    b.U32(u32(nav.height));
    b.U32(u32(nav.width));
    b.U16(8);
    b.U16(wide ? kModeRGB : kModeGreyscale);
    b.U32(0);
    eResult result = b.WriteTo(stream);
    if (result != eSuccess)
        return result;
    result = PsdWriteResources(stream, image);
    if (result != eSuccess)
        return result;

    // Large enough for a raw row and for the worst PackBits of one: runs of
    // two differing samples cost three bytes each, so a row of alternating
    // pairs packs to half as much again.
    u64 bufferBytes = u64(nav.width) * 2 + 2;
    u8* buffer = static_cast<u8*>(MemHookAlloc(size_t(bufferBytes)));
    if (!buffer)
        return eOutOfMemory;
    result = PsdWriteLayerSection(stream, nav, transparency, buffer);
    if (result == eSuccess)
        result = PsdWriteMergedImage(stream, nav, channels, buffer);
    MemHookFree(buffer);
    return result;
}
