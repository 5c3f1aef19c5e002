#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

// What one layer's cells do to the packed gloss/level row (gloss << 16 |
// level) and, optionally, to a row of colours.
struct CCellGlossLayer {
    // Per cell alpha byte: the gloss weight a' (0..256) and the parts in 256
    // the entry moves by (0..511).
    const i32* glossWeight;
    const i32* glossParts;
    i32 paperGL;
    // The layer's opacity in 256ths (0..256).
    u32 op;
    // CellGlossLanesFit of the above, worked out once per layer.
    bool lanesFit;
    // The two tables as 16-bit words (CellGlossWords), made once per layer
    // where the lanes fit; without them the AVX-512 lanes make their own
    // for each run.
    const u16* weightWords { nullptr };
    const u16* partWords { nullptr };
    // Set (CellGlossForm) when the tables are the renderer's own: a' from
    // a = (alpha × op) >> 8 as (a × 257 + (a >> 1)) >> 8, and the parts
    // ((keep × a' × op) >> 16) + pa with keep = 256 - pa. The AVX-512 lanes
    // then work the weights out instead of looking them up.
    bool standardForm { false };
    i32 pa { 0 };
};

// Whether the layer's tables are the standard form for its op, and its pa.
bool CellGlossForm(const CCellGlossLayer& layer, i32* pa);

// The layer's two tables as words, for a layer whose lanes fit.
void CellGlossWords(const CCellGlossLayer& layer, u16* weightWords, u16* partWords);

// Whether the layer's weights are in the ranges the lanes are exact for.
bool CellGlossLanesFit(const CCellGlossLayer& layer);

// Whether the paper's gloss/level pair is in the range the lanes are exact
// for: all CellGlossLanesFit asks of a layer whose tables are the standard
// form with pa in 0..255 and op in 0..256.
bool CellGlossPairFits(i32 paperGL);

// What CellGlossRow writes into its colour row besides the gloss.
constexpr i32 kCellColoursNone = 0;
// The cells' own colours.
constexpr i32 kCellColoursRaw = 1;
// Each cell's colour with its alpha scaled by the opacity, where that alpha
// is not 0 (a clear tint under the cells); other pixels are left.
constexpr i32 kCellColoursScaled = 2;

// A packed gloss/level pair moved towards another by n parts in 256.
inline i32 MoveGlossPair(i32 entry, i64 target, i64 n)
{
    return i32((i64(entry) + ((n * (target - entry)) >> 8)) & 0x00FF00FF);
}

// For count cells: gloss[i] (a packed pair, each half a byte) moved towards
// the cell's gloss/level weighted against the paper's, as the renderer
// composites a layer, and colours[i] as colourKind asks. A path of
// kShadePathAVX2 takes eight cells at a time and kShadePathAVX512 sixteen, in
// 32-bit lanes, splitting each product whose 64-bit form passes 2^31 at its
// low byte; the bits are those of the 64-bit scalar form. Without lanesFit
// every cell goes through the scalar form.
void CellGlossRow(const CCellGlossLayer& layer, const CPaintCell* cells, i32 count, i32* gloss, CPixel* colours,
    i32 colourKind, i32 path);
