#pragma once

#include "Vorlik/Core/Types.h"

class CPaintCellNav;
class CImNav8;

// What the tools paint into during a stroke: the active layer's cells, the
// paper grain under them, and how the grain is laid over the cells.
struct CStrokeContext {
    CPaintCellNav* cells { nullptr };
    CImNav8* paper { nullptr };
    // The layer's grain depth × 512, rounded half away from zero.
    i32 grainDepth { 0 };
    // 16.16 step through the paper image per cell (0x10000: one paper pixel
    // per cell).
    i32 grainStep { 0x10000 };
};
