#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class vCFTypeList;
struct ImageHeader;

// The painting's project file: two 8-bit text lines ending LF CR, a version
// word, then tagged fields {u32 tag; i64 length; payload} in host order.
constexpr const char* kProjectHeaderText = "Quillmoor Project file. ";
constexpr u32 kProjectVersion = 0x00020500;
constexpr u32 kProductNameText = 3000000000u;
constexpr u32 kProjectDescriptionText = 3000000001u;
constexpr u32 kProjectExtensionText = 3000000002u;
constexpr u32 kOpeningProgressText = 3000000263u;
// The name of a new painting.
constexpr u32 kUntitledPaintingText = 3000000005u;
constexpr u32 kSavingProgressText = 3000000264u;
constexpr OSType kProjectMacType = MakeOSType('D', 'V', 'P', 'J');
// The second lines an older file may carry.
constexpr const char* kOlderProductNames[] = { "Velmora", "Dravemox" };

enum eProjectTag : u32 {
    kDocumentTag = 0xFF003002,
    kColourTag = 0xFF003003,
    kToolTag = 0xFF003004,
    kPreviewTag = 0xFF003081,
    kToolSettingsTag = 0xFF003082,
    kZoomTag = 0xFF003083,
    kRotationTag = 0xFF003084,
    kViewPositionTag = 0xFF003085,
    kLayerTag = 0xFF003086,
    kActiveLayerTag = 0xFF00308B,
    kSecondLayerTag = 0xFF00308C,
    kColourValueTag = 0xFF00308E,
    kSwatchesTag = 0xFF00308F,
    kTracingVisibleTag = 0xFF00300F,
    kTracingOptionTag = 0xFF003010,
    kTracingImageTag = 0xFF003011,
    kTracingModeTag = 0xFF003012,
    kTracingOpacityTag = 0xFF003090,
    kTracingScaleTag = 0xFF003091,
    kTracingValueTag = 0xFF003092,
    kTracingOffsetTag = 0xFF003093,
    // Older format only.
    kOlderSizeTag = 0xFF003005,
    kOlderStrokeCountTag = 0xFF003006,
    kOlderPaperColourTag = 0xFF003007,
    kOlderGrainDepthTag = 0xFF003008,
    kOlderPaperGlossTag = 0xFF003009,
    kOlderUnusedFloatTag = 0xFF00300A,
    kOlderColourImageTag = 0xFF00300B,
    kOlderReliefImageTag = 0xFF00300C,
    kOlderGlossImageTag = 0xFF00300D,
};

// A document record's side must lie in this range.
constexpr i32 kMinDocumentSide = 50;
constexpr i32 kMaxDocumentSide = 32000;
// The most layer records a file may hold: each layer costs its tile table
// whether or not its record holds paint, so a small damaged file must not
// make layers without end.
constexpr i32 kMaxProjectLayers = 1000;
// The longer side of the preview stored in the file, and of the desktop's
// thumbnail.
constexpr i32 kPreviewSide = 200;
constexpr i32 kThumbnailSide = 128;

// A string-table text, or the fallback where the table has none.
vCString ProjectText(u32 id, const char* fallback = "");
// The string-table product name that the writer puts on the second line
// and the reader compares with; "Velmora" where the table has none.
vCString ProjectProductLine();
// The project entry of the open and save dialogs.
void MakeProjectTypeList(vCFTypeList& list);
// The size of an image scaled so its longer side is at most `side`, never
// grown: each side divided by max(w / side, h / side, 1), rounded.
CIntPoint ScaledPreviewSize(i32 width, i32 height, i32 side);

// Walks the fields from `first` to the end of the stream, or to a field that
// runs past it (where a reader stops too), calling each(tag, start, length)
// until it answers false.
template<typename Each>
void ForEachProjectField(vCStream& stream, i64 first, Each each)
{
    i64 size = stream.GetLength();
    for (i64 start = first; start < size;) {
        u32 tag = 0;
        i64 length = 0;
        if (stream.Seek(start) != eSuccess || stream.ReadULong(tag) != eSuccess || stream.ReadLongLong(length) != eSuccess
            || length <= 0 || length > size - start - kTaggedFieldHeaderBytes || !each(tag, start, length))
            return;
        start += kTaggedFieldHeaderBytes + length;
    }
}

// What the header of the image in a field's payload of `length` bytes
// claims, read at the stream's position by the same header reader that
// measures an image taken in (the stream is left where it was). Read in a
// whole file, a header may run past its field where the payload alone
// would end it: that can only make a measure count more than the reading
// takes, never less.
enum class eImageClaim {
    // The payload starts as no image this program reads.
    kNotImage,
    // A size the decoder takes on: it may decode.
    kDecodable,
    // A header the decoder would refuse (damaged, or a size past its sides
    // or its pixel budget), or a PNG of more pixels than the payload's
    // bytes can hold at the deflate's greatest expansion: it never decodes.
    kRefused,
};
// `header` receives what the header says where the decoder takes on its
// size (whether or not the payload's bytes could hold it), and is left
// empty otherwise.
eImageClaim ReadImageClaim(vCStream* stream, i64 length, ImageHeader* header = nullptr);

// Decodes the image a field's payload of `length` bytes holds (the stream
// standing at its start) with `load`, into a new image that the caller then
// owns; nothing is decoded, nor any pixel taken, where the header claims
// what the decoder would refuse or the field could not hold: the open's
// measure counted nothing for such an image. An image that does not come
// out whole answers why, and leaves `image` empty.
template<typename Image, typename Load>
eResult DecodeFieldImage(vCStream* stream, i64 length, Image*& image, Load load)
{
    image = nullptr;
    const i64 start = stream->GetPosition();
    const bool refused = ReadImageClaim(stream, length) == eImageClaim::kRefused;
    eResult result = stream->Seek(start);
    if (refused || result != eSuccess)
        return refused ? eInvalidFile : result;
    image = new Image;
    result = image ? load(stream, image) : eOutOfMemory;
    if (result == eSuccess && !image->pixels)
        result = eInvalidFile;
    if (result != eSuccess) {
        delete image;
        image = nullptr;
    }
    return result;
}

