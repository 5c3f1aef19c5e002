#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CImNavBase;
class CImNav;
class CImNav8;
class CImageBase;
class CImage;
class CImage8;

// Pixel moves between navigators and whole images. The navigator written is
// always the first argument. Missing or unlocked navigators answer 6, an
// empty destination answers 0 with nothing written, and navigators whose
// sizes or depths must match but do not answer 6.

// Grey v becomes the opaque 0xFFvvvvvv; ARGB becomes (r + g + b) / 3.
eResult CopyGreyNavToARGB(CImNav* dst, const CImNav8* src);
eResult CopyARGBNavToGrey(CImNav8* dst, const CImNav* src);

// Fills dst by repeating src from a start column and row fixed by the anchor:
// 0 the top-left corner, 1 right, 2 bottom, 3 bottom-right, 4 centred (the
// two depths centre differently). Other anchors, and an empty source under a
// non-empty destination, answer 6.
eResult TileNav8(CImNav8* dst, const CImNav8* src, i32 anchor);
eResult TileNav(CImNav* dst, const CImNav* src, i32 anchor);
eResult TileImage8(CImage8* dst, CImage8* src, i32 anchor);
eResult TileImage(CImage* dst, CImage* src, i32 anchor);

// Decodes a compressed image's run-length copy into dst, counting rows and
// columns from the image's origin. dst must have the image's depth and lie
// within its size.
eResult DecompressToNav(CImNavBase* dst, CImageBase* src);

// Row copies of equal-sized navigators of one depth. CopyNav also copes with
// two navigators on the same image that overlap.
eResult CopyNavRows(CImNavBase* dst, const CImNavBase* src);
eResult CopyNav(CImNavBase* dst, const CImNavBase* src);

// Copies src into dst's top-left corner over their common size; either may
// be compressed, and a compressed dst is compressed again afterwards.
eResult CopyImage(CImageBase* dst, CImageBase* src);

// Rolls the pixels in place: afterwards pixel (c, r) holds what pixel
// ((c - offset.x) mod width, (r - offset.y) mod height) held.
eResult ScrollNavWrap(CImNavBase* nav, const CIntPoint* offset);
