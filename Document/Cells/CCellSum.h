#pragma once

#include "Document/Cells/CLoadCell.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

// Accumulates cells for a footprint average. Colour and thickness are
// weighted by alpha, so transparent contributions do not pull the colour
// toward their meaningless RGB; alpha, gloss and level are plain weighted
// means. After Normalise the slots hold the means and totalWeight is 0.
struct CCellSum {
    f32 alphaWeight { 0 };
    f32 red { 0 };
    f32 green { 0 };
    f32 blue { 0 };
    f32 thickness { 0 };
    f32 gloss { 0 };
    f32 valueLevel { 0 };
    f32 totalWeight { 0 };

    void AddWeighted(const CLoadCell& cell, f32 weight);
    // AddWeighted with weight 1, in integer products.
    void AddCell(const CLoadCell& cell);
    void Normalise();
    // Rounds half away from zero; out's wetness is kept.
    void ToPaintCell(CPaintCell& out) const;
    // Moves the first seven slots toward other by t.
    void Blend(const CCellSum& other, f32 t);
};

static_assert(sizeof(CCellSum) == 32);
