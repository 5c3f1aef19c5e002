#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

// One paint cell of a layer: ten bytes, packed, in this order. Cell tiles,
// undo blocks and the channel coding of project files all store cells in
// exactly this layout. The struct is packed, so a cell in a buffer may sit at
// any byte offset: read and write its fields by value, never through a
// pointer to a field.
struct __attribute__((packed)) CPaintCell {
    CPixel colour;  // straight-alpha colour; alpha is the paint's coverage
    u16 thickness;  // paint body above the paper, 0 = none
    u16 wetness;    // 0 dry .. 65535 fully wet
    u8 gloss;       // specular amount
    u8 valueLevel;  // a second level carried and mixed like gloss
};

static_assert(sizeof(CPaintCell) == 10);
static_assert(alignof(CPaintCell) == 1);
