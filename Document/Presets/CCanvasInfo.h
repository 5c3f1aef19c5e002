#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"

class vCStream;
class vCFPath;
class CImage;
class CImage8;

// A paper and canvas preset: its name, the name of its grain image, the
// paper colour and opacity, and five paper parameters. The preset file is a
// UTF-16 header line (the text of string 3000000065, then LF CR) and ten
// tagged fields, tag = field number:
//   0 u32 version (1)          5 f32 grainScale
//   1 presetName, UTF-16 + LF CR   6 f32 paperExtra
//   2 paperName, the same          7 f32 grainDepth
//   3 u32 paperColour              8 f32 paperGloss
//   4 i32 paperOpacity (0..255)    9 f32 paperValueLevel
// Readers take the fields in any order and step over each by its length,
// and hold the paper opacity and fields 5, 7, 8 and 9 inside the ranges a
// layer gives them (Document/Layers/LayerRanges.h).
class CCanvasInfo : public vCBaseObject {
public:
    static constexpr u32 kHeaderStringID = 3000000065u;
    static constexpr u32 kPaperFolderStringID = 3000000071u;
    static constexpr i32 kFieldCount = 10;

    CCanvasInfo();
    virtual ~CCanvasInfo();
    CCanvasInfo(const CCanvasInfo&) = delete;
    CCanvasInfo& operator=(const CCanvasInfo&) = delete;
    // Every field of the other preset; a held grain stays borrowed.
    void CopyFrom(const CCanvasInfo& other);

    // Writes the whole preset from the stream's start. 6 without a stream,
    // 24 when the header string is missing, else the first failing write.
    eResult Write(vCStream* stream);
    // Writes through a memory stream and replaces the file only once the
    // whole preset is on the disk beside it; an empty path first asks for
    // one through the save dialog.
    eResult SaveToFile(vCFPath* path);
    // 6 without a stream or with a wrong header line; 17 for a field whose
    // length is not positive or runs past the stream, or a float that is not
    // finite; else the first failing read. Fields read before a failure keep
    // their new values. An empty stream reads as a preset left unchanged.
    eResult Load(vCStream* stream);
    // One payload of `length` bytes at the stream's position.
    eResult ReadField(vCStream* stream, u32 field, i64 length);

    // The grain image for display (32-bit) and for a layer (8-bit grey,
    // the mean of red, green and blue); new images the caller owns, or null.
    // A paper name is an image resource's name, or a bare file name in the
    // paper folder (string 3000000071 under the contents folder); names
    // with a folder part, "..", or anything but a regular file are refused.
    CImage* LoadPaperImage() const;
    CImage8* BuildPaperImage() const;

    vCString presetName;
    vCString paperName;
    u32 paperColour { 0xFFFFFFFA };
    i32 paperOpacity { 255 };
    f32 grainScale { 0.5f };
    f32 paperExtra { 0.0f };
    f32 grainDepth { 0.5f };
    f32 paperGloss { 0.3f };
    f32 paperValueLevel { 0.0f };
    // A grain held in memory instead of a named one; not owned.
    CImage8* grainImage { nullptr };
    u32 version { 1 };
};

// The per-user folder of the program's own files, "velmora/" in the user's
// data folder (vDesktop::DataFolder), with its trailing "/"; empty when
// the user has none.
vCString UserDataFolder();

// Message 0xFF001006 carries its preset in the sender position; these are
// the one way in and out of that slot.
class vCCmdTarget;
inline CCanvasInfo* CanvasInfoFromSender(vCCmdTarget* sender)
{
    return reinterpret_cast<CCanvasInfo*>(sender);
}
inline vCCmdTarget* SenderFromCanvasInfo(CCanvasInfo* info)
{
    return reinterpret_cast<vCCmdTarget*>(info);
}
