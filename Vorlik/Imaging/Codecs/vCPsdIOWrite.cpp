// Writing a PSD file: the header, the image resources (resolution, light
// angle and a JPEG thumbnail), one layer holding the image and the merged
// image, every channel packed. The reader is in vCPsdIORead.cpp.
#include "Vorlik/Imaging/Codecs/vCPsdIO.h"

#include <cmath>
#include <cstring>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/PsdFileLayout.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

constexpr u32 kBlendNormal = 0x6E6F726D; // "norm"
constexpr i32 kThumbnailSide = 112;

// Big-endian values collected in a small buffer and written in one go.
class BigEndianBytes {
public:
    // The appends do not check for room: a caller must call WriteTo before 64 bytes have gathered.
    // The longest use here, the file header with the length after it, takes 30.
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
        // Emptied even when the write failed, so one object can serve several pieces in a row, as
        // the channel loop in PsdWriteLayerRecord does.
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
    // The stream must be able to seek, backwards too. If a step fails the old position is not
    // restored, so callers stop at the first error.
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
    // A CPixel lies in memory as blue, green, red, alpha, so shift 16 (red) becomes byte 2 of
    // every 4. A grey row has one sample per byte and the shift is ignored.
    if (nav.bytesPerPixel == 4)
        return ChannelLayout { i32(shift / 8), 4 };
    return ChannelLayout { 0, 1 };
}

} // namespace

// Takes the same packet decisions as PackBits, and the two must change together: the sizes
// measured here go into the file as row counts and channel lengths before the rows are packed. The
// samples 5 5 5 9 measure 4 bytes: 2 for the run of three and 2 for the last sample.
i32 vCPsdIO::MeasurePackBits(const u8* samples, i32 n, i32 step)
{
    i32 bytes = 0;
    i32 k = 0;
    while (k < n) {
        // A last sample on its own becomes a literal of one. Taking this case first also keeps the
        // next test from reading past the row.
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
            // The literal ends with the first sample of an equal pair, not before it: 1 2 2 3
            // becomes the literals 1 2 and 2 3, 6 bytes for 4 samples. The end of the row is
            // tested first, so sample k + l exists when it is compared.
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
            // A packet is written whole or not at all: at the first one that does not fit, packing
            // stops and the bytes so far are the answer.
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
            // A run is stored as 1 - r in a signed byte: three equal samples give -2 (0xFE), and
            // the longest run of 127 gives -126. The value -128, which the reader skips, cannot
            // arise.
            destination[out++] = u8(i8(1 - r));
            destination[out++] = samples[k * step];
            k += r;
        } else {
            i32 l = 2;
            while (l != n - k && l != 127 && samples[(k + l - 1) * step] != samples[(k + l) * step])
                ++l;
            if (out + 1 + l > capacity)
                break;
            // A literal is stored as its length less one, so 0 to 126 here; the reader adds the
            // one back.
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
    // Both sides must be above 0, as they divide here. The smaller factor fits the longer side:
    // 640 × 480 gives 0.175 and so 112 × 84. Small images are enlarged, 56 × 28 to 112 × 56.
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

    // Counts the packed bytes alone; callers add the table of row counts, 2 bytes per row, before
    // they compare with the raw size.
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
            // The measured size is exactly what PackBits needs, so the whole row is packed and its
            // length agrees with the count already written by WriteCounts.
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
            // The samples of a colour channel lie 4 bytes apart, so they are gathered into the
            // buffer and the row goes out in one write.
            for (i32 x = 0; x < nav.width; ++x)
                buffer[x] = in[x * layout.step];
            eResult result = stream->Write(buffer, nav.width);
            if (result != eSuccess)
                return result;
        }
        return eSuccess;
    }

private:
    // Held by reference, so the navigator must outlive the writer; the layout is a copy.
    const CImNavBase& nav;
    ChannelLayout layout;
};

// Writes one resource from two pieces, so that a small header and a large body need not be joined
// in memory first; either piece may be empty.
eResult PsdWriteResourceBlock(vCStream* stream, u32 id, const u8* data, u32 size, const u8* tail, u32 tailSize)
{
    u32 total = size + tailSize;
    // The length field counts the pad byte: a resource of 1 byte is written with length 2,
    // followed by that byte and a zero.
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
    // Bytes of an uncompressed 24-bit row, rounded up to a multiple of 4: a width of 111 needs 333
    // bytes and gives 336.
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
    // The resources are built in memory first, so their total length is known when it is written
    // ahead of them and needs no patching.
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
    // The bounds go out as top, left, bottom, right, hence the height before the width.
    b.U32(0);
    b.U32(0);
    b.U32(u32(nav.height));
    b.U32(u32(nav.width));
    b.U16(4);
    eResult result = b.WriteTo(stream);
    for (i32 c = 0; c < 4 && result == eSuccess; ++c) {
        // The ids run -1, 0, 1, 2, the order of PsdLayerChannelShifts; PsdWriteLayerChannels
        // relies on both using the same index.
        record->channels[c].id = i16(c - 1);
        record->channels[c].dataLength = 0;
        // The length field follows the 2-byte id. Each entry is written out before the next
        // begins, because bytes still waiting in b would make the stream position too low.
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
    // No extra layer data follows; the reader goes straight on when this length is 0.
    b.U32(0);
    return b.WriteTo(stream);
}

eResult PsdWriteLayerChannels(vCStream* stream, const CImNavBase& nav, PsdLayerRecord* record, u8* buffer)
{
    i64 plain = i64(nav.width) * nav.height;
    for (i32 c = 0; c < 4; ++c) {
        ChannelWriter channel(nav, LayoutFor(nav, PsdLayerChannelShifts[c]));
        // Each channel is packed or left raw on its own, and a tie stays raw. For a 100 × 10
        // channel of one value each row packs to 2 bytes, so 20 plus 20 for the counts is 40
        // against 1000 raw, and the stored length is 42 with the compression word.
        i64 packed = channel.Measure() + 2 * i64(nav.height);
        bool compressed = packed < plain;
        record->channels[c].dataLength = u32(2 + (compressed ? packed : plain));
        // Can be patched before the data is written because Measure has already given the size;
        // PatchU32 then returns to the end of the stream.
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
    // Without transparency this 0 is the final length and the section is empty; otherwise it holds
    // the place until the patch at the end.
    eResult result = WriteU32(stream, 0);
    if (result != eSuccess || !transparency)
        return result;
    i64 infoAt = stream->GetPosition();
    PsdLayerRecord record;
    // The layer count is -1: one layer, with the sign telling readers that the first extra channel
    // of the merged image is its transparency. This agrees with the fourth channel Write announces
    // in that case.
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
    // The length leaves out its own 4 bytes. The position is read before PatchU32 is entered, so
    // it is still the end of the section.
    return PatchU32(stream, sectionAt, u32(stream->GetPosition() - sectionAt - 4));
}

eResult PsdWriteMergedImage(vCStream* stream, const CImNavBase& nav, i32 channels, u8* buffer)
{
    // One compression word covers the whole merged image, so the sizes of its channels are added
    // up before choosing, unlike in the layer.
    i64 packed = 0;
    for (i32 c = 0; c < channels; ++c)
        packed += ChannelWriter(nav, LayoutFor(nav, PsdMergedChannelShifts[c])).Measure();
    i64 plain = i64(channels) * nav.width * nav.height;
    bool compressed = packed + 2 * i64(channels) * nav.height < plain;
    eResult result = WriteU16(stream, compressed ? 1 : 0);
    if (result != eSuccess)
        return result;
    if (compressed) {
        // The row counts of every channel come before the first packed row, so this takes two
        // passes over the channels. The reader finds a row's count at channel × height + row.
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
    // An image without pixels counts as success and leaves the stream untouched; only a null
    // stream is a bad parameter.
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
    // This count goes into the header and also sets how many channels PsdWriteMergedImage writes,
    // so the two cannot differ.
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
    // Ends the 26-byte header and gives the section after it length 0; the reader skips that
    // section and then the resources.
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
    // One row buffer serves the layer and the merged image in turn, and it is freed below whether
    // or not they succeed.
    u8* buffer = static_cast<u8*>(MemHookAlloc(size_t(bufferBytes)));
    if (!buffer)
        return eOutOfMemory;
    result = PsdWriteLayerSection(stream, nav, transparency, buffer);
    if (result == eSuccess)
        result = PsdWriteMergedImage(stream, nav, channels, buffer);
    MemHookFree(buffer);
    return result;
}
