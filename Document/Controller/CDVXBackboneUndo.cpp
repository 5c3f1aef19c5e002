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
#include "Vorlik/Core/vCStream.h"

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

void CDVXBackbone::LoadLayerAt(i32 index, vCStream* stream, i64 end)
{
    CLayer* layer = canvas->GetLayer(index);
    if (!layer)
        return;
    vCProgress progress(100, vCString(), 0);
    layer->Load(stream, end - stream->GetPosition(), &progress);
}

void CDVXBackbone::UndoPaint(CUndoRecord& record, u32 undo)
{
    i32 count = canvas->LayerCount();
    i32 index = std::clamp(i32(record.header.param), 0, count - 1);
    CUndoRecordHeader& stored = *reinterpret_cast<CUndoRecordHeader*>(record.bytes);
    stored.param = u32(index);
    CLayer* layer = canvas->GetLayer(index);
    CPaintCellMap* map = layer ? layer->GetCellMap() : nullptr;
    if (!map || layer->GetWidth() != canvas->width || layer->GetHeight() != canvas->height)
        return;
    CPaintCellNav nav(map);
    CRegion changed;
    eResult swapped = undoStore.SwapRecordBlocks(changed, &nav, undo);
    if (swapped != eSuccess) {
        // The store gave the cells and the record back; the position must
        // go back too, or the step would count as done and the next one
        // would swap the wrong way.
        if (undo)
            undoStore.position += record.size;
        ReportUndoAlert(swapped, kUndoNotWrittenText, undoStore.pageFile.lastError);
        return;
    }
    {
        for (const CIntRect& r : changed.rects) {
            // A cell's thickness changes the light of the cells beside it,
            // so the cells one past the swapped blocks are relit too.
            CIntRect area(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
            if (!area.Intersect(nav.rect))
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

void CDVXBackbone::UndoStreamed(CUndoRecord& record, u32 undo)
{
    vCStream* stream = record.stream;
    const i64 end = stream->GetPosition() + i64(record.header.count);
    const i32 param = i32(record.header.param);
    CLayerPair pair {};
    switch (record.header.kind) {
    case eUndoLayerAdded:
        if (undo) {
            if (canvas->LayerCount() > 0)
                canvas->RemoveLayer(param);
        } else {
            canvas->SetActiveLayer(param - 1);
            canvas->AddLayerAbove(true, false);
        }
        LayersChanged();
        break;
    case eUndoLayerDeleted:
        if (undo) {
            if (canvas->InsertLayer(param) == eSuccess)
                LoadLayerAt(param, stream, end);
        } else if (canvas->LayerCount() > 0) {
            canvas->RemoveLayer(param);
        }
        LayersChanged();
        break;
    case eUndoLayerMoved:
        if (ReadPair(stream, pair) != eSuccess)
            break;
        if (undo)
            std::swap(pair.from, pair.to);
        canvas->MoveLayer(&pair, false);
        break;
    case eUndoLayersMerged:
        if (ReadPair(stream, pair) != eSuccess)
            break;
        if (undo) {
            if (canvas->InsertLayer(pair.from) == eSuccess) {
                LoadLayerAt(pair.to, stream, end);
                LoadLayerAt(pair.from, stream, end);
            }
        } else if (canvas->LayerCount() > 0) {
            canvas->MergeLayers(&pair, false);
        }
        LayersChanged();
        break;
    case eUndoLayerDuplicated:
        if (ReadPair(stream, pair) != eSuccess)
            break;
        if (undo) {
            if (canvas->LayerCount() > 0)
                canvas->RemoveLayer(pair.to);
        } else {
            canvas->DuplicateLayer(&pair, false);
        }
        LayersChanged();
        break;
    case eUndoLayersFlattened:
        if (undo) {
            u32 count = 0;
            if (stream->ReadULong(count) != eSuccess)
                break;
            for (u32 i = 0; i < count && stream->GetPosition() < end; ++i) {
                if (i > 0 && canvas->InsertLayer(i32(i)) != eSuccess)
                    break;
                LoadLayerAt(i32(i), stream, end);
            }
        } else if (canvas->LayerCount() >= 2) {
            canvas->FlattenLayers(false);
        }
        LayersChanged();
        break;
    case eUndoCanvasResized:
        UndoResize(stream, end, undo);
        break;
    default:
        break;
    }
}

void CDVXBackbone::UndoResize(vCStream* stream, i64 end, u32 undo)
{
    i32 values[8] {};
    for (i32& v : values)
        if (stream->ReadLong(v) != eSuccess)
            return;
    CResizeParams params;
    params.width = values[2];
    params.height = values[3];
    params.scale = u32(values[4]);
    params.offset = CIntPoint(values[5], values[6]);
    params.filter = u32(values[7]);
    if (undo) {
        u32 count = 0;
        if (stream->ReadULong(count) == eSuccess) {
            i32 layers = i32(std::min<u32>(count, u32(canvas->LayerCount())));
            // The same set-up a resize goes through, so the view fits the
            // restored size as it fitted the new one.
            if (canvas->SetupSize(values[0], values[1]) == eSuccess) {
                for (i32 i = 0; i < layers; ++i) {
                    CLayer* layer = canvas->GetLayer(i);
                    if (layer->ResizeCells(values[0], values[1]) == eSuccess)
                        LoadLayerAt(i, stream, end);
                }
            }
            projectInfo.width = values[0];
            projectInfo.height = values[1];
            LayersChanged();
        }
    } else if (canvas->LayerCount() > 0) {
        projectInfo.width = params.width;
        projectInfo.height = params.height;
        ResizeCanvas(&params, false);
    }
    undoStore.SetCanvasSize(projectInfo.width, projectInfo.height);
    SendToView(kPaintingSizeChanged, this, 0);
}

void CDVXBackbone::UndoRedo(u32 undo)
{
    if (!canvas || canvas->LayerCount() == 0)
        return;
    if (undo ? !undoStore.CanUndo() : !undoStore.CanRedo())
        return;
    if (canvas->activeLayer >= canvas->LayerCount())
        canvas->SetActiveLayer(0);
    CUndoRecord record;
    if (undoStore.FetchRecord(record, undo) != eSuccess)
        return;
    if (record.header.kind == eUndoPaint) {
        if (!record.bytes || record.size < CDVXUndoManager::kHeaderBytes)
            return;
        UndoPaint(record, undo);
    } else if (record.stream && record.header.kind <= eUndoCanvasResized) {
        UndoStreamed(record, undo);
    }
    SendToView(kUndoStateMessage, this, 0);
}
