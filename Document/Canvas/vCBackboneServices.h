#pragma once

#include "Document/Undo/UndoRecords.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CVL3Renderer;
class vCToolServices;
class CTabletState;
class CPaintCellNav;
class CLayer;
class vCProgress;
struct CLayerPair;
struct CResizeParams;

// What canvases, previews and tools ask of the document controller: its
// renderer, tool, pointer state and colour, and the undo record writers.
// Every writer answers a result code; a canvas edit that cannot be recorded
// does not go ahead.
class vCBackboneServices {
public:
    virtual ~vCBackboneServices() = default;

    virtual CVL3Renderer* GetRenderer() = 0;
    virtual vCToolServices* GetCurrentTool() = 0;
    virtual CTabletState* GetPointerState() = 0;
    virtual CPixel GetColour() const = 0;
    virtual f32 GetColourValue() const = 0;
    virtual void SetColour(const CPixel& colour, f32 value) = 0;

    // Opens a record of that kind (0: the paint blocks of layer `param`);
    // `change` says whether the change goes ahead should its record be
    // refused (see eUndoChange).
    virtual eResult BeginUndoRecord(u32 kind, u32 param, eUndoChange change) = 0;
    virtual eResult CommitUndoRecord() = 0;
    // Saves the cells under the rectangle into the open record.
    virtual eResult SaveUndoRect(const CIntRect& rect, CPaintCellNav* cells) = 0;
    virtual eResult RecordLayer(i32 index, CLayer* layer, vCProgress* progress) = 0;
    virtual eResult RecordLayerAdded(i32 index) = 0;
    virtual eResult RecordLayerMove(const CLayerPair* pair) = 0;
    virtual eResult RecordLayerMerge(const CLayerPair* pair, CLayer* destination, CLayer* source,
        vCProgress* progress) = 0;
    virtual eResult RecordLayerDuplicated(const CLayerPair* pair) = 0;
    virtual eResult RecordAllLayers(const vCArray<CLayer*>* layers, vCProgress* progress) = 0;
    // Every layer before a canvas resize; the default records nothing and
    // refuses, so a controller that cannot record keeps the painting.
    virtual eResult RecordCanvasResize(const vCArray<CLayer*>*, const CResizeParams*, vCProgress*)
    {
        return eNotImplemented;
    }
    // Takes back the record written last, for an edit that then failed.
    virtual eResult DropLastUndoRecord() = 0;
    // Whether anything can be undone: the sentence that tells of a refused
    // change says what the refusal kept.
    virtual bool HasUndoHistory() const { return false; }
    // Whether changes are recorded at all. Without its store (undo off for
    // the session, which the painter was told as it began) a change goes
    // ahead unrecorded; a controller that records refuses what it cannot
    // keep.
    virtual bool KeepsUndo() const { return true; }
    // The system's reason (errno) the last record was refused for; 0 when
    // it gave none.
    virtual int UndoRefusalReason() const { return 0; }
    // A stroke cut short for want of memory: the open paint record's blocks
    // go back into the layer `cells` walks, the record is dropped and the
    // view shows the layer as it was, with the history. Any other answer
    // (no record kept, or one the disk refused part way, which no longer
    // holds the stroke) leaves the cells as they were painted.
    virtual eResult TakeBackPaintRecord(CPaintCellNav* cells)
    {
        (void)cells;
        return eBadParameter;
    }
};
