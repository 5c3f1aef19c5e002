/*
 * Pairs BeginPaintUndo with CommitUndo, which runs whatever beginResult holds; a null canvas gets
 * neither call.
 */
#include "Vorlik/Core/CPaintUndoGuard.h"

#include "Vorlik/Core/vCCanvasServices.h"

CPaintUndoGuard::CPaintUndoGuard(vCCanvasServices* guarded)
    : canvas(guarded)
{
    if (canvas)
        beginResult = canvas->BeginPaintUndo();
}

CPaintUndoGuard::~CPaintUndoGuard()
{
    if (canvas) {
        canvas->CommitUndo();
        canvas = nullptr;
    }
}
