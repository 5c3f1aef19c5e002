#pragma once

#include "Document/Cells/CLoadCell.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

// Small operations on cells. Lerps are a + ((b - a) × f >> 8) with a
// flooring (signed) shift, f an 8-bit fraction.

void CopyPaintCell(CPaintCell* destination, const CPaintCell* source);

// A cell is empty when alpha, thickness, wetness, gloss and level are all 0;
// the RGB of the colour does not count.
bool IsEmptyPaintCell(const CPaintCell& cell);

void BilerpLoadCells(CLoadCell* out, const CLoadCell& tl, const CLoadCell& tr, const CLoadCell& bl,
    const CLoadCell& br, u8 fx, u8 fy);
void BilerpPaintCells(CPaintCell* out, const CPaintCell& tl, const CPaintCell& tr, const CPaintCell& bl,
    const CPaintCell& br, u8 fx, u8 fy);

// a and b hold three 16-bit channels and a 16-bit weight: word 0 = channel 1
// << 16 | channel 2, word 1 = weight << 16 | channel 3.
void AverageWideColours(u32 out[2], const u32 a[2], const u32 b[2]);
