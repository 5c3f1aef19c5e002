#pragma once

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"

class CImage;

// The display image reduced four times each way for the small-zoom view,
// as exact sums rather than averages: each cell holds, for each of a
// pixel's four bytes, the sum over its 4 × 4 pixels (fewer in the last
// column and row of cells when the image's sides are not multiples of
// four). A block average whose edges fall on multiples of four, or on the
// image's own edge, is then found exactly from a sixteenth of the pixels.
//
// Cells go stale where the display image changes and are summed again in
// chunks of kChunk cells when a view asks for them, so keeping the level
// costs nothing while the view shows a larger zoom.
class CCanvasViewLevel {
public:
    static constexpr i32 kCell = 4;
    static constexpr i32 kChunk = 16;

    // The cells over a rectangle of display pixels need summing again.
    void MarkChanged(const CIntRect& pixels);
    void MarkAllChanged();
    // Brings cells [cx0, cx1) × [cy0, cy1) up to date with the image; false
    // when the level cannot follow it (memory ran out), and then nothing
    // may be read from it.
    bool Refresh(const CImage* image, i32 cx0, i32 cx1, i32 cy0, i32 cy1);
    // A row of cells: four 16-bit sums a cell, in the pixels' byte order.
    const u16* CellRow(i32 cy) const { return sums.data + size_t(cy) * size_t(cellsWide) * 4; }
    i32 CellsWide() const { return cellsWide; }
    i32 CellsHigh() const { return cellsHigh; }
    // Every cell summed one byte at a time, the form the vector sums must
    // match bit for bit.
    bool plainSums { false };

private:
    bool Fit(const CImage* image);
    void SumCells(const CImage* image, i32 cy, i32 cx0, i32 cx1);

    CMemBlockT<u16> sums;
    // One flag per chunk of cells in each row of cells, 1 while stale.
    CMemBlockT<u8> stale;
    const u8* pixels { nullptr };
    i32 width { 0 };
    i32 height { 0 };
    i32 cellsWide { 0 };
    i32 cellsHigh { 0 };
    i32 chunksWide { 0 };
};
