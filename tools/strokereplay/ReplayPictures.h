#pragma once

#include <string>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CImage;
class CPaintCellMap;

// FNV-1a over every cell of the map, row by row, ten bytes a cell, a cell
// without a tile counted as zeros: equal hashes, equal cells.
u64 HashCells(const CPaintCellMap& map);

// The cells' colour (straight alpha), thickness (a quarter per grey level,
// 255 and over white) and wetness (its high byte) as pictures.
eResult ColourPicture(const CPaintCellMap& map, CImage* out);
eResult ThicknessPicture(const CPaintCellMap& map, CImage* out);
eResult WetnessPicture(const CPaintCellMap& map, CImage* out);

// The four pictures two by two on grey, 8 pixels apart, the colour over
// white: colour, lit / thickness, wetness.
eResult ContactSheet(const CImage* pictures[4], CImage* out);

// The cells as a script reads them: the width and height as two 32-bit
// words, then every cell row by row in its ten stored bytes (colour,
// thickness, wetness, gloss, level; little-endian), a cell without a tile
// as zeros. 16 when the file cannot be written.
eResult WriteCells(const CPaintCellMap& map, const std::string& path);

// Lays cells in that form on the map, which must have their size: 16 when
// the file cannot be read, 17 when it is not cells of the map's size.
eResult ReadCells(CPaintCellMap* map, const std::string& path);

// 16 when the file cannot be written.
eResult WritePng(CImage* image, const std::string& path);
