// The straight canvas view: the ground and the canvas's shadow, the display
// image at any zoom (box-averaged below 1:1, mixed between pixels above),
// and the view level's blocks when zoomed out. The turned view is in
// CanvasViewRotated.cpp, the tracing image over both in
// CanvasViewTracing.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/ScaleZoom.h"
#include "Document/View/CanvasViewPixels.h"
#include "Document/View/TracingOverlayRows.h"
#include "Document/View/vCCursorOverlay.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Pixels/PixelLanes.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// Byte k of each pixel in memory is channel k of the lanes below: blue,
// green, red, alpha on a little-endian machine. Elsewhere the box rows go
// the per-channel way.
constexpr bool kBytesAreBGRA = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Columns c0..c1 of rows y0..y1 summed down into one 16-bit lane per byte.
// At most 256 rows of bytes ≤ 255 fit a lane without wrapping. Sixteen bytes
// at a time go down all the rows in registers, so the lanes are written once.
void SumBoxRows(const CImage* image, i32 y0, i32 y1, i32 c0, i32 c1, u16* acc)
{
    size_t n = size_t(c1 - c0) * 4;
    u16* a = acc + size_t(c0) * 4;
    const u8* rows[256];
    i32 count = y1 - y0;
    for (i32 k = 0; k < count; ++k)
        rows[k] = reinterpret_cast<const u8*>(image->PixelRow(y0 + k) + c0);
    size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= n; j += 16) {
        __m128i lo = zero, hi = zero;
        for (i32 k = 0; k < count; ++k) {
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + j));
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(p, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(p, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + j), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + j + 8), hi);
    }
#endif
    for (; j < n; ++j) {
        u32 sum = 0;
        for (i32 k = 0; k < count; ++k)
            sum += rows[k][j];
        a[j] = u16(sum);
    }
}

// The column sums of one block across: columns [x0, x1) of the summed
// rows, four 16-bit lanes a column, added in 32-bit lanes two columns at a
// time.
void SumBoxColumns(const u16* lanes, i32 x0, i32 x1, u32* b, u32* g, u32* r)
{
    const u16* a = lanes + size_t(x0) * 4;
    i32 c = x0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    for (; c + 2 <= x1; c += 2, a += 8) {
        __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(two, zero));
        sum = _mm_add_epi32(sum, _mm_unpackhi_epi16(two, zero));
    }
    if (c < x1) {
        __m128i one = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
        sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(one, zero));
        ++c;
    }
    *b = u32(_mm_cvtsi128_si32(sum));
    *g = u32(_mm_cvtsi128_si32(_mm_srli_si128(sum, 4)));
    *r = u32(_mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
    a = lanes + size_t(c) * 4;
#endif
    for (; c < x1; ++c, a += 4) {
        *b += a[0];
        *g += a[1];
        *r += a[2];
    }
}

// floor(v / n) as (v × m) >> 48 with m = floor(2^48 / n) + 1. The product
// overshoots v / n by less than v / 2^48 < 256 n / 2^48, which is below 1 / n
// (the least distance from v / n up to the next integer) while n < 2^20;
// v < 256 n keeps the product under 2^64.
u64 BoxDivisor(u32 n)
{
    return (u64(1) << 48) / n + 1;
}

u32 DivideByBox(u32 v, u64 m)
{
    return u32((u64(v) * m) >> 48);
}

// One row of the zoomed view: column i mixes source columns ix[i] and
// next[i] of rows r0 and r1 by wx[i] across and wy down. The mixes run in
// 16-bit lanes, one channel each: x × (256 - t) + y × t is at most 255 × 256
// for x, y ≤ 255 and t ≤ 255, so each lane holds the exact sum that
// MixPixelLanes shifts down.
void MixZoomedRow(const CPixel* r0, const CPixel* r1, const std::pair<i32, u32>* columns, const i32* nexts, size_t count,
    u32 wy, CPixel* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i down = _mm_set1_epi16(i16(wy & 0xFF));
    const __m128i up = _mm_sub_epi16(full, down);
    auto pair = [&](CPixel a, CPixel b) {
        return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(i32(a)), _mm_cvtsi32_si128(i32(b))), zero);
    };
    auto mix = [](__m128i x, __m128i y, __m128i keep, __m128i take) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, keep), _mm_mullo_epi16(y, take)), 8);
    };
    for (; i + 2 <= count; i += 2) {
        i32 a0 = columns[i].first, b0 = nexts[i], a1 = columns[i + 1].first, b1 = nexts[i + 1];
        u32 f0 = columns[i].second & 0xFF, f1 = columns[i + 1].second & 0xFF;
        __m128i across = _mm_unpacklo_epi64(_mm_set1_epi16(i16(f0)), _mm_set1_epi16(i16(f1)));
        __m128i stay = _mm_sub_epi16(full, across);
        __m128i top = mix(pair(r0[a0], r0[a1]), pair(r0[b0], r0[b1]), stay, across);
        __m128i bottom = mix(pair(r1[a0], r1[a1]), pair(r1[b0], r1[b1]), stay, across);
        __m128i both = _mm_packus_epi16(mix(top, bottom, up, down), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), both);
    }
#endif
    for (; i < count; ++i) {
        i32 ix = columns[i].first, ix1 = nexts[i];
        out[i] = MixFour(r0[ix], r0[ix1], r1[ix], r1[ix1], columns[i].second, wy);
    }
}


// A block's edge that the kept sums can stand on: a multiple of the cell,
// or the image's own last edge, which ends its partial cell.
bool OnCellEdge(i32 x, i32 size)
{
    return x % CCanvasViewLevel::kCell == 0 || x == size;
}

// Runs of view columns that each take one whole cell (whole[i] set), the
// cells following one another up (or down, under a horizontal flip):
// ends[i] is where the run through column i stops, i itself when column i
// takes another kind of block.
void FindCellRuns(const i32* cells, const u8* whole, size_t count, i32 step, std::vector<size_t>& ends)
{
    ends.assign(count, 0);
    for (size_t i = count; i-- > 0;) {
        if (!whole[i])
            ends[i] = i;
        else if (i + 1 < count && whole[i + 1] && cells[i + 1] == cells[i] + step)
            ends[i] = ends[i + 1];
        else
            ends[i] = i + 1;
    }
}

// count view pixels, each the average of one whole cell: lane sums of 16
// bytes rounded as (v + 8) >> 4, which is (v + n / 2) / n for n = 16.
// Downwards the cells are read from the run's last one up and the pixels
// turned round.
void AverageCellRun(const u16* lanes, i32 cell, size_t count, bool down, CPixel* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i half = _mm_set1_epi16(8);
    const __m128i opaque = _mm_set1_epi32(i32(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        i32 first = down ? cell - i32(i) - 3 : cell + i32(i);
        const u16* at = lanes + size_t(first) * 4;
        __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), half), 4);
        __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8)), half), 4);
        __m128i four = _mm_or_si128(_mm_packus_epi16(a, b), opaque);
        if (down)
            four = _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 1, 2, 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four);
    }
#endif
    for (; i < count; ++i) {
        const u16* at = lanes + size_t(down ? cell - i32(i) : cell + i32(i)) * 4;
        out[i] = 0xFF000000u | (u32((at[2] + 8) >> 4) << 16) | (u32((at[1] + 8) >> 4) << 8) | u32((at[0] + 8) >> 4);
    }
}


// count view pixels, each the average of a 2 × 2 block of rows r0 and r1
// whose left column is x, x + 2, ... (or x, x − 2, ... downwards), rounded
// as (v + 2) >> 2, which is (v + n / 2) / n for n = 4.
void AveragePairRun(const CPixel* r0, const CPixel* r1, i32 x, size_t count, bool down, CPixel* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(2);
    const __m128i opaque = _mm_set1_epi32(i32(0xFF000000u));
    // Two rows of four pixels summed down: pixels 0, 1 in lo and 2, 3 in hi.
    auto down2 = [&](const CPixel* a, const CPixel* b, __m128i* lo, __m128i* hi) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        *lo = _mm_add_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero));
        *hi = _mm_add_epi16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero));
    };
    for (; i + 4 <= count; i += 4) {
        i32 first = down ? x - 2 * i32(i) - 6 : x + 2 * i32(i);
        __m128i a, b, c, d;
        down2(r0 + first, r1 + first, &a, &b);
        down2(r0 + first + 4, r1 + first + 4, &c, &d);
        // Each pair's two pixels side by side, then added.
        __m128i ab = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
        __m128i cd = _mm_add_epi16(_mm_unpacklo_epi64(c, d), _mm_unpackhi_epi64(c, d));
        ab = _mm_srli_epi16(_mm_add_epi16(ab, half), 2);
        cd = _mm_srli_epi16(_mm_add_epi16(cd, half), 2);
        __m128i four = _mm_or_si128(_mm_packus_epi16(ab, cd), opaque);
        if (down)
            four = _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 1, 2, 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four);
    }
#endif
    for (; i < count; ++i) {
        i32 at = down ? x - 2 * i32(i) : x + 2 * i32(i);
        CPixel p[4] = { r0[at], r0[at + 1], r1[at], r1[at + 1] };
        u32 r = 0, g = 0, b = 0;
        for (CPixel q : p) {
            r += PixelRed(q);
            g += PixelGreen(q);
            b += PixelBlue(q);
        }
        out[i] = 0xFF000000u | (((r + 2) >> 2) << 16) | (((g + 2) >> 2) << 8) | ((b + 2) >> 2);
    }
}
}

CPixel CCanvas::ViewGroundAt(i32 x, i32 y) const
{
    if (!backImage || !backImage->pixels || backImage->width < 1 || backImage->height < 1)
        return backColour;
    i32 tx = x % backImage->width;
    i32 ty = y % backImage->height;
    tx += tx < 0 ? backImage->width : 0;
    ty += ty < 0 ? backImage->height : 0;
    CPixel tile = backImage->PixelRow(ty)[tx];
    CPixel out;
    MultiplyPixel(&out, &backColour, &tile);
    return out;
}

u32 CCanvas::ShadowAmountAt(i32 x, i32 y) const
{
    if (shadowTablesDirty || !shadowRect.Contains(CIntPoint(x, y)) || x == shadowRect.right
        || y == shadowRect.bottom || i32(shadowColumnFalloff.count) != shadowRect.Width()
        || i32(shadowRowFalloff.count) != shadowRect.Height())
        return 0;
    return u32((u64(shadowColumnFalloff.data[x - shadowRect.left]) * shadowRowFalloff.data[y - shadowRect.top]) >> 24);
}

// The shadow weights read between table entries, at an unrotated position
// in 16.16.
u32 CCanvas::ShadowAmountBetween(i64 px, i64 py) const
{
    if (shadowTablesDirty || shadowColumnFalloff.count < 1 || shadowRowFalloff.count < 1)
        return 0;
    auto read = [](const CMemBlockT<u32>& table, i64 pos) -> u64 {
        i64 i = pos >> 16;
        if (i < 0 || i >= table.count)
            return 0;
        u64 a = table.data[i];
        u64 b = i + 1 < table.count ? table.data[i + 1] : 0;
        u64 f = u64(pos & 0xFFFF);
        return (a * (65536 - f) + b * f) >> 16;
    };
    u64 c = read(shadowColumnFalloff, px - (i64(shadowRect.left) << 16));
    u64 r = read(shadowRowFalloff, py - (i64(shadowRect.top) << 16));
    return u32((c * r) >> 24);
}

void CCanvas::FillViewGround(const CIntRect& area, CImage* target) const
{
    CPixel shadow = shadowColour;
    for (i32 y = area.top; y < area.bottom; ++y) {
        CPixel* out = TargetPixel(target, area.left, y);
        for (i32 x = area.left; x < area.right; ++x, ++out) {
            *out = ViewGroundAt(x, y);
            BlendPixel(out, ShadowAmountAt(x, y), &shadow);
        }
    }
}

eResult CCanvas::ViewRenderProc(void* context, CWidget*, const CIntRect& clip, CImage* target, u32)
{
    CCanvas* canvas = static_cast<CCanvas*>(context);
    if (!canvas->displayImage || !target || !target->pixels)
        return eSuccess;
    if (canvas->rotation == 0.0f)
        canvas->RenderViewAligned(clip, target);
    else
        canvas->RenderViewRotated(clip, target);
    // The brush outline goes over the painting, never into the display
    // image, so it leaves with the next redraw of its area.
    if (vCCursorOverlay* overlay = GetCursorOverlay())
        overlay->DrawBrushOutline(OnTarget(clip, target), target);
    return eSuccess;
}

eResult CCanvas::RenderViewAligned(const CIntRect& clipIn, CImage* target, bool reference)
{
    CIntRect clip = OnTarget(clipIn, target);
    if (clip.IsEmpty())
        return eSuccess;
    const CImage* image = displayImage;
    if (!image || !image->pixels || image->width < 1 || image->height < 1)
        return eOutOfMemory;
    CIntRect pieces[4];
    i32 count = RectDifference(clip, viewRect, pieces);
    for (i32 i = 0; i < count; ++i)
        FillViewGround(pieces[i], target);
    CIntRect inside = clip & viewRect;
    if (inside.IsEmpty())
        return RenderTracingOverlay(clip, target);
    i32 vw = viewRect.Width();
    i32 vh = viewRect.Height();
    if (zoom == 1.0f) {
        for (i32 y = inside.top; y < inside.bottom; ++y) {
            i32 py = y - viewRect.top;
            i32 sy = std::clamp(flipVertical ? image->height - 1 - py : py, 0, image->height - 1);
            const CPixel* row = image->PixelRow(sy);
            CPixel* out = TargetPixel(target, inside.left, y);
            i32 px0 = inside.left - viewRect.left;
            if (!flipHorizontal && px0 >= 0 && px0 + inside.Width() <= image->width) {
                std::memcpy(out, row + px0, size_t(inside.Width()) * sizeof(CPixel));
                continue;
            }
            for (i32 x = inside.left; x < inside.right; ++x, ++out) {
                i32 px = x - viewRect.left;
                *out = row[std::clamp(flipHorizontal ? image->width - 1 - px : px, 0, image->width - 1)];
            }
        }
    } else if (zoom <= 0.5001f) {
        i64 s = RoundFloatToInt(65536.0f / zoom);
        // Each column's block of source columns, found once.
        std::vector<i32> x0s(size_t(inside.Width())), x1s(size_t(inside.Width()));
        for (i32 x = inside.left; x < inside.right; ++x) {
            i64 px = x - viewRect.left;
            px = flipHorizontal ? vw - 1 - px : px;
            i32 x0 = std::min(i32((px * s) >> 16), image->width - 1);
            x0s[size_t(x - inside.left)] = x0;
            x1s[size_t(x - inside.left)] = std::min(std::max(i32(((px + 1) * s) >> 16), x0 + 1), image->width);
        }
        // Blocks up to 256 pixels a side: the row sums fit 16-bit lanes and
        // a block's count stays far below 2^20.
        if (!reference && kBytesAreBGRA && s < (i64(256) << 16)
            && RenderBlocksFromLevel(inside, target, s, x0s.data(), x1s.data()))
            return RenderTracingOverlay(clip, target);
        if (!reference && kBytesAreBGRA && s < (i64(256) << 16)) {
            i32 c0 = std::min(x0s.front(), x0s.back()), c1 = std::max(x1s.front(), x1s.back());
            i32 widest = 1;
            for (size_t i = 0; i < x0s.size(); ++i)
                widest = std::max(widest, x1s[i] - x0s[i]);
            std::vector<u16> lanes(size_t(image->width) * 4);
            std::vector<u64> divisors(size_t(widest) + 1);
            i32 divisorRows = 0;
            // Runs of 2 × 2 blocks side by side, as zoom 0.5 gives, go one
            // pass from the two rows.
            std::vector<i32> pairs(x0s.size());
            std::vector<u8> isPair(x0s.size());
            for (size_t i = 0; i < x0s.size(); ++i) {
                isPair[i] = x1s[i] - x0s[i] == 2 && x0s[i] % 2 == 0;
                pairs[i] = x0s[i] / 2;
            }
            std::vector<size_t> pairEnds;
            FindCellRuns(pairs.data(), isPair.data(), pairs.size(), flipHorizontal ? -1 : 1, pairEnds);
            for (i32 y = inside.top; y < inside.bottom; ++y) {
                i64 py = y - viewRect.top;
                py = flipVertical ? vh - 1 - py : py;
                i32 y0 = std::min(i32((py * s) >> 16), image->height - 1);
                i32 y1 = std::min(std::max(i32(((py + 1) * s) >> 16), y0 + 1), image->height);
                if (y1 - y0 == 2) {
                    CPixel* out = TargetPixel(target, inside.left, y);
                    for (size_t i = 0; i < x0s.size();) {
                        if (pairEnds[i] > i) {
                            AveragePairRun(image->PixelRow(y0), image->PixelRow(y0 + 1), x0s[i], pairEnds[i] - i,
                                flipHorizontal, out + i);
                            i = pairEnds[i];
                            continue;
                        }
                        out[i] = AverageBlock(image, x0s[i], x1s[i], y0, y1);
                        ++i;
                    }
                    continue;
                }
                SumBoxRows(image, y0, y1, c0, c1, lanes.data());
                if (y1 - y0 != divisorRows) {
                    divisorRows = y1 - y0;
                    for (i32 w = 1; w <= widest; ++w)
                        divisors[size_t(w)] = BoxDivisor(u32(w * divisorRows));
                }
                CPixel* out = TargetPixel(target, inside.left, y);
                for (size_t i = 0; i < x0s.size(); ++i, ++out) {
                    u32 rs = 0, gs = 0, bs = 0;
                    SumBoxColumns(lanes.data(), x0s[i], x1s[i], &bs, &gs, &rs);
                    u32 n = u32(x1s[i] - x0s[i]) * u32(divisorRows);
                    u64 m = divisors[size_t(x1s[i] - x0s[i])];
                    *out = 0xFF000000u | (DivideByBox(rs + n / 2, m) << 16) | (DivideByBox(gs + n / 2, m) << 8)
                        | DivideByBox(bs + n / 2, m);
                }
            }
            return RenderTracingOverlay(clip, target);
        }
        // Column sums, one array per channel, so the row loop vectorises.
        std::vector<u32> sumR(size_t(image->width)), sumG(size_t(image->width)), sumB(size_t(image->width));
        for (i32 y = inside.top; y < inside.bottom; ++y) {
            i64 py = y - viewRect.top;
            py = flipVertical ? vh - 1 - py : py;
            i32 y0 = std::min(i32((py * s) >> 16), image->height - 1);
            i32 y1 = std::min(std::max(i32(((py + 1) * s) >> 16), y0 + 1), image->height);
            // The block's rows summed down each needed column, then across.
            i32 c0 = std::min(x0s.front(), x0s.back()), c1 = std::max(x1s.front(), x1s.back());
            u32* r = sumR.data();
            u32* g = sumG.data();
            u32* b = sumB.data();
            std::fill(r + c0, r + c1, 0u);
            std::fill(g + c0, g + c1, 0u);
            std::fill(b + c0, b + c1, 0u);
            for (i32 row = y0; row < y1; ++row) {
                const CPixel* in = image->PixelRow(row);
                for (i32 c = c0; c < c1; ++c) {
                    CPixel p = in[c];
                    r[c] += (p >> 16) & 255;
                    g[c] += (p >> 8) & 255;
                    b[c] += p & 255;
                }
            }
            CPixel* out = TargetPixel(target, inside.left, y);
            for (size_t i = 0; i < x0s.size(); ++i, ++out) {
                u32 rs = 0, gs = 0, bs = 0;
                for (i32 c = x0s[i]; c < x1s[i]; ++c) {
                    rs += r[c];
                    gs += g[c];
                    bs += b[c];
                }
                u32 n = u32(x1s[i] - x0s[i]) * u32(y1 - y0);
                *out = 0xFF000000u | (((rs + n / 2) / n) << 16) | (((gs + n / 2) / n) << 8) | ((bs + n / 2) / n);
            }
        }
    } else {
        auto fixed = [this](i32 p, i32 size, bool flip) {
            f32 u = f32(p) / zoom;
            if (flip)
                u = f32(size - 1) - u;
            i64 v = i64(std::floor(f64(u) * 65536.0 + 0.5));
            i32 i = i32(v >> 16);
            u32 f = u32(v & 0xFFFF);
            if (v < 0) {
                i = 0;
                f = 0;
            } else if (i >= size - 1) {
                i = std::max(size - 2, 0);
                f = size > 1 ? 65535 : 0;
            }
            return std::pair<i32, u32>(i, SmoothWeight(f));
        };
        // The columns' positions and weights, found once.
        std::vector<std::pair<i32, u32>> columns;
        columns.reserve(size_t(inside.Width()));
        for (i32 x = inside.left; x < inside.right; ++x)
            columns.push_back(fixed(x - viewRect.left, image->width, flipHorizontal));
        std::vector<i32> nexts;
        nexts.reserve(columns.size());
        for (const auto& column : columns)
            nexts.push_back(std::min(column.first + 1, image->width - 1));
        for (i32 y = inside.top; y < inside.bottom; ++y) {
            auto [iy, wy] = fixed(y - viewRect.top, image->height, flipVertical);
            const CPixel* r0 = image->PixelRow(iy);
            const CPixel* r1 = image->PixelRow(std::min(iy + 1, image->height - 1));
            CPixel* out = TargetPixel(target, inside.left, y);
            if (!reference) {
                MixZoomedRow(r0, r1, columns.data(), nexts.data(), columns.size(), wy, out);
                continue;
            }
            for (const auto& [ix, wx] : columns) {
                i32 ix1 = std::min(ix + 1, image->width - 1);
                *out++ = BilinearPixel(r0[ix], r0[ix1], r1[ix], r1[ix1], wx, wy);
            }
        }
    }
    return RenderTracingOverlay(clip, target);
}

void CCanvas::DisplayImageChanged(const CIntRect& area)
{
    viewLevel.MarkChanged(area);
}

// The block averages of the aligned view from the kept cell sums, when
// every block's edges fall on cell edges; false, with nothing drawn, when
// they do not or the sums cannot be kept. Blocks of up to 256 pixels a side
// keep every lane sum below 2^24 and every count below 2^20.
bool CCanvas::RenderBlocksFromLevel(const CIntRect& inside, CImage* target, i64 s, const i32* x0s, const i32* x1s)
{
    constexpr i32 kCell = CCanvasViewLevel::kCell;
    const CImage* image = displayImage;
    size_t count = size_t(inside.Width());
    std::vector<i32> y0s(size_t(inside.Height())), y1s(size_t(inside.Height()));
    i32 vh = viewRect.Height();
    for (i32 y = inside.top; y < inside.bottom; ++y) {
        i64 py = y - viewRect.top;
        py = flipVertical ? vh - 1 - py : py;
        i32 y0 = std::min(i32((py * s) >> 16), image->height - 1);
        i32 y1 = std::min(std::max(i32(((py + 1) * s) >> 16), y0 + 1), image->height);
        if (!OnCellEdge(y0, -1) || !OnCellEdge(y1, image->height))
            return false;
        y0s[size_t(y - inside.top)] = y0;
        y1s[size_t(y - inside.top)] = y1;
    }
    std::vector<i32> cells(count), cellEnds(count);
    std::vector<u8> whole(count);
    i32 widest = 1;
    for (size_t i = 0; i < count; ++i) {
        if (!OnCellEdge(x0s[i], -1) || !OnCellEdge(x1s[i], image->width))
            return false;
        cells[i] = x0s[i] / kCell;
        cellEnds[i] = (x1s[i] + kCell - 1) / kCell;
        whole[i] = x1s[i] - x0s[i] == kCell;
        widest = std::max(widest, x1s[i] - x0s[i]);
    }
    i32 c0 = std::min(cells.front(), cells.back()), c1 = std::max(cellEnds.front(), cellEnds.back());
    i32 r0 = std::min(y0s.front(), y0s.back()) / kCell;
    i32 r1 = (std::max(y1s.front(), y1s.back()) + kCell - 1) / kCell;
    if (!viewLevel.Refresh(image, c0, c1, r0, r1))
        return false;
    std::vector<size_t> runEnds;
    i32 step = flipHorizontal ? -1 : 1;
    FindCellRuns(cells.data(), whole.data(), count, step, runEnds);
    std::vector<u32> sums(size_t(viewLevel.CellsWide()) * 4);
    std::vector<u64> divisors(size_t(widest) + 1);
    i32 divisorRows = 0;
    // One view pixel from cell sums [from, to) of lanes, n pixels in all.
    auto average = [](const auto* lanes, i32 from, i32 to, u32 n, u64 m) {
        u32 b = 0, g = 0, r = 0;
        for (const auto* at = lanes + size_t(from) * 4; at < lanes + size_t(to) * 4; at += 4) {
            b += at[0];
            g += at[1];
            r += at[2];
        }
        return 0xFF000000u | (DivideByBox(r + n / 2, m) << 16) | (DivideByBox(g + n / 2, m) << 8)
            | DivideByBox(b + n / 2, m);
    };
    for (i32 y = inside.top; y < inside.bottom; ++y) {
        i32 y0 = y0s[size_t(y - inside.top)], y1 = y1s[size_t(y - inside.top)];
        i32 rows = y1 - y0;
        if (rows != divisorRows) {
            divisorRows = rows;
            for (i32 w = 1; w <= widest; ++w)
                divisors[size_t(w)] = BoxDivisor(u32(w * rows));
        }
        CPixel* out = TargetPixel(target, inside.left, y);
        i32 cy0 = y0 / kCell, cy1 = (y1 + kCell - 1) / kCell;
        if (cy1 - cy0 == 1) {
            const u16* lanes = viewLevel.CellRow(cy0);
            for (size_t i = 0; i < count;) {
                if (rows == kCell && runEnds[i] > i) {
                    AverageCellRun(lanes, cells[i], runEnds[i] - i, flipHorizontal, out + i);
                    i = runEnds[i];
                    continue;
                }
                i32 w = x1s[i] - x0s[i];
                out[i] = average(lanes, cells[i], cellEnds[i], u32(w * rows), divisors[size_t(w)]);
                ++i;
            }
            continue;
        }
        // Taller blocks: their rows of cells summed down first.
        std::fill(sums.begin() + i64(c0) * 4, sums.begin() + i64(c1) * 4, 0u);
        for (i32 cy = cy0; cy < cy1; ++cy) {
            const u16* lanes = viewLevel.CellRow(cy);
            for (size_t k = size_t(c0) * 4; k < size_t(c1) * 4; ++k)
                sums[k] += lanes[k];
        }
        for (size_t i = 0; i < count; ++i) {
            i32 w = x1s[i] - x0s[i];
            out[i] = average(sums.data(), cells[i], cellEnds[i], u32(w * rows), divisors[size_t(w)]);
        }
    }
    return true;
}
