#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Imaging/Images/CRLEBaseT.h"

class CImage;
class CImNav;

// A 32-bit image held run-length coded, or plain when runs would not save a
// fifth of the size.
//
// Run form, in 32-bit elements: a row table of height element indexes, then
// each row's runs: a header n (2..width) and one pixel for a repeat, or
// m + 0x80000000 and m pixels for a literal; one spare 0 element ends the
// data. Fully transparent pixels pair whatever their colour bytes, so a
// transparent run keeps the colour of its first pixel.
class CRLE : public CRLEBaseT<CPixel> {
public:
    CRLE();
    ~CRLE() override;

    static i32 EstimateNav(const CImNav& nav);
    static i32 Estimate(const CImage& image);

    eResult EncodeNav(const CImNav& nav);
    // A known estimate (Estimate's answer for the image) is not worked out
    // again.
    eResult Encode(const CImage& image, i64 knownEstimate = -1);
    eResult EncodeRuns(const CImNav& nav);
};
