#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

class CPaintCellNav;
class CImNav;

// Bulk fills and copies between navigators and 32-bit images. A cell made
// from a pixel takes the pixel as its colour and nothing else. Missing
// source cells read as empty cells; writes follow CPaintCellNav::SetCell, so
// empty values never make tiles.

// Over the smaller of the two widths and heights.
eResult CopyCells(CPaintCellNav& destination, CPaintCellNav& source);
void FillCells(CPaintCellNav& destination, const CPaintCell& value);
void CopyImageToCells(CPaintCellNav& destination, const CImNav& image);
// The image repeated with wrap-around over the whole rect; anchor 0 top
// left, 1 top right, 2 bottom left, 3 bottom right, 4 centred.
void FillCellsTiled(CPaintCellNav& destination, const CImNav& image, i32 anchor);
// The image rescaled to the rect: bilinear while both 16.16 steps stay
// below 2.0, else a box average weighted by alpha.
void ScaleImageToCells(CPaintCellNav& destination, const CImNav& image);
// Every channel of the source rect rescaled into the destination rect;
// `linear` takes the fractions as they are, else smoothstepped.
eResult ScaleCells(CPaintCellNav& destination, CPaintCellNav& source, bool linear);
