/*
 * Copies, tiles, converts, decodes and rolls pixels, nearly all of it row by row through the
 * navigators' Row. The navigator functions check locks and sizes first, then move whole rows where
 * they can. The whole-image functions are wrappers: tiling goes through WithWholeNavs to the tiler
 * of the right depth, while CopyImage works inside EditDecompressed and chooses between
 * DecompressToNav and CopyNav. CopyNav and ScrollNavWrap work within a single image, so the order
 * in which they visit rows decides whether a row is read before it is overwritten.
 */
#include "Vorlik/Imaging/Images/ImageCopy.h"

#include <cstring>
#include <algorithm>
#include <numeric>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Images/CRLE8.h"
#include "Vorlik/Imaging/Images/WholeImageEdit.h"

namespace {

bool Usable(const CImNavBase* nav)
{
    return nav && nav->locked;
}

// Reads through nav unchecked, so callers test for null first.
bool Empty(const CImNavBase* nav)
{
    return nav->width == 0 || nav->height == 0;
}

// a mod m brought into 0..m-1.
i64 Wrap(i64 a, i64 m)
{
    // The remainder takes the sign of a: -3 mod 10 comes out as -3 and is brought to 7.
    i64 r = a % m;
    return r < 0 ? r + m : r;
}

// Start column (or row) of the tiling for a destination extent d and a
// source extent s.
bool TileStart(i32 anchor, bool centredFromOverhang, i64 d, i64 s, bool alongX, i64* start)
{
    bool fromFar;
    switch (anchor) {
    case 0:
        *start = 0;
        return true;
    // Anchor 1 applies the remainder formula below to columns only and anchor 2 to rows only; the
    // other axis starts at 0.
    case 1:
        fromFar = alongX;
        break;
    case 2:
        fromFar = !alongX;
        break;
    case 3:
        fromFar = true;
        break;
    case 4:
        // Wrap is needed when the destination is the smaller: d 3 and s 10 give (3 - 10) / 2 = -3,
        // so 9 + 3 = 12, which wraps to 2.
        if (centredFromOverhang)
            *start = Wrap(s - 1 - ((d - s) / 2) % s, s);
        else
            *start = s - 1 - (d % s) / 2;
        return true;
    default:
        return false;
    }
    *start = fromFar ? s - 1 - (d % s) : 0;
    return true;
}

eResult Tile(CImNavBase* dst, const CImNavBase* src, i32 anchor, bool centredFromOverhang)
{
    if (!Usable(dst) || !Usable(src))
        return eBadParameter;
    if (anchor < 0 || anchor > 4)
        return eBadParameter;
    if (Empty(dst))
        return eSuccess;
    // The source extents are divisors in TileStart and Wrap, so an empty source has to be refused
    // before them.
    if (Empty(src) || dst->bytesPerPixel != src->bytesPerPixel)
        return eBadParameter;
    i64 sw = src->width, sh = src->height;
    i64 x0 = 0, y0 = 0;
    // The anchor was checked above, so TileStart cannot answer false here.
    TileStart(anchor, centredFromOverhang, dst->width, sw, true, &x0);
    TileStart(anchor, centredFromOverhang, dst->height, sh, false, &y0);
    x0 = Wrap(x0, sw);
    y0 = Wrap(y0, sh);
    const size_t bpp = size_t(dst->bytesPerPixel);
    i64 sr = y0;
    for (i32 r = 0; r < dst->height; ++r) {
        u8* out = dst->Row(r);
        const u8* in = src->Row(i32(sr));
        // Whole stretches of the source row at a time: from the start column
        // to the row's end, then from column 0.
        i64 c = 0;
        i64 sc = x0;
        // A source 4 wide, entered at column 3, fills 10 columns in runs of 1, 4, 4 and 1.
        while (c < dst->width) {
            i64 run = std::min<i64>(sw - sc, dst->width - c);
            memcpy(out + c * bpp, in + sc * bpp, size_t(run) * bpp);
            c += run;
            sc = 0;
        }
        if (++sr == sh)
            sr = 0;
    }
    return eSuccess;
}

template<typename TNav>
eResult TileWholeImage(CImageBase* dst, CImageBase* src, i32 anchor, eResult (*tile)(TNav*, const TNav*, i32))
{
    return WithWholeNavs<TNav>(dst, src, [&](TNav* dstNav, const TNav* srcNav) { return tile(dstNav, srcNav, anchor); });
}

// One depth's pixels turned into the other's, row by row; the navigators
// must match in size.
template<typename Out, typename In, typename Convert>
eResult ConvertRows(CImNavBase* dst, const CImNavBase* src, Convert convert)
{
    if (!Usable(dst) || !Usable(src))
        return eBadParameter;
    if (Empty(dst))
        return eSuccess;
    if (dst->height != src->height || dst->width != src->width)
        return eBadParameter;
    for (i32 y = 0; y < dst->height; ++y) {
        Out* out = reinterpret_cast<Out*>(dst->Row(y));
        const In* in = reinterpret_cast<const In*>(src->Row(y));
        for (i32 x = 0; x < dst->width; ++x)
            out[x] = convert(in[x]);
    }
    return eSuccess;
}

template<typename TRle>
void DecodeRows(CImNavBase* dst, TRle* rle)
{
    const i32 bpp = dst->bytesPerPixel;
    for (i32 y = 0; y < dst->height; ++y) {
        // Each row seeks afresh, because dst may be narrower than the image and reading on would
        // then continue in the same image row.
        rle->SetCursor(0, y);
        u8* row = dst->Row(y);
        for (i32 x = 0; x < dst->width; ++x) {
            auto value = rle->ReadNext();
            memcpy(row + ptrdiff_t(x) * bpp, &value, sizeof(value));
        }
    }
}

// Row r receives src row `from`, rotated right by dx columns.
void CopyRowRotated(u8* to, const u8* from, size_t widthBytes, size_t shiftBytes)
{
    // Five pixels ABCDE shifted by two become DEABC. Both parts use memcpy, so the two rows must
    // not overlap.
    memcpy(to + shiftBytes, from, widthBytes - shiftBytes);
    memcpy(to, from + widthBytes - shiftBytes, shiftBytes);
}

eResult RotateRowsInPlace(CImNavBase* nav, i64 dx)
{
    const size_t bpp = size_t(nav->bytesPerPixel);
    const size_t widthBytes = size_t(nav->width) * bpp;
    const size_t shift = size_t(dx) * bpp;
    // Ten columns rolled by 3 hold the last 3 pixels aside; rolled by 8, they hold the first 2.
    // The rest of the row moves over itself, hence memmove.
    const bool saveTail = dx <= nav->width / 2;
    // Only the smaller part of a row is held aside.
    const size_t held = saveTail ? shift : widthBytes - shift;
    u8* scratch = static_cast<u8*>(MemHookAlloc(held));
    if (!scratch)
        return eOutOfMemory;
    for (i32 r = 0; r < nav->height; ++r) {
        u8* row = nav->Row(r);
        if (saveTail) {
            memcpy(scratch, row + widthBytes - shift, shift);
            memmove(row + shift, row, widthBytes - shift);
            memcpy(row, scratch, shift);
        } else {
            memcpy(scratch, row, held);
            memmove(row, row + held, shift);
            memcpy(row + shift, scratch, held);
        }
    }
    MemHookFree(scratch);
    return eSuccess;
}

}

eResult CopyGreyNavToARGB(CImNav* dst, const CImNav8* src)
{
    // The multiplication repeats v in the three colour bytes: 0x80 gives 0xFF808080.
    return ConvertRows<CPixel, u8>(dst, src, [](u8 v) { return CPixel(0xFF000000u | (u32(v) * 0x010101u)); });
}

eResult CopyARGBNavToGrey(CImNav8* dst, const CImNav* src)
{
    // The division drops the fraction: channels 10, 10 and 12 give 10.
    return ConvertRows<u8, CPixel>(dst, src, [](CPixel p) { return u8((PixelRed(p) + PixelGreen(p) + PixelBlue(p)) / 3); });
}

eResult TileNav8(CImNav8* dst, const CImNav8* src, i32 anchor)
{
    return Tile(dst, src, anchor, false);
}

eResult TileNav(CImNav* dst, const CImNav* src, i32 anchor)
{
    // Anchor 4 centres from the overhang here and from the remainder in TileNav8: 10 columns over
    // a source of 4 start at column 0 here, at column 2 there.
    return Tile(dst, src, anchor, true);
}

eResult TileImage8(CImage8* dst, CImage8* src, i32 anchor)
{
    return TileWholeImage<CImNav8>(dst, src, anchor, TileNav8);
}

eResult TileImage(CImage* dst, CImage* src, i32 anchor)
{
    return TileWholeImage<CImNav>(dst, src, anchor, TileNav);
}

eResult DecompressToNav(CImNavBase* dst, CImageBase* src)
{
    if (!dst || !src || !dst->locked || !src->hasPixels)
        return eBadParameter;
    if (Empty(dst))
        return eSuccess;
    const i32 depth = src->bitsPerPixel / 8;
    // Other depths answer success with nothing written, before the size checks are reached.
    if (depth != 4 && depth != 1)
        return eSuccess;
    // The run cursor walks the image's own rows: a navigator of another
    // depth, or reaching past the image, would be written or read beyond
    // its rows.
    if (dst->bytesPerPixel != depth || dst->width > src->width || dst->height > src->height)
        return eBadParameter;
    if (!src->IsCompressed())
        return eBadParameter;
    // The casts are unchecked and rely on the depth alone to tell which class src is.
    if (depth == 4)
        DecodeRows(dst, static_cast<CImage*>(src)->rle);
    else
        DecodeRows(dst, static_cast<CImage8*>(src)->rle);
    return eSuccess;
}

eResult CopyNavRows(CImNavBase* dst, const CImNavBase* src)
{
    if (!dst || !src)
        return eBadParameter;
    // This test comes before the empty one, so a compressed destination is refused even when there
    // is nothing to copy.
    if (dst->image && dst->image->IsCompressed())
        return eBadParameter;
    if (!dst->locked || !src->locked)
        return eBadParameter;
    if (Empty(dst))
        return eSuccess;
    if (dst->width != src->width || dst->height != src->height || dst->bytesPerPixel != src->bytesPerPixel)
        return eBadParameter;
    const size_t bytes = size_t(dst->width) * size_t(src->bytesPerPixel);
    for (i32 y = 0; y < dst->height; ++y)
        memcpy(dst->Row(y), src->Row(y), bytes);
    return eSuccess;
}

eResult CopyNav(CImNavBase* dst, const CImNavBase* src)
{
    if (!Usable(dst) || !Usable(src))
        return eBadParameter;
    if (Empty(dst))
        return eSuccess;
    // On one image with dst above src, going down the rows is right: with tops 2 and 5, image row
    // 5 is read at y 0 and overwritten only at y 3.
    if (dst->image != src->image || dst->clip.top < src->clip.top)
        return CopyNavRows(dst, src);
    if (dst->width != src->width || dst->height != src->height)
        return eBadParameter;
    const size_t bytes = size_t(dst->width) * size_t(src->bytesPerPixel);
    // With equal tops each row is copied onto itself, perhaps shifted sideways, so the ranges can
    // overlap and need memmove.
    if (dst->clip.top == src->clip.top) {
        for (i32 y = 0; y < dst->height; ++y)
            memmove(dst->Row(y), src->Row(y), bytes);
    } else {
        // With dst below src the order is reversed: for tops 5 and 2, image row 5 is read at y 3
        // and overwritten at y 0, so y 3 must come first.
        for (i32 y = dst->height - 1; y >= 0; --y)
            memmove(dst->Row(y), src->Row(y), bytes);
    }
    return eSuccess;
}

eResult CopyImage(CImageBase* dst, CImageBase* src)
{
    if (!dst || !src || dst->bitsPerPixel != src->bitsPerPixel)
        return eBadParameter;
    return EditDecompressed(dst, [&] {
        // One rectangle serves both navigators, which gives them the equal sizes CopyNav asks for.
        CIntRect common(0, 0, std::min(src->width, dst->width), std::min(src->height, dst->height));
        CImNavBase dstNav(dst, &common);
        if (!dstNav.locked)
            return eOutOfMemory;
        // A compressed src is decoded straight into dst and stays compressed itself.
        if (src->IsCompressed())
            return DecompressToNav(&dstNav, src);
        CImNavBase srcNav(src, &common);
        if (!srcNav.locked)
            return eOutOfMemory;
        return CopyNav(&dstNav, &srcNav);
    });
}

eResult ScrollNavWrap(CImNavBase* nav, const CIntPoint* offset)
{
    if (!Usable(nav) || !offset)
        return eBadParameter;
    if (Empty(nav))
        return eSuccess;
    const i64 w = nav->width, h = nav->height;
    const i64 dx = Wrap(offset->x, w);
    // dy tells where a row comes from, hence the minus sign: height 10 and offset 3 give 7, so row
    // 3 takes row (3 + 7) mod 10 = 0. Widening before negating keeps the lowest i32 from
    // overflowing.
    const i64 dy = Wrap(-i64(offset->y), h);
    // With dy 0 each row is its own source, which CopyRowRotated cannot handle, so the rows are
    // rotated in place.
    if (dy == 0)
        return dx == 0 ? eSuccess : RotateRowsInPlace(nav, dx);

    const size_t bpp = size_t(nav->bytesPerPixel);
    const size_t widthBytes = size_t(w) * bpp;
    const size_t shift = size_t(dx) * bpp;
    // Allocated before any row is written, so running out of memory leaves the pixels as they
    // were.
    u8* saved = static_cast<u8*>(MemHookAlloc(widthBytes));
    if (!saved)
        return eOutOfMemory;
    // Row r receives old row (r + dy) mod h. The rows fall into gcd(h, dy)
    // cycles of that step; each cycle holds one row aside and moves the rest
    // along it, so every row is read before it is overwritten.
    const i64 cycles = std::gcd(h, dy);
    // Height 6 and dy 4 give two cycles: 0, 4, 2 and 1, 5, 3.
    for (i64 s = 0; s < cycles; ++s) {
        memcpy(saved, nav->Row(i32(s)), widthBytes);
        i64 r = s;
        for (;;) {
            i64 next = (r + dy) % h;
            // The last row of the cycle takes its pixels from the saved copy, because row s was
            // overwritten by the first step.
            if (next == s) {
                CopyRowRotated(nav->Row(i32(r)), saved, widthBytes, shift);
                break;
            }
            CopyRowRotated(nav->Row(i32(r)), nav->Row(i32(next)), widthBytes, shift);
            r = next;
        }
    }
    MemHookFree(saved);
    return eSuccess;
}
