/*
 * Holds a paper preset and moves it between memory, a preset file and an image of the paper. A
 * preset is a header line followed by fields, each with a tag and a byte length; Write puts them
 * out in order, and Load walks them by length, handing each to ReadField. The paper comes from the
 * grain image held here when no paper name is set, otherwise from an application resource or a
 * file in the paper folder. Header and folder texts come from the string table, so loading and
 * saving depend on the application services being there.
 */
#include "Document/Presets/CCanvasInfo.h"

#include <cmath>

#include "Document/Layers/LayerRanges.h"
#include "Document/Presets/PresetText.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "Vorlik/FileIO/vPathText.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Platform/vDesktop.h"

namespace {

// The longest header line looked at; the real one is a few dozen units.
constexpr i64 kHeaderMaxBytes = 8192;

vCString AppString(u32 id)
{
    vCAppServices* app = GetAppServices();
    vCStringTable* table = app ? app->GetStringTable() : nullptr;
    if (!table)
        return vCString("%%String Table Error");
    return table->GetString(id, 0);
}

// Recognises the text AppString gives when there is no string table by its leading '%'. An empty
// string does not count as missing, so callers for whom it matters test for it separately.
bool IsMissing(const vCString& text)
{
    return text.length > 0 && text.chars[0] == u16('%');
}

// The length written ahead of the text must match the bytes the text takes, because Load uses it
// to find the next field.
eResult WriteTaggedLine(vCStream* stream, u32 tag, const vCString& text)
{
    eResult result = stream->WriteLong(i32(tag));
    if (result == eSuccess)
        result = stream->WriteLongLong(PresetLineBytes(text));
    if (result == eSuccess)
        result = WritePresetLine(stream, text);
    return result;
}

// A value held inside its range by `bound` as it is read.
eResult ReadFloatField(vCStream* stream, f32& field, f32 (*bound)(f32) = nullptr)
{
    f32 value = 0;
    eResult result = stream->ReadFloat(value);
    if (result != eSuccess)
        return result;
    // Infinities and NaN are refused before the bound is applied, which would otherwise turn them
    // into ordinary values: Unit makes 0 of NaN and 1 of infinity. The field is untouched on
    // failure.
    if (!std::isfinite(value))
        return eInvalidFile;
    field = bound ? bound(value) : value;
    return eSuccess;
}

eResult ReadPaperOpacity(vCStream* stream, i32& field)
{
    i32 value = 0;
    eResult result = stream->ReadLong(value);
    if (result == eSuccess)
        field = layer_ranges::PaperOpacityByte(value);
    return result;
}

CImage* GreyToColour(CImage8* grey)
{
    CImage* image = new CImage(grey->width, grey->height);
    if (!image)
        return nullptr;
    CImNav to(image);
    CImNav8 from(grey);
    if (!image->hasPixels || CopyGreyNavToARGB(&to, &from) != eSuccess) {
        delete image;
        return nullptr;
    }
    return image;
}

// Returns null on any failure; otherwise the caller owns the image. Only a bare file name is
// accepted, so a name with folders in it cannot lead out of the paper folder.
CImage* LoadPaperFile(const vCString& name)
{
    if (!IsBareFileName(name))
        return nullptr;
    vCString folder = AppString(CCanvasInfo::kPaperFolderStringID);
    if (IsMissing(folder))
        return nullptr;
    // Nothing is put between folder and name, so the folder text has to end with its own
    // separator.
    vCString relative = folder;
    relative += name;
    vCFRelative place(relative, 0);
    vCString full = place.GetPath();
    if (full.IsEmpty() || !IsRegularFile(full))
        return nullptr;
    vCFRef ref(full);
    CImage* image = new CImage;
    if (!image)
        return nullptr;
    if (LoadImageFromRef(&ref, image) != eSuccess) {
        delete image;
        return nullptr;
    }
    return image;
}

}

CCanvasInfo::CCanvasInfo() = default;

CCanvasInfo::~CCanvasInfo() = default;

// Copies field by field: one added to the class but not here would keep its old value.
void CCanvasInfo::CopyFrom(const CCanvasInfo& other)
{
    presetName = other.presetName;
    paperName = other.paperName;
    paperColour = other.paperColour;
    paperOpacity = other.paperOpacity;
    grainScale = other.grainScale;
    paperExtra = other.paperExtra;
    grainDepth = other.grainDepth;
    paperGloss = other.paperGloss;
    paperValueLevel = other.paperValueLevel;
    grainImage = other.grainImage;
    version = other.version;
}

eResult CCanvasInfo::Write(vCStream* stream)
{
    if (!stream)
        return eBadParameter;
    eResult result = stream->SeekToStart();
    if (result != eSuccess)
        return result;
    vCString header = AppString(kHeaderStringID);
    // Without this check the error text could be written as the header, and Load would refuse the
    // file.
    if (header.IsEmpty() || IsMissing(header))
        return eCreateFailed;
    result = WritePresetLine(stream, header);
    if (result == eSuccess)
        result = WriteTaggedLong(stream, 0, 1);
    if (result == eSuccess)
        result = WriteTaggedLine(stream, 1, presetName);
    if (result == eSuccess)
        result = WriteTaggedLine(stream, 2, paperName);
    if (result == eSuccess)
        result = WriteTaggedLong(stream, 3, i32(paperColour));
    if (result == eSuccess)
        result = WriteTaggedLong(stream, 4, paperOpacity);
    // The order fixes the tags: grainScale gets 5 and paperValueLevel 9, matching the cases in
    // ReadField. Moving an entry would change the format.
    const f32 floats[5] = { grainScale, paperExtra, grainDepth, paperGloss, paperValueLevel };
    for (u32 i = 0; i < 5 && result == eSuccess; ++i)
        result = WriteTaggedFloat(stream, 5 + i, floats[i]);
    return result;
}

eResult CCanvasInfo::SaveToFile(vCFPath* path)
{
    if (!path)
        return eBadParameter;
    if (path->GetPath().IsEmpty()) {
        eResult chosen = SaveFileDialog(*path, nullptr);
        if (chosen != eSuccess)
            return chosen;
    }
    // The preset is built in memory first, so a failure in Write leaves the file on disk alone.
    vCMemFile memory;
    eResult result = Write(&memory);
    if (result != eSuccess)
        return result;
    return SaveMemFile(memory, path);
}

// Reads straight into the members, so fields read before a failure keep their new values. An empty
// stream succeeds and changes nothing.
eResult CCanvasInfo::Load(vCStream* stream)
{
    if (!stream)
        return eBadParameter;
    eResult result = stream->SeekToStart();
    if (result != eSuccess)
        return result;
    i64 total = stream->GetLength();
    if (total <= 0)
        return eSuccess;
    vCString line;
    result = ReadPresetLine(stream, total < kHeaderMaxBytes ? total : kHeaderMaxBytes, line);
    if (result != eSuccess)
        return result;
    vCString header = AppString(kHeaderStringID);
    if (line.IsEmpty() || IsMissing(header) || !(line == header))
        return eBadParameter;
    while (!stream->IsEOF()) {
        i64 position = stream->GetPosition();
        u32 tag = 0;
        i64 length = 0;
        result = stream->ReadULong(tag);
        if (result == eSuccess)
            result = stream->ReadLongLong(length);
        if (result != eSuccess)
            return result;
        // Compares by subtraction, because adding a huge length from the file to the position
        // could overflow.
        if (length <= 0 || length > total - position - kTaggedFieldHeaderBytes)
            return eInvalidFile;
        result = ReadField(stream, tag, length);
        if (result != eSuccess)
            return result;
        // Moves on by the stated length whatever ReadField consumed, so a field with an unknown
        // tag is stepped over and a short read cannot shift the ones after it.
        result = stream->Seek(position + kTaggedFieldHeaderBytes + length);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CCanvasInfo::ReadField(vCStream* stream, u32 field, i64 length)
{
    if (!stream)
        return eBadParameter;
    switch (field) {
    case 0:
        return stream->ReadULong(version);
    case 1:
        return ReadPresetLine(stream, length, presetName);
    case 2:
        return ReadPresetLine(stream, length, paperName);
    case 3:
        return stream->ReadULong(paperColour);
    // The paper settings are held inside the ranges a layer gives them; the
    // extra one, which nothing draws with, is kept as the file has it.
    case 4:
        return ReadPaperOpacity(stream, paperOpacity);
    case 5:
        return ReadFloatField(stream, grainScale, layer_ranges::Unit);
    case 6:
        return ReadFloatField(stream, paperExtra);
    case 7:
        return ReadFloatField(stream, grainDepth, layer_ranges::SignedUnit);
    case 8:
        return ReadFloatField(stream, paperGloss, layer_ranges::Unit);
    case 9:
        return ReadFloatField(stream, paperValueLevel, layer_ranges::Unit);
    default:
        return eSuccess;
    }
}

// The caller owns the image and gets null if there is none. A resource wins over a file of the
// same name.
CImage* CCanvasInfo::LoadPaperImage() const
{
    if (paperName.IsEmpty())
        return grainImage ? GreyToColour(grainImage) : nullptr;
    if (CImage* resource = CImage::CreateFromRes(paperName))
        return resource;
    return LoadPaperFile(paperName);
}

CImage8* CCanvasInfo::BuildPaperImage() const
{
    // A held grain image is already grey, so it is copied directly without a detour through
    // colour. The caller gets its own copy to delete.
    if (paperName.IsEmpty()) {
        if (!grainImage)
            return nullptr;
        CImage8* copy = new CImage8(grainImage->width, grainImage->height);
        if (!copy)
            return nullptr;
        CImNav8 to(copy);
        CImNav8 from(grainImage);
        if (!copy->hasPixels || CopyNav(&to, &from) != eSuccess) {
            delete copy;
            return nullptr;
        }
        return copy;
    }
    CImage* colour = LoadPaperImage();
    if (!colour)
        return nullptr;
    CImage8* grey = new CImage8(colour->width, colour->height);
    bool ok = false;
    if (grey && grey->hasPixels) {
        CImNav8 to(grey);
        CImNav from(colour);
        ok = CopyARGBNavToGrey(&to, &from) == eSuccess;
    }
    // The colour image is only a step on the way and is deleted whether or not the conversion
    // worked.
    delete colour;
    if (!ok) {
        delete grey;
        return nullptr;
    }
    return grey;
}

vCString UserDataFolder()
{
    // An unknown data folder gives an empty string, not a path starting at the root. Otherwise the
    // result ends in a slash, ready for a file name to be appended.
    const std::string data = vDesktop::DataFolder();
    if (data.empty())
        return vCString();
    vCString folder;
    folder.SetFromUtf8(data.c_str());
    folder += vCString("/velmora/");
    return folder;
}
