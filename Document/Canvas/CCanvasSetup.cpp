// A painting's size and limits, and its set-up from a new project: the
// largest painting this machine can hold, the check every size change goes
// through, and the paper the first layer starts on.

#include <algorithm>
#include <unistd.h>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintRoom.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "Vorlik/FileIO/vPathText.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/MemoryRoom.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

constexpr i32 kMaxCanvasSide = 32000;
constexpr u32 kBuiltInPaperID = 80;

// What a cell of a painting costs at least: its paint cell, its display
// pixel, its undo copy and the renderer's share.
constexpr i64 kBytesPerCanvasCell = 32;

i64 DefaultMaxCanvasArea()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return i64(kMaxCanvasSide) * kMaxCanvasSide;
    return std::min(i64(pages) * i64(pageSize) / kBytesPerCanvasCell, i64(kMaxCanvasSide) * kMaxCanvasSide);
}

i64 g_maxCanvasArea = 0;

}

bool CCanvas::IsBarePaperName(const vCString& name)
{
    return IsBareFileName(name);
}

namespace {

// The paper the program carries, or null with the reason (5 when memory is
// short; a damaged resource is told as it is read).
CImage8* LoadBuiltInPaper(eResult& result)
{
    CImage8* image = new CImage8;
    result = image && image->Create(10, 10) == eSuccess ? image->GetFromRes(kBuiltInPaperID, nullptr, nullptr)
                                                        : eOutOfMemory;
    if (result == eSuccess)
        return image;
    delete image;
    return nullptr;
}

// The paper file in the program's "Canvases" folder: a bare name naming a
// regular file only.
CImage8* LoadCanvasesPaper(const vCString& name)
{
    if (!CCanvas::IsBarePaperName(name))
        return nullptr;
    vCString relative("Canvases:");
    relative += name;
    vCFRelative place(relative, 0);
    vCString full = place.GetPath();
    if (full.IsEmpty() || !IsRegularFile(full))
        return nullptr;
    CImage8* image = new CImage8;
    if (!image)
        return nullptr;
    vCFRef ref(full);
    if (LoadImage8FromFile(&ref, image) != eSuccess || !image->pixels) {
        delete image;
        return nullptr;
    }
    return image;
}

}

i64 CCanvas::GetMaxCanvasArea()
{
    if (g_maxCanvasArea <= 0)
        g_maxCanvasArea = DefaultMaxCanvasArea();
    return g_maxCanvasArea;
}

void CCanvas::SetMaxCanvasArea(i64 cells)
{
    g_maxCanvasArea = cells;
}

i64 CCanvas::GetMaxPaintBytes(i32 w, i32 h)
{
    if (CheckCanvasSize(w, h) != eSuccess)
        return 0;
    return (GetMaxCanvasArea() - i64(w) * i64(h)) * kBytesPerCanvasCell
        + i64(w) * i64(h) * CPaintCellMap::kCellBytes;
}

i64 CCanvas::GetPaintingBytes(i32 w, i32 h)
{
    return i64(std::max(w, 0)) * i64(std::max(h, 0)) * (kBytesPerCanvasCell - CPaintCellMap::kCellBytes);
}

i64 CCanvas::GetHeldBytes() const
{
    i64 bytes = 0;
    for (i32 i = 0; i < LayerCount(); ++i)
        if (CLayer* layer = GetLayer(i))
            bytes += layer->GetHeldBytes();
    return bytes;
}

i64 CCanvas::GetPaintingTouchedBytes(i32 w, i32 h)
{
    const i64 cells = i64(std::max(w, 0)) * i64(std::max(h, 0));
    return cells > 0 ? i64(MemHookTouched(size_t(cells * 4)) + MemHookTouched(size_t(cells / 2))) : 0;
}

MemoryAmount CCanvas::GetRoomForPaint(const MemoryAmount& freed)
{
    const MemoryAmount room = CPaintRoom::Room();
    auto left = [](i64 room, i64 freed) {
        if (room >= kUnknownMemoryRoom)
            return room;
        return std::max<i64>(0, room + std::max<i64>(0, freed) - kProgramReserveBytes);
    };
    return MemoryAmount { left(room.addressSpace, freed.addressSpace), left(room.memory, freed.memory) };
}

void CCanvas::SetMemoryRoomSources(const MemoryRoomSources* sources)
{
    CPaintRoom::SetSources(sources);
}

eResult CCanvas::CheckCanvasSize(i32 w, i32 h)
{
    if (w < 1 || h < 1 || w > kMaxCanvasSide || h > kMaxCanvasSide)
        return eBadParameter;
    if (i64(w) * i64(h) > GetMaxCanvasArea())
        return eOutOfMemory;
    return eSuccess;
}

// A new size for the display image and the row tables; the layers are
// not touched. Refused, with the painting kept, for a side below 1 or over
// 32000 (6) or an area over the canvas limit (5).
eResult CCanvas::SetupSize(i32 w, i32 h)
{
    eResult check = CheckCanvasSize(w, h);
    if (check != eSuccess)
        return check;
    CImage* image = nullptr;
    eResult result = MakeSizeRoom(w, h, image);
    if (result != eSuccess)
        return result;
    delete displayImage;
    displayImage = image;
    TakeSize(w, h);
    if (viewWidget)
        viewWidget->Invalidate(0);
    rotation = 0.0f;
    if (viewWidget) {
        f32 z = std::min(1.0f, std::max(f32(viewWidget->GetHeight()) / f32(h), f32(viewWidget->GetWidth()) / f32(w)));
        SetZoom(z, false);
    }
    return eSuccess;
}

eResult CCanvas::ResizeCanvas(const CResizeParams* params, bool recordUndo)
{
    if (layers.count == 0 || !params)
        return eSuccess;
    eResult check = CheckCanvasSize(params->width, params->height);
    if (check != eSuccess)
        return check;
    vCProgress progress(100, vCString(), 0);
    if (recordUndo) {
        // Without its record the resize would be lost to undo: refuse.
        eResult recorded = backbone ? backbone->RecordCanvasResize(&layers, params, &progress) : eSuccess;
        if (recorded != eSuccess)
            return recorded;
    }
    // Every layer is resized beside the one it replaces, and the display
    // made, before any is given up: a resize that runs out of memory
    // leaves the painting as it was, never some layers resized.
    CMemBlockT<CLayer*> resized(layers.count, true);
    if (!resized.data)
        return eOutOfMemory;
    eResult result = eSuccess;
    for (i32 i = 0; i < layers.count && result == eSuccess; ++i) {
        resized.data[i] = new CLayer();
        result = resized.data[i] ? resized.data[i]->CopyResized(*layers.data[i], *params) : eOutOfMemory;
    }
    if (result == eSuccess)
        result = SetupSize(params->width, params->height);
    for (i32 i = 0; i < layers.count; ++i) {
        if (result != eSuccess) {
            delete resized.data[i];
            continue;
        }
        CLayer* old = ReplaceLayer(i, resized.data[i]);
        resized.data[i]->TakePaperImage(*old);
        delete old;
    }
    if (result != eSuccess)
        return result;
    NotifyLayersChanged();
    return eSuccess;
}

eResult CCanvas::SetupFromProject(CProjectInfo* project)
{
    if (!project)
        return eBadParameter;
    i32 w = project->width, h = project->height;
    // Refused before anything of the painting is given up.
    eResult check = CheckCanvasSize(w, h);
    if (check != eSuccess)
        return check;
    CCanvasInfo fallback;
    const CCanvasInfo* preset = project->paperPreset ? project->paperPreset : &fallback;
    UpdateViewArea(false);
    viewRect = CIntRect(0, 0, w, h);
    CWidget* root = viewWidget ? viewWidget->GetRoot() : nullptr;
    if (CWidget* display = root ? root->FindByID(5) : nullptr)
        viewRect.CentreOn(CIntPoint(display->GetWidth() / 2, display->GetHeight() / 2));
    shadowTablesDirty = 1;
    UpdateViewArea(false);
    zoom = 1.0f;
    rotation = 0.0f;
    for (CLayer* layer : layers)
        delete layer;
    layers.RemoveAll();
    width = w;
    height = h;
    eResult result = InsertLayer(0);
    if (result != eSuccess)
        return result;
    activeLayer = secondLayer = 0;
    // A display that cannot be had is told as what it is: memory.
    result = SetSize(w, h);
    if (result != eSuccess)
        return result;
    CLayer* layer = layers[0];
    layer->SetPaperColour(preset->paperColour);
    layer->SetPaperGloss(preset->paperGloss);
    layer->SetPaperValueLevel(preset->paperValueLevel);
    layer->SetGrainDepth(preset->grainDepth);
    layer->SetGrainScale(preset->grainScale);
    layer->SetPaperExtra(preset->paperExtra);
    layer->SetPaperOpacity(f32(preset->paperOpacity) / 255.0f);
    layer->SetName(preset->paperName);
    CImage8* paper = nullptr;
    if (preset->paperName.length > 0) {
        paper = preset->BuildPaperImage();
        if (!paper)
            paper = LoadCanvasesPaper(preset->paperName);
    }
    if (!paper) {
        eResult loaded = eSuccess;
        paper = LoadBuiltInPaper(loaded);
        // A painting without its paper is not the painting asked for: one
        // short of memory for it fails as one short of its display does.
        if (loaded == eOutOfMemory)
            return loaded;
    }
    layer->SetPaperImage(paper);
    if (!isProxy) {
        tracingMode = 1;
        if (project->tracingImagePath.length > 0) {
            vCFRef ref(project->tracingImagePath);
            u32 answer = SendToApp(kLoadTracingMessage, this, i64(reinterpret_cast<intptr_t>(&ref)));
            if (answer == 0)
                answer = SendToApp(kTracingVisibleMessage, this, 1);
            if (answer != 0)
                return eResult(answer);
        } else {
            u32 answer = SendToApp(kRemoveTracingMessage, this, 0);
            if (answer != 0)
                return eResult(answer);
        }
    }
    result = eResult(HandleMessage(kLayersChangedMessage, this, 0, 0));
    if (result != eSuccess)
        return result;
    return layer->InvalidateAll();
}
