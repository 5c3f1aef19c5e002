/*
 * Turns planes of raw pixels into scaled ones by box average, nearest pixel or bilinear mix, with
 * separate alpha-weighted loops for 32-bit pixels. The plain forms pass through Dispatch, which
 * fixes both depths as template arguments once per call. Box averages prefer a two-pass form with
 * an allocated accumulator row and fall back to a direct loop that needs no memory. Both bilinear
 * forms share RowsAt for their source rows. Nothing is checked here: callers must supply non-empty
 * planes of supported depth, and steps of at least 0x10000 for BoxPlane.
 */
#include "Vorlik/Imaging/Filters/ResampleKernels.h"

#include <bit>
#include <cstring>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace ResampleKernels {

namespace {

// Calls body.template operator()<S, D>() for the depths of the two planes.
template<typename Body>
void Dispatch(const Plane& dst, const Plane& src, Body body)
{
    // A depth other than 4 is taken as one byte, so callers must have turned away the rest with
    // DepthSupported.
    if (src.bytesPerPixel == 4) {
        if (dst.bytesPerPixel == 4)
            body.template operator()<4, 4>();
        else
            body.template operator()<4, 1>();
    } else {
        if (dst.bytesPerPixel == 4)
            body.template operator()<1, 4>();
        else
            body.template operator()<1, 1>();
    }
}

// The longest run whose channel sum fits 32 bits: 2^24 x 255 is 4278190080, just under 2^32.
// Longer runs are cut and gathered in 64-bit sums.
constexpr i64 kChunk = i64(1) << 24;

// A box's channel sums stored as its average pixel, or as the grey of that
// average in a one-byte destination.
template<int D>
inline void StoreAverage(u8* out, i64 x, Divider& divide, u64 n, u64 sa, u64 sr, u64 sg, u64 sb)
{
    if constexpr (D == 4) {
        // The second argument is the largest sum n pixels can give, which lets the divider decide
        // whether its multiply is exact. Set returns at once when n is unchanged, so runs of equal
        // boxes cost no new division.
        divide.Set(n, 255 * n);
        Store<4>(out, x, MakePixel(u32(divide(sa)), u32(divide(sr)), u32(divide(sg)), u32(divide(sb))));
    } else {
        // The three channels are added first and divided once by 3n, so there is a single
        // rounding. Two pixels with sums 1, 1 and 4 give 6 / 6 = 1, where rounding each channel's
        // average first would give 2 / 3 = 0.
        divide.Set(3 * n, 765 * n);
        out[x] = u8(divide(sr + sg + sb));
    }
}

// A one-byte box's sum stored as its average.
template<int D>
inline void StoreAverage(u8* out, i64 x, Divider& divide, u64 n, u64 sum)
{
    divide.Set(n, 255 * n);
    Store<D>(out, x, u8(divide(sum)));
}

template<int S, int D>
void Box(const Plane& dst, const Plane& src, const Geometry& g)
{
    Divider divide;
    for (i64 y = 0; y < g.dh; ++y) {
        u8* out = dst.Row(y);
        // A box ends where the next one starts, because both edges come from the same product, so
        // no row is counted twice. Scaling 10 rows to 4 has a step of 163840 and edges 0, 2, 5, 7
        // and 10, giving boxes 2, 3, 2 and 3 rows tall.
        const i64 y0 = (y * g.stepY) >> 16;
        const i64 y1 = ((y + 1) * g.stepY) >> 16;
        const u64 rows = u64(y1 - y0);
        i64 x0 = 0;
        for (i64 x = 0; x < g.dw; ++x) {
            const i64 x1 = ((x + 1) * g.stepX) >> 16;
            // Steps of at least 0x10000 keep n above zero, which the division in StoreAverage
            // depends on.
            const u64 n = u64(x1 - x0) * rows;
            if constexpr (S == 4) {
                u64 sa = 0, sr = 0, sg = 0, sb = 0;
                for (i64 r = y0; r < y1; ++r) {
                    const CPixel* in = reinterpret_cast<const CPixel*>(src.Row(r));
                    // 32-bit sums hold any stretch of up to 2^24 pixels.
                    for (i64 c0 = x0; c0 < x1; c0 += kChunk) {
                        const i64 c1 = std::min(x1, c0 + kChunk);
                        u32 a = 0, rr = 0, gg = 0, b = 0;
                        for (i64 c = c0; c < c1; ++c) {
                            CPixel p = in[c];
                            a += p >> 24;
                            rr += (p >> 16) & 0xFF;
                            gg += (p >> 8) & 0xFF;
                            b += p & 0xFF;
                        }
                        sa += a;
                        sr += rr;
                        sg += gg;
                        sb += b;
                    }
                }
                StoreAverage<D>(out, x, divide, n, sa, sr, sg, sb);
            } else {
                u64 sum = 0;
                for (i64 r = y0; r < y1; ++r) {
                    const u8* in = src.Row(r);
                    for (i64 c0 = x0; c0 < x1; c0 += kChunk) {
                        const i64 c1 = std::min(x1, c0 + kChunk);
                        u32 s = 0;
                        for (i64 c = c0; c < c1; ++c)
                            s += in[c];
                        sum += s;
                    }
                }
                StoreAverage<D>(out, x, divide, n, sum);
            }
            x0 = x1;
        }
    }
}

// The same averages worked in two passes: the rows of a box band are summed
// column by column into one accumulator row (a loop the compiler turns into
// vector adds), then each box takes its columns from that row. Acc is wide
// enough for the tallest band.
template<typename Acc, int S, int D>
void BoxSeparable(const Plane& dst, const Plane& src, const Geometry& g, Acc* __restrict acc)
{
    // One sum is kept for each byte of a source row. A 32-bit pixel so takes four neighbouring
    // sums in memory order: blue, green, red, alpha.
    const i64 lanes = g.sw * S;
    Divider divide;
    for (i64 y = 0; y < g.dh; ++y) {
        u8* out = dst.Row(y);
        const i64 y0 = (y * g.stepY) >> 16;
        const i64 y1 = ((y + 1) * g.stepY) >> 16;
        const u64 rows = u64(y1 - y0);
        // Rows go in two at a time, so the accumulator row is read and
        // written half as often.
        i64 r = y0;
        // The first one or two rows are stored instead of added, which overwrites the sums of the
        // previous band and saves clearing the row. A band must hold at least one row, since the
        // other branch reads row r without a test.
        if (y1 - y0 >= 2) {
            const u8* __restrict a = src.Row(r);
            const u8* __restrict b = src.Row(r + 1);
            for (i64 i = 0; i < lanes; ++i)
                acc[i] = Acc(a[i] + b[i]);
            r += 2;
        } else {
            const u8* __restrict a = src.Row(r);
            for (i64 i = 0; i < lanes; ++i)
                acc[i] = a[i];
            r += 1;
        }
        // A band of 5 rows stores rows 0 and 1, adds 2 and 3 here and leaves row 4 to the single
        // step below.
        for (; r + 1 < y1; r += 2) {
            const u8* __restrict a = src.Row(r);
            const u8* __restrict b = src.Row(r + 1);
            for (i64 i = 0; i < lanes; ++i)
                acc[i] = Acc(acc[i] + a[i] + b[i]);
        }
        if (r < y1) {
            const u8* __restrict a = src.Row(r);
            for (i64 i = 0; i < lanes; ++i)
                acc[i] = Acc(acc[i] + a[i]);
        }
        i64 x0 = 0;
        for (i64 x = 0; x < g.dw; ++x) {
            const i64 x1 = ((x + 1) * g.stepX) >> 16;
            const u64 n = u64(x1 - x0) * rows;
            if constexpr (S == 4) {
                u64 sb = 0, sg = 0, sr = 0, sa = 0;
                if (sizeof(Acc) == 2 && n <= 257) {
                    // A pixel's four 16-bit sums make one 64-bit word, and
                    // words add lane by lane without carries while every
                    // lane stays below 65536, that is for up to 257 pixels.
                    u64 lanesSum = 0;
                    for (i64 c = x0; c < x1; ++c) {
                        u64 word;
                        // Copying the bytes avoids reading u16 storage through a u64 pointer. Blue
                        // lands in the lowest 16 bits and alpha in the highest.
                        memcpy(&word, acc + 4 * c, 8);
                        lanesSum += word;
                    }
                    if constexpr (D == 4) {
                        // Only a power of two has no bits in common with the number below it: 8 &
                        // 7 is 0, but 6 & 5 is 4.
                        if ((n & (n - 1)) == 0) {
                            // A power-of-two count divides all four lanes
                            // with one shift; each quotient fits its lane's
                            // low byte, and the mask drops what the shift
                            // brought down from the lane above.
                            const u64 q = (lanesSum >> std::countr_zero(n)) & 0x00FF00FF00FF00FFull;
                            // Packs the four spread bytes into one pixel. The shift by 8 puts
                            // green beside blue in the low half and alpha beside red in bits 32 to
                            // 47; the next line joins those two halves and drops the mixed bits
                            // between them.
                            const u64 t = q | (q >> 8);
                            Store<4>(out, x, CPixel((t & 0xFFFF) | ((t >> 16) & 0xFFFF0000u)));
                            // The continue skips the advance at the end of the loop, so the next
                            // box's left edge has to be set here.
                            x0 = x1;
                            continue;
                        }
                    }
                    sb = lanesSum & 0xFFFF;
                    sg = (lanesSum >> 16) & 0xFFFF;
                    sr = (lanesSum >> 32) & 0xFFFF;
                    sa = lanesSum >> 48;
                } else {
                    for (i64 c = x0; c < x1; ++c) {
                        const Acc* a = acc + 4 * c;
                        sb += a[0];
                        sg += a[1];
                        sr += a[2];
                        sa += a[3];
                    }
                }
                StoreAverage<D>(out, x, divide, n, sa, sr, sg, sb);
            } else {
                u64 sum = 0;
                for (i64 c = x0; c < x1; ++c)
                    sum += acc[c];
                StoreAverage<D>(out, x, divide, n, sum);
            }
            x0 = x1;
        }
    }
}

// The two-pass form with an accumulator row of Acc; false, with nothing
// done, when the row cannot be had.
template<typename Acc, int S, int D>
bool BoxWithRow(const Plane& dst, const Plane& src, const Geometry& g)
{
    // The row is allocated once per call and reused for each band. A failed allocation is not an
    // error, because BoxAny then takes the direct form.
    Acc* acc = static_cast<Acc*>(MemHookAllocArray(u64(g.sw * S), sizeof(Acc)));
    if (!acc)
        return false;
    BoxSeparable<Acc, S, D>(dst, src, g, acc);
    MemHookFree(acc);
    return true;
}

// Takes the two-pass form when its accumulator row can be had, the direct
// one otherwise; both give the same averages.
template<int S, int D>
void BoxAny(const Plane& dst, const Plane& src, const Geometry& g)
{
    // A band is never taller than the whole part of the step plus one: a step of 2.5 gives bands
    // of 2 and 3 rows. Up to 257 rows fit u16 sums, as 257 x 255 is 65535, and up to 2^24 rows fit
    // u32 sums. Taller bands go to Box.
    const i64 tallest = (g.stepY >> 16) + 1;
    if (tallest <= 257) {
        if (BoxWithRow<u16, S, D>(dst, src, g))
            return;
    } else if (tallest <= (i64(1) << 24)) {
        if (BoxWithRow<u32, S, D>(dst, src, g))
            return;
    }
    Box<S, D>(dst, src, g);
}

template<int S, int D>
void Nearest(const Plane& dst, const Plane& src, const Geometry& g)
{
    for (i64 y = 0; y < g.dh; ++y) {
        u8* out = dst.Row(y);
        const u8* in = src.Row((y * g.stepY) >> 16);
        i64 pos = 0;
        i64 last = -1;
        // This first load gives value its type. Since last starts at -1, column 0 is loaded again
        // in the loop; after that an enlargement reuses the held pixel for as long as the column
        // stays the same.
        auto value = Load<S>(in, 0);
        for (i64 x = 0; x < g.dw; ++x, pos += g.stepX) {
            const i64 col = pos >> 16;
            if (col != last) {
                value = Load<S>(in, col);
                last = col;
            }
            Store<D>(out, x, value);
        }
    }
}

// The two source rows under destination row y, and the vertical fraction.
struct RowPair {
    // r0 and r1 are equal at the top and bottom edges, where there is no second row to mix. fy is
    // the share of r1 in 256ths.
    i64 r0, r1;
    u32 fy;
};

inline RowPair RowsAt(i64 y, i64 offY, const Geometry& g)
{
    const i64 p = y * g.stepY - offY;
    const u32 fy = u32(p >> 8) & 0xFF;
    // Positions before the first row use row 0 twice, so the leftover fraction has no effect. For
    // 4 rows enlarged to 8 the step and offset are both 32768: row 0 falls at -32768 and is
    // clamped, while row 2 falls at 32768 and mixes rows 0 and 1 with fy 128.
    if (p < 0)
        return { 0, 0, fy };
    const i64 r = p >> 16;
    if (r < g.sh - 1)
        return { r, r + 1, fy };
    // The last source row has no row below it, so it is paired with itself and nothing past the
    // plane is read.
    const i64 last = std::min(r, g.sh - 1);
    return { last, last, fy };
}

template<int S, int D>
void Bilinear(const Plane& dst, const Plane& src, const Geometry& g)
{
    const i64 offX = BilinearOffset(g.stepX);
    const i64 offY = BilinearOffset(g.stepY);
    for (i64 y = 0; y < g.dh; ++y) {
        u8* out = dst.Row(y);
        const RowPair rows = RowsAt(y, offY, g);
        const u8* row0 = src.Row(rows.r0);
        const u8* row1 = src.Row(rows.r1);
        const u32 fy = rows.fy;
        // For a reduction the offset is negative, so p starts inside the source. From 8 pixels to
        // 4 the step is 131072 and the offset -65536, which samples columns 1, 3, 5 and 7.
        i64 p = -offX;
        for (i64 x = 0; x < g.dw; ++x, p += g.stepX) {
            const u32 fx = u32(p >> 8) & 0xFF;
            const i64 col = p >> 16;
            // The inner case reads col and col + 1, so the last column is excluded along with
            // positions before the first.
            if (p >= 0 && col < g.sw - 1) {
                if constexpr (S == 4) {
                    const CPixel* a = reinterpret_cast<const CPixel*>(row0) + col;
                    const CPixel* b = reinterpret_cast<const CPixel*>(row1) + col;
                    Store<D>(out, x, Lerp32(Lerp32(a[0], a[1], fx), Lerp32(b[0], b[1], fx), fy));
                } else {
                    i32 top = Lerp8(row0[col], row0[col + 1], fx);
                    i32 bottom = Lerp8(row1[col], row1[col + 1], fx);
                    Store<D>(out, x, u8(Lerp8(top, bottom, fy)));
                }
            } else {
                // With no neighbour on one side the column is clamped and only the two rows are
                // mixed.
                const i64 c = p < 0 ? 0 : std::min(col, g.sw - 1);
                if constexpr (S == 4) {
                    Store<D>(out, x, Lerp32(Load<4>(row0, c), Load<4>(row1, c), fy));
                } else {
                    // One is added before the multiply in this edge mix.
                    i32 a = row0[c];
                    i32 b = row1[c];
                    // With a 100, b 101 and fy 128 this gives 100 + (2 x 128 >> 8) = 101, where
                    // Lerp8 gives 100. Equal rows keep their value, because fy alone is below 256.
                    Store<D>(out, x, u8(a + (((b - a + 1) * i32(fy)) >> 8)));
                }
            }
        }
    }
}

}

void BoxPlane(const Plane& dst, const Plane& src, const Geometry& g)
{
    Dispatch(dst, src, [&]<int S, int D>() { BoxAny<S, D>(dst, src, g); });
}

void NearestPlane(const Plane& dst, const Plane& src, const Geometry& g)
{
    Dispatch(dst, src, [&]<int S, int D>() { Nearest<S, D>(dst, src, g); });
}

void BilinearPlane(const Plane& dst, const Plane& src, const Geometry& g)
{
    Dispatch(dst, src, [&]<int S, int D>() { Bilinear<S, D>(dst, src, g); });
}

void AlphaBoxPlane(const Plane& dst, const Plane& src, const Geometry& g, bool over)
{
    for (i64 y = 0; y < g.dh; ++y) {
        CPixel* out = reinterpret_cast<CPixel*>(dst.Row(y));
        const i64 y0 = (y * g.stepY) >> 16;
        i64 y1 = ((y + 1) * g.stepY) >> 16;
        // Steps below 0x10000 can give boxes without a row, and these take the one at y0. Widened
        // boxes may overlap, which is why x0 below is worked out from x and not carried over from
        // the previous box.
        if (!over)
            y1 = std::max(y0 + 1, y1);
        for (i64 x = 0; x < g.dw; ++x) {
            const i64 x0 = (x * g.stepX) >> 16;
            i64 x1 = ((x + 1) * g.stepX) >> 16;
            if (!over)
                x1 = std::max(x0 + 1, x1);
            u64 sa = 0, sr = 0, sg = 0, sb = 0;
            for (i64 r = y0; r < y1; ++r) {
                const CPixel* in = reinterpret_cast<const CPixel*>(src.Row(r));
                for (i64 c = x0; c < x1; ++c) {
                    CPixel p = in[c];
                    u32 a = PixelAlpha(p);
                    sa += a;
                    // Each colour is weighted by its pixel's alpha, so wholly transparent pixels
                    // add nothing to it.
                    sr += PixelRed(p) * a;
                    sg += PixelGreen(p) * a;
                    sb += PixelBlue(p) * a;
                }
            }
            // This also guards the divisions by sa and n below, since an empty box has an alpha
            // sum of zero too.
            if (sa == 0) {
                if (!over)
                    out[x] = 0;
                continue;
            }
            const u64 n = u64(x1 - x0) * u64(y1 - y0);
            // Alpha is averaged over all pixels of the box, but colour only over the alpha sum. An
            // opaque pixel of red 200 beside a transparent one gives alpha 255 / 2 = 127 and red
            // 51000 / 255 = 200, so the edge fades without darkening.
            CPixel sample = MakePixel(u32(sa / n), u32(sr / sa), u32(sg / sa), u32(sb / sa));
            if (over)
                BlendPixelOver(&out[x], &sample);
            else
                out[x] = sample;
        }
    }
}

void AlphaBilinearPlane(const Plane& dst, const Plane& src, const Geometry& g, bool over)
{
    const i64 offX = BilinearOffset(g.stepX);
    const i64 offY = BilinearOffset(g.stepY);
    for (i64 y = 0; y < g.dh; ++y) {
        CPixel* out = reinterpret_cast<CPixel*>(dst.Row(y));
        const RowPair rows = RowsAt(y, offY, g);
        const CPixel* row0 = reinterpret_cast<const CPixel*>(src.Row(rows.r0));
        const CPixel* row1 = reinterpret_cast<const CPixel*>(src.Row(rows.r1));
        i64 p = -offX;
        for (i64 x = 0; x < g.dw; ++x, p += g.stepX) {
            const u32 fx = u32(p >> 8) & 0xFF;
            const i64 col = p >> 16;
            CPixel sample;
            if (p >= 0 && col < g.sw - 1) {
                sample = BilinearPixelAlpha(row0[col], row0[col + 1], row1[col], row1[col + 1], fx, rows.fy);
            } else {
                const i64 c = p < 0 ? 0 : std::min(col, g.sw - 1);
                sample = Lerp32(row0[c], row1[c], rows.fy);
            }
            // The composite reads the destination pixel, so its earlier content matters here; the
            // plain store overwrites it.
            if (over)
                BlendPixelOver(&out[x], &sample);
            else
                out[x] = sample;
        }
    }
}

}
