// The oil brush's pick-up of one dab: the 120 bilinear reads at the head's
// leading edge and the mixing of each into its load entry. It gives the
// base pick-up's results with MixPickedCell for every entry, bit for bit,
// but works in stages that each run over all entries: the reads, the
// noise, the deposits and pick-up strengths, then what each entry keeps.
// An entry's chain of dependent steps is long and the entries are
// independent, so stages let the processor overlap many entries' chains.
#include <algorithm>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Paint/COilPaintNew.h"
#include "Tools/Paint/OilPickUpMath.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// Reads the four cells (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1) as
// read-only navigator walks from MoveTo (x, y) and MoveTo (x, y + 1) give
// them, straight from the tiles when each row's pair lies in one tile of
// the walked area. Tiles are locked once and kept until the reader goes.
class CEdgeReader {
public:
    explicit CEdgeReader(CPaintCellNav* nav)
        : cells(nav)
        , map(nav->map)
    {
    }
    ~CEdgeReader()
    {
        for (i32 i = 0; i < count; ++i)
            if (held[i].base)
                held[i].tile->Unlock();
    }
    CEdgeReader(const CEdgeReader&) = delete;
    CEdgeReader& operator=(const CEdgeReader&) = delete;

    void ReadQuad(i32 x, i32 y, CPaintCell* out)
    {
        if (map && x >= 0 && y >= 0 && x < cells->width && y < cells->height - 1) {
            i32 column = cells->rect.left + x;
            i32 row = cells->rect.top + y;
            // A pair whose second cell is in the next tile goes the
            // navigator's way.
            if ((column & CPaintCellMap::kTileMask) != CPaintCellMap::kTileMask) {
                i32 gridColumn = column >> CPaintCellMap::kTileShift;
                const u8* top = nullptr;
                const u8* bottom = nullptr;
                if (CellInTile(row, gridColumn, column, &top) && CellInTile(row + 1, gridColumn, column, &bottom)) {
                    CopyPair(top, out);
                    CopyPair(bottom, out + 2);
                    return;
                }
            }
        }
        for (i32 r = 0; r < 2; ++r) {
            cells->MoveTo(x, y + r);
            for (i32 i = 0; i < 2; ++i) {
                const CPaintCell* c = cells->NextCell(true);
                out[r * 2 + i] = c ? *c : CPaintCell {};
            }
        }
    }

private:
    struct CHeld {
        i32 index;
        CPaintCellMap::CPaintCellTile* tile;
        // Null for a missing tile or one that would not lock.
        const u8* base;
    };

    static void CopyPair(const u8* first, CPaintCell* out)
    {
        if (!first) {
            out[0] = CPaintCell {};
            out[1] = CPaintCell {};
            return;
        }
        const CPaintCell* c = reinterpret_cast<const CPaintCell*>(first);
        out[0] = c[0];
        out[1] = c[1];
    }

    // The cell (column, row) of the map in its tile into *cell, null in a
    // missing tile; false when too many tiles are held.
    bool CellInTile(i32 row, i32 gridColumn, i32 column, const u8** cell)
    {
        i32 index = (row >> CPaintCellMap::kTileShift) * map->TilesPerRow() + gridColumn;
        const CHeld* tile = Hold(index);
        if (!tile)
            return false;
        *cell = nullptr;
        if (tile->base) {
            i64 offset = (i64(row & CPaintCellMap::kTileMask) << CPaintCellMap::kTileShift)
                + (column & CPaintCellMap::kTileMask);
            *cell = tile->base + offset * CPaintCellMap::kCellBytes;
        }
        return true;
    }

    const CHeld* Hold(i32 index)
    {
        if (last && last->index == index)
            return last;
        for (i32 i = 0; i < count; ++i)
            if (held[i].index == index)
                return last = &held[i];
        if (count == kHeld)
            return nullptr;
        CHeld& h = held[count++];
        h.index = index;
        h.tile = map->PeekTile(index);
        h.base = nullptr;
        void* base = nullptr;
        if (h.tile && h.tile->Lock(&base) == eSuccess)
            h.base = static_cast<const u8*>(base);
        return last = &h;
    }

    static constexpr i32 kHeld = 8;
    CPaintCellNav* cells;
    CPaintCellMap* map;
    CHeld held[kHeld] {};
    const CHeld* last { nullptr };
    i32 count { 0 };
};

}

u32 COilPaintNew::PickUpPaint(CCanvas* canvas, CDabTarget* target)
{
    using oil_pickup::Broadcast;
    using oil_pickup::f32x4;
    using oil_pickup::i32x4;
    streakScale = (1.0f + size) * 10650.0f + 21300.0f * currentHead.sample.point.pressure;
    for (i32 i = 0; i < kHeadEntries; ++i)
        previousHead.load[i] = currentHead.load[i];
    CFloatPoint e = currentHead.end1 - currentHead.end0;
    if (!(std::sqrt(e.x * e.x + e.y * e.y) - 1.0f >= 0.001f) || !target || !target->cells)
        return 0;
    CPaintCellNav* cells = target->cells;
    i32 width = canvas ? canvas->width : cells->width;
    i32 height = canvas ? canvas->height : cells->height;
    // The sample points along the leading edge, four at a time: for each,
    // whether it lies on the layer, its cell and its 8-bit fractions.
    i32 cellX[kHeadEntries];
    i32 cellY[kHeadEntries];
    i32 fractionX[kHeadEntries];
    i32 fractionY[kHeadEntries];
    i32 inside[kHeadEntries];
    f32x4 zero = Broadcast(0.0f);
    for (i32 i = 0; i < kHeadEntries; i += 4) {
        f32x4 index { f32(i), f32(i + 1), f32(i + 2), f32(i + 3) };
        f32x4 x = Broadcast(currentHead.end0.x) + Broadcast(e.x) * index / Broadcast(120.0f);
        f32x4 y = Broadcast(currentHead.end0.y) + Broadcast(e.y) * index / Broadcast(120.0f);
        // Points off the head's reach, or not numbers, are off the canvas.
        i32x4 on = (x >= zero) & (y >= zero) & (x < Broadcast(f32(width - 1))) & (y < Broadcast(f32(height - 1)));
        x = on ? x : zero;
        y = on ? y : zero;
        oil_pickup::Store4(inside + i, on);
        oil_pickup::Store4(cellX + i, __builtin_convertvector(x, i32x4));
        oil_pickup::Store4(cellY + i, __builtin_convertvector(y, i32x4));
        oil_pickup::Store4(fractionX + i, __builtin_convertvector(x * Broadcast(256.0f), i32x4) & 255);
        oil_pickup::Store4(fractionY + i, __builtin_convertvector(y * Broadcast(256.0f), i32x4) & 255);
    }
    CPaintCell picked[kHeadEntries];
    u8 onLayer[kHeadEntries];
    CEdgeReader reader(cells);
    for (i32 i = 0; i < kHeadEntries; ++i) {
        i32 j = mirrored ? kHeadEntries - 1 - i : i;
        onLayer[j] = inside[i] != 0;
        if (!onLayer[j])
            continue;
        CPaintCell quad[4];
        reader.ReadQuad(cellX[i], cellY[i], quad);
        oil_pickup::BilerpCells(&picked[j], quad, u32(fractionX[i]), u32(fractionY[i]));
    }
    MixLeadingEdge(picked, onLayer);
    return 0;
}

void COilPaintNew::MixLeadingEdge(const CPaintCell* cells, const u8* onLayer)
{
    using oil_pickup::Broadcast;
    using oil_pickup::f32x4;
    using oil_pickup::Load4;
    using oil_pickup::RoundFloatToInt4;
    static_assert(kHeadEntries % 4 == 0);
    oil_pickup::CNoiseColumns noise(randomState[0], i32(paintedLength * 256u));
    i64 reserve[kHeadEntries];
    i64 wetPaint[kHeadEntries];
    f32 amount[kHeadEntries];
    f32 level[kHeadEntries];
    f32 alpha[kHeadEntries];
    f32 coverage[kHeadEntries];
    f32 pickUp[kHeadEntries];
    f32 noiseValue[kHeadEntries];
    i32 across[kHeadEntries];
    for (i32 k = 0; k < kHeadEntries; k += 4) {
        f32x4 index { f32(k), f32(k + 1), f32(k + 2), f32(k + 3) };
        oil_pickup::Store4(across + k, RoundFloatToInt4(index * Broadcast(streakScale)));
    }
    u32 streaks[kHeadEntries];
    noise.Across(across, kHeadEntries, streaks);
    for (i32 k = 0; k < kHeadEntries; ++k)
        noiseValue[k] = f32(streaks[k]);
    for (i32 k = 0; k < kHeadEntries; ++k) {
        const CLoadCell& entry = currentHead.load[k];
        reserve[k] = 20 * i64(entry.thickness >> 16);
        level[k] = f32(entry.valueLevel);
        const CPaintCell& cell = cells[k];
        bool wet = onLayer[k] && !dryDeposit && cell.wetness != 0;
        wetPaint[k] = wet ? 256 * i64(cell.thickness) / 3 : 0;
        i64 r = reserve[k];
        i64 w = wetPaint[k];
        amount[k] = f32(r > w ? r - w : r + w);
        alpha[k] = onLayer[k] ? f32(PixelAlpha(cell.colour)) : 0.0f;
        coverage[k] = tip[k].coverage;
        pickUp[k] = tip[k].pickUp;
    }
    i32 laid[kHeadEntries];
    i32 pickA[kHeadEntries];
    i32 pickB[kHeadEntries];
    f32 mix[kHeadEntries];
    f32x4 p = Broadcast(currentHead.sample.point.pressure);
    f32x4 cap = Broadcast(DepositCap());
    f32x4 dil = Broadcast(dilution);
    f32x4 one = Broadcast(1.0f);
    for (i32 k = 0; k < kHeadEntries; k += 4) {
        // The noise and level fractions as the exact quotients.
        f32x4 n = Load4(noiseValue + k) / Broadcast(65535.0f);
        f32x4 lf = Load4(level + k) / Broadcast(255.0f);
        f32x4 a = Load4(coverage + k);
        f32x4 b = Load4(pickUp + k);
        f32x4 sampled = Load4(alpha + k);
        f32x4 f0 = n + (one - n) * dil * Broadcast(0.8f);
        f32x4 f = f0 + Broadcast(0.5f) * lf * (one - f0);
        f32x4 m = Broadcast(0.8f) * f + Broadcast(0.2f);
        f32x4 xb = Load4(amount + k) * b;
        f32x4 scaled = (xb < cap ? xb : cap) * f * (p * f + Broadcast(0.5f));
        oil_pickup::Store4(pickB + k, RoundFloatToInt4(b * sampled * m));
        oil_pickup::Store4(pickA + k, RoundFloatToInt4(a * sampled * m));
        oil_pickup::Store4(laid + k, RoundFloatToInt4(scaled < cap ? scaled : cap));
        for (i32 i = 0; i < 4; ++i)
            mix[k + i] = m[i];
    }
    for (i32 k = 0; k < kHeadEntries; ++k) {
        CLoadCell* entry = &currentHead.load[k];
        if (!onLayer[k]) {
            // Off the layer the reserve still drains.
            entry->thickness = oil_pickup::ReserveWord(std::max<i64>(0, reserve[k] - laid[k]), laid[k]);
            continue;
        }
        FinishMix(entry, cells[k], reserve[k], wetPaint[k], laid[k], pickA[k], pickB[k], coverage[k], mix[k]);
    }
}

void COilPaintNew::SmoothLoad()
{
    static_assert(kHeadEntries == oil_pickup::CColourSmoother::kEntries);
    CLoadCell before[kHeadEntries];
    CPixel colours[kHeadEntries];
    bool holds[kHeadEntries];
    for (i32 i = 0; i < kHeadEntries; ++i) {
        before[i] = currentHead.load[i];
        colours[i] = before[i].colour;
        // Entry 0 never counts as holding paint.
        holds[i] = i != 0 && PixelAlpha(before[i].colour) != 0;
    }
    CPixel smoothed[kHeadEntries];
    oil_pickup::CColourSmoother(colours).Smooth(smoothed);
    for (i32 i = 0; i < kHeadEntries; ++i) {
        i32 ip = i > 0 ? i - 1 : i;
        i32 in = i < kHeadEntries - 1 ? i + 1 : i;
        CLoadCell* out = &currentHead.load[i];
        out->colour = smoothed[i];
        // At the ends the entry stands in for its missing neighbour.
        bool hasP = i > 0 && holds[ip];
        bool hasC = holds[i];
        bool hasN = i < kHeadEntries - 1 ? holds[in] : holds[i];
        const CLoadCell& p = before[ip];
        const CLoadCell& n = before[in];
        const CLoadCell& side = hasP ? p : n;
        u32 reserve;
        if (!hasC && hasP != hasN) {
            reserve = (side.thickness >> 16) / 2;
            out->gloss = side.gloss;
            out->valueLevel = side.valueLevel;
        } else {
            auto mix = [&](u32 pv, u32 cv, u32 nv) -> u32 {
                if (hasC && hasP && hasN)
                    return (pv + 2 * cv + nv) / 4;
                if (hasC && hasP)
                    return (pv + 2 * cv) / 3;
                if (hasC && hasN)
                    return (nv + 2 * cv) / 3;
                if (!hasC && hasP && hasN)
                    return (pv + nv) / 2;
                return cv;
            };
            reserve = mix(p.thickness >> 16, before[i].thickness >> 16, n.thickness >> 16);
            out->gloss = mix(p.gloss, before[i].gloss, n.gloss);
            out->valueLevel = mix(p.valueLevel, before[i].valueLevel, n.valueLevel);
        }
        out->thickness = (out->thickness & 0xFFFF) | (reserve & 0xFFFF) << 16;
    }
}
