#include "Document/Files/ProjectFormat.h"

#include <algorithm>
#include <cstring>

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"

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

// The bits a pixel takes in a PNG's rows, 0 for a depth or colour type no
// PNG has.
i64 PngBitsPerPixel(u8 depth, u8 colourType)
{
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return 0;
    switch (colourType) {
    case 0:
    case 3:
        return depth;
    case 2:
        return 3 * depth;
    case 4:
        return 2 * depth;
    case 6:
        return 4 * depth;
    default:
        return 0;
    }
}

// A deflate stream gives at most 258 bytes for two bits.
constexpr i64 kDeflateMostExpansion = 1032;

}

ePngClaim ReadPngClaim(vCStream* stream, i64 length, i64* pixels)
{
    constexpr u8 kSignature[12] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13 };
    if (pixels)
        *pixels = 0;
    u8 head[26];
    i32 got = 0;
    if (!stream || length < i64(sizeof head) || stream->Read(head, i32(sizeof head), &got) != eSuccess
        || got != i32(sizeof head) || memcmp(head, kSignature, sizeof kSignature) != 0 || memcmp(head + 12, "IHDR", 4) != 0)
        return ePngClaim::kNotPng;
    auto big = [&](i32 at) {
        return i64(head[at]) << 24 | i64(head[at + 1]) << 16 | i64(head[at + 2]) << 8 | head[at + 3];
    };
    const i64 width = big(16), height = big(20);
    const i64 bits = PngBitsPerPixel(head[24], head[25]);
    // Both sides are checked first, so the products below stay in range.
    if (!ImageFileSizeAllowed(width, height) || bits == 0)
        return ePngClaim::kRefused;
    if (pixels)
        *pixels = width * height;
    return width * height / 8 * bits > length * kDeflateMostExpansion ? ePngClaim::kRefused : ePngClaim::kDecodable;
}

i64 PngHeaderPixels(vCStream* stream, i64 length)
{
    i64 pixels = 0;
    return ReadPngClaim(stream, length, &pixels) == ePngClaim::kDecodable ? pixels : 0;
}
