// The controller's undo record writers and its undo and redo.
#include <algorithm>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CLayerPair.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Layers/CLayer.h"
#include "Document/Undo/UndoAlert.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImage8.h"

namespace {

constexpr vMessageID kLayerPaintChanged = 0xFF001051;
constexpr vMessageID kPaintingSizeChanged = 0xFF000002;

eResult WritePair(vCStream* stream, const CLayerPair* pair)
{
    if (!pair)
        return eBadParameter;
    eResult result = stream->WriteLong(pair->from);
    return result == eSuccess ? stream->WriteLong(pair->to) : result;
}

eResult ReadPair(vCStream* stream, CLayerPair& pair)
{
    eResult result = stream->ReadLong(pair.from);
    return result == eSuccess ? stream->ReadLong(pair.to) : result;
}

// Layers read back from a record, each whole into a layer of its own before
// the canvas gives up any of its own: an undo that cannot read them all
// changes nothing. The ones the canvas did not take are deleted.
class CReadLayers {
public:
    CReadLayers() = default;
    ~CReadLayers()
    {
        for (CLayer* layer : layers)
            delete layer;
    }
    CReadLayers(const CReadLayers&) = delete;
    CReadLayers& operator=(const CReadLayers&) = delete;

    // The next saved layer of the stream, at w × h.
    eResult Read(vCStream* stream, i64 end, i32 w, i32 h)
    {
        eResult result = layers.Reserve(1);
        CLayer* layer = result == eSuccess ? new CLayer() : nullptr;
        if (!layer)
            return eOutOfMemory;
        result = layer->ResizeCells(w, h);
        if (result == eSuccess) {
            vCProgress progress(100, vCString(), 0);
            result = layer->Load(stream, end - stream->GetPosition(), &progress);
        }
        if (result != eSuccess) {
            delete layer;
            return result;
        }
        return layers.Add(layer);
    }
    i32 Count() const { return layers.count; }
    // Layer i, from now on the canvas's.
    CLayer* Take(i32 i)
    {
        CLayer* layer = layers.data[i];
        layers.data[i] = nullptr;
        return layer;
    }
    CLayer* Peek(i32 i) const { return layers.data[i]; }

private:
    vCArray<CLayer*> layers;
};

}

eResult CDVXBackbone::BeginUndoRecord(u32 kind, u32 param, eUndoChange change)
{
    undoStore.SetPendingHeader(kind, param, change);
    return eSuccess;
}

eResult CDVXBackbone::CommitUndoRecord()
{
    return undoStore.Commit();
}

eResult CDVXBackbone::SaveUndoRect(const CIntRect& rect, CPaintCellNav* cells)
{
    return undoStore.SaveRect(rect, cells);
}

// A record whose payload could not be written whole is dropped, so undo
// never meets half a record; its writer's failure is the answer.
eResult CDVXBackbone::EndStreamedRecord(vCStream* stream, eResult written)
{
    lastRecordKept = false;
    if (!stream)
        return eFileIOError;
    if (written != eSuccess) {
        undoStore.DropRecord();
        return written;
    }
    eResult result = undoStore.EndRecord();
    lastRecordKept = result == eSuccess;
    return result;
}

eResult CDVXBackbone::RecordLayer(i32 index, CLayer* layer, vCProgress* progress)
{
    vCStream* stream = undoStore.BeginRecord(eUndoLayerDeleted, u32(index));
    eResult written = stream && layer ? layer->Save(stream, progress) : eBadParameter;
    return EndStreamedRecord(stream, written);
}

eResult CDVXBackbone::RecordLayerAdded(i32 index)
{
    eResult result = undoStore.RecordLayerAdded(u32(index));
    lastRecordKept = result == eSuccess;
    return result;
}

eResult CDVXBackbone::RecordLayerMove(const CLayerPair* pair)
{
    vCStream* stream = undoStore.BeginRecord(eUndoLayerMoved, pair ? u32(pair->from) : 0);
    return EndStreamedRecord(stream, stream ? WritePair(stream, pair) : eFileIOError);
}

eResult CDVXBackbone::RecordLayerDuplicated(const CLayerPair* pair)
{
    vCStream* stream = undoStore.BeginRecord(eUndoLayerDuplicated, pair ? u32(pair->from) : 0);
    return EndStreamedRecord(stream, stream ? WritePair(stream, pair) : eFileIOError);
}

eResult CDVXBackbone::RecordLayerMerge(const CLayerPair* pair, CLayer* destination, CLayer* source,
    vCProgress* progress)
{
    vCStream* stream = undoStore.BeginRecord(eUndoLayersMerged, pair ? u32(pair->from) : 0);
    eResult written = stream ? WritePair(stream, pair) : eFileIOError;
    if (written == eSuccess)
        written = destination && source ? destination->Save(stream, progress) : eBadParameter;
    if (written == eSuccess)
        written = source->Save(stream, progress);
    return EndStreamedRecord(stream, written);
}

eResult CDVXBackbone::RecordAllLayers(const vCArray<CLayer*>* layers, vCProgress* progress)
{
    if (!layers)
        return eBadParameter;
    vCStream* stream = undoStore.BeginRecord(eUndoLayersFlattened, 0);
    eResult written = stream ? stream->WriteULong(u32(layers->count)) : eFileIOError;
    // A layer that cannot be written spoils the record: undo would load
    // the layers after it into the wrong places.
    for (i32 i = 0; written == eSuccess && i < layers->count; ++i)
        written = layers->data[i] ? layers->data[i]->Save(stream, progress) : eBadParameter;
    return EndStreamedRecord(stream, written);
}

eResult CDVXBackbone::RecordCanvasResize(const vCArray<CLayer*>* layers, const CResizeParams* params,
    vCProgress* progress)
{
    lastRecordKept = false;
    if (!layers || !params)
        return eBadParameter;
    if (layers->count == 0)
        return eSuccess;
    vCStream* stream = undoStore.BeginRecord(eUndoCanvasResized, 0);
    CLayer* bottom = layers->data[0];
    eResult written = stream ? eSuccess : eFileIOError;
    const i32 values[] = { bottom ? bottom->GetWidth() : 0, bottom ? bottom->GetHeight() : 0, params->width,
        params->height, i32(params->scale), params->offset.x, params->offset.y, i32(params->filter),
        layers->count };
    for (i32 v : values)
        if (written == eSuccess)
            written = stream->WriteLong(v);
    for (i32 i = 0; written == eSuccess && i < layers->count; ++i)
        written = layers->data[i] ? layers->data[i]->Save(stream, progress) : eBadParameter;
    return EndStreamedRecord(stream, written);
}

eResult CDVXBackbone::DropLastUndoRecord()
{
    // The edit that wrote the record failed: step back over the record,
    // then forget it along with anything after it.
    if (!undoStore.CanUndo())
        return eSuccess;
    CUndoRecord record;
    eResult result = undoStore.FetchRecord(record, 1);
    if (result != eSuccess)
        return result;
    if (record.header.kind == eUndoPaint)
        return eBadParameter;
    // The next record is written over it.
    undoStore.ForgetRedo();
    lastRecordKept = false;
    return eSuccess;
}

void CDVXBackbone::LayersChanged()
{
    SendToApp(kLayersChangedMessage, this, 0);
}

eResult CDVXBackbone::UndoPaint(CUndoRecord& record, u32 undo)
{
    i32 count = canvas->LayerCount();
    i32 index = std::clamp(i32(record.header.param), 0, count - 1);
    CUndoRecordHeader& stored = *reinterpret_cast<CUndoRecordHeader*>(record.bytes);
    stored.param = u32(index);
    CLayer* layer = canvas->GetLayer(index);
    CPaintCellMap* map = layer ? layer->GetCellMap() : nullptr;
    if (!map || layer->GetWidth() != canvas->width || layer->GetHeight() != canvas->height)
        return eHandled;
    CPaintCellNav nav(map);
    CRegion changed;
    eResult swapped = undoStore.SwapRecordBlocks(changed, &nav, undo);
    if (swapped != eSuccess) {
        // The cells are as they were; tiles made for paint that could not
        // all come back are blank, and go.
        nav.Unlock();
        if (swapped == eOutOfMemory)
            map->Compact();
        return swapped;
    }
    ShowPaintPutBack(layer, index, nav.rect, changed);
    return eSuccess;
}

eResult CDVXBackbone::TakeBackPaintRecord(CPaintCellNav* cells)
{
    if (!canvas || !cells || !cells->map)
        return eBadParameter;
    i32 index = canvas->LayerCount();
    while (--index >= 0 && canvas->GetLayer(index)->GetCellMap() != cells->map) {
    }
    if (index < 0)
        return eBadParameter;
    CRegion changed;
    eResult result = undoStore.TakeBackPending(changed, cells);
    cells->Unlock();
    if (result == eBadParameter)
        return result;
    // The tiles the stroke made hold nothing now: their memory goes back.
    if (!changed.IsEmpty())
        cells->map->Compact(&changed.bounds);
    ShowPaintPutBack(canvas->GetLayer(index), index, cells->rect, changed);
    return result;
}

void CDVXBackbone::ShowPaintPutBack(CLayer* layer, i32 index, const CIntRect& cells, const CRegion& changed)
{
    {
        for (const CIntRect& r : changed.rects) {
            // A cell's thickness changes the light of the cells beside it,
            // so the cells one past the swapped blocks are relit too.
            CIntRect area(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
            if (!area.Intersect(cells))
                continue;
            canvas->ResetDirtySpans();
            i32 left = std::max(area.left, 0);
            i32 right = std::min(area.right, canvas->width) - 1;
            i32 top = std::max(area.top, 0);
            i32 bottom = std::min(area.bottom, canvas->height) - 1;
            for (i32 y = top; y <= bottom; ++y)
                canvas->ExtendRowSpan(y, left, right);
            // The renderer lights only the rows inside the dirty range.
            canvas->dirtyRowMin = std::min(canvas->dirtyRowMin, top);
            canvas->dirtyRowMax = std::max(canvas->dirtyRowMax, bottom);
            canvas->ExtendDirtyColumns(left, right);
            canvas->RenderRect(&area, 0);
        }
    }
    // The thumbnail once for the whole step, over the swapped blocks alone:
    // its pixels each average thousands of cells, so one redraw of the
    // whole layer costs more than the step's light.
    layer->RenderImageOver(changed);
    // Each area was drawn into the view without showing it; one blit shows
    // them all.
    canvas->BlitView();
    canvas->SendToApp(kLayerPaintChanged, canvas, index);
}

// The layer added is taken out again, or added again above the one below
// it; a layer that cannot be made leaves the active layer where it was.
eResult CDVXBackbone::UndoLayerAdded(i32 index, u32 undo)
{
    if (undo) {
        if (canvas->LayerCount() > 0)
            canvas->RemoveLayer(index);
        return eSuccess;
    }
    i32 active = canvas->activeLayer;
    canvas->SetActiveLayer(index - 1);
    eResult result = canvas->AddLayerAbove(true, false);
    if (result != eSuccess)
        canvas->SetActiveLayer(active);
    return result;
}

eResult CDVXBackbone::UndoLayerDeleted(i32 index, vCStream* stream, i64 end, u32 undo)
{
    if (!undo) {
        if (canvas->LayerCount() > 0)
            canvas->RemoveLayer(index);
        return eSuccess;
    }
    CReadLayers saved;
    eResult result = saved.Read(stream, end, canvas->width, canvas->height);
    if (result == eSuccess && (result = canvas->PutLayer(index, saved.Peek(0))) == eSuccess)
        saved.Take(0);
    return result;
}

// Undo puts the source back beside the merged layer and the target's own
// paint back into it, both read before either changes; redo merges again,
// which changes nothing when the merge cannot be had whole.
eResult CDVXBackbone::UndoLayersMerged(vCStream* stream, i64 end, u32 undo)
{
    CLayerPair pair {};
    eResult result = ReadPair(stream, pair);
    if (result != eSuccess)
        return result;
    if (!undo)
        return canvas->LayerCount() > 0 ? canvas->MergeLayers(&pair, false) : eSuccess;
    if (pair.to < 0 || pair.to > canvas->LayerCount())
        return eInvalidFile;
    CReadLayers saved;
    for (i32 i = 0; i < 2 && result == eSuccess; ++i)
        result = saved.Read(stream, end, canvas->width, canvas->height);
    if (result == eSuccess && (result = canvas->PutLayer(pair.from, saved.Peek(1))) == eSuccess) {
        saved.Take(1);
        delete canvas->ReplaceLayer(pair.to, saved.Take(0));
    }
    return result;
}

eResult CDVXBackbone::UndoLayersFlattened(vCStream* stream, i64 end, u32 undo)
{
    if (!undo)
        return canvas->LayerCount() >= 2 ? canvas->FlattenLayers(false) : eSuccess;
    u32 count = 0;
    eResult result = stream->ReadULong(count);
    CReadLayers saved;
    for (u32 i = 0; result == eSuccess && i < count && stream->GetPosition() < end; ++i)
        result = saved.Read(stream, end, canvas->width, canvas->height);
    // Room for every layer to come back is made first: putting them in
    // then cannot fail half way.
    if (result == eSuccess && saved.Count() > 0)
        result = canvas->layers.Reserve(saved.Count() - 1);
    if (result != eSuccess || saved.Count() == 0)
        return result;
    delete canvas->ReplaceLayer(0, saved.Take(0));
    for (i32 i = 1; i < saved.Count(); ++i)
        canvas->PutLayer(i, saved.Take(i));
    return eSuccess;
}

eResult CDVXBackbone::UndoStreamed(CUndoRecord& record, u32 undo)
{
    vCStream* stream = record.stream;
    const i64 end = stream->GetPosition() + i64(record.header.count);
    const i32 param = i32(record.header.param);
    CLayerPair pair {};
    eResult result = eSuccess;
    switch (record.header.kind) {
    case eUndoLayerAdded:
        result = UndoLayerAdded(param, undo);
        break;
    case eUndoLayerDeleted:
        result = UndoLayerDeleted(param, stream, end, undo);
        break;
    case eUndoLayerMoved:
        // Taking a layer out and putting it back makes nothing.
        result = ReadPair(stream, pair);
        if (result != eSuccess)
            return result;
        if (undo)
            std::swap(pair.from, pair.to);
        canvas->MoveLayer(&pair, false);
        return eSuccess;
    case eUndoLayersMerged:
        result = UndoLayersMerged(stream, end, undo);
        break;
    case eUndoLayerDuplicated:
        result = ReadPair(stream, pair);
        if (result == eSuccess && undo && canvas->LayerCount() > 0)
            canvas->RemoveLayer(pair.to);
        else if (result == eSuccess && !undo)
            result = canvas->DuplicateLayer(&pair, false);
        break;
    case eUndoLayersFlattened:
        result = UndoLayersFlattened(stream, end, undo);
        break;
    case eUndoCanvasResized:
        return UndoResize(stream, end, undo);
    default:
        return eSuccess;
    }
    if (result == eSuccess)
        LayersChanged();
    return result;
}

// Every layer at the other size, the display and the undo store's grid are
// made before the painting gives up anything, so a resize undone or redone
// short of memory leaves the painting and its size as they were.
eResult CDVXBackbone::UndoResize(vCStream* stream, i64 end, u32 undo)
{
    i32 values[8] {};
    for (i32& v : values)
        if (eResult result = stream->ReadLong(v); result != eSuccess)
            return result;
    CResizeParams params;
    params.width = values[2];
    params.height = values[3];
    params.scale = u32(values[4]);
    params.offset = CIntPoint(values[5], values[6]);
    params.filter = u32(values[7]);
    i32 w = undo ? values[0] : params.width;
    i32 h = undo ? values[1] : params.height;
    if (!undo && canvas->LayerCount() == 0)
        return eSuccess;
    CReadLayers saved;
    if (undo) {
        u32 count = 0;
        eResult result = stream->ReadULong(count);
        i32 layers = i32(std::min<u32>(count, u32(canvas->LayerCount())));
        for (i32 i = 0; result == eSuccess && i < layers; ++i)
            result = saved.Read(stream, end, w, h);
        if (result != eSuccess)
            return result;
    }
    CImage8* grid = undoStore.MakeGrid(w, h);
    if (!grid)
        return eOutOfMemory;
    // The same set-up a resize goes through, so the view fits the restored
    // size as it fitted the new one.
    eResult result = undo ? canvas->SetupSize(w, h) : ResizeCanvas(&params, false);
    if (result != eSuccess) {
        delete grid;
        return result;
    }
    for (i32 i = 0; i < saved.Count(); ++i)
        delete canvas->ReplaceLayer(i, saved.Take(i));
    projectInfo.width = w;
    projectInfo.height = h;
    undoStore.TakeGrid(grid);
    if (undo)
        LayersChanged();
    SendToView(kPaintingSizeChanged, this, 0);
    return eSuccess;
}

eResult CDVXBackbone::UndoRedo(u32 undo)
{
    if (!canvas || canvas->LayerCount() == 0)
        return eHandled;
    if (undo ? !undoStore.CanUndo() : !undoStore.CanRedo())
        return eHandled;
    if (canvas->activeLayer >= canvas->LayerCount())
        canvas->SetActiveLayer(0);
    // What a step that is not taken says is had before the step takes any
    // memory it might leave too little of.
    const vCString notTaken = AppTableString(undo ? kUndoNotTakenText : kRedoNotTakenText);
    CUndoRecord record;
    eResult result = undoStore.FetchRecord(record, undo);
    if (result == eSuccess && record.header.kind == eUndoPaint)
        result = record.bytes && record.size >= CDVXUndoManager::kHeaderBytes ? UndoPaint(record, undo) : eHandled;
    else if (result == eSuccess && record.stream && record.header.kind <= eUndoCanvasResized)
        result = UndoStreamed(record, undo);
    if (result == eHandled) {
        // A step that could not be used (a damaged page, paint of another
        // painting size) was passed over: the history's place moved all
        // the same, and the arrows follow it.
        SendToView(kUndoStateMessage, this, 0);
        return result;
    }
    if (result != eSuccess) {
        // A step not taken whole is not taken at all: the painting, the
        // history and its arrows stay where they were, and the painter
        // hears why.
        if (record.size > 0)
            undoStore.PutBack(record, undo);
        if (result == eFileIOError && record.header.kind == eUndoPaint && undoStore.pageFile.lastError != 0)
            ReportUndoAlert(result, kUndoNotWrittenText, undoStore.pageFile.lastError);
        else
            ShowErrorText(result, notTaken);
    }
    SendToView(kUndoStateMessage, this, 0);
    return result;
}
