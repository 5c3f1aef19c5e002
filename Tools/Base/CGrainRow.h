#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Images/CImNav8.h"

// The paper grain under one row of cells, as a cell call receives it: the
// paper's two rows and the vertical fraction are the same for every cell of
// the row, so only the column part of the bilinear sample is left per cell.
// Gives exactly the per-cell sample's answers.
class CGrainRow {
public:
    CGrainRow() = default;
    // gy: the row's paper position, 16.16, already within the paper.
    // Inline, so that a row built into a larger record is written there
    // directly rather than copied from a temporary just written.
    CGrainRow(const CImNav8* paper, i32 grainDepth, i64 gy)
        : row(paper->Row8(i32(gy >> 16)))
        , next(paper->Row8(i32(gy >> 16) + 1 < paper->height ? i32(gy >> 16) + 1 : 0))
        , fy(i32((gy >> 8) & 255))
        , width(paper->width)
        , strength(grainDepth)
    {
    }

    // The grain at paper column position gx (16.16, within the paper).
    i32 At(i64 gx) const
    {
        i32 k = i32(gx >> 16);
        i32 k1 = k + 1 < width ? k + 1 : 0;
        i32 fx = i32((gx >> 8) & 255);
        i32 top = row[k] + (((row[k1] - row[k]) * fx) >> 8);
        i32 bottom = next[k] + (((next[k1] - next[k]) * fx) >> 8);
        i32 q = (top + (((bottom - top) * fy) >> 8)) & 255;
        return strength < 0 ? ((q - 255) * strength) >> 8 : (q * strength) >> 8;
    }

    // The grains of `count` cells from paper position gx on, stepping by
    // `step` and wrapping at `paperWidth` (the paper's width × 65536) per
    // cell, eight at a time where the processor can. grains holds `room`
    // entries (at least count); the wide form may write the grains of the
    // cells after the count there, up to the next multiple of eight.
    void Fill(i64 gx, i64 step, i64 paperWidth, i32* grains, i32 count, i32 room) const;

    // value brought within 0..size − 1 (0 for a size of 0 or less), the
    // same as the remainder taken toward minus infinity; without a division
    // when it lies within one size of that range.
    static i64 Wrap(i64 value, i64 size)
    {
        if (size <= 0)
            return 0;
        if (value >= 0) {
            if (value < size)
                return value;
            if (value - size < size)
                return value - size;
        } else if (value >= -size)
            return value + size;
        i64 r = value % size;
        return r < 0 ? r + size : r;
    }

    // Whether Fill may take eight cells at a time on this processor; tests
    // turn it off to hold the wide form to the one-at-a-time one.
    static bool WideAvailable();
    static bool allowWide;

private:
    const u8* row { nullptr };
    const u8* next { nullptr };
    i32 fy { 0 };
    i32 width { 0 };
    i32 strength { 0 };
};
