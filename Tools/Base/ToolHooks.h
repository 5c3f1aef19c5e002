#pragma once

#include "Vorlik/Core/Types.h"

class CCanvas;
class CStrokeSample;
class vCBackboneServices;

// The two things above the tools that the tools call: the document
// controller (its colour and colour value) and the cursor overlay of the
// main root widget. Each installs itself here and takes itself out (null)
// when it goes.

// Called after each stroke step with the sample (or null) and whether to
// blit at once.
using ToolCursorUpdater = void (*)(CCanvas* canvas, const CStrokeSample* sample, u32 blit);

void SetToolCursorUpdater(ToolCursorUpdater updater);
ToolCursorUpdater GetToolCursorUpdater();

void SetToolBackbone(vCBackboneServices* backbone);
vCBackboneServices* GetToolBackbone();
