#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

// The unpacked cell of the tools' paint loads: four whole words, no wetness.
struct CLoadCell {
    u32 colour { 0 };     // ARGB
    u32 thickness { 0 };  // only the low 16 bits carry paint body
    u32 gloss { 0 };
    u32 valueLevel { 0 };

    // Stores colour, thickness, gloss and level; out's wetness is kept.
    void ToPaintCell(CPaintCell& out) const;
};

static_assert(sizeof(CLoadCell) == 16);
