#include "Document/Files/ProjectFormat.h"

#include <algorithm>

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFTypeList.h"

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

eResult WriteSwatchPayload(const vCArray<CPixel>& swatches, vCStream* stream)
{
    if (!stream)
        return eBadParameter;
    eResult result = stream->WriteULong(u32(swatches.count));
    for (i32 i = 0; i < swatches.count && result == eSuccess; ++i)
        result = stream->WriteULong(u32(swatches.data[i]));
    return result;
}

eResult ReadSwatchPayload(vCArray<CPixel>& swatches, vCStream* stream, i32 maxCount)
{
    if (!stream || stream->IsEOF())
        return eSuccess;
    i32 count = 0;
    eResult result = stream->ReadLong(count);
    if (result != eSuccess)
        return result;
    swatches.RemoveAll();
    count = std::min(count, maxCount);
    for (i32 i = 0; i < count && !stream->IsEOF(); ++i) {
        u32 colour = 0;
        result = stream->ReadULong(colour);
        if (result == eSuccess)
            result = swatches.Add(CPixel(colour));
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}
