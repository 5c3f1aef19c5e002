/*
 * Puts the cursor on one pixel so that ReadNext can walk on from there. Plain data is indexed
 * directly; run data is entered at the row's start and its runs are stepped over.
 */
#include "Vorlik/Imaging/Images/CRLEBaseT.h"

#include <algorithm>

#include "Vorlik/Imaging/Pixels/CPixel.h"

template<typename T>
void CRLEBaseT<T>::SetCursor(u32 x, i32 y)
{
    // Out-of-range positions are a caller's mistake; they are brought onto
    // the image rather than read outside the data.
    if (width <= 0 || height <= 0 || !this->data)
        return;
    x = std::min<u32>(x, u32(width - 1));
    y = std::clamp(y, 0, height - 1);
    if (!encoded) {
        pos = this->data + i64(y) * width + x;
        return;
    }
    T* run = this->data + RowStart(y);
    u32 passed = 0;
    for (;;) {
        u32 n = *run & kLengthMask;
        bool isLiteral = (*run & kLiteralFlag) != 0;
        if (x < passed + n) {
            // The pixel under the cursor counts too: x 5 in a run covering 3 to 8 leaves 4.
            remaining = i32(n - (x - passed));
            literal = isLiteral;
            pos = isLiteral ? run + 1 + (x - passed) : run + 1;
            return;
        }
        passed += n;
        run += isLiteral ? 1 + n : 2;
    }
}

template class CRLEBaseT<CPixel>;
template class CRLEBaseT<u8>;
