/*
 * Mixes paint cells channel by channel, without any shared state. The two bilinear functions pass
 * colours to BilinearPixelAlpha and the plain channels through Bilerp, one for cells with 32-bit
 * fields and one for the packed CPaintCell. AverageWideColours instead takes the mean of two
 * colours by the weight each one carries.
 */
#include "Document/Cells/CellArithmetic.h"

#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// Whole 32-bit words are mixed too, so the difference is taken in 64 bits.
i64 Lerp8(i64 a, i64 b, u32 f)
{
    // The shift rounds down in both directions: with f = 1, going from 0 to 10 stays at 0, while
    // 10 to 0 gives 9.
    return a + ((b - a) * i64(f) >> 8);
}

// Mixes along x first, then y: corners 100, 200, 300, 400 with fx = 128 and fy = 64 give 150 and
// 350, then 200.
i64 Bilerp(i64 tl, i64 tr, i64 bl, i64 br, u32 fx, u32 fy, i64 mask)
{
    i64 top = Lerp8(tl, tr, fx) & mask;
    i64 bottom = Lerp8(bl, br, fx) & mask;
    return Lerp8(top, bottom, fy);
}

}

void CopyPaintCell(CPaintCell* destination, const CPaintCell* source)
{
    *destination = *source;
}

bool IsEmptyPaintCell(const CPaintCell& cell)
{
    // Wetness counts here, unlike in CPaintCellNav::SetCell, which makes no tile for a cell that
    // is merely wet.
    return PixelAlpha(cell.colour) == 0 && cell.thickness == 0 && cell.wetness == 0 && cell.gloss == 0
        && cell.valueLevel == 0;
}

void BilerpLoadCells(CLoadCell* out, const CLoadCell& tl, const CLoadCell& tr, const CLoadCell& bl,
    const CLoadCell& br, u8 fx, u8 fy)
{
    CPixel colour = BilinearPixelAlpha(tl.colour, tr.colour, bl.colour, br.colour, fx, fy);
    if (PixelAlpha(colour) != 0) {
        i64 low = Bilerp(tl.thickness & 0xFFFF, tr.thickness & 0xFFFF, bl.thickness & 0xFFFF,
            br.thickness & 0xFFFF, fx, fy, 0xFFFFFFFF);
        // Only the low half is mixed; the high half keeps what out already held, so the caller
        // must have set it.
        out->thickness = (out->thickness & 0xFFFF0000) | (u32(low) & 0xFFFF);
    } else {
        out->thickness = 0;
    }
    out->gloss = u32(Bilerp(tl.gloss, tr.gloss, bl.gloss, br.gloss, fx, fy, 0xFFFFFFFF));
    out->valueLevel = u32(Bilerp(tl.valueLevel, tr.valueLevel, bl.valueLevel, br.valueLevel, fx, fy, 0xFFFFFFFF));
    out->colour = colour;
}

void BilerpPaintCells(CPaintCell* out, const CPaintCell& tl, const CPaintCell& tr, const CPaintCell& bl,
    const CPaintCell& br, u8 fx, u8 fy)
{
    // Built apart from out, so out may be one of the four corners.
    CPaintCell result;
    result.colour = BilinearPixelAlpha(tl.colour, tr.colour, bl.colour, br.colour, fx, fy);
    result.thickness = u16(Bilerp(tl.thickness, tr.thickness, bl.thickness, br.thickness, fx, fy, 0xFFFF));
    result.wetness = u16(Bilerp(tl.wetness, tr.wetness, bl.wetness, br.wetness, fx, fy, 0xFFFF));
    result.gloss = u8(Bilerp(tl.gloss, tr.gloss, bl.gloss, br.gloss, fx, fy, 0xFFFF));
    result.valueLevel = u8(Bilerp(tl.valueLevel, tr.valueLevel, bl.valueLevel, br.valueLevel, fx, fy, 0xFFFF));
    *out = result;
}

void AverageWideColours(u32 out[2], const u32 a[2], const u32 b[2])
{
    u32 wa = a[1] >> 16;
    u32 wb = b[1] >> 16;
    if (wa == 0 && wb == 0) {
        out[0] = 0;
        out[1] = 0;
        return;
    }
    if (wa == 0 || wb == 0) {
        const u32* side = wa != 0 ? a : b;
        // The clear side adds no colour but still halves the weight: 7 becomes 3.
        u32 weight = ((side[1] >> 16) & 0xFFFE) >> 1;
        out[0] = side[0];
        out[1] = weight << 16 | (side[1] & 0xFFFF);
        return;
    }
    // Neighbours of one colour are the usual case in a load; their mean is
    // that colour, at the same weight.
    if (a[0] == b[0] && a[1] == b[1]) {
        out[0] = a[0];
        out[1] = a[1];
        return;
    }
    u64 total = u64(wa) + wb;
    // The three means share one divisor: a reciprocal and a one-step
    // correction give the truncated quotient without three 64-bit divisions.
    f64 reciprocal = 1.0 / f64(total);
    auto mean = [&](u32 ca, u32 cb) {
        // Weights 1 and 3 with channels 100 and 200 sum to 700, and 700 / 4 gives 175. The sum
        // stays below 2^33, which a double holds exactly, so the estimate is at most one off.
        u64 sum = u64(wa) * ca + u64(wb) * cb;
        u64 q = u64(f64(sum) * reciprocal);
        if (q * total > sum)
            --q;
        else if ((q + 1) * total <= sum)
            ++q;
        return u32(q);
    };
    u32 c1 = mean(a[0] >> 16, b[0] >> 16);
    u32 c2 = mean(a[0] & 0xFFFF, b[0] & 0xFFFF);
    u32 c3 = mean(a[1] & 0xFFFF, b[1] & 0xFFFF);
    out[0] = c1 << 16 | c2;
    // The total can need 17 bits; halved, it fits the upper 16 again.
    out[1] = u32(total >> 1) << 16 | c3;
}
