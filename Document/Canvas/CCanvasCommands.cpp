#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Cells/CellTransfer.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

constexpr i32 kMaxCanvasSide = 32000;
constexpr u32 kBuiltInPaperID = 80;
constexpr u32 kBlendLabelBase = 3000000219u;
constexpr u32 kBlendModeCount = 26;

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

struct CLayerValue {
    i32 layer;
    f32 value;
};
struct CLayerWord {
    i32 layer;
    u32 value;
};

template<typename T>
T* Param(i64 param)
{
    return reinterpret_cast<T*>(intptr_t(param));
}

}

bool CCanvas::IsBarePaperName(const vCString& name)
{
    if (name.length == 0 || name == "." || name == "..")
        return false;
    for (i32 i = 0; i < name.length; ++i) {
        u16 c = name.chars[i];
        if (c == u16('/') || c == u16(':') || c == u16('\\') || c < 0x20)
            return false;
    }
    return true;
}

namespace {

bool IsRegularFile(const vCString& path)
{
    char* utf8 = path.NewUtf8();
    if (!utf8)
        return false;
    struct stat info {};
    bool regular = stat(utf8, &info) == 0 && S_ISREG(info.st_mode);
    MemHookFree(utf8);
    return regular;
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

i64 CCanvas::GetMaxLayers(i32 w, i32 h)
{
    if (CheckCanvasSize(w, h) != eSuccess)
        return 0;
    return GetMaxCanvasArea() * kBytesPerCanvasCell / (i64(w) * i64(h) * CPaintCellMap::kCellBytes);
}

eResult CCanvas::CheckCanvasSize(i32 w, i32 h)
{
    if (w < 1 || h < 1 || w > kMaxCanvasSide || h > kMaxCanvasSide)
        return eBadParameter;
    if (i64(w) * i64(h) > GetMaxCanvasArea())
        return eOutOfMemory;
    return eSuccess;
}

void CCanvas::MarkModified()
{
    SendToApp(kPaintingModifiedMessage, this, 0);
}

void CCanvas::Refresh(bool blit)
{
    if (viewWidget && !viewRect.IsEmpty())
        RedrawViewRect(viewRect, false);
    if (blit)
        BlitView();
}

eResult CCanvas::SetTracingImage(CImage* image)
{
    if (tracingImage && tracingImage != image && !tracingImage->pooled)
        delete tracingImage;
    tracingImage = image;
    Refresh(true);
    return eSuccess;
}

void CCanvas::ClearTracingImage(bool blit)
{
    if (tracingImage && !tracingImage->pooled)
        delete tracingImage;
    tracingImage = nullptr;
    Refresh(blit);
}

eResult CCanvas::LoadTracingImage(vCFRef* path)
{
    vCProgress progress(100, vCString(), 0);
    vCFRef empty;
    vCFile file;
    OpenFileWithDialog(file, path ? *path : empty, nullptr, 1);
    if (!file.IsOpen())
        return eFileIOError;
    CImage* image = new CImage;
    if (!image)
        return eOutOfMemory;
    progress.SetProgress(0.3f);
    if (LoadImageFromStream(&file, image) != eSuccess || !image->pixels) {
        delete image;
        return eFileIOError;
    }
    progress.SetProgress(0.9f);
    vCCmdTarget* app = GetAppTarget();
    u32 answer = app ? app->HandleMessage(0xFF00002C, this, i64(reinterpret_cast<intptr_t>(image)), 1) : eBadParameter;
    if (answer != 0)
        delete image;
    return eResult(answer);
}

// The stroke loop started from the pen's place, when it lies over the
// display widget; a mouse answers 1 at once.
eResult CCanvas::StartStrokeAtPen()
{
    CWidget* parent = viewWidget ? viewWidget->GetParent() : nullptr;
    if (!parent)
        return eSuccess;
    CStrokePoint sample;
    if (GetPointerFilteredSample(PointerState(), sample) != 0)
        return eResult(1);
    CIntPoint p(RoundFloatToInt(sample.position.x), RoundFloatToInt(sample.position.y));
    CIntPoint inParent = p;
    parent->RootToLocal(inParent);
    if (parent->GetWidgetAt(inParent) != viewWidget)
        return eSuccess;
    viewWidget->RootToLocal(p);
    uintptr_t handled = 0;
    return TrackStroke(viewWidget, &handled, &p);
}

eResult CCanvas::StepZoom(bool zoomIn)
{
    static const f32 steps[] = { 0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    f32 next = zoom;
    if (zoomIn) {
        for (f32 s : steps)
            if (s > zoom) {
                next = s;
                break;
            }
    } else {
        for (f32 s : steps)
            if (s < zoom && s <= 7.0f)
                next = s;
    }
    if (next != zoom)
        SendToApp(kZoomMessage, this, i64(reinterpret_cast<intptr_t>(&next)));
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
    if (viewWidget)
        viewWidget->Invalidate(0);
    rotation = 0.0f;
    if (viewWidget) {
        f32 z = std::min(1.0f, std::max(f32(viewWidget->GetHeight()) / f32(h), f32(viewWidget->GetWidth()) / f32(w)));
        width = w;
        height = h;
        SetZoom(z, false);
    }
    return SetSize(w, h);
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
    eResult result = SetupSize(params->width, params->height);
    if (result != eSuccess)
        return result;
    for (CLayer* layer : layers) {
        result = layer->ResizeContent(*params);
        if (result != eSuccess)
            return result;
    }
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
    result = SetSize(w, h);
    if (result != eSuccess)
        return result == eOutOfMemory ? eCreateFailed : result;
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
    if (!paper)
        paper = CImage8::CreateFromRes(kBuiltInPaperID);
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

// The active layer's paint becomes the image as flat colour. The layer's
// old paint goes into one paint record first, so the paste can be undone.
eResult CCanvas::PasteImageIntoLayer(const CImage* image, u32 fitMode)
{
    CLayer* layer = GetLayer(activeLayer);
    if (!layer || !image || !image->pixels || image->width < 1 || image->height < 1)
        return eSuccess;
    CPaintCellMap* map = layer->GetCellMap();
    i32 W = width, H = height;
    CPaintCellNav cells(map);
    CImNav whole(const_cast<CImage*>(image));
    if (!whole.pixels)
        return eOutOfMemory;
    CStrokeContext context;
    context.cells = &cells;
    eResult result = RecordWholeLayer(context, "The image was not pasted into the layer: the layer could not be kept for undo.");
    if (result != eSuccess)
        return result;
    i32 iw = image->width, ih = image->height;
    if (iw == W && ih == H) {
        CopyImageToCells(cells, whole);
    } else {
        FillCells(cells, CPaintCell {});
        f32 rx = f32(W) / f32(iw), ry = f32(H) / f32(ih);
        auto scaleInto = [&](const CIntRect& cellRect, const CIntRect& imageRect) {
            CPaintCellNav part(map, &cellRect);
            CImNav from(const_cast<CImage*>(image), &imageRect);
            ScaleImageToCells(part, from);
        };
        switch (fitMode) {
        case 0:
            ScaleImageToCells(cells, whole);
            break;
        case 1:
            if (rx > ry)
                scaleInto(CIntRect(RoundFloatToInt((f32(W) - f32(iw) * ry) / 2), 0, RoundFloatToInt((f32(W) + f32(iw) * ry) / 2), H),
                    CIntRect(0, 0, iw, ih));
            else
                scaleInto(CIntRect(0, RoundFloatToInt((f32(H) - f32(ih) * rx) / 2), W, RoundFloatToInt((f32(H) + f32(ih) * rx) / 2)),
                    CIntRect(0, 0, iw, ih));
            break;
        case 2:
            if (rx > ry)
                scaleInto(CIntRect(0, 0, W, H),
                    CIntRect(0, RoundFloatToInt((f32(ih) - f32(H) / rx) / 2), iw, RoundFloatToInt((f32(ih) + f32(H) / rx) / 2)));
            else
                scaleInto(CIntRect(0, 0, W, H),
                    CIntRect(RoundFloatToInt((f32(iw) - f32(W) / ry) / 2), 0, RoundFloatToInt((f32(iw) + f32(W) / ry) / 2), ih));
            break;
        case 3: {
            i32 cw = std::min(W, iw), ch = std::min(H, ih);
            CIntRect cellRect((W - cw) / 2, (H - ch) / 2, (W - cw) / 2 + cw, (H - ch) / 2 + ch);
            CIntRect imageRect((iw - cw) / 2, (ih - ch) / 2, (iw - cw) / 2 + cw, (ih - ch) / 2 + ch);
            CPaintCellNav part(map, &cellRect);
            CImNav from(const_cast<CImage*>(image), &imageRect);
            CopyImageToCells(part, from);
            break;
        }
        case 4:
            FillCellsTiled(cells, whole, 4);
            break;
        default:
            break;
        }
    }
    result = layer->RaisePaintRelief(60);
    if (result != eSuccess)
        return result;
    map->Compact();
    layer->SetVisible(1);
    return eSuccess;
}

CPixel CCanvas::SampleForPaint(const CImage* image, const CTracingPlacement& place, i32 x, i32 y)
{
    i32 w = image->width, h = image->height;
    i64 X = place.ox + i64(x) * place.sx, Y = place.oy + i64(y) * place.sy;
    if (place.wrap) {
        X %= i64(w) << 16;
        Y %= i64(h) << 16;
        X += X < 0 ? i64(w) << 16 : 0;
        Y += Y < 0 ? i64(h) << 16 : 0;
    }
    i64 ix = X >> 16, iy = Y >> 16;
    u32 fx = u32((X >> 8) & 255), fy = u32((Y >> 8) & 255);
    auto at = [&](i64 c, i64 r) {
        if (place.wrap) {
            c = c >= w ? 0 : c;
            r = r >= h ? 0 : r;
        }
        return image->PixelRow(i32(std::clamp<i64>(r, 0, h - 1)))[std::clamp<i64>(c, 0, w - 1)];
    };
    if (place.wrap || (ix >= 0 && ix < w - 1 && iy >= 0 && iy < h - 1))
        return BilinearPixelAlpha(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy);
    if (ix < -1 || iy < -1 || ix > w - 1 || iy > h - 1)
        return 0;
    CPixel colour;
    u32 factor;
    bool left = ix == -1, right = ix == w - 1, top = iy == -1, bottom = iy == h - 1;
    if ((left || right) && (top || bottom)) {
        colour = at(left ? 0 : w - 1, top ? 0 : h - 1);
        if (left && top)
            factor = ((fx * (fy + 1)) >> 8) + 1;
        else if (right && top)
            factor = (((256 - fx) * fy) >> 8) + 1;
        else if (left)
            factor = ((fx * (256 - fy)) >> 8) + 1;
        else
            factor = (((256 - fx) * (255 - fy)) >> 8) + 1;
    } else if (top || bottom) {
        CPixel a = at(ix, top ? 0 : h - 1), b = at(ix + 1, top ? 0 : h - 1);
        LerpPixelAlphaAware(&colour, &a, &b, fx);
        factor = top ? fy + 1 : 256 - fy;
    } else {
        CPixel a = at(left ? 0 : w - 1, iy), b = at(left ? 0 : w - 1, iy + 1);
        LerpPixelAlphaAware(&colour, &a, &b, fy);
        factor = left ? fx + 1 : 256 - fx;
    }
    u32 alpha = (PixelAlpha(colour) * factor) >> 8;
    return (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
}

// The image laid over the active layer's paint as wet paint, placed as
// the tracing image is; the layer goes into one paint record first.
eResult CCanvas::PaintImageIntoLayer(const CImage* image, u32 mode, f32 scale, const CIntPoint* offset)
{
    CLayer* layer = GetLayer(activeLayer);
    if (!layer || !image)
        return eSuccess;
    if (!image->pixels || image->width < 1 || image->height < 1)
        return eOutOfMemory;
    CTracingPlacement place = PlaceImage(mode, scale, offset ? *offset : CIntPoint(), image->width, image->height, width, height);
    CPaintCellMap* map = layer->GetCellMap();
    CPaintCellNav cells(map);
    CStrokeContext context;
    context.cells = &cells;
    eResult result = RecordWholeLayer(context, "The image was not painted into the layer: the layer could not be kept for undo.");
    if (result != eSuccess)
        return result;
    for (i32 y = 0; y < height; ++y) {
        for (i32 x = 0; x < width; ++x) {
            CPixel sample = SampleForPaint(image, place, x, y);
            u32 a = PixelAlpha(sample);
            cells.MoveTo(x, y);
            // A transparent sample makes no tile of its own.
            if (a == 0 && !cells.CurrentCell(true))
                continue;
            CPaintCell* cell = cells.CurrentCell(false);
            if (!cell)
                return eOutOfMemory;
            CPixel colour = cell->colour;
            BlendPixelOverGamma(&colour, &sample, &gGammaTables);
            cell->colour = colour;
            cell->thickness = u16((u32(cell->thickness) * (256 - a)) >> 8);
            cell->gloss = u8((u32(cell->gloss) * (256 - a)) >> 8);
            cell->valueLevel = u8((u32(cell->valueLevel) * (256 - a)) >> 8);
            cell->wetness = 65535;
        }
    }
    result = layer->RaisePaintRelief(60);
    if (result == eSuccess)
        layer->SetVisible(1);
    return result;
}

// A new image of the canvas's size holding one layer; the whole canvas is
// then marked dirty, as rendering one layer leaves the display stale.
eResult CCanvas::RenderLayerIntoNewImage(CLayerImageRequest* request)
{
    if (!request)
        return eBadParameter;
    request->image = new CImage(width, height);
    if (request->image && request->image->pixels && RenderLayerToImage(request) == eSuccess && displayImage) {
        i32 w = displayImage->width, h = displayImage->height;
        dirtyRowMin = 0;
        dirtyRowMax = h - 1;
        dirtyColMin = 0;
        dirtyColMax = w - 1;
        for (i32 y = 0; y < h && y < rowMinX.count; ++y) {
            rowMinX.data[y] = 0;
            rowMaxX.data[y] = w - 1;
        }
        return eSuccess;
    }
    delete request->image;
    request->image = nullptr;
    return eSuccess;
}

eResult CCanvas::SetThumbnailSize(CIntPoint* size, u32 isSet)
{
    if (!size)
        return eSuccess;
    if (!isSet) {
        *size = CLayer::displaySize;
        return eSuccess;
    }
    CLayer::displaySize = *size;
    eResult first = eSuccess;
    for (CLayer* layer : layers) {
        eResult result = layer->ResizeImage(size->x, size->y);
        if (result != eSuccess && first == eSuccess)
            first = result;
        layer->InvalidateAll();
    }
    CLayer::layersChanged = 0;
    return first;
}

eResult CCanvas::RenderWholeAndRefresh()
{
    if (displayImage && viewWidget && GetRenderer()) {
        eResult result = Render(displayImage, true, -1);
        if (result != eSuccess)
            return result;
        Refresh(true);
    }
    return eSuccess;
}

// The whole painting in the view, at most 1:1, unturned and unmirrored,
// its zoom and place sent through the controller.
eResult CCanvas::FitView()
{
    CWidget* parent = viewWidget ? viewWidget->GetParent() : nullptr;
    if (!parent || width < 1 || height < 1)
        return eSuccess;
    {
        // The zoom and the place arrive one after the other; neither alone
        // is shown.
        CBackdrop* root = dynamic_cast<CBackdrop*>(viewWidget->GetRoot());
        CWindowBase* window = CAppBase::GetMainWindow();
        CBackdropLocker frozen(root ? root : window ? window->GetRootWidget() : nullptr);
        UpdateViewArea(false);
        f32 z = std::min({ 1.0f, f32(viewWidget->GetHeight()) / f32(height), f32(viewWidget->GetWidth()) / f32(width) });
        SetRotation(0.0f, false);
        CIntPoint topLeft(RoundFloatToInt((f32(parent->GetWidth()) - f32(width) * z) / 2.0f),
            RoundFloatToInt((f32(parent->GetHeight()) - f32(height) * z) / 2.0f));
        SendToApp(kZoomMessage, this, i64(reinterpret_cast<intptr_t>(&z)));
        SendToApp(kViewPositionMessage, this, i64(reinterpret_cast<intptr_t>(&topLeft)));
        flipHorizontal = flipVertical = 0;
    }
    viewWidget->Blit();
    return eSuccess;
}

eResult CCanvas::DeleteLayerWithUndo(i32 index)
{
    if (layers.count < 2)
        return eSuccess;
    vCProgress progress(100, vCString(), 0);
    i32 clamped = ClampIndex(index);
    // Without its record the deleted layer could not come back: refuse.
    eResult recorded = backbone ? backbone->RecordLayer(clamped, layers[clamped], &progress) : eSuccess;
    if (recorded != eSuccess)
        return recorded;
    MarkModified();
    RemoveLayer(clamped);
    NotifyLayersChanged();
    return eSuccess;
}

template<typename T>
static u32 GetOrSet(T& field, i64 param, u32 isSet)
{
    if (!param)
        return eBadParameter;
    if (isSet)
        field = *Param<T>(param);
    else
        *Param<T>(param) = field;
    return eSuccess;
}

u32 CCanvas::HandleTracingMessage(vMessageID id, i64 param, u32 isSet)
{
    auto refreshIfShown = [this](bool needVisible) {
        if (tracingImage && viewWidget && (!needVisible || tracingVisible))
            Refresh(true);
    };
    switch (id) {
    case kTracingVisibleMessage: {
        if (!isSet) {
            if (param)
                *Param<u32>(param) = tracingVisible ? 1 : 0;
            return eSuccess;
        }
        if ((u64(param) >> 32) != 0)
            return eSuccess;
        u32 value = u32(param);
        if (value == 2) {
            vCCmdTarget* app = GetAppTarget();
            return app ? app->HandleMessage(kTracingVisibleMessage, this, tracingVisible ? 0 : 1, 1) : 0;
        }
        if (value > 1 || value == tracingVisible)
            return eSuccess;
        tracingVisible = value;
        refreshIfShown(false);
        return eSuccess;
    }
    case 0xFF00002E:
        return GetOrSet(tracingOption, param, isSet);
    case 0xFF00002F:
        if (!isSet && param)
            *Param<CImage*>(param) = tracingImage;
        return eSuccess;
    case kRemoveTracingMessage:
        return SetTracingImage(nullptr);
    case 0xFF00002C:
        return SetTracingImage(Param<CImage>(param));
    case 0xFF000031:
        if (isSet)
            MarkModified();
        GetOrSet(tracingMode, param, isSet);
        if (isSet)
            refreshIfShown(false);
        return eSuccess;
    case 0xFF000032:
    case 0xFF000033:
    case 0xFF000034: {
        f32& field = id == 0xFF000032 ? tracingOpacity : (id == 0xFF000033 ? tracingScale : tracingValue);
        GetOrSet(field, param, isSet);
        if (isSet) {
            MarkModified();
            refreshIfShown(true);
        }
        return eSuccess;
    }
    case 0xFF000035:
        GetOrSet(tracingOffset, param, isSet);
        if (isSet) {
            MarkModified();
            refreshIfShown(true);
        }
        return eSuccess;
    default:
        return eSuccess;
    }
}

u32 CCanvas::HandleLayerMessage(vMessageID id, i64 param, u32 isSet)
{
    switch (id) {
    case kLayersChangedMessage:
        return RenderWholeAndRefresh();
    case 0xFF001002:
        if (param)
            *Param<i32>(param) = layers.count;
        return eSuccess;
    case kActiveLayerMessage: {
        if (!isSet)
            return GetOrSet(activeLayer, param, 0);
        i32 value = *Param<i32>(param);
        if (value == activeLayer || layers.count == 0)
            return eSuccess;
        activeLayer = ClampIndex(value);
        layers[activeLayer]->GrowDirtyRect(CIntRect(0, 0, width, height));
        SendToView(kActiveLayerChangedMessage, this, activeLayer);
        return eSuccess;
    }
    case 0xFF001004:
        if (!isSet)
            return GetOrSet(secondLayer, param, 0);
        secondLayer = ClampIndex(*Param<i32>(param));
        return eSuccess;
    case 0xFF001008:
    case 0xFF001009: {
        MarkModified();
        bool dry = id == 0xFF001008;
        if (param == -1) {
            for (CLayer* layer : layers) {
                eResult result = dry ? layer->DryPaint() : layer->WetPaint();
                if (result != eSuccess)
                    return result;
            }
            return eSuccess;
        }
        if (layers.count == 0)
            return eSuccess;
        CLayer* layer = layers[ClampIndex(i32(param))];
        return dry ? layer->DryPaint() : layer->WetPaint();
    }
    case 0xFF00100B:
    case 0xFF00100C: {
        CLayerValue* record = Param<CLayerValue>(param);
        if (!record || layers.count == 0)
            return eSuccess;
        CLayer* layer = layers[ClampIndex(record->layer)];
        if (!isSet) {
            record->value = id == 0xFF00100B ? layer->GetOpacity() : (layer->GetVisible() ? 1.0f : 0.0f);
            return eSuccess;
        }
        MarkModified();
        if (id == 0xFF00100B)
            layer->SetOpacity(record->value);
        else
            layer->SetVisible(record->value != 0.0f || std::isnan(record->value) ? 1 : 0);
        NotifyLayersChanged();
        return eSuccess;
    }
    case 0xFF00100E:
        return DeleteLayerWithUndo(i32(param));
    case 0xFF00100F:
        MarkModified();
        return ClearLayer(i32(param));
    case 0xFF001010:
        MarkModified();
        return MergeLayers(Param<CLayerPair>(param), true);
    case 0xFF001011:
        MarkModified();
        return MoveLayer(Param<CLayerPair>(param), true);
    case 0xFF001012:
        MarkModified();
        return DuplicateLayer(Param<CLayerPair>(param), true);
    case 0xFF001013:
        MarkModified();
        return FlattenLayers(true);
    case 0xFF001015: {
        CLayerWord* record = Param<CLayerWord>(param);
        if (!record || layers.count == 0)
            return eSuccess;
        CLayer* layer = layers[ClampIndex(record->layer)];
        if (!isSet) {
            record->value = kBlendLabelBase + layer->GetBlendMode();
            return eSuccess;
        }
        MarkModified();
        u32 mode = record->value - kBlendLabelBase;
        layer->SetBlendMode(record->value >= kBlendLabelBase && mode < kBlendModeCount ? mode : 0);
        NotifyLayersChanged();
        return eSuccess;
    }
    default:
        return eSuccess;
    }
}

u32 CCanvas::HandleViewMessage(vMessageID id, i64 param, u32 isSet)
{
    switch (id) {
    case kZoomMessage:
        if (!isSet)
            return GetOrSet(zoom, param, 0);
        SetZoom(*Param<f32>(param), false);
        return eSuccess;
    case 0xFF001039:
        if (!isSet)
            return GetOrSet(rotation, param, 0);
        UpdateViewArea(false);
        SetRotation(*Param<f32>(param), false);
        return eSuccess;
    case 0xFF00103A:
        if (param)
            ViewToCanvas(*Param<CFloatPoint>(param));
        return eSuccess;
    case 0xFF00103B:
    case 0xFF00103C: {
        u32& flag = id == 0xFF00103B ? flipHorizontal : flipVertical;
        GetOrSet(flag, param, isSet);
        if (isSet)
            Refresh(true);
        return eSuccess;
    }
    case 0xFF00103D: {
        f32 r = rotation + 0.5f;
        if (r >= 1.0f)
            r -= 1.0f;
        UpdateViewArea(false);
        SetRotation(r, true);
        return eSuccess;
    }
    case kViewPositionMessage:
        if (!isSet) {
            if (param)
                *Param<CIntPoint>(param) = CIntPoint(viewRect.left, viewRect.top);
            return eSuccess;
        }
        UpdateViewArea(false);
        viewRect.MoveTo(Param<CIntPoint>(param)->x, Param<CIntPoint>(param)->y);
        ClampViewPosition(false);
        return eSuccess;
    case 0xFF003023:
        return TrackViewTool(4910);
    case 0xFF00103E:
        return isSet ? FitView() : eSuccess;
    default:
        return eSuccess;
    }
}

u32 CCanvas::HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet)
{
    if (id > 0xFF00002B && id <= 0xFF000035)
        return HandleTracingMessage(id, param, isSet);
    if (id == kLayersChangedMessage || (id >= 0xFF001002 && id <= 0xFF001015 && id != 0xFF00100A && id != 0xFF001014))
        return HandleLayerMessage(id, param, isSet);
    if ((id >= 0xFF001038 && id <= 0xFF00103E) || id == kViewPositionMessage || id == 0xFF003023)
        return HandleViewMessage(id, param, isSet);
    switch (id) {
    case 0xFF000002: {
        eResult result = SetupFromProject(Param<CProjectInfo>(param));
        return result == eSuccess ? AttachView(viewWidget) : result;
    }
    case 0xFF000021:
        if (isSet)
            return RenderWholeAndRefresh();
        if (param)
            *Param<u32>(param) = 0;
        return eSuccess;
    case 0xFF000022: {
        CLayer* layer = GetLayer(activeLayer);
        if (!layer || !param)
            return eSuccess;
        if (!isSet) {
            *Param<u32>(param) = layer->GetPaperColour();
            return eSuccess;
        }
        MarkModified();
        layer->SetPaperColour(*Param<u32>(param));
        return eSuccess;
    }
    case 0xFF000025:
    case 0xFF000026:
        return StepZoom(id == 0xFF000026);
    case 0xFF000036:
        currentTool = backbone ? backbone->GetCurrentTool() : nullptr;
        return eSuccess;
    case 0xFF000037:
        currentTool = nullptr;
        return eSuccess;
    case 0xFF000017:
        return StartStrokeAtPen();
    case kLoadTracingMessage:
        return LoadTracingImage(Param<vCFRef>(param));
    case 0xFF00100A: {
        // The sender position carries the result slot.
        CImage8** slot = PaperImageSlotFromSender(sender);
        if (isSet || !slot || layers.count == 0)
            return eSuccess;
        i32 index = param < 0 ? activeLayer : ClampIndex(i32(param & 0xFFFFFFFF));
        *slot = layers[ClampIndex(index)]->GetPaperImage();
        return eSuccess;
    }
    case 0xFF001014:
        return RenderLayerIntoNewImage(Param<CLayerImageRequest>(param));
    case 0xFF001023:
        return SetThumbnailSize(Param<CIntPoint>(param), isSet);
    case 0xFF001024: {
        CLayerImageTarget* target = Param<CLayerImageTarget>(param);
        if (!target)
            return eSuccess;
        i32 index = target->layerIndex == -1 ? activeLayer : target->layerIndex;
        CLayer* layer = GetLayer(index);
        return layer ? layer->UpdateImage(*target) : eSuccess;
    }
    case 0xFF001027: {
        CImage* into = Param<CImage>(param);
        if (!into || !into->pixels || !displayImage)
            return eSuccess;
        return ScaleImage(into, displayImage, 1);
    }
    case 0xFF001025: {
        // A pointer-sized slot: the layer index in, the thumbnail out.
        intptr_t* slot = Param<intptr_t>(param);
        if (!slot)
            return eSuccess;
        CLayer* layer = GetLayer(i32(*slot));
        *slot = layer ? reinterpret_cast<intptr_t>(layer->GetDisplayImage()) : 0;
        return eSuccess;
    }
    case 0xFF001037:
        if (viewWidget && PointerState())
            return MouseMoveProc(this, viewWidget, nullptr, nullptr);
        return eSuccess;
    case 0xFF00003A:
        if (!isSet || !tracingImage)
            return eSuccess;
        MarkModified();
        return PaintImageIntoLayer(tracingImage, tracingMode, tracingScale, &tracingOffset);
    case 0xFF000039:
        if (!isSet)
            return eSuccess;
        MarkModified();
        return PasteImageIntoLayer(Param<CImage>(param), 0);
    default:
        return eSuccess;
    }
}
