#include "Document/Files/ProjectFormat.h"

#include <algorithm>

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/eFileType.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"

namespace {

// A table text, or the fallback when there is no table or no such entry.
vCString TableText(u32 id, const char* fallback)
{
    vCAppServices* app = GetAppServices();
    vCStringTable* table = app ? app->GetStringTable() : nullptr;
    vCString text = table ? table->GetString(id) : vCString();
    bool missing = text.IsEmpty() || (text.length >= 2 && text.chars[0] == '%' && text.chars[1] == '%');
    return missing ? vCString(fallback) : text;
}

i32 RoundedQuotient(i32 side, f64 factor)
{
    return i32(f64(side) / factor + 0.5);
}

}

vCString ProjectText(u32 id, const char* fallback)
{
    return TableText(id, fallback);
}

vCString ProjectProductLine()
{
    return TableText(kProductNameText, "Velmora");
}

void MakeProjectTypeList(vCFTypeList& list)
{
    list.AddCustomType(kProjectMacType, TableText(kProjectDescriptionText, "Velmora painting"),
        TableText(kProjectExtensionText, ".vlm"), kProjectMacType);
    list.SetSelected(0);
}

CIntPoint ScaledPreviewSize(i32 width, i32 height, i32 side)
{
    f64 factor = std::max({ f64(width) / side, f64(height) / side, 1.0 });
    return CIntPoint(RoundedQuotient(width, factor), RoundedQuotient(height, factor));
}

namespace {

// A deflate stream gives at most 258 bytes for two bits.
constexpr i64 kDeflateMostExpansion = 1032;

// Whether a payload of `length` bytes can hold the pixels its header
// claims. Only a PNG's are bounded here by the bytes that carry them. A
// JPEG's decoder makes the whole image from a stream cut short, so no bound
// holds for it; a BMP's plain rows are checked against the file by the
// header reader itself; packed BMP rows and a PSD's channels are taken at
// their header's word, which can only make a measure count more.
bool PayloadHoldsClaim(const ImageHeader& header, i64 length)
{
    if (header.type != eFileTypePNG)
        return true;
    // Both sides are within the readers' limits, so the product stays in range.
    return header.width * header.height / 8 * i64(header.bitsPerPixel) <= length * kDeflateMostExpansion;
}

}

eImageClaim ReadImageClaim(vCStream* stream, i64 length, ImageHeader* header)
{
    ImageHeader read;
    ImageHeader* claim = header ? header : &read;
    const eResult result = ReadImageHeader(stream, claim);
    if (result == eBadParameter)
        return eImageClaim::kNotImage;
    if (result != eSuccess || !ImageHeaderWithinLimits(*claim)) {
        *claim = ImageHeader();
        return eImageClaim::kRefused;
    }
    return PayloadHoldsClaim(*claim, length) ? eImageClaim::kDecodable : eImageClaim::kRefused;
}
