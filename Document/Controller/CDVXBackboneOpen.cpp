// The project file reader: the controller's open command, the current
// format and the older one.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintCellSlab.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Controller/CProjectLayout.h"
#include "Document/Controller/FileChoosers.h"
#include "Document/Controller/ProjectMeasure.h"
#include "Document/Files/ProjectFormat.h"
#include "Document/Swatches/SwatchFile.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

constexpr vMessageID kSetColour = 0xF1000002;
constexpr vMessageID kNewPainting = 0xFF000002;
constexpr vMessageID kTracingImage = 0xFF00002C;
constexpr vMessageID kTracingVisible = 0xFF00002D;
constexpr vMessageID kTracingOption = 0xFF00002E;
constexpr vMessageID kTracingMode = 0xFF000031;
constexpr vMessageID kTracingOpacity = 0xFF000032;
constexpr vMessageID kTracingScale = 0xFF000033;
constexpr vMessageID kTracingValue = 0xFF000034;
constexpr vMessageID kTracingOffset = 0xFF000035;
constexpr vMessageID kSelectTool = 0xFF000036;
constexpr vMessageID kFitView = 0xFF00103E;
constexpr i32 kProgressSteps = 100;

enum class eProjectFormat { kCurrent, kOlder };

template<typename T>
i64 Address(T* value)
{
    return i64(intptr_t(value));
}

// One header line without its line end. A line that cannot be read (the
// file ends before it: an empty file, or one of a single line) answers 1;
// the caller names the file in its alert.
eResult ReadHeaderLine(vCFile& file, vCString& line)
{
    if (file.ReadString8(line) != eSuccess)
        return eGenericFailure;
    if (line.length > 0)
        line = line.Left(line.length - 1);
    return eSuccess;
}

bool IsOlderProductLine(const vCString& line)
{
    for (const char* name : kOlderProductNames)
        if (line == name)
            return true;
    return false;
}

// What the header of a project file says: its format (told by what the
// file holds where the lines alone cannot), whether both lines are a
// painting's of this program's own (a file that fails after them is a
// painting, damaged, not a file of another kind), and its version word.
struct CProjectHead {
    eProjectFormat format { eProjectFormat::kCurrent };
    bool painting { false };
    u32 version { 0 };
};

// The older format's second line may be the product's own name, so the
// lines and the version word cannot tell the formats apart: a damaged byte
// or a later version's word would read a current painting as an older one,
// whose reader drops every layer record as a field it does not know. What
// the file holds tells: layer records or fields only the current writer
// puts make it current, whatever its version word; the older format's own
// fields make it older; a file of neither goes by its version word, a word
// earlier than the current one being the older format's. A file of the
// older format's other name that holds layer records is neither.
eResult TellFormat(const CProjectLayout& layout, const vCString& product, u32 version, eProjectFormat& format)
{
    const bool current = product == ProjectProductLine();
    const bool older = IsOlderProductLine(product);
    if (!current && (!older || layout.HoldsLayers()))
        return eInvalidFile;
    bool isCurrent = !older;
    if (current && older) {
        if (layout.HoldsLayers() || layout.HoldsCurrentFields())
            isCurrent = true;
        else
            isCurrent = !layout.HoldsOlderFields() && version >= kProjectVersion;
    }
    format = isCurrent ? eProjectFormat::kCurrent : eProjectFormat::kOlder;
    return eSuccess;
}

// Whether the file holds its painting whole, checked before the painting
// in hand is given up for it. A current painting holds what the writer
// puts and nothing else (see CProjectLayout); an older one may be read
// field by field, as the older program wrote it, unless it was plainly cut
// short or holds two tracing images, which no writer puts.
eResult CheckWhole(const CProjectLayout& layout, eProjectFormat format)
{
    if (format == eProjectFormat::kCurrent)
        return layout.IsWholeCurrent() ? eSuccess : eInvalidFile;
    return layout.IsCut() || layout.TracingImages() > 1 ? eInvalidFile : eSuccess;
}

// Opens the file and reads both header lines and the version word: which
// format it is, and whether it is whole, with the file standing at its
// first field.
eResult OpenProjectFile(vCFile& file, vCFRef& path, CProjectHead& head)
{
    eResult result = file.Open(&path, 1);
    if (result != eSuccess)
        return result;
    vCString header, product;
    if ((result = ReadHeaderLine(file, header)) != eSuccess)
        return result;
    if (!(header == kProjectHeaderText))
        return eInvalidFile;
    if ((result = ReadHeaderLine(file, product)) != eSuccess)
        return result;
    head.painting = product == ProjectProductLine() || IsOlderProductLine(product);
    if ((result = file.ReadULong(head.version)) != eSuccess)
        return result;
    const i64 first = file.GetPosition();
    const CProjectLayout layout = CProjectLayout::Survey(file, first);
    if ((result = TellFormat(layout, product, head.version, head.format)) != eSuccess
        || (result = CheckWhole(layout, head.format)) != eSuccess)
        return result;
    return file.Seek(first);
}

// A field's payload, which must lie inside the file, into memory.
eResult ReadPayload(vCStream* stream, i64 length, CMemBlock& block)
{
    if (length <= 0 || length > INT32_MAX || length > stream->GetLength() - stream->GetPosition())
        return eInvalidFile;
    if (!block.SetSize(i32(length), false) || !block.data)
        return eOutOfMemory;
    i32 got = 0;
    eResult result = stream->Read(block.data, i32(length), &got);
    return result == eSuccess && got == i32(length) ? eSuccess : eFileIOError;
}

// The document record's size: the name is read and dropped.
eResult ParseDocument(vCStream* stream, i64 length, i32& width, i32& height)
{
    CMemBlock payload;
    eResult result = ReadPayload(stream, length, payload);
    if (result != eSuccess)
        return result;
    vCMemFile memory(&payload);
    vCString name;
    if ((result = memory.ReadString(name)) != eSuccess || (result = memory.ReadLong(width)) != eSuccess
        || (result = memory.ReadLong(height)) != eSuccess)
        return result;
    if (width < kMinDocumentSide || width > kMaxDocumentSide || height < kMinDocumentSide
        || height > kMaxDocumentSide)
        return eInvalidFile;
    // Refused here, before the painting in hand is given up for it.
    return CCanvas::CheckCanvasSize(width, height);
}

// Whether what reading the file takes fits: its paint within what a
// painting of its size may hold, and all the reading takes (the painting's
// display and renderer share, its paint in the slabs that hold it, the
// paper, tracing and older images) within the memory the program can
// really get now beside the painting's own share, with what giving up
// the painting in hand gives back, each kind against its own room: 5 when
// it does not.
eResult CheckMemory(vCFile& file, i64 first, eProjectFormat format, i32 width, i32 height, const CCanvas* inHand)
{
    const i64 budget = CCanvas::GetMaxPaintBytes(width, height);
    const MemoryAmount room = RoomForPainting(inHand, width, height);
    CProjectMeasure measure(width, height, format == eProjectFormat::kOlder);
    eResult result = measure.Check(budget, room);
    ForEachProjectField(file, first, [&](u32 tag, i64 start, i64 length) {
        if (result == eSuccess)
            result = measure.AddField(&file, tag, start, length);
        if (result == eSuccess)
            result = measure.Check(budget, room);
        return result == eSuccess;
    });
    return result;
}

// Walks the fields up to the first document record and checks it, leaving
// the file where it stood: a file that fails here has changed nothing. With
// `measure` the walk goes on to the end and counts the layer records: a
// file that holds more than a painting may have is refused before a layer
// is made, whatever its records hold, and so is one whose reading would
// take more memory than the painting may or than the program can get
// beside the painting in hand, `inHand`, given up for it.
eResult CheckDocument(vCFile& file, eProjectFormat format, bool measure = false, const CCanvas* inHand = nullptr)
{
    i64 first = file.GetPosition();
    eResult result = eInvalidFile;
    i32 width = 0, height = 0;
    i64 counted = 0;
    ForEachProjectField(file, first, [&](u32 tag, i64, i64 length) {
        if (tag == kDocumentTag && width == 0) {
            result = ParseDocument(&file, length, width, height);
            if (result != eSuccess || !measure)
                return false;
        }
        counted += tag == kLayerTag ? 1 : 0;
        return true;
    });
    if (result == eSuccess && measure && counted > kMaxProjectLayers)
        result = eInvalidFile;
    if (result == eSuccess && measure)
        result = CheckMemory(file, first, format, width, height, inHand);
    eResult back = file.Seek(first);
    return result == eSuccess ? back : result;
}

// Why the first layer whose paper image could not be shown could not: the
// open says it once, whatever the number of layers.
eResult UnshownPaper(const CCanvas& canvas)
{
    for (i32 i = 0; i < canvas.LayerCount(); ++i)
        if (const CLayer* layer = canvas.GetLayer(i); layer && layer->unshownPaper)
            return layer->unshownPaperWhy;
    return eSuccess;
}

// What a file's answer says when the file is a painting: the reads that
// fail where the file ends too soon, and a content that does not check out.
bool IsDamageAnswer(eResult result)
{
    return result == eInvalidFile || result == eFileIOError || result == eGenericFailure;
}

f32 UnitClamp(f32 value)
{
    return value >= 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
}

i32 OlderToolID(i32 index)
{
    constexpr i32 ids[] = { 4900, 4901, 4900, 4903, 4902, 4906, 4905, 4904 };
    return index >= 0 && index < i32(sizeof ids / sizeof ids[0]) ? ids[index] : 4900;
}

// What an older image field puts into each cell: the channel and the value
// a pixel gives it.
u32 OlderCellValue(u32 tag, u32 pixel, eCellChannel& channel)
{
    switch (tag) {
    case kOlderColourImageTag:
        channel = eCellColour;
        return pixel;
    case kOlderReliefImageTag:
        channel = eCellThickness;
        return (pixel & 0xFFFFu) / 3;
    default:
        channel = eCellGloss;
        return pixel >> 24;
    }
}

}

eResult CDVXBackbone::OpenProject(const CProjectInfo* info)
{
    if (!info)
        return eBadParameter;
    openFindings = COpenFindings();
    CProjectInfo chosen;
    chosen.name = info->name;
    chosen.path = info->path;
    if (!chosen.path.IsValid() || chosen.path.GetFullPath().IsEmpty()) {
        vCFTypeList types;
        MakeProjectTypeList(types);
        eResult result = OpenFileDialogIn(kPaintingChooser, chosen.path, &types);
        if (result != eSuccess)
            return result;
    }
    eResult result = ReadProjectFile(chosen);
    if (result == eSuccess && canvas)
        openFindings.paperUnshown = UnshownPaper(*canvas);
    return result;
}

eResult CDVXBackbone::ReadProjectFile(const CProjectInfo& chosen)
{
    vCFile file;
    vCFRef path = chosen.path;
    CProjectHead head;
    eResult result = OpenProjectFile(file, path, head);
    if (result == eSuccess && head.format == eProjectFormat::kCurrent) {
        file.Close();
        result = ReadCurrentProject(&chosen);
    } else if (result == eSuccess) {
        result = CheckDocument(file, head.format, true, canvas);
        if (result == eSuccess)
            result = ReadOlderProject(file, chosen);
    }
    openFindings.damagedPainting = head.painting && IsDamageAnswer(result);
    // A current painting that does not read whole under a later version's
    // word is most likely whole as that version wrote it.
    openFindings.laterVersion = openFindings.damagedPainting && head.format == eProjectFormat::kCurrent
        && head.version > kProjectVersion;
    return result;
}

void CDVXBackbone::BeginReading(const CProjectInfo& info)
{
    recordBefore.name = projectInfo.name;
    recordBefore.path = projectInfo.path;
    recordBefore.width = projectInfo.width;
    recordBefore.height = projectInfo.height;
    recordBefore.tracingImagePath = projectInfo.tracingImagePath;
    recordBefore.paperPreset = projectInfo.paperPreset;
    projectInfo.name = info.name;
    projectInfo.path = info.path;
    projectInfo.tracingImagePath = vCString();
    projectInfo.paperPreset = nullptr;
    projectInfo.width = 0;
    projectInfo.height = 0;
    layerCounter = 0;
}

// A failure before the document record made the new painting leaves the old
// painting with its own record. After the painting was replaced, what was
// read so far must never stand for the file (a save would write it over
// with fewer layers): a new untitled painting takes its place.
void CDVXBackbone::EndReading(eResult result)
{
    if (result == eSuccess)
        return;
    if (projectInfo.width == 0 && projectInfo.height == 0) {
        projectInfo.name = recordBefore.name;
        projectInfo.path = recordBefore.path;
        projectInfo.width = recordBefore.width;
        projectInfo.height = recordBefore.height;
        projectInfo.tracingImagePath = recordBefore.tracingImagePath;
        projectInfo.paperPreset = recordBefore.paperPreset;
        return;
    }
    PutStandIn();
}

void CDVXBackbone::PutStandIn()
{
    openFindings.leftStandIn = true;
    PutStandIn(recordBefore.width, recordBefore.height);
}

// The stand-in has the size of the painting given up, which fitted, and
// the half-read layers give their memory back as it is made. Should even
// the smallest painting find no memory, what is there is left without a
// file, marked modified, so no save writes it over the file.
void CDVXBackbone::PutStandIn(i32 width, i32 height)
{
    const vCString untitled = ProjectText(kUntitledPaintingText, "Untitled");
    const i32 sides[][2] = { { width, height }, { kMinDocumentSide, kMinDocumentSide } };
    puttingStandIn = true;
    bool made = false;
    for (const auto& side : sides) {
        if (made || side[0] < kMinDocumentSide || side[1] < kMinDocumentSide)
            continue;
        CProjectInfo standIn(side[0], side[1], untitled, vCString(), nullptr);
        made = HandleMessage(kNewPainting, this, Address(&standIn), 1) == eSuccess;
    }
    puttingStandIn = false;
    if (made) {
        projectInfo.path = vCFRef();
        projectInfo.modified = 0;
        HandleMessage(kFitView, nullptr, 0, 1);
        HandleMessage(kLayersChangedMessage, this, 0, 1);
        return;
    }
    projectInfo.name = untitled;
    projectInfo.path = vCFRef();
    projectInfo.modified = 1;
}

eResult CDVXBackbone::ReadCurrentProject(const CProjectInfo* info)
{
    if (!info)
        return eBadParameter;
    vCFRef path = info->path;
    vCFile file;
    CProjectHead head;
    eResult result = OpenProjectFile(file, path, head);
    if (result == eSuccess && head.format != eProjectFormat::kCurrent)
        result = eInvalidFile;
    if (result == eSuccess)
        result = CheckDocument(file, head.format, true, canvas);
    if (result != eSuccess)
        return result;
    BeginReading(*info);
    {
        // The layers of the painting being replaced leave their memory to
        // the layers read; what is left over is freed when the reading ends,
        // before a stand-in is made.
        CPaintCellSlab::Reserve reuse;
        vCProgress progress(kProgressSteps, ProjectText(kOpeningProgressText), 0);
        i64 size = file.GetLength();
        while (result == eSuccess && !file.IsEOF()) {
            i64 start = file.GetPosition();
            u32 tag = 0;
            i64 length = 0;
            if ((result = file.ReadULong(tag)) != eSuccess || (result = file.ReadLongLong(length)) != eSuccess)
                break;
            if (length <= 0 || length > size - start - kTaggedFieldHeaderBytes) {
                result = eInvalidFile;
                break;
            }
            if ((result = ReadCurrentField(tag, &file, length, start, &progress)) != eSuccess)
                break;
            result = file.Seek(start + kTaggedFieldHeaderBytes + length);
            progress.SetProgress(f32(f64(file.GetPosition()) / f64(size)));
        }
        HandleMessage(kFitView, nullptr, 0, 1);
        HandleMessage(kSetColour, this, i64(u32(currentColour)), 1);
        HandleMessage(kLayersChangedMessage, this, 0, 1);
    }
    EndReading(result);
    return result;
}

eResult CDVXBackbone::ReadDocumentRecord(vCStream* stream, i64 length, bool older)
{
    if (projectInfo.width != 0 || projectInfo.height != 0)
        return eInvalidFile;
    i32 width = 0, height = 0;
    eResult result = ParseDocument(stream, length, width, height);
    if (result != eSuccess)
        return result;
    if (canvas)
        canvas->ClearTracingImage(false);
    projectInfo.width = width;
    projectInfo.height = height;
    // Nothing is lit while the new painting is being set up.
    if (!older && renderer)
        renderer->disabled = 1;
    result = eResult(HandleMessage(kNewPainting, this, Address(&projectInfo), 1));
    if (!older && renderer)
        renderer->disabled = 0;
    return result;
}

// The block is read from a copy of its field, so a tool cannot read past
// it; a block of a tool nobody has is skipped.
eResult CDVXBackbone::ReadToolSettings(vCStream* stream, i64 length)
{
    CMemBlock payload;
    eResult result = ReadPayload(stream, length, payload);
    if (result != eSuccess)
        return result;
    vCMemFile memory(&payload);
    i32 id = 0;
    if (memory.ReadLong(id) != eSuccess)
        return eSuccess;
    vCToolServices* tool = FindTool(id);
    if (!tool)
        return eSuccess;
    memory.SeekToStart();
    return tool->LoadSettings(&memory);
}

// An image that cannot be shown (memory runs out decoding it, or it does
// not decode) leaves the painting without one, but the painting must not
// stand for the file with less than the file held: the field's bytes stay
// with the canvas as they were read, a save writes them back, and the open
// tells why the image is not shown. Only a field that cannot even be held
// fails the reading.
eResult CDVXBackbone::ReadTracingImage(vCStream* stream, i64 length)
{
    CMemBlock payload;
    eResult result = ReadPayload(stream, length, payload);
    if (result != eSuccess)
        return result;
    vCMemFile memory(&payload);
    CImage* image = nullptr;
    result = DecodeFieldImage(&memory, length, image,
        [](vCStream* from, CImage* into) { return LoadImageFromStream(from, into); });
    // The canvas owns the image from here on.
    if (result == eSuccess)
        result = eResult(HandleMessage(kTracingImage, this, Address(image), 1));
    if (result == eSuccess || !canvas)
        return eSuccess;
    CMemBlock* field = new CMemBlock;
    if (!field)
        return eOutOfMemory;
    std::swap(field->data, payload.data);
    std::swap(field->count, payload.count);
    canvas->KeepUnshownTracing(field);
    openFindings.tracingUnshown = result;
    return eSuccess;
}

eResult CDVXBackbone::ReadCurrentField(u32 tag, vCStream* stream, i64 length, i64 fieldStart, vCProgress* progress)
{
    i32 value = 0;
    f32 number = 0.0f;
    CIntPoint point;
    switch (tag) {
    case kDocumentTag:
        return ReadDocumentRecord(stream, length, false);
    case kColourTag:
        if (stream->ReadLong(value) == eSuccess)
            currentColour = CPixel(u32(value));
        return eSuccess;
    case kToolTag:
        if (stream->ReadLong(value) == eSuccess)
            HandleMessage(kSelectTool, this, value, 1);
        return eSuccess;
    case kToolSettingsTag:
        return ReadToolSettings(stream, length);
    case kLayerTag: {
        // Layers belong to the painting the document record made.
        if (!canvas)
            return eSuccess;
        if (projectInfo.width == 0 || layerCounter >= kMaxProjectLayers)
            return eInvalidFile;
        if (layerCounter >= canvas->LayerCount()) {
            eResult result = canvas->InsertLayer(layerCounter);
            if (result != eSuccess)
                return result;
        }
        eResult result = stream->Seek(fieldStart);
        if (result == eSuccess)
            result = canvas->GetLayer(layerCounter)->Load(stream, length + kTaggedFieldHeaderBytes, progress);
        if (result == eSuccess)
            ++layerCounter;
        return result;
    }
    case kActiveLayerTag:
    case kSecondLayerTag:
        if (canvas && stream->ReadLong(value) == eSuccess)
            tag == kActiveLayerTag ? canvas->SetActiveLayer(value) : canvas->SetSecondLayerIndex(value);
        return eSuccess;
    case kTracingVisibleTag:
        if (stream->ReadLong(value) == eSuccess)
            HandleMessage(kTracingVisible, this, value, 1);
        return eSuccess;
    case kTracingOptionTag:
    case kTracingModeTag:
        if (stream->ReadLong(value) == eSuccess)
            HandleMessage(tag == kTracingOptionTag ? kTracingOption : kTracingMode, this, Address(&value), 1);
        return eSuccess;
    case kTracingOpacityTag:
    case kTracingScaleTag:
    case kTracingValueTag: {
        // A value that is no number leaves the old one.
        if (stream->ReadFloat(number) != eSuccess || !std::isfinite(number))
            return eSuccess;
        vMessageID id
            = tag == kTracingOpacityTag ? kTracingOpacity : (tag == kTracingScaleTag ? kTracingScale : kTracingValue);
        HandleMessage(id, this, Address(&number), 1);
        return eSuccess;
    }
    case kTracingOffsetTag:
        if (stream->ReadLong(point.x) == eSuccess && stream->ReadLong(point.y) == eSuccess)
            HandleMessage(kTracingOffset, this, Address(&point), 1);
        return eSuccess;
    case kTracingImageTag:
        return ReadTracingImage(stream, length);
    case kSwatchesTag: {
        CMemBlock payload;
        eResult result = ReadPayload(stream, length, payload);
        if (result != eSuccess)
            return result;
        vCMemFile memory(&payload);
        return ReadSwatchList(swatches, &memory);
    }
    default:
        // The view (zoom, rotation, position) is fitted afresh; the preview
        // and unknown fields are skipped.
        return eSuccess;
    }
}

eResult CDVXBackbone::ReadOlderProject(vCFile& file, const CProjectInfo& info)
{
    BeginReading(info);
    // A file cut short was refused before; a field layout damaged otherwise
    // (a length of 0 or less) ends the reading quietly, as the older program
    // did; a field that cannot be taken (an image of the wrong size) is
    // answered, so a half-read painting is not taken for the file.
    eResult result = eSuccess;
    eResult changed = eSuccess;
    {
        CPaintCellSlab::Reserve reuse;
        vCProgress progress(kProgressSteps, ProjectText(kOpeningProgressText), 0);
        i64 size = file.GetLength();
        while (!file.IsEOF()) {
            i64 start = file.GetPosition();
            u32 tag = 0;
            i64 length = 0;
            if (file.ReadULong(tag) != eSuccess || file.ReadLongLong(length) != eSuccess || length <= 0
                || length > size - start - kTaggedFieldHeaderBytes)
                break;
            if ((result = ReadOlderField(tag, &file, length)) != eSuccess)
                break;
            if (file.Seek(start + kTaggedFieldHeaderBytes + length) != eSuccess)
                break;
            progress.SetProgress(f32(f64(file.GetPosition()) / f64(size)));
        }
        HandleMessage(kSetColour, this, i64(u32(currentColour)), 1);
        changed = eResult(HandleMessage(kLayersChangedMessage, this, 0, 1));
    }
    EndReading(result);
    return result != eSuccess ? result : changed;
}

eResult CDVXBackbone::ReadOlderImage(u32 tag, vCStream* stream, i64 length)
{
    CLayer* layer = canvas ? canvas->GetLayer(canvas->activeLayer) : nullptr;
    if (!layer)
        return eSuccess;
    CMemBlock payload;
    eResult result = ReadPayload(stream, length, payload);
    if (result != eSuccess)
        return result;
    vCMemFile memory(&payload);
    CImage image;
    // An image that does not decode is the painting's own damage, whatever
    // the codec answers; only the memory is another reason.
    if ((result = LoadImageFromStream(&memory, &image)) != eSuccess)
        return result == eOutOfMemory ? result : eInvalidFile;
    // Checked before any cell is walked.
    if (image.width != layer->GetWidth() || image.height != layer->GetHeight() || !image.pixels)
        return eInvalidFile;
    // A tile that cannot be had drops its cells: the answer is then 5, and
    // the walk ends there rather than try every later cell's tile again.
    CPaintCellNav cells(layer->GetCellMap());
    for (i32 y = 0; y < image.height && !cells.Refused(); ++y) {
        const CPixel* row = image.PixelRow(y);
        cells.MoveTo(0, y);
        for (i32 x = 0; x < image.width; ++x) {
            eCellChannel channel = eCellColour;
            u32 value = OlderCellValue(tag, u32(row[x]), channel);
            cells.SetChannel(value, channel);
        }
    }
    if (cells.Refused())
        return eOutOfMemory;
    return layer->InvalidateAll();
}

eResult CDVXBackbone::ReadOlderField(u32 tag, vCStream* stream, i64 length)
{
    // Fields for the tool or the layer wait for the painting.
    vCToolServices* tool = currentTool;
    CLayer* layer = canvas && projectInfo.width != 0 ? canvas->GetLayer(canvas->activeLayer) : nullptr;
    i32 value = 0;
    f32 number = 0.0f;
    switch (tag) {
    case kDocumentTag:
        return ReadDocumentRecord(stream, length, true);
    case kToolTag:
        if (stream->ReadLong(value) == eSuccess)
            HandleMessage(kSelectTool, this, OlderToolID(value), 1);
        return eSuccess;
    case kOlderSizeTag:
        if (tool && stream->ReadLong(value) == eSuccess)
            tool->SetSize(f32(value / 100.0));
        return eSuccess;
    case kOlderStrokeCountTag:
        if (tool && stream->ReadLong(value) == eSuccess)
            tool->SetStrokeCount(u32(value));
        return eSuccess;
    case kOlderPaperColourTag:
        if (layer && stream->ReadLong(value) == eSuccess)
            layer->SetPaperColour(u32(value));
        return eSuccess;
    case kOlderGrainDepthTag:
    case kOlderPaperGlossTag:
        if (layer && stream->ReadFloat(number) == eSuccess) {
            f32 clamped = UnitClamp(number);
            tag == kOlderGrainDepthTag ? layer->SetGrainDepth(clamped) : layer->SetPaperGloss(clamped);
        }
        return eSuccess;
    case kOlderColourImageTag:
    case kOlderReliefImageTag:
    case kOlderGlossImageTag:
        return layer ? ReadOlderImage(tag, stream, length) : eSuccess;
    case kTracingImageTag:
        return ReadTracingImage(stream, length);
    case kColourTag:
    case kTracingVisibleTag:
    case kTracingOptionTag:
    case kTracingModeTag:
        return ReadCurrentField(tag, stream, length, 0, nullptr);
    default:
        return eSuccess;
    }
}
