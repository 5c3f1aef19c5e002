#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

// One layer's paper grain over one row of the grain ring.
struct CGrainRow {
    // The 8-bit paper image's two rows around the row's 16.16 position, and
    // its width.
    const u8* top;
    const u8* bottom;
    i32 paperWidth;
    // 256ths of the way from top to bottom.
    i32 fy;
    // Paper pixels per cell, 16.16.
    i64 grainStep;
    // The grain depth (negative digs in) and the layer's weight 0..255.
    i32 depth;
    i32 weight;
};

// For the columns x0..x1, the grain ring entries moved towards the depth
// times the bilinear paper value at column × grainStep (wrapping around the
// paper): e + (((depth × t − e + 1) × weight) >> 8). A path of
// kShadePathAVX2 (ShadeTermsRow.h) takes eight columns at a time and
// kShadePathAVX512 sixteen, in 32 bits where the depth and weight keep
// every product there; the bits are those of the 64-bit scalar form.
void GrainRow(const CGrainRow& grain, i32* entries, i32 x0, i32 x1, i32 path);

// One layer's cells over a run of the height ring: each entry becomes
// max(thickness × (pa + ((alpha × op × keep) >> 16)), (keep × entry) >> 8),
// the height below kept in keep/256 parts. A path of kShadePathAVX2 takes
// eight cells at a time from the packed ten-byte cells and kShadePathAVX512
// sixteen; the same bits.
void CellHeightRow(const CPaintCell* cells, i32 count, i32* heights, i32 pa, u32 op, i32 keep, i32 path);
// The run without cells: the height below kept in keep/256 parts.
void KeepHeightRow(i32* heights, i32 count, i32 keep, i32 path);
