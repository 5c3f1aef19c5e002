#pragma once

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CImNav;
class CImage;

// In-place blurs of 32-bit pixel words. A fractional radius becomes a
// power-of-two step plus a fraction; every line (row or column) gets one
// three-tap pass at that step, weighted by the fraction, then exact
// (1, 2, 1)/4 passes at half the step, a quarter, ... down to 1. Together
// they make a triangle filter whose width follows the radius continuously,
// at a cost that grows with the logarithm of the radius.
//
// What a word holds differs by family:
//   Pairs  - two independent 16-bit channels (high and low half).
//   Half   - one 16-bit channel in the half chosen by `high` (non-zero: the
//            high half); the other half stays bit for bit.
//   RGB / ARGB - ordinary 8-bit channels, spread into 16-bit pairs in a
//            scratch image; RGB leaves alpha untouched.
//   Words  - one unsigned 32-bit number per word.
//
// Every blur answers 1 when it has done its work or had nothing to do (a
// radius below 0.000001, or not a number), and 0 when it could not start:
// the navigator is not locked, or there is no memory for the scratch image.
// The Image forms build a navigator over the image (or over rect) and call
// the Nav form; they answer 0 when the image cannot be locked.

// The blur parameters a radius maps to.
struct BlurParams {
    u32 valid;       // 0: the radius is too small (or not a number) to blur
    f32 radius;      // the mapped radius: r at 1 and above, else r / 2 + 1/2
    i32 level;       // L, the number of (1, 2, 1) passes
    u32 step;        // 2^L, the distance of the fractional pass
    u32 weight;      // the fractional pass's outer weight in 1/65536, 0..16383
    u32 middle;      // its middle weight, 65536 - 2 × weight
    f32 weightF;     // the same weights for the word layout
    f32 middleF;
};

BlurParams ComputeBlurParams(f32 radius);

// The passes work many lines together: rows in blocks of adjacent words
// whose chains advance side by side, columns a whole row at a time. false
// makes them walk one chain at a time (columns in groups of eight), the
// plain form the fast one is tested against. Both give the same bits.
extern bool gBlurLinesTogether;

i32 BlurNavPairsVertical(CImNav* nav, f32 radius);
i32 BlurNavPairsHorizontal(CImNav* nav, f32 radius);
i32 BlurNavPairs(CImNav* nav, f32 radius);
i32 BlurNavHalfVertical(CImNav* nav, f32 radius, i32 high);
i32 BlurNavHalfHorizontal(CImNav* nav, f32 radius, i32 high);
i32 BlurNavHalf(CImNav* nav, f32 radius, i32 high);
i32 BlurNavRGBVertical(CImNav* nav, f32 radius);
i32 BlurNavRGBHorizontal(CImNav* nav, f32 radius);
i32 BlurNavRGB(CImNav* nav, f32 radius);
i32 BlurNavARGBVertical(CImNav* nav, f32 radius);
i32 BlurNavARGBHorizontal(CImNav* nav, f32 radius);
i32 BlurNavARGB(CImNav* nav, f32 radius);

i32 BlurImagePairsVertical(CImage* image, f32 radius);
i32 BlurImagePairsHorizontal(CImage* image, f32 radius);
i32 BlurImagePairs(CImage* image, f32 radius);
i32 BlurImageHalfVertical(CImage* image, f32 radius, i32 high);
i32 BlurImageHalfHorizontal(CImage* image, f32 radius, i32 high);
i32 BlurImageHalf(CImage* image, f32 radius, i32 high);
i32 BlurImageRGBVertical(CImage* image, f32 radius, const CIntRect* rect);
i32 BlurImageRGBHorizontal(CImage* image, f32 radius, const CIntRect* rect);
i32 BlurImageRGB(CImage* image, f32 radius, const CIntRect* rect);
i32 BlurImageARGBVertical(CImage* image, f32 radius, const CIntRect* rect);
i32 BlurImageARGBHorizontal(CImage* image, f32 radius, const CIntRect* rect);
i32 BlurImageARGB(CImage* image, f32 radius, const CIntRect* rect);
i32 BlurImageWordsHorizontal(CImage* image, f32 radius);
i32 BlurImageWordsVertical(CImage* image, f32 radius);
i32 BlurImageWords(CImage* image, f32 radius);

// Prepare an image for the half layout: every word w becomes
// (w & 0xFFFF0000) | (w >> 16), or (w & 0xFFFF) | (w << 16). They answer 0,
// or 5 when the image is held run-length coded or cannot be locked.
eResult CopyHighHalfToLow(CImage* image);
eResult CopyLowHalfToHigh(CImage* image);
