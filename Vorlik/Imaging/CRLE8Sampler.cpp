#include "Vorlik/Imaging/CRLE8Sampler.h"

#include <algorithm>

#include "Vorlik/Imaging/CRLE8.h"

namespace {

// a + floor((b - a) × f / 256), the same mix the 32-bit sampler applies to
// each channel.
inline i32 Mix(i32 a, i32 b, u32 f)
{
    return a + (((b - a) * i32(f)) >> 8);
}

struct Cursor {
    u8** pos;
    u32* literal;
    i32* remaining;
};

void Save(const CRLE8& rle, Cursor c)
{
    *c.pos = rle.pos;
    *c.literal = rle.literal;
    *c.remaining = rle.remaining;
}

void Restore(CRLE8& rle, Cursor c)
{
    rle.pos = *c.pos;
    rle.literal = *c.literal;
    rle.remaining = *c.remaining;
}

// Loads the pixel at column x of row y and its right neighbour (the same
// pixel at or beyond the last column).
void LoadPair(CRLE8& rle, i32 x, i32 y, u8* left, u8* right)
{
    i32 cx = std::clamp(x, 0, rle.width - 1);
    i32 cy = std::clamp(y, 0, rle.height - 1);
    rle.SetCursor(u32(cx), cy);
    *left = rle.ReadNext();
    *right = (x >= 0 && x < rle.width - 1) ? rle.ReadNext() : *left;
}

}

void CRLE8Sampler::Start(i32 column, i32 row0, i32 row1)
{
    LoadPair(*rle, column, row0, &tl, &tr);
    Save(*rle, { &pos0, &literal0, &remaining0 });
    LoadPair(*rle, column, row1, &bl, &br);
    Save(*rle, { &pos1, &literal1, &remaining1 });
    x = column;
    y0 = row0;
    y1 = row1;
}

u8 CRLE8Sampler::Sample(i32 column, u32 fx, u32 fy)
{
    if (column == x + 1) {
        tl = tr;
        bl = br;
        if (column < rle->width - 1) {
            Restore(*rle, { &pos0, &literal0, &remaining0 });
            tr = rle->ReadNext();
            Save(*rle, { &pos0, &literal0, &remaining0 });
            Restore(*rle, { &pos1, &literal1, &remaining1 });
            br = rle->ReadNext();
            Save(*rle, { &pos1, &literal1, &remaining1 });
        }
    } else if (column != x) {
        Start(column, y0, y1);
    }
    x = column;
    i32 top = Mix(tl, tr, fx);
    i32 bottom = Mix(bl, br, fx);
    return u8(Mix(top, bottom, fy));
}
