#pragma once

#include <algorithm>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

// The pixel loops behind the resamplers, one instance per pair of source and
// destination depths so that the inner loops carry no depth test. Positions
// are 16.16 fixed point held in 64 bits: a destination index times a step
// never wraps, whatever the source size.
namespace ResampleKernels {

struct Geometry {
    i64 sw, sh, dw, dh;
    i64 stepX, stepY;
};

struct Plane {
    u8* first;
    i64 rowBytes;
    i32 bytesPerPixel;
    u8* Row(i64 y) const { return first + y * rowBytes; }
};

inline bool DepthSupported(i32 bytesPerPixel)
{
    return bytesPerPixel == 1 || bytesPerPixel == 4;
}

inline Geometry MakeGeometry(i64 sw, i64 sh, i64 dw, i64 dh)
{
    return { sw, sh, dw, dh, (sw << 16) / dw, (sh << 16) / dh };
}

// Puts the last destination pixel on the last source pixel for reductions
// and small enlargements, and half a source pixel before the first for
// enlargements of 2 or more.
inline i64 BilinearOffset(i64 step)
{
    return step >= 0x8000 ? 0x10000 - step : 0x8000;
}

inline CPixel GreyToPixel(u32 v)
{
    return 0xFF000000u | (v * 0x010101u);
}

inline u8 PixelToGrey(CPixel p)
{
    return u8((PixelRed(p) + PixelGreen(p) + PixelBlue(p)) / 3);
}

// a + floor((b - a) × f / 256) on all four channels at once. Written as
// (a × (256 - f) + b × f) / 256, every term is positive and below 65536, so
// the two channels sharing a word never carry into each other.
inline CPixel Lerp32(CPixel a, CPixel b, u32 f)
{
    const u32 g = 256 - f;
    u32 rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    u32 ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

inline i32 Lerp8(i32 a, i32 b, u32 f)
{
    return a + (((b - a) * i32(f)) >> 8);
}

template<int D>
inline void Store(u8* row, i64 x, CPixel p)
{
    if constexpr (D == 4)
        reinterpret_cast<CPixel*>(row)[x] = p;
    else
        row[x] = PixelToGrey(p);
}

template<int D>
inline void Store(u8* row, i64 x, u8 v)
{
    if constexpr (D == 4)
        reinterpret_cast<CPixel*>(row)[x] = GreyToPixel(v);
    else
        row[x] = v;
}

template<int S>
inline auto Load(const u8* row, i64 x)
{
    if constexpr (S == 4)
        return reinterpret_cast<const CPixel*>(row)[x];
    else
        return row[x];
}

// Exact floor(a / n) by a multiply and a shift when a × n stays below 2^40
// (the rounding error of the reciprocal then cannot reach the next integer);
// a plain division otherwise.
struct Divider {
    u64 n { 0 };
    u64 magic { 0 };
    bool fast { false };

    void Set(u64 divisor, u64 largestNumerator)
    {
        if (divisor == n)
            return;
        n = divisor;
        magic = ((u64(1) << 40) + divisor - 1) / divisor;
        fast = largestNumerator <= (u64(1) << 40) / divisor;
    }
    u64 operator()(u64 a) const { return fast ? (a * magic) >> 40 : a / n; }
};

void BoxPlane(const Plane& dst, const Plane& src, const Geometry& g);
void NearestPlane(const Plane& dst, const Plane& src, const Geometry& g);
void BilinearPlane(const Plane& dst, const Plane& src, const Geometry& g);
// `over` composites each sample over the destination and leaves pixels
// whose box is wholly transparent; otherwise samples are stored and such
// boxes give 0. The box form of `over` uses plain boxes (both steps are 2 or
// more); the other widens empty boxes to one pixel.
void AlphaBoxPlane(const Plane& dst, const Plane& src, const Geometry& g, bool over);
void AlphaBilinearPlane(const Plane& dst, const Plane& src, const Geometry& g, bool over);

template<int D, typename TRle>
void NearestRLEAs(const Plane& dst, TRle& rle, const Geometry& g)
{
    for (i64 y = 0; y < g.dh; ++y) {
        u8* out = dst.Row(y);
        rle.SetCursor(0, i32((y * g.stepY) >> 16));
        auto value = rle.ReadNext();
        i64 read = 0;
        i64 pos = 0;
        for (i64 x = 0; x < g.dw; ++x, pos += g.stepX) {
            i64 col = pos >> 16;
            while (read < col) {
                value = rle.ReadNext();
                ++read;
            }
            Store<D>(out, x, value);
        }
    }
}

template<typename TRle>
void NearestRLE(const Plane& dst, TRle& rle, const Geometry& g)
{
    if (dst.bytesPerPixel == 4)
        NearestRLEAs<4>(dst, rle, g);
    else
        NearestRLEAs<1>(dst, rle, g);
}

template<int D, typename TRle>
void BoxRLEAs(const Plane& dst, TRle& rle, const Geometry& g)
{
    constexpr bool wide = sizeof(rle.ReadNext()) == 4;
    Divider divide;
    for (i64 y = 0; y < g.dh; ++y) {
        u8* out = dst.Row(y);
        const i64 y0 = (y * g.stepY) >> 16;
        const i64 y1 = ((y + 1) * g.stepY) >> 16;
        i64 x0 = 0;
        for (i64 x = 0; x < g.dw; ++x) {
            const i64 x1 = ((x + 1) * g.stepX) >> 16;
            const u64 n = u64(x1 - x0) * u64(y1 - y0);
            u64 sa = 0, sr = 0, sg = 0, sb = 0;
            for (i64 r = y0; r < y1; ++r) {
                rle.SetCursor(u32(x0), i32(r));
                for (i64 c = x0; c < x1; ++c) {
                    u32 v = rle.ReadNext();
                    if constexpr (wide) {
                        sa += v >> 24;
                        sr += (v >> 16) & 0xFF;
                        sg += (v >> 8) & 0xFF;
                        sb += v & 0xFF;
                    } else {
                        sb += v;
                    }
                }
            }
            if constexpr (wide) {
                if constexpr (D == 4) {
                    divide.Set(n, 255 * n);
                    Store<4>(out, x, MakePixel(u32(divide(sa)), u32(divide(sr)), u32(divide(sg)), u32(divide(sb))));
                } else {
                    out[x] = u8((sr + sg + sb) / (3 * n));
                }
            } else {
                divide.Set(n, 255 * n);
                Store<D>(out, x, u8(divide(sb)));
            }
            x0 = x1;
        }
    }
}

template<typename TRle>
void BoxRLE(const Plane& dst, TRle& rle, const Geometry& g)
{
    if (dst.bytesPerPixel == 4)
        BoxRLEAs<4>(dst, rle, g);
    else
        BoxRLEAs<1>(dst, rle, g);
}

template<int D, typename TSampler>
void BilinearRLEAs(const Plane& dst, TSampler& sampler, const Geometry& g)
{
    const i64 offX = BilinearOffset(g.stepX);
    const i64 offY = BilinearOffset(g.stepY);
    for (i64 y = 0; y < g.dh; ++y) {
        u8* out = dst.Row(y);
        const i64 py = y * g.stepY - offY;
        const u32 fy = u32(py >> 8) & 0xFF;
        const i32 r = i32(py >> 16);
        sampler.Start(-1, r, r + 1);
        for (i64 x = 0; x < g.dw; ++x) {
            const i64 px = x * g.stepX - offX;
            Store<D>(out, x, sampler.Sample(i32(px >> 16), u32(px >> 8) & 0xFF, fy));
        }
    }
}

template<typename TSampler>
void BilinearRLE(const Plane& dst, TSampler& sampler, const Geometry& g)
{
    if (dst.bytesPerPixel == 4)
        BilinearRLEAs<4>(dst, sampler, g);
    else
        BilinearRLEAs<1>(dst, sampler, g);
}

}
