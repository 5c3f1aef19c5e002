// The project file writer: the controller's save command.
#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Controller/FileChoosers.h"
#include "Document/Files/ProjectFormat.h"
#include "Document/Layers/CLayer.h"
#include "Document/Swatches/SwatchFile.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/CPtrGuard.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/FileIO/CKernelPath.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/vDesktopThumbnail.h"

namespace {

constexpr i32 kPngType = 5;

// What the stream writer needs from the save command.
struct CSaveJob {
    // Every pointer here is borrowed from SaveProject's frame, so a job is good only while that
    // call runs.
    CDVXBackbone* backbone;
    const vCString* name;
    vCProgress* progress;
    CImage** preview;
};

// Adapter between the plain function pointer SaveThroughStream takes and the member WriteProject;
// `context` must be the CSaveJob passed along with it.
eResult WriteJob(vCStream* stream, void* context)
{
    CSaveJob* job = static_cast<CSaveJob*>(context);
    return job->backbone->WriteProject(stream, *job->name, job->progress, job->preview);
}

// The field buffer is emptied, not freed, between the fields built in it.
void Empty(vCMemFile& memory)
{
    memory.SeekToStart();
    memory.length = 0;
}

eResult WriteBuffered(vCStream* stream, u32 tag, vCMemFile& memory)
{
    // A tagged field has its length ahead of its bytes, so a payload of unknown size is built in
    // memory first and goes out here in one piece.
    return WriteTaggedBytes(stream, tag, memory.block->data, i32(memory.GetLength()));
}

void Advance(vCProgress* progress)
{
    if (progress)
        progress->Advance(1);
}

// The image scaled so its longer side is at most `side`; null when there is
// nothing to scale or it cannot be made.
CImage* ScaledCopy(CImage* source, i32 side)
{
    if (!source || !source->pixels || source->width < 1 || source->height < 1)
        return nullptr;
    // The guard above keeps empty images out of the size calculation.
    CIntPoint size = ScaledPreviewSize(source->width, source->height, side);
    CImage* image = new CImage;
    // The order of the tests matters: scaling runs only once Create has succeeded and there are
    // pixels to fill. Any failure ends in the one delete below; on success the caller owns the
    // image.
    if (!image || image->Create(size.x, size.y) != eSuccess || !image->pixels
        || ScaleImage(image, source, 1) != eSuccess) {
        delete image;
        return nullptr;
    }
    return image;
}

// These three values carry no tags and must come before the first tagged field.
eResult WriteHeader(vCStream* stream)
{
    eResult result = stream->WriteString8(vCString(kProjectHeaderText), true);
    if (result == eSuccess)
        result = stream->WriteString8(ProjectProductLine(), true);
    return result == eSuccess ? stream->WriteULong(kProjectVersion) : result;
}

// The payload is the name, then width, then height. If building it fails, nothing of the field has
// reached the stream.
eResult WriteDocument(vCStream* stream, vCMemFile& memory, const vCString& name, i32 width, i32 height)
{
    Empty(memory);
    eResult result = memory.WriteString(name, false);
    if (result == eSuccess)
        result = memory.WriteLong(width);
    if (result == eSuccess)
        result = memory.WriteLong(height);
    return result == eSuccess ? WriteBuffered(stream, kDocumentTag, memory) : result;
}

eResult WriteImageField(vCStream* stream, vCMemFile& memory, u32 tag, CImage* image)
{
    Empty(memory);
    // The image is encoded into memory, so a failed encoding leaves no partial field in the
    // stream.
    eResult result = SaveImageToStream(&memory, image, kPngType);
    return result == eSuccess ? WriteBuffered(stream, tag, memory) : result;
}

eResult WriteTools(vCStream* stream, vCMemFile& memory, const vCArray<vCToolServices*>& tools)
{
    // Tools without an object, or with nothing to save, leave no field; the first failure ends the
    // loop and is the answer.
    for (vCToolServices* tool : tools) {
        if (!tool)
            continue;
        Empty(memory);
        eResult result = tool->SaveSettings(&memory);
        // An empty field would read as a damaged file.
        if (result == eSuccess && memory.GetLength() > 0)
            result = WriteBuffered(stream, kToolSettingsTag, memory);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult WriteView(vCStream* stream, const CCanvas& canvas)
{
    eResult result = WriteTaggedFloat(stream, kZoomTag, canvas.zoom);
    if (result == eSuccess)
        result = WriteTaggedFloat(stream, kRotationTag, canvas.rotation);
    // Only the view's top left corner is stored, not its size.
    CIntPoint position(canvas.viewRect.left, canvas.viewRect.top);
    return result == eSuccess ? WriteTaggedIntPoint(stream, kViewPositionTag, position) : result;
}

eResult WriteTracing(vCStream* stream, vCMemFile& memory, CCanvas& canvas)
{
    // The fields go out in the order kWriterOrder lists them in CProjectLayout.cpp. A field added
    // or moved here must change there too, or IsWholeCurrent rejects the files written.
    eResult result = WriteTaggedLong(stream, kActiveLayerTag, canvas.activeLayer);
    const struct {
        u32 tag;
        i32 value;
    } longs[] = { { kSecondLayerTag, canvas.secondLayer }, { kTracingVisibleTag, i32(canvas.tracingVisible) },
        { kTracingOptionTag, i32(canvas.tracingOption) }, { kTracingModeTag, i32(canvas.tracingMode) } };
    // After a failure the remaining passes do nothing, so the first error is the one returned.
    for (const auto& field : longs)
        if (result == eSuccess)
            result = WriteTaggedLong(stream, field.tag, field.value);
    const struct {
        u32 tag;
        f32 value;
    } floats[] = { { kTracingOpacityTag, canvas.tracingOpacity }, { kTracingScaleTag, canvas.tracingScale },
        { kTracingValueTag, canvas.tracingValue } };
    for (const auto& field : floats)
        if (result == eSuccess)
            result = WriteTaggedFloat(stream, field.tag, field.value);
    if (result == eSuccess)
        result = WriteTaggedIntPoint(stream, kTracingOffsetTag, canvas.tracingOffset);
    // A tracing image in hand wins over the kept bytes; with neither, the field is left out, which
    // the layout allows.
    if (result == eSuccess && canvas.tracingImage)
        result = WriteImageField(stream, memory, kTracingImageTag, canvas.tracingImage);
    // A tracing image the painting could not show goes back as it was read.
    else if (result == eSuccess && canvas.unshownTracing && canvas.unshownTracing->data)
        result = WriteTaggedBytes(stream, kTracingImageTag, canvas.unshownTracing->data, canvas.unshownTracing->count);
    return result;
}


// The desktop's thumbnail of the saved file; a painting is saved whether or
// not its thumbnail could be written.
void WriteThumbnail(const vCFRef& path, CImage* preview)
{
    // Scaled from the preview already made, not from the full painting. A null preview gives a
    // null thumbnail, and nothing is written.
    CImage* thumbnail = ScaledCopy(preview, kThumbnailSide);
    CPtrGuard<CImage> guard(&thumbnail);
    vCString full = path.GetFullPath();
    CKernelPath kernel(full.chars, full.length);
    if (thumbnail && kernel.Get())
        WriteDesktopThumbnail(kernel.Get(), *thumbnail);
}

}

// Writes the whole project in the order CProjectLayout expects. When `preview` is given, the
// caller owns the image left there, even if a later field fails.
eResult CDVXBackbone::WriteProject(vCStream* stream, const vCString& paintingName, vCProgress* progress,
    CImage** preview)
{
    if (!stream || !canvas)
        return eBadParameter;
    vCMemFile memory;
    if (!memory.block || !memory.block->data)
        return eOutOfMemory;
    eResult result = WriteHeader(stream);
    if (result == eSuccess)
        result = WriteDocument(stream, memory, paintingName, projectInfo.width, projectInfo.height);
    // Leaving here has not touched `*preview`, so the caller must have set it to null beforehand.
    if (result != eSuccess)
        return result;
    // A preview that cannot be made does not fail the save; its field is optional and simply
    // missing.
    CImage* made = ScaledCopy(canvas->displayImage, kPreviewSide);
    if (made)
        result = WriteImageField(stream, memory, kPreviewTag, made);
    if (preview)
        *preview = made;
    else
        delete made;
    Advance(progress);
    if (result == eSuccess)
        result = WriteTools(stream, memory, tools);
    Advance(progress);
    if (result == eSuccess)
        result = WriteTaggedULong(stream, kColourTag, u32(currentColour));
    if (result == eSuccess)
        result = WriteTaggedFloat(stream, kColourValueTag, currentColourValue);
    // With no tool chosen the field is left out; the layout does not demand it.
    if (result == eSuccess && currentTool)
        result = WriteTaggedLong(stream, kToolTag, i32(currentTool->GetToolID()));
    if (result == eSuccess)
        result = WriteView(stream, *canvas);
    // Layers go out by index from 0, and the active layer written after them is an index into that
    // order.
    for (i32 i = 0; i < canvas->LayerCount() && result == eSuccess; ++i)
        result = canvas->GetLayer(i)->Save(stream, progress);
    if (result == eSuccess)
        result = WriteTracing(stream, memory, *canvas);
    Advance(progress);
    if (result == eSuccess)
        result = WriteSwatchField(swatches, stream);
    Advance(progress);
    return result;
}

eResult CDVXBackbone::SaveProject(const CProjectInfo* info)
{
    // With no painting there is nothing to save, and that counts as success.
    if (!canvas)
        return eSuccess;
    if (!info)
        return eBadParameter;
    // Copied first: the record may be projectInfo itself.
    vCString paintingName = info->name;
    // The dialog works on this copy, so giving up or failing leaves the project's own path alone.
    vCFRef path = info->path;
    if (!path.IsValid() || path.GetFullPath().IsEmpty()) {
        vCFTypeList types;
        MakeProjectTypeList(types);
        eResult result = SaveFileDialogIn(kPaintingChooser, path, &types);
        if (result != eSuccess)
            return result;
    }
    i32 total = 10 * canvas->LayerCount() + 2 + (canvas->tracingImage || canvas->unshownTracing ? 1 : 0);
    vCProgress progress(total, ProjectText(kSavingProgressText), 0);
    // Null from the start, because WriteProject can return before setting it and the delete below
    // runs either way.
    CImage* preview = nullptr;
    CSaveJob job { this, &paintingName, &progress, &preview };
    eResult result = SaveThroughStream(&path, WriteJob, &job);
    // Name and path are taken over only once the file is written; after a failed save the project
    // keeps its earlier ones. The size in `info` is not used: WriteProject writes projectInfo's.
    if (result == eSuccess) {
        projectInfo.name = paintingName;
        projectInfo.path = path;
        WriteThumbnail(path, preview);
    }
    delete preview;
    return result;
}
