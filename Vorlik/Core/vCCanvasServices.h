#pragma once

#include "Vorlik/Core/eResult.h"

// What the foundation needs of the painting canvas, which the document
// library implements.
class vCCanvasServices {
public:
    virtual ~vCCanvasServices() = default;

    // Opens a paint undo record for the active layer; the blocks of cells
    // saved while it is open go into it.
    virtual eResult BeginPaintUndo() = 0;
    // Commits the pending undo record.
    virtual eResult CommitUndo() = 0;
};
