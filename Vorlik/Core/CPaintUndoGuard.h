#pragma once

#include "Vorlik/Core/eResult.h"

class vCCanvasServices;

// Brackets a stroke's undo record: begun when the guard is made, committed
// when the scope ends by any path, so every block of cells saved during the
// stroke goes into one record.
class CPaintUndoGuard {
public:
    vCCanvasServices* canvas;
    // What the canvas answered when the record was begun.
    eResult beginResult { eSuccess };

    explicit CPaintUndoGuard(vCCanvasServices* guarded);
    ~CPaintUndoGuard();
    CPaintUndoGuard(const CPaintUndoGuard&) = delete;
    CPaintUndoGuard& operator=(const CPaintUndoGuard&) = delete;
};
