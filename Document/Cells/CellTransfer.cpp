/*
 * Fills a navigator's rect from another navigator, a constant cell or a locked 32-bit image, by
 * copying, repeating or rescaling. The fills share one shape: MoveTo starts a destination row,
 * then exactly one SetCell per column writes it from left to right. Refused is checked only
 * between rows, so a refusal lets the current row run out before FillAnswer turns it into the
 * result. Rescaling works in 16.16 fixed point: StepFor gives the source distance per destination
 * cell, and its size on both axes picks bilinear sampling or box averaging.
 */
#include "Document/Cells/CellTransfer.h"

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellArithmetic.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

constexpr i64 kTwo = 0x20000;

i32 Smaller(i32 a, i32 b)
{
    return a < b ? a : b;
}

CPaintCell PixelCell(CPixel pixel)
{
    CPaintCell c {};
    c.colour = pixel;
    return c;
}

// Source cells per destination cell in 16.16, rounded down: 3 into 2 gives 0x18000, or 1.5. The
// destination must not be 0, which the callers check first. Rounding down keeps the last position
// from passing the source's end.
i64 StepFor(i32 source, i32 destination)
{
    return (i64(source) << 16) / destination;
}

// Where the first sample of a bilinear rescale sits, in 16.16.
i64 FirstSample(i64 step)
{
    // Equal sizes (step 0x10000) start at 0, so every sample lands exactly on a source cell. A
    // step of 1.5 starts at 0.5, and enlarging starts below 0, but never below -0.5.
    return step > 32767 ? -(0x10000 - step) : -32768;
}

// The two source indexes and the 8-bit fraction of a bilinear position:
// before the first index, or on or past the last, one index serves twice.
struct Span {
    i32 a;
    i32 b;
    u32 f;
};

Span SpanAt(i64 position, i32 count)
{
    i64 whole = position >> 16;
    u32 f = u32(position >> 8) & 255;
    if (position < 0)
        return { 0, 0, 0 };
    // The fraction is kept here although it has no effect: both indexes name the same cell. A
    // count of 1 ends here for every position from 0 up.
    if (whole >= count - 1)
        return { count - 1, count - 1, f };
    return { i32(whole), i32(whole) + 1, f };
}

// The box of source indexes of destination index i.
void BoxOf(i64 i, i64 step, i32 count, i32* first, i32* end)
{
    i64 x0 = (i * step) >> 16;
    i64 x1 = ((i + 1) * step) >> 16;
    // When an axis is enlarged, both ends can fall on the same index; a box keeps at least one
    // cell, so the area the averages divide by is never 0. For 5 into 2 the step is 2.5 and the
    // boxes are 0 to 1 and 2 to 4.
    if (x1 < x0 + 1)
        x1 = x0 + 1;
    if (x1 > count)
        x1 = count;
    *first = i32(x0);
    *end = i32(x1);
}

CPixel SampleImage(const CImNav& image, i64 px, i64 py)
{
    Span sx = SpanAt(px, image.width);
    Span sy = SpanAt(py, image.height);
    const CPixel* upper = image.Row32(sy.a);
    const CPixel* lower = image.Row32(sy.b);
    // With a single column there is nothing to blend across, so only the two rows are mixed.
    if (sx.a == sx.b) {
        CPixel out;
        return *LerpPixel(&out, &upper[sx.a], &lower[sx.a], sy.f);
    }
    return BilinearPixelAlpha(upper[sx.a], upper[sx.b], lower[sx.a], lower[sx.b], sx.f, sy.f);
}

CPixel BoxAverageImage(const CImNav& image, i32 x0, i32 x1, i32 y0, i32 y1)
{
    u64 alpha = 0, red = 0, green = 0, blue = 0;
    for (i32 y = y0; y < y1; ++y) {
        const CPixel* row = image.Row32(y);
        for (i32 x = x0; x < x1; ++x) {
            CPixel p = row[x];
            u32 a = PixelAlpha(p);
            alpha += a;
            // Colour is weighted by alpha so that transparent pixels do not darken the mean: an
            // opaque pixel of red 200 beside a transparent one gives alpha 127 and red still 200.
            red += u64(a) * PixelRed(p);
            green += u64(a) * PixelGreen(p);
            blue += u64(a) * PixelBlue(p);
        }
    }
    // A wholly transparent box has no weight to divide the colours by.
    if (alpha == 0)
        return 0;
    u64 area = u64(x1 - x0) * u64(y1 - y0);
    return MakePixel(u32(alpha / area), u32(red / alpha), u32(green / alpha), u32(blue / alpha));
}

// a mod m brought into 0 .. m - 1.
i64 Wrap(i64 a, i64 m)
{
    // The remainder takes the sign of a, so a negative a needs m added: -2 mod 7 comes out as 5.
    i64 r = a % m;
    return r < 0 ? r + m : r;
}

void CellAt(CPaintCellNav& source, i32 x, i32 y, CPaintCell* out)
{
    source.MoveTo(x, y);
    const CPaintCell* c = source.NextCell(true);
    *out = c ? *c : CPaintCell {};
}

u32 Fraction(i64 position, bool linear)
{
    if (position < 0)
        return 0;
    if (linear)
        return u32(position >> 8) & 255;
    u64 f = u64(position) & 0xFFFF;
    return u32((((f * f) >> 16) * (0x30000 - 2 * f)) >> 24);
}

// The answer of a fill that ended: 5 when its destination was refused a
// tile.
eResult FillAnswer(const CPaintCellNav& destination)
{
    return destination.Refused() ? eOutOfMemory : eSuccess;
}

eResult ScaleCellsBilinear(CPaintCellNav& destination, CPaintCellNav& source, i64 stepX, i64 stepY, bool linear)
{
    i32 sw = source.width;
    i32 sh = source.height;
    i64 py = FirstSample(stepY);
    for (i32 y = 0; y < destination.height && !destination.Refused(); ++y, py += stepY) {
        Span sy = SpanAt(py, sh);
        u32 fy = Fraction(py, linear);
        destination.MoveTo(0, y);
        i64 px = FirstSample(stepX);
        for (i32 x = 0; x < destination.width; ++x, px += stepX) {
            Span sx = SpanAt(px, sw);
            u32 fx = Fraction(px, linear);
            CPaintCell tl, tr, bl, br;
            CellAt(source, sx.a, sy.a, &tl);
            CellAt(source, sx.b, sy.a, &tr);
            CellAt(source, sx.a, sy.b, &bl);
            CellAt(source, sx.b, sy.b, &br);
            if (IsEmptyPaintCell(tl) && IsEmptyPaintCell(tr) && IsEmptyPaintCell(bl) && IsEmptyPaintCell(br)) {
                // The call cannot be skipped for an empty result: SetCell is also what moves the
                // destination on to the next column.
                destination.SetCell(nullptr);
                continue;
            }
            CPaintCell out;
            BilerpPaintCells(&out, tl, tr, bl, br, u8(fx), u8(fy));
            destination.SetCell(&out);
        }
    }
    return FillAnswer(destination);
}

// Running totals over one source box. Colour is weighted by alpha, while the other channels are
// plain sums. Mean takes the area from outside because missing cells are never added yet still
// count as zeros: one cell of thickness 100 in a 2 × 2 box with three missing gives 25.
struct CellBoxSum {
    u64 alpha = 0, red = 0, green = 0, blue = 0, thickness = 0, wetness = 0, gloss = 0, level = 0;
    void Add(const CPaintCell& c)
    {
        u32 a = PixelAlpha(c.colour);
        alpha += a;
        red += u64(a) * PixelRed(c.colour);
        green += u64(a) * PixelGreen(c.colour);
        blue += u64(a) * PixelBlue(c.colour);
        thickness += c.thickness;
        wetness += c.wetness;
        gloss += c.gloss;
        level += c.valueLevel;
    }
    CPaintCell Mean(u64 area) const
    {
        CPaintCell c {};
        if (alpha != 0)
            c.colour = MakePixel(u32(alpha / area), u32(red / alpha), u32(green / alpha), u32(blue / alpha));
        c.thickness = u16(thickness / area);
        c.wetness = u16(wetness / area);
        c.gloss = u8(gloss / area);
        c.valueLevel = u8(level / area);
        return c;
    }
};

eResult ScaleCellsBox(CPaintCellNav& destination, CPaintCellNav& source, i64 stepX, i64 stepY)
{
    for (i32 y = 0; y < destination.height && !destination.Refused(); ++y) {
        i32 y0, y1;
        BoxOf(y, stepY, source.height, &y0, &y1);
        destination.MoveTo(0, y);
        for (i32 x = 0; x < destination.width; ++x) {
            i32 x0, x1;
            BoxOf(x, stepX, source.width, &x0, &x1);
            CellBoxSum sum;
            for (i32 sy = y0; sy < y1; ++sy) {
                source.MoveTo(x0, sy);
                for (i32 sx = x0; sx < x1; ++sx) {
                    // NextCell is called for missing cells too, since it advances the source along
                    // the row.
                    const CPaintCell* c = source.NextCell(true);
                    if (c)
                        sum.Add(*c);
                }
            }
            CPaintCell mean = sum.Mean(u64(x1 - x0) * u64(y1 - y0));
            destination.SetCell(&mean);
        }
    }
    return FillAnswer(destination);
}

}

eResult CopyCells(CPaintCellNav& destination, CPaintCellNav& source)
{
    // Both navigators advance together, one NextCell for each SetCell, and a missing source cell
    // is passed on as null.
    i32 w = Smaller(destination.width, source.width);
    i32 h = Smaller(destination.height, source.height);
    for (i32 y = 0; y < h && !destination.Refused(); ++y) {
        destination.MoveTo(0, y);
        source.MoveTo(0, y);
        for (i32 x = 0; x < w; ++x)
            destination.SetCell(source.NextCell(true));
    }
    return FillAnswer(destination);
}

eResult FillCells(CPaintCellNav& destination, const CPaintCell& value)
{
    for (i32 y = 0; y < destination.height && !destination.Refused(); ++y) {
        destination.MoveTo(0, y);
        for (i32 x = 0; x < destination.width; ++x)
            destination.SetCell(&value);
    }
    return FillAnswer(destination);
}

eResult CopyImageToCells(CPaintCellNav& destination, const CImNav& image)
{
    // An unlocked or empty image counts as nothing to do: the destination stays as it was and the
    // answer is success.
    if (!image.locked || image.width <= 0 || image.height <= 0)
        return eSuccess;
    i32 w = Smaller(destination.width, image.width);
    i32 h = Smaller(destination.height, image.height);
    for (i32 y = 0; y < h && !destination.Refused(); ++y) {
        const CPixel* row = image.Row32(y);
        destination.MoveTo(0, y);
        for (i32 x = 0; x < w; ++x) {
            CPaintCell c = PixelCell(row[x]);
            destination.SetCell(&c);
        }
    }
    return FillAnswer(destination);
}

eResult FillCellsTiled(CPaintCellNav& destination, const CImNav& image, i32 anchor)
{
    i32 iw = image.width;
    i32 ih = image.height;
    if (!image.locked || iw <= 0 || ih <= 0)
        return eSuccess;
    i32 W = destination.width;
    i32 H = destination.height;
    // Whatever the anchor, the start indexes lie inside the image: Wrap answers 0 to iw - 1, so iw
    // - Wrap - 1 does too. The loops below rely on this, as they wrap by testing for equality with
    // the image's size after each single step.
    i64 sx = 0, sy = 0;
    if (anchor == 1 || anchor == 3)
        sx = iw - Wrap(W, iw) - 1;
    if (anchor == 2 || anchor == 3)
        sy = ih - Wrap(H, ih) - 1;
    if (anchor == 4) {
        // The difference is negative when the image is wider than the rect, which is why Wrap is
        // used and not a bare remainder.
        sx = iw - Wrap((i64(W) - iw) / 2, iw) - 1;
        sy = ih - Wrap((i64(H) - ih) / 2, ih) - 1;
    }
    i64 iy = sy;
    for (i32 y = 0; y < H && !destination.Refused(); ++y) {
        const CPixel* row = image.Row32(i32(iy));
        destination.MoveTo(0, y);
        i64 ix = sx;
        for (i32 x = 0; x < W; ++x) {
            CPaintCell c = PixelCell(row[ix]);
            destination.SetCell(&c);
            if (++ix == iw)
                ix = 0;
        }
        if (++iy == ih)
            iy = 0;
    }
    return FillAnswer(destination);
}

eResult ScaleImageToCells(CPaintCellNav& destination, const CImNav& image)
{
    i32 W = destination.width;
    i32 H = destination.height;
    if (!image.locked || image.width <= 0 || image.height <= 0 || W <= 0 || H <= 0)
        return eSuccess;
    i64 stepX = StepFor(image.width, W);
    i64 stepY = StepFor(image.height, H);
    // Both axes must stay below 2.0, as bilinear sampling reads at most two source pixels per axis
    // and would skip some beyond that. 99 into 50 is still bilinear; 100 into 50 is exactly 2.0
    // and is averaged.
    if (stepX < kTwo && stepY < kTwo) {
        i64 py = FirstSample(stepY);
        for (i32 y = 0; y < H && !destination.Refused(); ++y, py += stepY) {
            destination.MoveTo(0, y);
            i64 px = FirstSample(stepX);
            for (i32 x = 0; x < W; ++x, px += stepX) {
                CPaintCell c = PixelCell(SampleImage(image, px, py));
                destination.SetCell(&c);
            }
        }
        return FillAnswer(destination);
    }
    // One strongly reduced axis sends both through boxes. For 8 × 2 into 2 × 4, the columns
    // average pixels 0 to 3 and 4 to 7, while the rows read single source rows 0, 0, 1, 1.
    for (i32 y = 0; y < H && !destination.Refused(); ++y) {
        i32 y0, y1;
        BoxOf(y, stepY, image.height, &y0, &y1);
        destination.MoveTo(0, y);
        for (i32 x = 0; x < W; ++x) {
            i32 x0, x1;
            BoxOf(x, stepX, image.width, &x0, &x1);
            CPaintCell c = PixelCell(BoxAverageImage(image, x0, x1, y0, y1));
            destination.SetCell(&c);
        }
    }
    return FillAnswer(destination);
}

eResult ScaleCells(CPaintCellNav& destination, CPaintCellNav& source, bool linear)
{
    // The destination's sizes are divisors in StepFor, and an empty source would make SpanAt
    // answer index -1.
    if (destination.width <= 0 || destination.height <= 0 || source.width <= 0 || source.height <= 0)
        return eSuccess;
    i64 stepX = StepFor(source.width, destination.width);
    i64 stepY = StepFor(source.height, destination.height);
    // Only the bilinear path uses linear; a box average has no fractions to smooth.
    if (stepX < kTwo && stepY < kTwo)
        return ScaleCellsBilinear(destination, source, stepX, stepY, linear);
    return ScaleCellsBox(destination, source, stepX, stepY);
}
