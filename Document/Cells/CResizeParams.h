#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/Types.h"

// How a canvas resize treats the cells: rescaled to the new size (scale set,
// filter 1 for linear fractions), or kept at their size and moved by offset.
struct CResizeParams {
    i32 width { 0 };
    i32 height { 0 };
    u32 scale { 0 };
    CIntPoint offset;
    u32 filter { 0 };
};

static_assert(sizeof(CResizeParams) == 24);
