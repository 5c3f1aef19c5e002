#include "Vorlik/Imaging/Images/CRLESamplerT.h"

#include <algorithm>

#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/CRLE8.h"

template<typename TRle, typename TValue>
void CRLESamplerT<TRle, TValue>::Start(i32 column, i32 row0, i32 row1)
{
    LoadPair(column, row0, &tl, &tr);
    Save(&pos0, &literal0, &remaining0);
    LoadPair(column, row1, &bl, &br);
    Save(&pos1, &literal1, &remaining1);
    x = column;
    y0 = row0;
    y1 = row1;
}

// Loads the pixel at the column and row and its right neighbour (the same
// pixel when the column is at or beyond either edge).
template<typename TRle, typename TValue>
void CRLESamplerT<TRle, TValue>::LoadPair(i32 column, i32 row, TValue* left, TValue* right)
{
    i32 cx = std::clamp(column, 0, rle->width - 1);
    i32 cy = std::clamp(row, 0, rle->height - 1);
    rle->SetCursor(u32(cx), cy);
    *left = rle->ReadNext();
    *right = (column >= 0 && column < rle->width - 1) ? rle->ReadNext() : *left;
}

template class CRLESamplerT<CRLE, CPixel>;
template class CRLESamplerT<CRLE8, u8>;
