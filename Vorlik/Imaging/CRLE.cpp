/*
 * Run-length codes 32-bit pixels into one block of 32-bit words. An encoded block opens with one
 * word per row, the index where that row's runs start; a run is a header word followed by one
 * pixel to repeat or by its literal pixels. EncodeNav estimates the size, reserves it, and lets
 * EncodeRuns fill it, or stores the pixels plainly when runs would save too little. SetCursor then
 * finds a position in either form.
 */
#include "Vorlik/Imaging/CRLE.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Vorlik/Imaging/CImNav.h"
#include "Vorlik/Imaging/CImage.h"
#include "Vorlik/Imaging/RLERuns.h"

namespace {

// Transparent pixels pair whatever their colour; visible ones only when
// all 32 bits agree.
inline bool Pairs(CPixel a, CPixel b)
{
    if (PixelAlpha(a) == 0)
        return PixelAlpha(b) == 0;
    return a == b;
}

}

CRLE::CRLE()
    : CMemBlockT<CPixel>(0, false)
{
}

CRLE::~CRLE() = default;

void CRLE::SetCursor(u32 x, i32 y)
{
    if (width <= 0 || height <= 0 || !data)
        return;
    x = std::min<u32>(x, u32(width - 1));
    y = std::clamp(y, 0, height - 1);
    if (!encoded) {
        pos = data + i64(y) * width + x;
        return;
    }
    CPixel* run = data + data[y];
    u32 passed = 0;
    // The walk ends because x was brought below the width and a row's runs add up to that width.
    // With a repeat of 5 and then a literal of 4, x = 7 falls in the second run: 2 pixels remain
    // and pos is 2 past its first pixel.
    for (;;) {
        u32 n = *run & 0x7FFFFFFF;
        bool isLiteral = (*run >> 31) != 0;
        if (x < passed + n) {
            remaining = i32(n - (x - passed));
            literal = isLiteral;
            pos = isLiteral ? run + 1 + (x - passed) : run + 1;
            return;
        }
        passed += n;
        run += isLiteral ? 1 + n : 2;
    }
}

i64 CRLE::EstimateSize(const CImNav& nav)
{
    i64 plain = i64(nav.width) * nav.height;
    // Small images answer their plain size, which makes the callers keep them uncompressed.
    if (nav.width < 9 || nav.height < 9)
        return plain;
    i64 limit = plain - 10;
    // Starts with the row table. A 20 by 10 image whose rows are one repeat run each comes to 10 +
    // 10 * 2 = 30, answered as 31 against 200 plain pixels.
    i64 size = nav.height;
    for (i32 y = 0; y < nav.height && size < limit; ++y) {
        const CPixel* row = nav.Row32(y);
        SplitRowIntoRuns(nav.width, INT32_MAX,
            [row](i32 a, i32 b) { return Pairs(row[a], row[b]); },
            [&size, limit](bool repeat, i32, i32 length) {
                size += repeat ? 2 : 1 + length;
                // Answering false stops the splitting early, once runs can no longer pay off.
                return size < limit;
            });
    }
    return size >= limit ? plain : size + 1;
}

i32 CRLE::EstimateNav(const CImNav& nav)
{
    return i32(EstimateSize(nav));
}

i32 CRLE::Estimate(const CImage& image)
{
    CImNav nav(const_cast<CImage*>(&image));
    // An image that cannot be locked answers its plain size.
    if (!nav.locked)
        return i32(i64(image.width) * image.height);
    return EstimateNav(nav);
}

eResult CRLE::EncodeRuns(const CImNav& nav)
{
    if (!nav.locked)
        return eBadParameter;
    // The block must already have its size; its count is the room the runs may fill.
    i64 size = count;
    i64 at = nav.height;
    if (at > size)
        return eBadParameter;
    bool fits = true;
    for (i32 y = 0; y < nav.height && fits; ++y) {
        data[y] = u32(at);
        const CPixel* row = nav.Row32(y);
        SplitRowIntoRuns(nav.width, INT32_MAX,
            [row](i32 a, i32 b) { return Pairs(row[a], row[b]); },
            [&](bool repeat, i32 first, i32 length) {
                i64 need = repeat ? 2 : 1 + length;
                if (at + need > size) {
                    fits = false;
                    return false;
                }
                if (repeat) {
                    data[at] = u32(length);
                    // The first pixel stands for the whole run, so transparent pixels of differing
                    // colours come back with that one's colour.
                    data[at + 1] = row[first];
                } else {
                    // The top bit marks a literal run and leaves 31 bits for the length, enough
                    // for any row.
                    data[at] = u32(length) | 0x80000000u;
                    memcpy(data + at + 1, row + first, size_t(length) * sizeof(CPixel));
                }
                at += need;
                return true;
            });
    }
    if (!fits)
        return eBadParameter;
    encoded = 1;
    return eSuccess;
}

eResult CRLE::EncodeNav(const CImNav& nav)
{
    if (!nav.locked)
        return eOutOfMemory;
    i64 plain = i64(nav.width) * nav.height;
    i64 estimate = EstimateSize(nav);
    // A tie goes to the plain form, which is read without walking runs.
    if (FourFifthsOf(plain) <= estimate) {
        if (!SetSize(i32(plain), true))
            return eOutOfMemory;
        encoded = 0;
        for (i32 y = 0; y < nav.height; ++y)
            memcpy(data + i64(y) * nav.width, nav.Row32(y), size_t(nav.width) * sizeof(CPixel));
    } else {
        if (!SetSize(i32(estimate), true))
            return eOutOfMemory;
        encoded = 0;
        eResult result = EncodeRuns(nav);
        if (result != eSuccess)
            return result;
    }
    // Set once the data is complete, since SetCursor bounds positions by them.
    width = nav.width;
    height = nav.height;
    return eSuccess;
}

eResult CRLE::Encode(const CImage& image)
{
    CImNav nav(const_cast<CImage*>(&image));
    if (!nav.locked)
        return eOutOfMemory;
    return EncodeNav(nav);
}
