#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CImNavBase;
class CImNav;
class CImageBase;
class CImage;

// Scaling in 16.16 fixed point: step = source size × 65536 / destination
// size (in 64 bits, so sources of any size work), 8-bit fractions, and the
// grey rules of the copies for depth changes (32-bit to 8-bit takes
// (r + g + b) / 3, 8-bit to 32-bit the opaque grey). Navigators of 8 and 32
// bits combine freely; other depths, missing or unlocked navigators and
// empty sources under a non-empty destination answer 6. An empty
// destination answers 0.

// Area average; every destination pixel must cover at least one source
// pixel, so a box asked to enlarge in either direction answers 6.
eResult ResampleNavBox(CImNavBase* dst, const CImNavBase* src);
eResult ResampleNavNearest(CImNavBase* dst, const CImNavBase* src);
// allowBox hands a reduction of 2 or more in both directions to the box.
eResult ResampleNavBilinear(CImNavBase* dst, const CImNavBase* src, u32 allowBox);

// 32-bit only: the sample is composited over the destination.
eResult ResampleNavOver(CImNav* dst, const CImNav* src);
eResult ResampleImageOver(CImage* dst, CImage* src);
// 32-bit only: transparent samples lend no colour to their neighbours.
eResult ResampleNavBilinearAlpha(CImNav* dst, const CImNav* src);
eResult ResampleImageBilinearAlpha(CImage* dst, CImage* src);

// The source read straight from its run-length copy (it must be compressed).
eResult ResampleRLENearest(CImNavBase* dst, CImageBase* src);
eResult ResampleRLEBox(CImNavBase* dst, CImageBase* src);
eResult ResampleRLEBilinear(CImNavBase* dst, CImageBase* src, u32 allowBox);

// Whole images; a compressed source is read through its run-length copy and
// a compressed destination is compressed again afterwards.
eResult ScaleImage(CImageBase* dst, CImageBase* src, u32 allowBox);
eResult ScaleImageNearest(CImageBase* dst, CImageBase* src);
