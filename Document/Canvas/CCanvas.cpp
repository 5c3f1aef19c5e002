#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/ImageRoom.h"

#include <algorithm>
#include <string>

#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/LayerMerge.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Undo/UndoAlert.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/TabletIO/PressureCurve.h"

namespace {

// The undo writers answer a result code; a canvas without a controller (a
// preview) records nothing and goes ahead.
template<typename Write>
eResult Record(vCBackboneServices* backbone, bool recordUndo, Write write)
{
    if (!recordUndo || !backbone)
        return eSuccess;
    return write(*backbone);
}

// The paper image the new layer may share: a private one is pooled first so
// that neither layer deletes it; null when the pool cannot take it.
CImage8* ShareablePaper(CImage8* image)
{
    if (!image || image->pooled)
        return image;
    vCAppServices* app = GetAppServices();
    CResourcePool* pool = app ? app->GetResourcePool(kImagePool) : nullptr;
    if (!pool || pool->Add(image) != eSuccess)
        return nullptr;
    return image;
}

}

CCanvas::CCanvas() = default;

CCanvas::~CCanvas()
{
    if (tracingImage && !tracingImage->pooled)
        delete tracingImage;
    delete unshownTracing;
    delete displayImage;
    for (CLayer* layer : layers)
        delete layer;
    layers.RemoveAll();
}

eResult CCanvas::Init()
{
    return blankPaperImage.SetSize(4, 4);
}

CVL3Renderer* CCanvas::GetRenderer()
{
    return backbone ? backbone->GetRenderer() : nullptr;
}

eResult CCanvas::SetSize(i32 newWidth, i32 newHeight)
{
    if (newWidth < 0 || newHeight < 0)
        return eBadParameter;
    if (!displayImage) {
        displayImage = new CImage();
        if (!displayImage)
            return eOutOfMemory;
    }
    // Even a failed resize may have left other pixels behind.
    viewLevel.MarkAllChanged();
    eResult result = displayImage->SetSize(newWidth, newHeight);
    if (result != eSuccess)
        return result;
    if (!rowMinX.SetSize(newHeight, false) || !rowMaxX.SetSize(newHeight, false))
        return eOutOfMemory;
    TakeSize(newWidth, newHeight);
    return eSuccess;
}

eResult CCanvas::MakeSizeRoom(i32 newWidth, i32 newHeight, CImage*& image)
{
    image = nullptr;
    if (newWidth < 0 || newHeight < 0)
        return eBadParameter;
    CImage* made = new CImage();
    if (!made || made->SetSize(newWidth, newHeight) != eSuccess) {
        delete made;
        return eOutOfMemory;
    }
    // The row tables only ever grow here: longer than the painting is
    // tall, they serve as well.
    if (newHeight > rowMinX.count && !rowMinX.SetSize(newHeight, false)) {
        delete made;
        return eOutOfMemory;
    }
    if (newHeight > rowMaxX.count && !rowMaxX.SetSize(newHeight, false)) {
        delete made;
        return eOutOfMemory;
    }
    image = made;
    return eSuccess;
}

void CCanvas::TakeSize(i32 newWidth, i32 newHeight)
{
    viewLevel.MarkAllChanged();
    width = newWidth;
    height = newHeight;
    std::fill_n(rowMinX.data, std::min(newHeight, rowMinX.count), kCleanRowMin);
    std::fill_n(rowMaxX.data, std::min(newHeight, rowMaxX.count), -1);
    dirtyRowMin = dirtyColMin = kCleanRowMin;
    dirtyRowMax = dirtyColMax = -1;
}

CLayer* CCanvas::GetLayer(i32 index) const
{
    if (index < 0 || index >= layers.count)
        return nullptr;
    return layers.data[index];
}

i32 CCanvas::ClampIndex(i32 index) const
{
    return std::min(std::max(index, 0), layers.count - 1);
}

void CCanvas::NotifyLayersChanged()
{
    SendToApp(kLayersChangedMessage, this, 0);
}

eResult CCanvas::InsertLayer(i32 index)
{
    CLayer* layer = new CLayer();
    if (!layer)
        return eOutOfMemory;
    eResult result = layer->ResizeCells(width, height);
    if (result == eSuccess)
        result = PutLayer(index, layer);
    if (result != eSuccess)
        delete layer;
    return result;
}

eResult CCanvas::PutLayer(i32 index, CLayer* layer)
{
    if (!layer)
        return eBadParameter;
    eResult result = layers.InsertAt(std::min(std::max(index, 0), layers.count), layer);
    if (result != eSuccess)
        return result;
    if (index <= secondLayer || secondLayer == layers.count - 2)
        ++secondLayer;
    secondLayer = ClampIndex(secondLayer);
    return eSuccess;
}

CLayer* CCanvas::ReplaceLayer(i32 index, CLayer* layer)
{
    if (!layer || index < 0 || index >= layers.count)
        return nullptr;
    CLayer* old = layers.data[index];
    // Names are the painting's, not the record's: the place keeps its own.
    layer->SetName(old->GetName());
    layers.data[index] = layer;
    return old;
}

eResult CCanvas::AddLayerAbove(bool makeActive, bool recordUndo)
{
    if (layers.count == 0)
        return eBadParameter;
    i32 a = ClampIndex(activeLayer);
    i32 n = a + 1;
    eResult result = InsertLayer(n);
    if (result != eSuccess)
        return result;
    result = Record(backbone, recordUndo, [n](vCBackboneServices& b) { return b.RecordLayerAdded(n); });
    if (result != eSuccess) {
        RemoveLayer(n);
        return result;
    }
    CLayer* below = layers.data[a];
    CLayer* added = layers.data[n];
    added->SetPaperImage(ShareablePaper(below->GetPaperImage()));
    added->SetPaperColour(below->GetPaperColour());
    added->SetPaperGloss(below->GetPaperGloss());
    added->SetPaperValueLevel(below->GetPaperValueLevel());
    added->SetGrainDepth(below->GetGrainDepth());
    added->SetGrainScale(below->GetGrainScale());
    added->SetPaperExtra(below->GetPaperExtra());
    added->SetPaperFill(below->GetPaperFill());
    added->SetPaperOpacity(below->GetPaperOpacity());
    if (layers.count > 1)
        added->SetPaperOpacity(0.0f);
    added->InvalidateAll();
    if (makeActive) {
        secondLayer = layers.count - 1;
        activeLayer = n;
    }
    return eSuccess;
}

void CCanvas::RemoveLayer(i32 index)
{
    if (layers.count == 0)
        return;
    index = ClampIndex(index);
    delete layers.data[index];
    layers.RemoveAt(index, 1);
    if (index <= activeLayer)
        activeLayer = std::max(activeLayer - 1, 0);
    activeLayer = ClampIndex(activeLayer);
    if (index <= secondLayer)
        secondLayer = std::max(secondLayer - 1, 0);
    secondLayer = ClampIndex(secondLayer);
}

eResult CCanvas::DuplicateLayer(CLayerPair* pair, bool recordUndo)
{
    if (!pair || layers.count == 0)
        return eBadParameter;
    pair->from = ClampIndex(pair->from);
    pair->to = std::min(std::max(pair->to, 0), layers.count);
    eResult result = Record(backbone, recordUndo, [pair](vCBackboneServices& b) { return b.RecordLayerDuplicated(pair); });
    if (result != eSuccess)
        return result;
    CLayer* source = layers.data[pair->from];
    CLayer* copy = new CLayer();
    if (!copy)
        result = eOutOfMemory;
    else if ((result = layers.InsertAt(pair->to, copy)) != eSuccess)
        delete copy;
    else
        result = copy->CopyFrom(*source);
    if (result != eSuccess) {
        if (copy && layers.count > pair->to && layers.data[pair->to] == copy) {
            layers.RemoveAt(pair->to, 1);
            delete copy;
        }
        if (recordUndo && backbone)
            backbone->DropLastUndoRecord();
        return result;
    }
    activeLayer = pair->to;
    secondLayer = std::max(layers.count - 1, 0);
    NotifyLayersChanged();
    return eSuccess;
}

eResult CCanvas::MoveLayer(CLayerPair* pair, bool recordUndo)
{
    if (!pair || layers.count == 0)
        return eBadParameter;
    pair->from = ClampIndex(pair->from);
    pair->to = ClampIndex(pair->to);
    eResult result = Record(backbone, recordUndo, [pair](vCBackboneServices& b) { return b.RecordLayerMove(pair); });
    if (result != eSuccess)
        return result;
    CLayer* moved = layers.data[pair->from];
    layers.RemoveAt(pair->from, 1);
    // Taking one out leaves room for putting it back, so this cannot fail.
    layers.InsertAt(pair->to, moved);
    NotifyLayersChanged();
    return eSuccess;
}

eResult CCanvas::MergeLayers(CLayerPair* pair, bool recordUndo)
{
    if (!pair || layers.count == 0)
        return eBadParameter;
    pair->from = ClampIndex(pair->from);
    pair->to = ClampIndex(pair->to);
    if (pair->from == pair->to)
        return eSuccess;
    vCProgress progress(100, vCString(), 0);
    eResult result = Record(backbone, recordUndo, [&](vCBackboneServices& b) {
        return b.RecordLayerMerge(pair, layers.data[pair->to], layers.data[pair->from], &progress);
    });
    if (result != eSuccess)
        return result;
    result = MergeLayer(layers, pair->to, pair->from);
    if (result == eSuccess) {
        delete layers.data[pair->from];
        layers.RemoveAt(pair->from, 1);
        activeLayer = pair->to > pair->from ? pair->to - 1 : pair->to;
        secondLayer = ClampIndex(secondLayer);
    } else if (recordUndo && backbone) {
        backbone->DropLastUndoRecord();
    }
    NotifyLayersChanged();
    return result;
}

eResult CCanvas::FlattenLayers(bool recordUndo)
{
    if (layers.count < 2)
        return eSuccess;
    vCProgress progress(100, vCString(), 0);
    eResult result = Record(backbone, recordUndo, [&](vCBackboneServices& b) { return b.RecordAllLayers(&layers, &progress); });
    if (result != eSuccess)
        return result;
    result = ::FlattenLayers(layers);
    if (result == eSuccess) {
        for (i32 i = 1; i < layers.count; ++i)
            delete layers.data[i];
        layers.RemoveAt(1, layers.count - 1);
        activeLayer = 0;
        secondLayer = 0;
    } else if (recordUndo && backbone) {
        backbone->DropLastUndoRecord();
    }
    NotifyLayersChanged();
    return result;
}

eResult CCanvas::ClearLayer(i32 index)
{
    if (layers.count == 0)
        return eSuccess;
    index = ClampIndex(index);
    CLayer* layer = layers.data[index];
    CPaintCellNav nav(layer->GetCellMap());
    CStrokeContext target;
    target.cells = &nav;
    eResult result = RecordWholeLayer(index, target, kLayerNotClearedText);
    nav.Unlock();
    // Without its record the clear could not be taken back.
    if (result != eSuccess)
        return result;
    layer->Clear();
    NotifyLayersChanged();
    return eSuccess;
}

eResult CCanvas::RecordWholeLayer(i32 index, CStrokeContext& target, u32 refusedText)
{
    // A preview's layer is the painter's to throw away, never recorded;
    // with undo off for the session (told as it began) nothing is.
    if (!backbone || IsProxy() || !backbone->KeepsUndo())
        return eSuccess;
    // Only a layer without paint and with nothing before it to undo loses
    // nothing should its record be refused (the image of a painting opened
    // from one lands so): the change is made anyway, as a stroke is. Any
    // other change waits for its record, so paint is never wiped for good.
    const bool history = backbone->HasUndoHistory();
    const CLayer* layer = GetLayer(index);
    const bool losesNothing = !history && layer && !layer->cells.HoldsPaint();
    eResult result = backbone->BeginUndoRecord(eUndoPaint, u32(index), losesNothing ? kMadeAnyway : kMadeOnceKept);
    if (result == eSuccess) {
        CIntRect whole(0, 0, width, height);
        result = SaveUndoRect(&target, &whole);
        eResult committed = backbone->CommitUndoRecord();
        if (result == eSuccess)
            result = committed;
    }
    if (result == eSuccess || losesNothing)
        return eSuccess;
    if (result == eOutOfMemory)
        ReportShortOfMemory(ShortOfMemoryText(refusedText));
    else
        ReportUndoAlert(result, history ? refusedText : RefusalTextWithoutHistory(refusedText),
            backbone->UndoRefusalReason());
    return result;
}

eResult CCanvas::BeginPaintUndo()
{
    return backbone ? backbone->BeginUndoRecord(eUndoPaint, u32(activeLayer), kTakenBackWhenShort) : eSuccess;
}

eResult CCanvas::SaveUndoRect(const CStrokeContext* target, const CIntRect* rect)
{
    if (!backbone)
        return eSuccess;
    if (!target || !rect)
        return eBadParameter;
    // A stroke whose layer could not make a tile stops at its next dab.
    if (target->cells && target->cells->map && target->cells->map->IsRefusing())
        return eOutOfMemory;
    return backbone->SaveUndoRect(*rect, target->cells);
}

eResult CCanvas::CommitUndo()
{
    return backbone ? backbone->CommitUndoRecord() : eSuccess;
}

eResult CCanvas::Render(CImage* target, bool wholeImage, i32 layerIndex)
{
    CVL3Renderer* renderer = GetRenderer();
    if (!renderer)
        return eBadParameter;
    if (target != displayImage || !target)
        return renderer->RenderRegion(target, this, wholeImage, layerIndex, nullptr);
    // The renderer writes the dirty rows' spans, all inside the dirty box;
    // the box is taken first, as the spans are the renderer's to change.
    CIntRect written(0, 0, target->width, target->height);
    if (!wholeImage)
        written = CIntRect(dirtyColMin, dirtyRowMin, i32(std::min<i64>(i64(dirtyColMax) + 1, target->width)),
            i32(std::min<i64>(i64(dirtyRowMax) + 1, target->height)));
    eResult result = renderer->RenderRegion(target, this, wholeImage, layerIndex, nullptr);
    DisplayImageChanged(written);
    return result;
}

// What a stroke step painted must reach the screen too: the view over
// those cells is redrawn, not only the display image lit. A preview canvas
// shows its image its own way.
eResult CCanvas::RenderRect(const CIntRect* rect, u32 flag)
{
    if (rect && viewWidget && !IsProxy())
        return RenderRect(*rect, flag != 0);
    return displayImage ? Render(displayImage, false, -1) : eSuccess;
}

eResult CCanvas::RenderLayer(i32 index)
{
    if (index < 0)
        return Render(displayImage, true, index);
    CLayer* layer = GetLayer(index);
    if (!layer)
        return eBadParameter;
    f32 opacity = layer->opacity;
    u32 visible = layer->visible;
    layer->opacity = 1.0f;
    layer->visible = 1;
    eResult result = Render(displayImage, true, index);
    layer->opacity = opacity;
    layer->visible = visible;
    return result;
}

eResult CCanvas::RenderLayerToImage(CLayerImageRequest* request)
{
    if (!request || layers.count == 0)
        return eBadParameter;
    request->layer = ClampIndex(request->layer);
    CLayer* layer = layers.data[request->layer];
    u32 visible = layer->visible;
    f32 opacity = layer->opacity;
    f32 paperOpacity = layer->paperOpacity;
    if (request->opaquePaper)
        layer->paperOpacity = 1.0f;
    layer->opacity = 1.0f;
    layer->visible = 1;
    eResult result = Render(request->image, true, request->layer);
    layer->visible = visible;
    layer->paperOpacity = paperOpacity;
    layer->opacity = opacity;
    return result;
}

eResult CCanvas::ExportOverOpaquePaper(CLayer* base)
{
    u32 visible = base->visible;
    f32 opacity = base->opacity;
    f32 paperOpacity = base->paperOpacity;
    base->paperOpacity = 1.0f;
    base->opacity = 1.0f;
    base->visible = 1;
    eResult result = Render(displayImage, true, -1);
    base->visible = visible;
    base->opacity = opacity;
    base->paperOpacity = paperOpacity;
    return result;
}

// The file is written into the stream whole before it goes to disk; a type
// that does not compress it is measured first, as its writer would lay out
// the image rendered for it, so that a painting too large for the room is
// refused here rather than end the program part way through.
eResult CCanvas::WriteDisplayImage(vCStream* stream, i32 type)
{
    if (!FitsInRoomForPaint(ImageFileRoomNeed(displayImage, type)))
        return eOutOfMemory;
    return SaveImageToStream(stream, displayImage, type);
}

eResult CCanvas::ExportImage(vCStream* stream, i32 type)
{
    if (!stream || !displayImage || type < 3 || type > 6)
        return eBadParameter;
    for (CLayer* layer : layers) {
        if (layer->visible && layer->opacity == 1.0f && layer->paperOpacity == 1.0f)
            return WriteDisplayImage(stream, type);
    }
    CLayer* base = nullptr;
    if (type == 3 || type == 4) {
        for (CLayer* layer : layers) {
            if (layer->visible && layer->opacity > 0.0f) {
                base = layer;
                break;
            }
        }
        // Nothing would be written; answering success would let the
        // caller replace the file with an empty one.
        if (!base)
            return eBadParameter;
    }
    vCProgress progress(3, AppTableString(kExportProgressStringID), 0);
    eResult result = base ? ExportOverOpaquePaper(base) : Render(displayImage, true, -2);
    if (result != eSuccess)
        return result;
    progress.Advance(1);
    eResult written = WriteDisplayImage(stream, type);
    progress.Advance(1);
    result = Render(displayImage, true, -1);
    if (result != eSuccess)
        return result;
    progress.Advance(1);
    return written;
}

void CCanvas::ResetDirtySpans()
{
    i32 last = std::min(dirtyRowMax, height - 1);
    for (i32 row = std::max(dirtyRowMin, 0); row <= last; ++row) {
        rowMinX.data[row] = kCleanRowMin;
        rowMaxX.data[row] = -1;
    }
    dirtyRowMin = dirtyColMin = kCleanRowMin;
    dirtyRowMax = dirtyColMax = -1;
}

void CCanvas::ExtendDirtyColumns(i32 minX, i32 maxX)
{
    dirtyColMin = std::min(dirtyColMin, std::max(minX, 0));
    dirtyColMax = std::min(std::max(dirtyColMax, maxX), width - 1);
}

void CCanvas::ExtendRowSpan(i32 row, i32 minX, i32 maxX)
{
    if (row < 0 || row >= height)
        return;
    rowMinX.data[row] = std::min(rowMinX.data[row], minX);
    rowMaxX.data[row] = std::max(rowMaxX.data[row], maxX);
}

f32 ApplyPressureCurve(f32 pressure)
{
    return ApplyPressureCurve(CurrentPressureCurveValue(), pressure);
}
