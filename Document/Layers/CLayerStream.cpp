#include <algorithm>
#include <cmath>
#include <cstring>

#include "Document/Cells/CellChannels.h"
#include "Document/Files/ProjectFormat.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/LayerRanges.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"
#include "Vorlik/Imaging/Images/CImage8.h"

// The layer record's reader and writer (the object itself is CLayer.cpp).

namespace {

constexpr i32 kPngFileType = 5;
// A field with a 32-bit payload: tag, length, value.
constexpr i64 kLongFieldBytes = kTaggedFieldHeaderBytes + 4;

f32 Magnitude(f32 value)
{
    u32 bits;
    memcpy(&bits, &value, 4);
    bits &= 0x7FFFFFFFu;
    memcpy(&value, &bits, 4);
    return value;
}

eResult WriteProperties(const CLayer& layer, vCMemFile& out)
{
    eResult result = out.WriteULong(layer.paperColour);
    const f32 floats[7] = { layer.paperGloss, Magnitude(layer.grainDepth), layer.paperValueLevel, layer.grainScale,
        layer.paperExtra, layer.opacity, layer.paperOpacity };
    for (f32 value : floats)
        if (result == eSuccess)
            result = out.WriteFloat(value);
    if (result == eSuccess)
        result = out.WriteBool(layer.visible ? 1 : 0);
    if (result == eSuccess)
        result = out.WriteBool(layer.paperFill ? 1 : 0);
    return result;
}

void Advance(vCProgress* progress, i32 units)
{
    if (progress)
        progress->Advance(units);
}

void ShowPosition(vCProgress* progress, vCStream* stream, i64 total)
{
    if (progress && total > 0)
        progress->SetProgress(f32(f64(stream->GetPosition()) / f64(total)));
}

}

namespace {

// What a layer record holds besides its channels, written before them.
struct LayerHead {
    vCMemFile properties;
    vCMemFile image;
    bool hasImage { false };
    bool negativeDepth { false };

    // The record's length less its five channel blocks.
    i64 LengthWithoutChannels() const
    {
        i64 length = properties.length + kTaggedFieldHeaderBytes + kLongFieldBytes + kLongFieldBytes +
            kCellChannelCount * kTaggedFieldHeaderBytes;
        if (hasImage)
            length += image.length + kTaggedFieldHeaderBytes;
        if (negativeDepth)
            length += kLongFieldBytes;
        return length;
    }
};

// A paper image field the layer kept unshown is the paper the record held,
// written back as it was read.
eResult MakeHead(const CLayer& layer, CImage8* paperImage, LayerHead& head)
{
    eResult result = WriteProperties(layer, head.properties);
    const CMemBlock* kept = layer.unshownPaper;
    if (result == eSuccess && kept && kept->data) {
        head.hasImage = true;
        result = head.image.Write(kept->data, kept->count);
    } else if (result == eSuccess && paperImage) {
        head.hasImage = true;
        result = SaveImage8ToStream(&head.image, paperImage, kPngFileType);
    }
    head.negativeDepth = layer.grainDepth < 0;
    return result;
}

// The fields before the channels, from the properties to the channel count.
eResult WriteHeadFields(vCStream* stream, LayerHead& head)
{
    eResult result = WriteTaggedBytes(stream, kLayerPropertiesTag, head.properties.block->data,
        i32(head.properties.GetLength()));
    if (result == eSuccess && head.hasImage)
        result = WriteTaggedBytes(stream, kLayerPaperImageTag, head.image.block->data, i32(head.image.GetLength()));
    if (result == eSuccess)
        result = WriteTaggedLong(stream, kLayerChannelCountTag, kCellChannelCount);
    return result;
}

eResult WriteTailFields(vCStream* stream, const LayerHead& head, u32 blendMode)
{
    eResult result = eSuccess;
    if (head.negativeDepth)
        result = WriteTaggedLong(stream, kLayerNegativeDepthTag, 1);
    if (result == eSuccess)
        result = WriteTaggedLong(stream, kLayerBlendModeTag, i32(blendMode));
    return result;
}

// Every length first, then the fields: the channels are measured before
// any is written, a walk over the cells for the measuring and one for each
// channel. For streams that cannot seek back.
eResult SaveMeasured(CPaintCellMap& cells, u32 blendMode, LayerHead& head, vCStream* stream, vCProgress* progress)
{
    i64 sizes[kCellChannelCount];
    u32 coded[kCellChannelCount];
    i64 recordLength = head.LengthWithoutChannels();
    MeasureChannels(cells, sizes, coded);
    for (i32 ch = 0; ch < kCellChannelCount; ++ch)
        recordLength += sizes[ch];
    // One unit for measuring, then each channel's value width as it is
    // written: eleven a layer, as callers size their progress.
    Advance(progress, 1);
    eResult result = stream->WriteLong(i32(kLayerRecordTag));
    if (result == eSuccess)
        result = stream->WriteLongLong(recordLength);
    i64 start = stream->GetPosition();
    if (result == eSuccess)
        result = WriteHeadFields(stream, head);
    for (i32 ch = 0; ch < kCellChannelCount && result == eSuccess; ++ch) {
        result = stream->WriteLong(i32(kLayerChannelTag));
        if (result == eSuccess)
            result = stream->WriteLongLong(sizes[ch]);
        if (result == eSuccess)
            result = WriteChannel(cells, stream, ch, !coded[ch]);
        Advance(progress, CellChannelWidth(ch));
    }
    if (result == eSuccess)
        result = WriteTailFields(stream, head, blendMode);
    if (result != eSuccess)
        return result;
    return stream->GetPosition() - start == recordLength ? eSuccess : eFileIOError;
}

// Writes value over the 8-byte length at `at`, then returns to where the
// stream was.
eResult FillInLength(vCStream* stream, i64 at, i64 value)
{
    i64 end = stream->GetPosition();
    eResult result = stream->Seek(at);
    if (result == eSuccess)
        result = stream->WriteLongLong(value);
    if (result == eSuccess)
        result = stream->Seek(end);
    return result;
}

// The same bytes as SaveMeasured, each channel measured while it is
// written (StreamChannel) and its length, and the record's, filled in
// afterwards: a band of cells is walked once, while it is in the cache,
// instead of once to measure and once to write.
eResult SaveStreamed(CPaintCellMap& cells, u32 blendMode, LayerHead& head, vCStream* stream, vCProgress* progress)
{
    i64 recordLength = head.LengthWithoutChannels();
    Advance(progress, 1);
    eResult result = stream->WriteLong(i32(kLayerRecordTag));
    i64 recordAt = stream->GetPosition();
    if (result == eSuccess)
        result = stream->WriteLongLong(0);
    i64 start = stream->GetPosition();
    if (result == eSuccess)
        result = WriteHeadFields(stream, head);
    for (i32 ch = 0; ch < kCellChannelCount && result == eSuccess; ++ch) {
        result = stream->WriteLong(i32(kLayerChannelTag));
        i64 lengthAt = stream->GetPosition();
        if (result == eSuccess)
            result = stream->WriteLongLong(0);
        i64 size = 0;
        u32 coded = 0;
        if (result == eSuccess)
            result = StreamChannel(cells, stream, ch, &size, &coded);
        if (result == eSuccess)
            result = FillInLength(stream, lengthAt, size);
        recordLength += size;
        Advance(progress, CellChannelWidth(ch));
    }
    if (result == eSuccess)
        result = WriteTailFields(stream, head, blendMode);
    if (result == eSuccess)
        result = FillInLength(stream, recordAt, recordLength);
    if (result != eSuccess)
        return result;
    return stream->GetPosition() - start == recordLength ? eSuccess : eFileIOError;
}

bool CanSeekBack(vCStream* stream)
{
    i64 at = stream->GetPosition();
    return at >= 0 && stream->Seek(at) == eSuccess;
}

}

eResult CLayer::Save(vCStream* stream, vCProgress* progress)
{
    if (!stream)
        return eBadParameter;
    LayerHead head;
    eResult result = MakeHead(*this, paperImage, head);
    if (result != eSuccess)
        return result;
    if (CanSeekBack(stream))
        return SaveStreamed(cells, blendMode, head, stream, progress);
    return SaveMeasured(cells, blendMode, head, stream, progress);
}

eResult CLayer::LoadProperties(vCStream* stream, i64 length)
{
    if (length < kLayerPropertiesBytes)
        return eFileIOError;
    u8 bytes[kLayerPropertiesBytes];
    i32 got = 0;
    eResult result = stream->Read(bytes, i32(kLayerPropertiesBytes), &got);
    if (result != eSuccess)
        return result;
    u32 colour, flags[2];
    f32 floats[7];
    memcpy(&colour, bytes, 4);
    memcpy(floats, bytes + 4, sizeof floats);
    memcpy(flags, bytes + 32, sizeof flags);
    for (f32 value : floats)
        if (!std::isfinite(value))
            return eInvalidFile;
    // Each setting is held inside its range as it is read; the extra paper
    // setting, which nothing draws with, is kept as the file has it.
    using namespace layer_ranges;
    paperColour = colour;
    paperGloss = Unit(floats[0]);
    grainDepth = SignedUnit(floats[1]);
    paperValueLevel = Unit(floats[2]);
    grainScale = Unit(floats[3]);
    paperExtra = floats[4];
    opacity = Unit(floats[5]);
    paperOpacity = Unit(floats[6]);
    visible = flags[0] ? 1 : 0;
    paperFill = flags[1] ? 1 : 0;
    return eSuccess;
}

// A grain that cannot be shown (it does not decode, its header claims a
// size it will never decode to, or memory runs out for it) leaves the layer
// its own paper, but the layer must not stand for the record with less than
// it held: the field's bytes stay with the layer and a save writes them
// back. Only a field that cannot even be held fails the reading.
eResult CLayer::LoadPaperImage(vCStream* stream, i64 length)
{
    if (length > INT32_MAX)
        return eInvalidFile;
    CMemBlock* bytes = new CMemBlock(i32(length), false);
    if (!bytes || !bytes->data) {
        delete bytes;
        return eOutOfMemory;
    }
    i32 got = 0;
    eResult result = stream->Read(bytes->data, i32(length), &got);
    if (result != eSuccess) {
        delete bytes;
        return result;
    }
    vCMemFile file(bytes);
    CImage8* image = nullptr;
    result = DecodeFieldImage(&file, length, image,
        [](vCStream* from, CImage8* into) { return LoadImage8FromStream(from, into); });
    if (result == eSuccess) {
        SetPaperImage(image);
        delete bytes;
        return eSuccess;
    }
    // Whatever the codec answered, a grain that did not decode is the
    // record's content at fault; memory is told as memory.
    KeepUnshownPaper(bytes, result == eOutOfMemory ? eOutOfMemory : eInvalidFile);
    return eSuccess;
}

eResult CLayer::LoadChannels(vCStream* stream, i64 fieldEnd, i64 total, i64* length, vCProgress* progress)
{
    i32 count = 0;
    eResult result = stream->ReadLong(count);
    if (result != eSuccess)
        return result;
    if (count != kCellChannelCount)
        return eInvalidFile;
    // Every channel's field is found first; the blocks are then read side
    // by side. A field that does not check out ends them there, as reading
    // them one by one would.
    i64 next = fieldEnd;
    i64 starts[kCellChannelCount];
    i32 found = 0;
    eResult stopped = eSuccess;
    for (; found < kCellChannelCount; ++found) {
        stopped = stream->Seek(next);
        u32 tag = 0;
        i64 channelLength = 0;
        if (stopped == eSuccess)
            stopped = stream->ReadULong(tag);
        if (stopped == eSuccess)
            stopped = stream->ReadLongLong(channelLength);
        if (stopped == eSuccess
            && (tag != kLayerChannelTag || channelLength <= 0
                || channelLength > total - next - kTaggedFieldHeaderBytes))
            stopped = eInvalidFile;
        if (stopped != eSuccess)
            break;
        starts[found] = next + kTaggedFieldHeaderBytes;
        next += kTaggedFieldHeaderBytes + channelLength;
    }
    // A tile that cannot be had loses its cells: the layer is not the
    // record's, and the reading answers for the memory.
    {
        CPaintCellMap::CFillWatch watch(cells);
        result = ReadChannels(cells, stream, starts, found);
        if (result == eSuccess && watch.Refused())
            result = eOutOfMemory;
    }
    if (result == eSuccess)
        result = stopped;
    if (result != eSuccess)
        return result;
    *length += next - fieldEnd;
    result = stream->Seek(next);
    ShowPosition(progress, stream, total);
    return result;
}

eResult CLayer::Load(vCStream* stream, i64 limit, vCProgress* progress)
{
    if (!stream)
        return eBadParameter;
    blendMode = 0;
    u32 negativeDepth = 0;
    i64 total = stream->GetLength();
    i64 consumed = 0;
    while (!stream->IsEOF() && consumed < limit) {
        i64 position = stream->GetPosition();
        u32 tag = 0;
        i64 length = 0;
        eResult result = stream->ReadULong(tag);
        if (result == eSuccess)
            result = stream->ReadLongLong(length);
        if (result != eSuccess)
            return result;
        if (length <= 0 || length > total - position - kTaggedFieldHeaderBytes)
            return eInvalidFile;
        i64 payloadEnd = position + kTaggedFieldHeaderBytes + length;
        switch (tag) {
        case kLayerRecordTag:
            limit = consumed + length + kTaggedFieldHeaderBytes;
            length = 0;
            break;
        case kLayerPropertiesTag:
            result = LoadProperties(stream, length);
            break;
        case kLayerPaperImageTag:
            result = LoadPaperImage(stream, length);
            break;
        case kLayerChannelCountTag:
            result = LoadChannels(stream, payloadEnd, total, &length, progress);
            break;
        case kLayerNegativeDepthTag:
            result = stream->ReadBool(negativeDepth);
            break;
        case kLayerBlendModeTag: {
            i32 mode = 0;
            result = stream->ReadLong(mode);
            if (result == eSuccess)
                blendMode = layer_ranges::BlendMode(mode);
            break;
        }
        default:
            break;
        }
        if (result != eSuccess)
            return result;
        result = stream->Seek(position + kTaggedFieldHeaderBytes + length);
        if (result != eSuccess)
            return result;
        ShowPosition(progress, stream, total);
        consumed += length + kTaggedFieldHeaderBytes;
    }
    if (negativeDepth)
        grainDepth = -std::fabs(grainDepth);
    return InvalidateAll();
}

namespace {

// The starts of the channel blocks that follow the channel count field
// ending at fieldEnd, as LoadChannels finds them; how many there are, and
// in *after where the last of them ends.
i32 FindChannelBlocks(vCStream* stream, i64 fieldEnd, i64 total, i64* starts, i64* after)
{
    i64 next = fieldEnd;
    i32 found = 0;
    for (; found < kCellChannelCount; ++found) {
        u32 tag = 0;
        i64 length = 0;
        if (stream->Seek(next) != eSuccess || stream->ReadULong(tag) != eSuccess
            || stream->ReadLongLong(length) != eSuccess || tag != kLayerChannelTag || length <= 0
            || length > total - next - kTaggedFieldHeaderBytes)
            break;
        starts[found] = next + kTaggedFieldHeaderBytes;
        next += kTaggedFieldHeaderBytes + length;
    }
    *after = next;
    return found;
}

}

eResult CLayer::MeasureRecord(vCStream* stream, i64 start, i32 width, i32 height, i64* bytes, i64* tileCount)
{
    *bytes = 0;
    if (tileCount)
        *tileCount = 0;
    if (!stream)
        return eBadParameter;
    // Load reads every set of channel blocks the record holds into the one
    // layer, each after its own channel count: their tiles add up, to at
    // most every tile of the layer.
    const i64 grid = CPaintCellMap::TilesCovering(width, height);
    i64 tiles = 0;
    eResult result = eSuccess;
    i64 total = stream->GetLength();
    i64 end = total;
    for (i64 at = start; at < end && result == eSuccess;) {
        u32 tag = 0;
        i64 length = 0;
        if (stream->Seek(at) != eSuccess || stream->ReadULong(tag) != eSuccess
            || stream->ReadLongLong(length) != eSuccess || length <= 0
            || length > total - at - kTaggedFieldHeaderBytes)
            break;
        i64 next = at + kTaggedFieldHeaderBytes + length;
        if (tag == kLayerRecordTag && at == start) {
            end = next;
            next = at + kTaggedFieldHeaderBytes;
        } else if (tag == kLayerPaperImageTag) {
            // An 8-bit image, a byte a pixel, beside its field while it is
            // decoded; a grain that will not decode takes only its field,
            // kept for saving.
            ImageHeader header;
            const bool decodes = ReadImageClaim(stream, length, &header) == eImageClaim::kDecodable;
            *bytes += (decodes ? header.width * header.height : 0) + length;
        } else if (tag == kLayerChannelCountTag) {
            i32 count = 0;
            if (stream->ReadLong(count) != eSuccess || count != kCellChannelCount)
                break;
            i64 starts[kCellChannelCount];
            i32 found = FindChannelBlocks(stream, next, total, starts, &next);
            i64 made = 0;
            result = CountChannelTiles(stream, starts, found, width, height, &made);
            tiles = std::min(grid, tiles + made);
            // The reading stops at a set that lacks a block.
            if (found < kCellChannelCount)
                break;
        }
        at = next;
    }
    *bytes += tiles * CPaintCellMap::kTileBytes;
    if (tileCount)
        *tileCount = tiles;
    return result;
}
