#include "Document/Controller/CProjectLayout.h"

#include "Document/Cells/eCellChannel.h"
#include "Document/Files/ProjectFormat.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/vCStream.h"

namespace {

// The fields the writer puts, in its order: those it may repeat (a tool's
// settings, a layer), those it always puts, and those both formats share,
// which tell neither format from the other.
struct CFieldPlace {
    u32 tag;
    bool repeats;
    bool always;
    bool shared;
};

constexpr CFieldPlace kWriterOrder[] = {
    { kDocumentTag, false, true, true },
    { kPreviewTag, false, false, false },
    { kToolSettingsTag, true, false, false },
    { kColourTag, false, true, true },
    { kColourValueTag, false, true, false },
    { kToolTag, false, false, true },
    { kZoomTag, false, true, false },
    { kRotationTag, false, true, false },
    { kViewPositionTag, false, true, false },
    { kLayerTag, true, true, false },
    { kActiveLayerTag, false, true, false },
    { kSecondLayerTag, false, true, false },
    { kTracingVisibleTag, false, true, true },
    { kTracingOptionTag, false, true, true },
    { kTracingModeTag, false, true, true },
    { kTracingOpacityTag, false, true, false },
    { kTracingScaleTag, false, true, false },
    { kTracingValueTag, false, true, false },
    { kTracingOffsetTag, false, true, false },
    { kTracingImageTag, false, false, true },
    { kSwatchesTag, false, false, false },
};
constexpr i32 kPlaces = i32(sizeof kWriterOrder / sizeof kWriterOrder[0]);
static_assert(kPlaces <= 32, "the places seen are kept a bit each");

constexpr u32 AlwaysWritten()
{
    u32 bits = 0;
    for (i32 i = 0; i < kPlaces; ++i)
        bits |= kWriterOrder[i].always ? 1u << i : 0u;
    return bits;
}

bool IsOlderOnlyTag(u32 tag)
{
    return tag >= kOlderSizeTag && tag <= 0xFF00300E;
}

bool ReadFieldHeader(vCStream& stream, i64 at, u32& tag, i64& length)
{
    return stream.Seek(at) == eSuccess && stream.ReadULong(tag) == eSuccess && stream.ReadLongLong(length) == eSuccess;
}

// The fields of a layer record in the writer's order: the properties, the
// paper image when the layer has one, then the channel count and its
// channel blocks (a reader takes more than one such set into the one
// layer, so more do not lose anything), the negative depth when it is so,
// and the blend mode last.
enum eRecordPlace { kBeforeProperties, kProperties, kPaperImage, kChannels, kNegativeDepth, kBlendMode };

// The place a field of a layer record takes after `place`, or -1 where the
// writer never puts it there.
i32 NextRecordPlace(i32 place, u32 tag, i64 length)
{
    switch (tag) {
    case kLayerPropertiesTag:
        return place == kBeforeProperties ? kProperties : -1;
    case kLayerPaperImageTag:
        return place == kProperties ? kPaperImage : -1;
    case kLayerChannelCountTag:
        return length == 4 && place >= kProperties && place <= kChannels ? kChannels : -1;
    case kLayerNegativeDepthTag:
        return length == 4 && place == kChannels ? kNegativeDepth : -1;
    case kLayerBlendModeTag:
        return length == 4 && (place == kChannels || place == kNegativeDepth) ? kBlendMode : -1;
    default:
        return -1;
    }
}

// Whether the record whose payload lies between `first` and `end` holds
// its fields as the writer puts them, ending exactly where it does.
bool IsWholeRecord(vCStream& stream, i64 first, i64 end)
{
    i32 place = kBeforeProperties;
    i32 channelsDue = 0;
    i64 at = first;
    while (at < end) {
        u32 tag = 0;
        i64 length = 0;
        if (!ReadFieldHeader(stream, at, tag, length) || length <= 0 || length > end - at - kTaggedFieldHeaderBytes)
            return false;
        at += kTaggedFieldHeaderBytes + length;
        if (channelsDue > 0) {
            if (tag != kLayerChannelTag)
                return false;
            --channelsDue;
            continue;
        }
        if ((place = NextRecordPlace(place, tag, length)) < 0)
            return false;
        channelsDue = tag == kLayerChannelCountTag ? kCellChannelCount : 0;
    }
    return at == end && place == kBlendMode && channelsDue == 0;
}

}

CProjectLayout CProjectLayout::Survey(vCStream& stream, i64 first)
{
    CProjectLayout layout;
    const i64 size = stream.GetLength();
    for (i64 start = first; start < size;) {
        u32 tag = 0;
        i64 length = 0;
        if (size - start < kTaggedFieldHeaderBytes || !ReadFieldHeader(stream, start, tag, length)
            || length > size - start - kTaggedFieldHeaderBytes) {
            layout.cut = true;
            break;
        }
        if (length <= 0) {
            layout.stopped = true;
            break;
        }
        layout.AddField(stream, tag, start, length);
        start += kTaggedFieldHeaderBytes + length;
    }
    return layout;
}

void CProjectLayout::AddField(vCStream& stream, u32 tag, i64 start, i64 length)
{
    Place(tag);
    olderFields = olderFields || IsOlderOnlyTag(tag);
    tracingImages += tag == kTracingImageTag;
    if (tag != kLayerTag)
        return;
    ++layers;
    const i64 first = start + kTaggedFieldHeaderBytes;
    brokenRecord = brokenRecord || !IsWholeRecord(stream, first, first + length);
}

// A field the writer puts before the one seen last, or a second one where
// it puts one, is out of its place.
void CProjectLayout::Place(u32 tag)
{
    for (i32 i = 0; i < kPlaces; ++i) {
        if (kWriterOrder[i].tag != tag)
            continue;
        outOfPlace = outOfPlace || i < lastPlace || (i == lastPlace && !kWriterOrder[i].repeats);
        lastPlace = i;
        seen |= 1u << i;
        currentFields = currentFields || !kWriterOrder[i].shared;
        return;
    }
    unknownField = true;
}

bool CProjectLayout::IsWholeCurrent() const
{
    constexpr u32 always = AlwaysWritten();
    return !cut && !stopped && !unknownField && !outOfPlace && !brokenRecord && (seen & always) == always;
}
