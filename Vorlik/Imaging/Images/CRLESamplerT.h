#pragma once

#include "Vorlik/Core/Types.h"

// Reads a run-length image along a pair of rows for bilinear resampling,
// keeping one cursor per row so that a walk across the row pair never seeks
// again. Rows and columns outside the image are clamped to its edge. The
// user stores the image and calls Start before the first Sample; each depth
// mixes the four corners its own way.
//
// The image's single cursor is shared by both rows, so each row's place is
// saved after every read and put back before the next.
template<typename TRle, typename TValue>
class CRLESamplerT {
public:
    void Start(i32 x, i32 y0, i32 y1);

    TRle* rle { nullptr };
    TValue* pos0 { nullptr };
    TValue* pos1 { nullptr };
    u32 literal0 { 0 };
    u32 literal1 { 0 };
    i32 remaining0 { 0 };
    i32 remaining1 { 0 };
    i32 x { 0 };
    i32 y0 { 0 };
    i32 y1 { 0 };
    TValue tl { 0 };
    TValue tr { 0 };
    TValue bl { 0 };
    TValue br { 0 };

protected:
    // Brings the corners to column: one step right reads on along both rows,
    // any other move seeks afresh. The seek stays out of line, so that the
    // step, taken for nearly every sample, costs no more than it must.
    void MoveTo(i32 column)
    {
        if (column == x + 1) {
            tl = tr;
            bl = br;
            if (column < rle->width - 1) {
                tr = ReadOn(&pos0, &literal0, &remaining0);
                br = ReadOn(&pos1, &literal1, &remaining1);
            }
        } else if (column != x) {
            Start(column, y0, y1);
        }
        x = column;
    }

private:
    void Save(TValue** pos, u32* literal, i32* remaining) const
    {
        *pos = rle->pos;
        *literal = rle->literal;
        *remaining = rle->remaining;
    }

    TValue ReadOn(TValue** pos, u32* literal, i32* remaining)
    {
        rle->pos = *pos;
        rle->literal = *literal;
        rle->remaining = *remaining;
        TValue value = rle->ReadNext();
        Save(pos, literal, remaining);
        return value;
    }

    void LoadPair(i32 column, i32 row, TValue* left, TValue* right);
};
