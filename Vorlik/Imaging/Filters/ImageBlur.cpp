#include "Vorlik/Imaging/Filters/ImageBlur.h"

#include <cmath>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"

bool gBlurLinesTogether = true;

namespace {

// Weights of the pass that runs when a line is shorter than the step: the
// fraction is dropped and the pass is a plain (1, 2, 1)/4 at the largest
// power of two that fits.
constexpr u32 kFullWeight = 16384;
constexpr u32 kFullMiddle = 32768;

// Beyond this every line of any image that can exist is shorter than the
// step, so larger radii behave exactly alike; clamping keeps the level and
// the shift of the step defined.
constexpr f32 kLargestRadius = 1073741824.0f; // 2^30

struct PassWeights {
    u32 w;
    u32 m;
    f32 wf;
    f32 mf;
};

enum class Direction { Rows, Columns };

u32 Low16(u32 v) { return v & 0xFFFF; }
u32 High16(u32 v) { return v >> 16; }

// Two 16-bit channels. A fractional pass keeps the integer part of each
// half; (1, 2, 1) passes round along rows (except at the first element of a
// chain) and truncate along columns.
struct PairLayout {
    static CPixel Fractional(CPixel a, CPixel b, CPixel e, const PassWeights& pw)
    {
        u32 high = ((High16(a) + High16(e)) * pw.w + High16(b) * pw.m) & 0xFFFF0000;
        u32 low = ((Low16(a) + Low16(e)) * pw.w + Low16(b) * pw.m) >> 16;
        return high | low;
    }
    static CPixel Taps(CPixel a, CPixel b, CPixel e, u32 rounding)
    {
        u32 high = (High16(a) + 2 * High16(b) + High16(e) + rounding) >> 2;
        u32 low = (Low16(a) + 2 * Low16(b) + Low16(e) + rounding) >> 2;
        return (high << 16) | low;
    }
    static u32 RowRounding(bool firstOfChain) { return firstOfChain ? 0 : 2; }
};

// One 16-bit channel in the high half; the low half is carried unchanged.
struct HighHalfLayout {
    static CPixel Fractional(CPixel a, CPixel b, CPixel e, const PassWeights& pw)
    {
        u32 high = ((High16(a) + High16(e)) * pw.w + High16(b) * pw.m) & 0xFFFF0000;
        return high | Low16(b);
    }
    static CPixel Taps(CPixel a, CPixel b, CPixel e, u32 rounding)
    {
        u32 high = (High16(a) + 2 * High16(b) + High16(e) + rounding) >> 2;
        return (high << 16) | Low16(b);
    }
    static u32 RowRounding(bool) { return 2; }
};

// One 16-bit channel in the low half; the high half is carried unchanged.
struct LowHalfLayout {
    static CPixel Fractional(CPixel a, CPixel b, CPixel e, const PassWeights& pw)
    {
        u32 low = ((Low16(a) + Low16(e)) * pw.w + Low16(b) * pw.m) >> 16;
        return (b & 0xFFFF0000) | low;
    }
    static CPixel Taps(CPixel a, CPixel b, CPixel e, u32 rounding)
    {
        u32 low = (Low16(a) + 2 * Low16(b) + Low16(e) + rounding) >> 2;
        return (b & 0xFFFF0000) | low;
    }
    static u32 RowRounding(bool) { return 2; }
};

// One unsigned 32-bit number; sums of neighbours wrap at 32 bits. The
// fractional pass works in single precision and is exact below 2^24.
struct WordLayout {
    static CPixel Fractional(CPixel a, CPixel b, CPixel e, const PassWeights& pw)
    {
        f32 v = f32(a + e) * pw.wf + f32(b) * pw.mf;
        f32 rounded = v > 0.0f ? v + 0.5f : v - 0.5f;
        if (!(rounded > 0.0f))
            return 0;
        if (rounded >= 4294967296.0f)
            return 0xFFFFFFFF;
        return CPixel(u64(rounded));
    }
    static CPixel Taps(CPixel a, CPixel b, CPixel e, u32 rounding)
    {
        return (a + 2 * b + e + rounding) >> 2;
    }
    static u32 RowRounding(bool) { return 2; }
};

// One pass at distance s over G neighbouring lines at once (G adjacent
// columns, or one row). The line visits chains p, p + s, p + 2s, ...; each
// new value is computed from the old values of its chain neighbours, the
// old value being carried forward, and the ends of every chain see the
// line's original first and last values.
template<typename Layout, i32 G, bool Fractional, Direction Along>
void RunPass(CPixel* start, ptrdiff_t stride, i32 n, i32 s, const CPixel* e0, const CPixel* e1, const PassWeights& pw)
{
    for (i32 p = 0; p < s && p < n; ++p) {
        CPixel previous[G];
        for (i32 g = 0; g < G; ++g)
            previous[g] = e0[g];
        bool first = true;
        for (i32 i = p; i < n; i += s) {
            CPixel* at = start + ptrdiff_t(i) * stride;
            const CPixel* next = i + s < n ? start + ptrdiff_t(i + s) * stride : e1;
            u32 rounding = Along == Direction::Rows ? Layout::RowRounding(first) : 0;
            for (i32 g = 0; g < G; ++g) {
                CPixel current = at[g];
                if constexpr (Fractional)
                    at[g] = Layout::Fractional(previous[g], current, next[g], pw);
                else
                    at[g] = Layout::Taps(previous[g], current, next[g], rounding);
                previous[g] = current;
            }
            first = false;
        }
    }
}

// The same pass along one row, for steps of 4 and more: the row is taken
// as blocks of s adjacent words, word p of every block belonging to chain
// p, so the s chains advance together through contiguous memory. `carry`
// holds each chain's old value from the block before (s words).
template<typename Layout, bool Fractional>
void RunRowPassInBlocks(CPixel* row, i32 n, i32 s, CPixel e0, CPixel e1, const PassWeights& pw, CPixel* carry)
{
    for (i32 p = 0; p < s; ++p)
        carry[p] = e0;
    for (i32 k = 0; k < n; k += s) {
        CPixel* at = row + k;
        i32 count = n - k < s ? n - k : s;
        // Words whose chain goes on into the next block, then those whose
        // chain ends here and sees the row's last value.
        i32 inside = n - k - s;
        inside = inside < 0 ? 0 : inside > count ? count : inside;
        u32 rounding = Layout::RowRounding(k == 0);
        for (i32 p = 0; p < inside; ++p) {
            CPixel current = at[p];
            if constexpr (Fractional)
                at[p] = Layout::Fractional(carry[p], current, at[p + s], pw);
            else
                at[p] = Layout::Taps(carry[p], current, at[p + s], rounding);
            carry[p] = current;
        }
        for (i32 p = inside; p < count; ++p) {
            CPixel current = at[p];
            if constexpr (Fractional)
                at[p] = Layout::Fractional(carry[p], current, e1, pw);
            else
                at[p] = Layout::Taps(carry[p], current, e1, rounding);
            carry[p] = current;
        }
    }
}

template<typename Layout, bool Fractional>
void RunRowPass(CPixel* row, i32 n, i32 s, const CPixel* e0, const CPixel* e1, const PassWeights& pw, CPixel* carry)
{
    if (carry && s >= 4 && gBlurLinesTogether)
        RunRowPassInBlocks<Layout, Fractional>(row, n, s, *e0, *e1, pw, carry);
    else
        RunPass<Layout, 1, Fractional, Direction::Rows>(row, 1, n, s, e0, e1, pw);
}

// All passes along one row of length n.
template<typename Layout>
void BlurRow(CPixel* row, i32 n, const BlurParams& bp, CPixel* carry)
{
    if (n <= 0)
        return;
    CPixel e0 = row[0];
    CPixel e1 = row[n - 1];
    PassWeights pw { bp.weight, bp.middle, bp.weightF, bp.middleF };
    u64 step = bp.step;
    if (step > u64(n)) {
        while (step > u64(n))
            step >>= 1;
        pw = { kFullWeight, kFullMiddle, 0.25f, 0.5f };
    }
    RunRowPass<Layout, true>(row, n, i32(step), &e0, &e1, pw, carry);
    for (step >>= 1; step >= 1; step >>= 1)
        RunRowPass<Layout, false>(row, n, i32(step), &e0, &e1, pw, carry);
}

// All passes over G neighbouring lines of length n.
template<typename Layout, i32 G, Direction Along>
void BlurLines(CPixel* start, ptrdiff_t stride, i32 n, const BlurParams& bp)
{
    if (n <= 0)
        return;
    CPixel e0[G];
    CPixel e1[G];
    for (i32 g = 0; g < G; ++g) {
        e0[g] = start[g];
        e1[g] = start[ptrdiff_t(n - 1) * stride + g];
    }
    PassWeights pw { bp.weight, bp.middle, bp.weightF, bp.middleF };
    u64 step = bp.step;
    if (step > u64(n)) {
        while (step > u64(n))
            step >>= 1;
        pw = { kFullWeight, kFullMiddle, 0.25f, 0.5f };
    }
    RunPass<Layout, G, true, Along>(start, stride, n, i32(step), e0, e1, pw);
    for (step >>= 1; step >= 1; step >>= 1)
        RunPass<Layout, G, false, Along>(start, stride, n, i32(step), e0, e1, pw);
}

CPixel* Row32(const CImNav* nav, i32 y)
{
    return reinterpret_cast<CPixel*>(nav->Row(y));
}

// One carry row serves every row; without memory for it the rows are
// walked chain by chain, to the same result.
template<typename Layout>
void BlurRows(CImNav* nav, const BlurParams& bp)
{
    CPixel* carry = nav->width > 0 ? static_cast<CPixel*>(MemHookAllocArray(u64(nav->width), sizeof(CPixel))) : nullptr;
    for (i32 y = 0; y < nav->height; ++y)
        BlurRow<Layout>(Row32(nav, y), nav->width, bp, carry);
    if (carry)
        MemHookFree(carry);
}

// One pass at distance s down every column at once: chain p visits rows
// p, p + s, ..., and each of its steps works a whole row, with `carry`
// holding the chain's old row above (width words). `first` and `last` are
// the image's original first and last rows, which the chains' ends see.
template<typename Layout, bool Fractional>
void RunColumnPassByRows(CImNav* nav, i32 s, const CPixel* first, const CPixel* last, const PassWeights& pw,
    CPixel* carry)
{
    i32 width = nav->width;
    i32 height = nav->height;
    for (i32 p = 0; p < s && p < height; ++p) {
        for (i32 x = 0; x < width; ++x)
            carry[x] = first[x];
        for (i32 i = p; i < height; i += s) {
            CPixel* at = Row32(nav, i);
            const CPixel* next = i + s < height ? Row32(nav, i + s) : last;
            for (i32 x = 0; x < width; ++x) {
                CPixel current = at[x];
                if constexpr (Fractional)
                    at[x] = Layout::Fractional(carry[x], current, next[x], pw);
                else
                    at[x] = Layout::Taps(carry[x], current, next[x], 0);
                carry[x] = current;
            }
        }
    }
}

// All passes down the columns, a row at a time; `scratch` holds three rows.
template<typename Layout>
void BlurColumnsByRows(CImNav* nav, const BlurParams& bp, CPixel* scratch)
{
    i32 width = nav->width;
    i32 height = nav->height;
    CPixel* first = scratch;
    CPixel* last = scratch + width;
    CPixel* carry = scratch + 2 * ptrdiff_t(width);
    for (i32 x = 0; x < width; ++x) {
        first[x] = Row32(nav, 0)[x];
        last[x] = Row32(nav, height - 1)[x];
    }
    PassWeights pw { bp.weight, bp.middle, bp.weightF, bp.middleF };
    u64 step = bp.step;
    if (step > u64(height)) {
        while (step > u64(height))
            step >>= 1;
        pw = { kFullWeight, kFullMiddle, 0.25f, 0.5f };
    }
    RunColumnPassByRows<Layout, true>(nav, i32(step), first, last, pw, carry);
    for (step >>= 1; step >= 1; step >>= 1)
        RunColumnPassByRows<Layout, false>(nav, i32(step), first, last, pw, carry);
}

// Columns go a whole row at a time, so every step reads and writes
// contiguous words; without memory for three rows of scratch they go in
// groups of adjacent columns instead. Both give the result of one column at
// a time.
template<typename Layout>
void BlurColumns(CImNav* nav, const BlurParams& bp)
{
    constexpr i32 kGroup = 8;
    if (nav->height <= 0 || nav->width <= 0)
        return;
    if (gBlurLinesTogether) {
        CPixel* scratch = static_cast<CPixel*>(MemHookAllocArray(3 * u64(nav->width), sizeof(CPixel)));
        if (scratch) {
            BlurColumnsByRows<Layout>(nav, bp, scratch);
            MemHookFree(scratch);
            return;
        }
    }
    CPixel* top = Row32(nav, 0);
    ptrdiff_t stride = nav->rowPixels;
    i32 x = 0;
    for (; x + kGroup <= nav->width; x += kGroup)
        BlurLines<Layout, kGroup, Direction::Columns>(top + x, stride, nav->height, bp);
    for (; x < nav->width; ++x)
        BlurLines<Layout, 1, Direction::Columns>(top + x, stride, nav->height, bp);
}

enum class Axes { Rows, Columns, Both };

template<typename Layout>
void BlurNavWith(CImNav* nav, const BlurParams& bp, Axes axes)
{
    if (axes != Axes::Columns)
        BlurRows<Layout>(nav, bp);
    if (axes != Axes::Rows)
        BlurColumns<Layout>(nav, bp);
}

bool IsLocked(const CImNav* nav)
{
    return nav && nav->locked && nav->pixels;
}

// The pairs and half stages, after the radius has been mapped once.
i32 PairsStage(CImNav* nav, const BlurParams& bp, Axes axes)
{
    if (!bp.valid)
        return 1;
    if (!IsLocked(nav))
        return 0;
    BlurNavWith<PairLayout>(nav, bp, axes);
    return 1;
}

i32 HalfStage(CImNav* nav, const BlurParams& bp, Axes axes, i32 high)
{
    if (!bp.valid)
        return 1;
    if (!IsLocked(nav))
        return 0;
    if (high)
        BlurNavWith<HighHalfLayout>(nav, bp, axes);
    else
        BlurNavWith<LowHalfLayout>(nav, bp, axes);
    return 1;
}

// 8-bit channels through a scratch image of 16-bit pairs: red and blue
// first, then alpha and green (green alone for the RGB forms).
i32 EightBitBlur(CImNav* nav, f32 radius, Axes axes, bool withAlpha)
{
    if (!IsLocked(nav))
        return 0;
    BlurParams bp = ComputeBlurParams(radius);
    i32 width = nav->width;
    i32 height = nav->height;
    // Every scratch word is written from the image before it is read.
    CImage scratch;
    if (scratch.SetSizeUncleared(width, height) != eSuccess || !scratch.hasPixels)
        return 0;
    CImNav scratchNav(&scratch);
    if (!scratchNav.locked)
        return 0;

    for (i32 y = 0; y < height; ++y) {
        const CPixel* s = Row32(nav, y);
        CPixel* t = Row32(&scratchNav, y);
        for (i32 x = 0; x < width; ++x)
            t[x] = (s[x] & 0x00FF00FF) * 0x101;
    }
    if (!PairsStage(&scratchNav, bp, axes))
        return 0;
    for (i32 y = 0; y < height; ++y) {
        CPixel* s = Row32(nav, y);
        CPixel* t = Row32(&scratchNav, y);
        for (i32 x = 0; x < width; ++x) {
            s[x] = (s[x] & 0xFF00FF00) | ((t[x] & 0xFF00FF00) >> 8);
            t[x] = (s[x] & 0xFF00FF00) | ((s[x] & 0xFF00FF00) >> 8);
        }
    }
    i32 second = withAlpha ? PairsStage(&scratchNav, bp, axes) : HalfStage(&scratchNav, bp, axes, 0);
    if (!second)
        return 0;
    for (i32 y = 0; y < height; ++y) {
        CPixel* s = Row32(nav, y);
        const CPixel* t = Row32(&scratchNav, y);
        for (i32 x = 0; x < width; ++x) {
            if (withAlpha)
                s[x] = (s[x] & 0x00FF00FF) | (t[x] & 0xFF00FF00);
            else
                s[x] = (s[x] & 0xFFFF00FF) | (t[x] & 0x0000FF00);
        }
    }
    return 1;
}

// The Image forms of the 16-bit layouts: lock first, then blur.
i32 PairsImage(CImage* image, f32 radius, Axes axes)
{
    if (!image)
        return 0;
    CImNav nav(image);
    if (!nav.locked)
        return 0;
    return PairsStage(&nav, ComputeBlurParams(radius), axes);
}

i32 HalfImage(CImage* image, f32 radius, Axes axes, i32 high)
{
    if (!image)
        return 0;
    CImNav nav(image);
    if (!nav.locked)
        return 0;
    return HalfStage(&nav, ComputeBlurParams(radius), axes, high);
}

i32 EightBitImage(CImage* image, f32 radius, const CIntRect* rect, Axes axes, bool withAlpha)
{
    if (!image)
        return 0;
    CImNav nav(image, rect);
    if (!nav.locked)
        return 0;
    return EightBitBlur(&nav, radius, axes, withAlpha);
}

i32 WordsImage(CImage* image, f32 radius, Axes axes)
{
    BlurParams bp = ComputeBlurParams(radius);
    if (!bp.valid)
        return 1;
    if (!image)
        return 0;
    CImNav nav(image);
    if (!nav.locked)
        return 0;
    BlurNavWith<WordLayout>(&nav, bp, axes);
    return 1;
}

template<typename Transform>
eResult RewriteWords(CImage* image, Transform transform)
{
    if (!image)
        return eBadParameter;
    if (image->IsCompressed())
        return eOutOfMemory;
    void* locked = nullptr;
    if (image->Lock(&locked) != eSuccess || !locked)
        return eOutOfMemory;
    CPixel* words = static_cast<CPixel*>(locked);
    u64 count = u64(u32(image->width)) * u64(u32(image->height));
    for (u64 i = 0; i < count; ++i)
        words[i] = transform(words[i]);
    image->Unlock();
    return eSuccess;
}

}

BlurParams ComputeBlurParams(f32 radius)
{
    BlurParams bp {};
    if (!(radius >= 0.000001f))
        return bp;
    if (radius > kLargestRadius)
        radius = kLargestRadius;
    f32 x = radius >= 1.0f ? radius : radius * 0.5f + 0.5f;
    f32 t = std::log(x) / 0.6931472f + 1.0f;
    i32 level = i32(t);
    f32 fraction = t - f32(level);
    bp.valid = 1;
    bp.radius = x;
    bp.level = level;
    bp.step = u32(1) << (level & 31);
    i64 weight = i64(f64(fraction) * 65536.0) >> 2;
    bp.weight = u32(weight < 0 ? 0 : weight > 16383 ? 16383 : weight);
    bp.middle = 65536 - 2 * bp.weight;
    bp.weightF = fraction * 0.25f;
    bp.middleF = bp.weightF * -2.0f + 1.0f;
    return bp;
}

i32 BlurNavPairsVertical(CImNav* nav, f32 radius) { return PairsStage(nav, ComputeBlurParams(radius), Axes::Columns); }
i32 BlurNavPairsHorizontal(CImNav* nav, f32 radius) { return PairsStage(nav, ComputeBlurParams(radius), Axes::Rows); }
i32 BlurNavPairs(CImNav* nav, f32 radius) { return PairsStage(nav, ComputeBlurParams(radius), Axes::Both); }

i32 BlurNavHalfVertical(CImNav* nav, f32 radius, i32 high) { return HalfStage(nav, ComputeBlurParams(radius), Axes::Columns, high); }
i32 BlurNavHalfHorizontal(CImNav* nav, f32 radius, i32 high) { return HalfStage(nav, ComputeBlurParams(radius), Axes::Rows, high); }
i32 BlurNavHalf(CImNav* nav, f32 radius, i32 high) { return HalfStage(nav, ComputeBlurParams(radius), Axes::Both, high); }

i32 BlurNavRGBVertical(CImNav* nav, f32 radius) { return EightBitBlur(nav, radius, Axes::Columns, false); }
i32 BlurNavRGBHorizontal(CImNav* nav, f32 radius) { return EightBitBlur(nav, radius, Axes::Rows, false); }
i32 BlurNavRGB(CImNav* nav, f32 radius) { return EightBitBlur(nav, radius, Axes::Both, false); }
i32 BlurNavARGBVertical(CImNav* nav, f32 radius) { return EightBitBlur(nav, radius, Axes::Columns, true); }
i32 BlurNavARGBHorizontal(CImNav* nav, f32 radius) { return EightBitBlur(nav, radius, Axes::Rows, true); }
i32 BlurNavARGB(CImNav* nav, f32 radius) { return EightBitBlur(nav, radius, Axes::Both, true); }

i32 BlurImagePairsVertical(CImage* image, f32 radius) { return PairsImage(image, radius, Axes::Columns); }
i32 BlurImagePairsHorizontal(CImage* image, f32 radius) { return PairsImage(image, radius, Axes::Rows); }
i32 BlurImagePairs(CImage* image, f32 radius) { return PairsImage(image, radius, Axes::Both); }

i32 BlurImageHalfVertical(CImage* image, f32 radius, i32 high) { return HalfImage(image, radius, Axes::Columns, high); }
i32 BlurImageHalfHorizontal(CImage* image, f32 radius, i32 high) { return HalfImage(image, radius, Axes::Rows, high); }
i32 BlurImageHalf(CImage* image, f32 radius, i32 high) { return HalfImage(image, radius, Axes::Both, high); }

i32 BlurImageRGBVertical(CImage* image, f32 radius, const CIntRect* rect) { return EightBitImage(image, radius, rect, Axes::Columns, false); }
i32 BlurImageRGBHorizontal(CImage* image, f32 radius, const CIntRect* rect) { return EightBitImage(image, radius, rect, Axes::Rows, false); }
i32 BlurImageRGB(CImage* image, f32 radius, const CIntRect* rect) { return EightBitImage(image, radius, rect, Axes::Both, false); }
i32 BlurImageARGBVertical(CImage* image, f32 radius, const CIntRect* rect) { return EightBitImage(image, radius, rect, Axes::Columns, true); }
i32 BlurImageARGBHorizontal(CImage* image, f32 radius, const CIntRect* rect) { return EightBitImage(image, radius, rect, Axes::Rows, true); }
i32 BlurImageARGB(CImage* image, f32 radius, const CIntRect* rect) { return EightBitImage(image, radius, rect, Axes::Both, true); }

i32 BlurImageWordsHorizontal(CImage* image, f32 radius) { return WordsImage(image, radius, Axes::Rows); }
i32 BlurImageWordsVertical(CImage* image, f32 radius) { return WordsImage(image, radius, Axes::Columns); }
i32 BlurImageWords(CImage* image, f32 radius) { return WordsImage(image, radius, Axes::Both); }

eResult CopyHighHalfToLow(CImage* image)
{
    return RewriteWords(image, [](CPixel w) { return (w & 0xFFFF0000) | (w >> 16); });
}

eResult CopyLowHalfToHigh(CImage* image)
{
    return RewriteWords(image, [](CPixel w) { return (w & 0xFFFF) | (w << 16); });
}
