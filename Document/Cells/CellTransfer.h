#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

class CPaintCellNav;
class CImNav;

// Bulk fills and copies between navigators and 32-bit images. A cell made
// from a pixel takes the pixel as its colour and nothing else. Missing
// source cells read as empty cells; writes follow CPaintCellNav::SetCell, so
// empty values never make tiles. Each answers 0, or 5 at the end of the
// first row where a tile the destination needed could not be made: the
// rows before it are written, the rest are not.

// Over the smaller of the two widths and heights.
eResult CopyCells(CPaintCellNav& destination, CPaintCellNav& source);
eResult FillCells(CPaintCellNav& destination, const CPaintCell& value);
eResult CopyImageToCells(CPaintCellNav& destination, const CImNav& image);
// The image repeated with wrap-around over the whole rect; anchor 0 top
// left, 1 top right, 2 bottom left, 3 bottom right, 4 centred.
eResult FillCellsTiled(CPaintCellNav& destination, const CImNav& image, i32 anchor);
// The image rescaled to the rect: bilinear while both 16.16 steps stay
// below 2.0, else a box average weighted by alpha.
eResult ScaleImageToCells(CPaintCellNav& destination, const CImNav& image);
// Every channel of the source rect rescaled into the destination rect;
// `linear` takes the fractions as they are, else smoothstepped.
eResult ScaleCells(CPaintCellNav& destination, CPaintCellNav& source, bool linear);
