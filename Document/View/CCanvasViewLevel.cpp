/*
 * Keeps a quarter-scale table of pixel sums in step with a display image, doing the summing only
 * where it is read. The marking methods just set stale flags; Refresh first has Fit match the
 * buffers to the image, then runs SumCells over the flagged chunks it was asked for and clears
 * their flags. Whole cells go through SSE2 where it is built in, and the plain loop takes what is
 * left, with identical results. An image changed in place must be marked before the next Refresh,
 * as nothing here compares pixel contents.
 */
#include "Document/View/CCanvasViewLevel.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Vorlik/Imaging/Images/CImage.h"

namespace {

// Cells [cx0, cx1) of one row of cells, every byte added on its own.
void SumCellsPlain(const u8* const* rows, i32 rowCount, i32 width, i32 cx0, i32 cx1, u16* out)
{
    constexpr i32 kCell = CCanvasViewLevel::kCell;
    for (i32 cx = cx0; cx < cx1; ++cx) {
        i32 x0 = cx * kCell, x1 = std::min(x0 + kCell, width);
        u32 lane[4] = { 0, 0, 0, 0 };
        for (i32 k = 0; k < rowCount; ++k)
            for (i32 x = x0; x < x1; ++x)
                for (i32 b = 0; b < 4; ++b)
                    lane[b] += rows[k][size_t(x) * 4 + size_t(b)];
        // A full cell sums to at most 16 × 255 = 4080, so the narrowing to 16 bits loses nothing.
        for (i32 b = 0; b < 4; ++b)
            out[size_t(cx) * 4 + size_t(b)] = u16(lane[b]);
    }
}

#if defined(__SSE2__)
// The four rows of one 16-byte column of pixels summed down into 16-bit
// lanes: the first two pixels in lo, the last two in hi.
inline void SumDown(const u8* const* rows, size_t at, __m128i* lo, __m128i* hi)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i l = zero, h = zero;
    for (i32 k = 0; k < 4; ++k) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + at));
        l = _mm_add_epi16(l, _mm_unpacklo_epi8(p, zero));
        h = _mm_add_epi16(h, _mm_unpackhi_epi8(p, zero));
    }
    *lo = l;
    *hi = h;
}

// Whole cells (four rows, four columns each) two at a time; answers the
// first cell it left.
i32 SumCellsVector(const u8* const* rows, i32 cx0, i32 cx1, u16* out)
{
    i32 cx = cx0;
    for (; cx + 2 <= cx1; cx += 2) {
        __m128i a0, a1, b0, b1;
        SumDown(rows, size_t(cx) * 16, &a0, &a1);
        SumDown(rows, size_t(cx) * 16 + 16, &b0, &b1);
        // Each cell's four pixels as two pairs, then the pairs' halves.
        __m128i a = _mm_add_epi16(a0, a1), b = _mm_add_epi16(b0, b1);
        // Each of a and b holds two column pairs of one cell; pairing their low halves and their
        // high halves lets one addition finish both cells, in order.
        __m128i both = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(cx) * 4), both);
    }
    // An odd last cell is stored as 8 bytes only, so the cell after it is not overwritten.
    if (cx < cx1) {
        __m128i a0, a1;
        SumDown(rows, size_t(cx) * 16, &a0, &a1);
        __m128i a = _mm_add_epi16(a0, a1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(cx) * 4), _mm_add_epi16(a, _mm_srli_si128(a, 8)));
        ++cx;
    }
    return cx;
}
#endif

}

void CCanvasViewLevel::MarkChanged(const CIntRect& area)
{
    if (!pixels || stale.count < 1 || area.IsEmpty())
        return;
    CIntRect r = area;
    if (!r.Intersect(CIntRect(0, 0, width, height)))
        return;
    // The far edges round up so partly covered cells and chunks count. Columns 61 to 70 touch
    // cells 15 to 17, so k0 is 0 and k1 is 2: chunks 0 and 1 are marked.
    i32 cy0 = r.top / kCell, cy1 = (r.bottom + kCell - 1) / kCell;
    i32 k0 = r.left / kCell / kChunk;
    i32 k1 = ((r.right + kCell - 1) / kCell + kChunk - 1) / kChunk;
    for (i32 cy = cy0; cy < cy1; ++cy)
        std::memset(stale.data + size_t(cy) * size_t(chunksWide) + size_t(k0), 1, size_t(k1 - k0));
}

void CCanvasViewLevel::MarkAllChanged()
{
    if (stale.count > 0)
        std::memset(stale.data, 1, size_t(stale.count));
}

// Sized for the image, all stale when it is a different image or size.
bool CCanvasViewLevel::Fit(const CImage* image)
{
    const u8* at = reinterpret_cast<const u8*>(image->pixels);
    if (at && at == pixels && image->width == width && image->height == height)
        return true;
    // Cleared before anything can fail: with no pixels recorded, MarkChanged ignores its calls and
    // the next Fit starts afresh.
    pixels = nullptr;
    width = height = cellsWide = cellsHigh = chunksWide = 0;
    if (!at || image->width < 1 || image->height < 1) {
        sums.SetSize(0, false);
        stale.SetSize(0, false);
        return false;
    }
    i64 wide = (i64(image->width) + kCell - 1) / kCell, high = (i64(image->height) + kCell - 1) / kCell;
    i64 chunks = (wide + kChunk - 1) / kChunk;
    // The sizes are worked out in 64 bits and checked before the casts, since the blocks take
    // 32-bit counts.
    if (wide * high * 4 > INT_MAX || high * chunks > INT_MAX || !sums.SetSize(i32(wide * high * 4), false)
        || !stale.SetSize(i32(high * chunks), false)) {
        sums.SetSize(0, false);
        stale.SetSize(0, false);
        return false;
    }
    pixels = at;
    width = image->width;
    height = image->height;
    cellsWide = i32(wide);
    cellsHigh = i32(high);
    chunksWide = i32(chunks);
    MarkAllChanged();
    return true;
}

void CCanvasViewLevel::SumCells(const CImage* image, i32 cy, i32 cx0, i32 cx1)
{
    const u8* rows[kCell];
    i32 y0 = cy * kCell;
    i32 rowCount = std::min(kCell, height - y0);
    for (i32 k = 0; k < rowCount; ++k)
        rows[k] = reinterpret_cast<const u8*>(image->PixelRow(y0 + k));
    u16* out = sums.data + size_t(cy) * size_t(cellsWide) * 4;
    i32 cx = cx0;
#if defined(__SSE2__)
    // The last cell of a row may hang over the image's right edge.
    if (!plainSums && rowCount == kCell)
        cx = SumCellsVector(rows, cx0, std::min(cx1, width / kCell), out);
#endif
    // Takes over where the vector sums stopped, or does the whole range for a short bottom row. At
    // width 70, cell 16 is whole and cell 17 has only columns 68 and 69, so it is summed here.
    SumCellsPlain(rows, rowCount, width, cx, cx1, out);
}

bool CCanvasViewLevel::Refresh(const CImage* image, i32 cx0, i32 cx1, i32 cy0, i32 cy1)
{
    if (!image || !Fit(image))
        return false;
    cx0 = std::max(cx0, 0);
    cy0 = std::max(cy0, 0);
    cx1 = std::min(cx1, cellsWide);
    cy1 = std::min(cy1, cellsHigh);
    if (cx0 >= cx1)
        return true;
    i32 k0 = cx0 / kChunk, k1 = (cx1 + kChunk - 1) / kChunk;
    for (i32 cy = cy0; cy < cy1; ++cy) {
        u8* flags = stale.data + size_t(cy) * size_t(chunksWide);
        for (i32 k = k0; k < k1; ++k) {
            if (!flags[k])
                continue;
            // The whole chunk is summed even when the view asked for part of it, because its
            // single flag vouches for all its cells.
            SumCells(image, cy, k * kChunk, std::min((k + 1) * kChunk, cellsWide));
            flags[k] = 0;
        }
    }
    return true;
}
