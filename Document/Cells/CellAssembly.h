#pragma once

#include "Vorlik/Core/Types.h"

// Ten-byte paint cells put together from their five channels' values, each
// channel's values side by side at its own width (colours u32, thickness
// and wetness u16, gloss and value level u8): the layer reader's last step.

// Which way AssembleCells goes: plain C++, or eight cells a step through
// SSSE3 byte shuffles, sixteen through AVX2's, thirty-two through
// AVX-512BW's (a group of eight cells in each 128-bit lane). Every path
// gives the same bytes; each wider one does its last cells by the next
// narrower one.
enum eCellAssemblyPath : i32 {
    kCellAssemblyPlain = 0,
    kCellAssemblySSSE3 = 1,
    kCellAssemblyAVX2 = 2,
    kCellAssemblyAVX512 = 3,
};

// Whether this processor can take the path.
bool CellAssemblyPathRuns(eCellAssemblyPath path);
// The fastest path this processor has.
eCellAssemblyPath BestCellAssemblyPath();

// n cells at out (n × 10 bytes) from the channels' values.
void AssembleCells(u8* out, const u8* colour, const u8* thickness, const u8* wetness, const u8* gloss,
    const u8* level, i32 n, eCellAssemblyPath path);
