/*
 * Draws a frame by cutting source and destination into matching rectangles and handing each pair
 * to DrawPiece, which makes a navigator for either side and copies, tiles or resamples between
 * them. The three-slice drawer resamples its two ends and then fills the middle; the nine-slice
 * one copies four corners, then fills the edges and the centre. Both stop at the first piece that
 * fails.
 */
#include "Vorlik/Imaging/Images/ImageSlice.h"

#include <algorithm>

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"

namespace {

bool HasNegative(const CIntRect& r)
{
    return r.left < 0 || r.top < 0 || r.right < 0 || r.bottom < 0;
}

enum class PieceKind { Copy, Tile, Stretch, StretchWithBox };

// Draws one piece; a navigator that cannot lock answers `unlocked`.
eResult DrawPiece(CImage* dst, CImage* src, const CIntRect& to, const CIntRect& from, PieceKind kind, eResult unlocked)
{
    CImNav dstNav(dst, &to);
    CImNav srcNav(src, &from);
    if (!dstNav.locked || !srcNav.locked)
        return unlocked;
    switch (kind) {
    case PieceKind::Copy:
        return CopyNav(&dstNav, &srcNav);
    case PieceKind::Tile:
        // Anchor 0 starts the pattern at the piece's own top-left corner, so it begins right where
        // the neighbouring end or corner stops.
        return TileNav(&dstNav, &srcNav, 0);
    case PieceKind::Stretch:
        return ResampleNavBilinear(&dstNav, &srcNav, 0);
    case PieceKind::StretchWithBox:
        return ResampleNavBilinear(&dstNav, &srcNav, 1);
    }
    return eBadParameter;
}

}

eResult StretchThreeSlice(CImage* dst, CImage* src, i32 horizontal, i32 tileMiddle)
{
    if (!dst || !src)
        return eBadParameter;
    const i32 dw = dst->width, dh = dst->height, sw = src->width, sh = src->height;
    // In each pair, element 0 is the source rectangle and element 1 the destination one.
    CIntRect ends[2][2];
    CIntRect middleFrom, middleTo;
    if (horizontal) {
        // A source 30 wide gives ends of 10, but a destination 12 wide limits them to 6, so they
        // meet without overlapping and the middle is empty.
        const i32 e = std::min(dw / 2, sw / 3);
        ends[0][0] = { 0, 0, e, dh };
        ends[0][1] = { 0, 0, e, dh };
        ends[1][0] = { sw - e, 0, sw, dh };
        ends[1][1] = { dw - e, 0, dw, dh };
        middleFrom = { e, 0, sw - e, dh };
        middleTo = { e, 0, dw - e, dh };
    } else {
        const i32 e = std::min(dh / 2, sh / 3);
        ends[0][0] = { 0, 0, dw, e };
        ends[0][1] = { 0, 0, dw, e };
        ends[1][0] = { 0, sh - e, dw, sh };
        ends[1][1] = { 0, dh - e, dw, dh };
        middleFrom = { 0, e, dw, sh - e };
        middleTo = { 0, e, dw, dh - e };
    }
    for (const auto& end : ends) {
        eResult result = DrawPiece(dst, src, end[1], end[0], PieceKind::StretchWithBox, eCreateFailed);
        if (result != eSuccess)
            return result;
    }
    if (HasNegative(middleFrom) || HasNegative(middleTo))
        return eSuccess;
    return DrawPiece(dst, src, middleTo, middleFrom, tileMiddle ? PieceKind::Tile : PieceKind::StretchWithBox, eCreateFailed);
}

eResult StretchNineSlice(CImage* dst, CImage* src, i32 tile)
{
    if (!dst || !src)
        return eBadParameter;
    const i32 dw = dst->width, dh = dst->height, sw = src->width, sh = src->height;
    // Half the destination is the limit, so facing corners cannot overlap: widths 30 and 15 give
    // corners of 7 and a middle 1 wide.
    const i32 cw = std::min(sw / 3, dw / 2);
    const i32 ch = std::min(sh / 3, dh / 2);
    struct Piece {
        CIntRect from, to;
        bool corner;
    };
    // With sw 30 and dw 12, cw is 6: the top edge is taken from source columns 6 to 24, the centre
    // from 10 to 20.
    const Piece pieces[] = {
        { { 0, 0, cw, ch }, { 0, 0, cw, ch }, true },
        { { sw - cw, 0, sw, ch }, { dw - cw, 0, dw, ch }, true },
        { { 0, sh - ch, cw, sh }, { 0, dh - ch, cw, dh }, true },
        { { sw - cw, sh - ch, sw, sh }, { dw - cw, dh - ch, dw, dh }, true },
        { { cw, 0, sw - cw, ch }, { cw, 0, dw - cw, ch }, false },
        { { cw, sh - ch, sw - cw, sh }, { cw, dh - ch, dw - cw, dh }, false },
        { { sw - cw, ch, sw, sh - ch }, { dw - cw, ch, dw, dh - ch }, false },
        { { 0, ch, cw, sh - ch }, { 0, ch, cw, dh - ch }, false },
        // The centre is cut at the thirds of the source, not at the corners.
        { { sw / 3, sh / 3, sw - sw / 3, sh - sh / 3 }, { cw, ch, dw - cw, dh - ch }, false },
    };
    const PieceKind middle = tile ? PieceKind::Tile : PieceKind::Stretch;
    for (const Piece& piece : pieces) {
        if (HasNegative(piece.to))
            continue;
        // Corners have equal source and destination sizes, as CopyNav requires. A navigator that
        // cannot lock answers eBadParameter here, but eCreateFailed in the three-slice drawer.
        eResult result = DrawPiece(dst, src, piece.to, piece.from, piece.corner ? PieceKind::Copy : middle, eBadParameter);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}
