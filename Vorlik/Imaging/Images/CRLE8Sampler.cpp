#include "Vorlik/Imaging/Images/CRLE8Sampler.h"

#include "Vorlik/Imaging/Images/CRLE8.h"

namespace {

// a + floor((b - a) × f / 256), the same mix the 32-bit sampler applies to
// each channel.
inline i32 Mix(i32 a, i32 b, u32 f)
{
    return a + (((b - a) * i32(f)) >> 8);
}

}

u8 CRLE8Sampler::Sample(i32 column, u32 fx, u32 fy)
{
    MoveTo(column);
    i32 top = Mix(tl, tr, fx);
    i32 bottom = Mix(bl, br, fx);
    return u8(Mix(top, bottom, fy));
}
