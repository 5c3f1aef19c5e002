#pragma once

#include <string>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

class vCMemFile;

namespace cell_fixtures {

// Paints rectangles of flat and noisy cells over about `coverage` of the
// map (0..1), so channels have long runs, literal stretches, transparent
// cells with stray RGB, and cells that carry only thickness or gloss.
void PaintPatches(CPaintCellMap& map, u32 seed, double coverage);

// Every cell random, a third of the colours transparent with their RGB
// left in; with fewValues every cell one of a few values instead, so runs
// of every length start and end anywhere; with colourOnly random colours
// over flat other channels (the colour goes raw early while the others
// stay run-length coded).
void PaintRandomCells(CPaintCellMap& map, u32 seed, bool fewValues, bool colourOnly = false);

// Opaque enough paint on every cell, different for every seed, as a layer
// holds after painting: what an undo must keep or put back exactly.
void FillMapPaint(CPaintCellMap& map, u32 seed);

// Every cell of the map, row by row, read through a read-only walk
// (missing cells as zero), as the ten-byte records a channel block takes.
std::vector<u8> DumpCells(const CPaintCellMap& map);

// The data of a memory stream.
std::vector<u8> StreamBytes(vCMemFile& stream);
// A memory stream holding the bytes, positioned at its start.
void FillStream(vCMemFile& stream, const std::vector<u8>& bytes);

// The path of a script beside the tests.
std::string SupportScript(const std::string& name);

// Runs the independent channel coder on the cells; the block it writes.
std::vector<u8> OracleEncode(const std::vector<u8>& cells, i32 width, i32 height, i32 channel);
// Decodes a block with the independent coder: one u32 per cell.
std::vector<u32> OracleDecode(const std::vector<u8>& block);

bool SameCell(const CPaintCell& a, const CPaintCell& b);

}
