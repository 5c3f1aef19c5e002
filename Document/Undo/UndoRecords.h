#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCCmdTarget.h"

// The kinds of undo record; what each carries is its writer's business.
enum eUndoKind : u32 {
    eUndoPaint = 0,
    eUndoLayerAdded = 1,
    eUndoLayerDeleted = 2,
    eUndoLayerMoved = 3,
    eUndoLayersMerged = 4,
    eUndoLayerDuplicated = 5,
    eUndoLayersFlattened = 6,
    eUndoCanvasResized = 7,
};

// What becomes of a change whose paint record the undo store cannot keep,
// as its maker says when the record opens.
enum eUndoChange : u32 {
    // The paint is on the layer already (a stroke): it stays, and the
    // history before it goes, as an undo of it would put older paint back
    // over the unrecorded change. The store tells the painter.
    kMadeAnyway = 0,
    // The change is made only once its record is kept (a whole-layer
    // command): refused, it is not made and the history stays whole. Its
    // maker tells the painter.
    kMadeOnceKept = 1,
    // As kMadeAnyway, but the record's own memory refused stays open, its
    // blocks whole: short of memory, the maker (a stroke) takes the change
    // back from them (TakeBackPending) and tells the painter.
    kTakenBackWhenShort = 2,
};

// Every record on a page: this header, the payload, and the header again,
// so the record can be found walking backwards. A paint record's count is
// its number of blocks; any other record's count is its payload bytes.
struct CUndoRecordHeader {
    u32 kind;
    u32 param;
    u32 count;
};
static_assert(sizeof(CUndoRecordHeader) == 12);

constexpr i32 kUndoBlockSide = 16;
constexpr i32 kUndoBlockCellBytes = kUndoBlockSide * kUndoBlockSide * 10;

// A paint record's unit: a 16 × 16 block of cells (block x and y in 16-cell
// steps), the cells that lie inside the layer row by row, packed as wide as
// the clipped block; the rest of the 2560 bytes is zero.
struct CUndoBlock {
    u32 x;
    u32 y;
    u8 cells[kUndoBlockCellBytes];
};
static_assert(sizeof(CUndoBlock) == 2568);

// Sent to the view target whenever the history changes, so menus can ask
// again whether undo and redo are possible.
constexpr vMessageID kUndoStateMessage = 0xFF001050;
