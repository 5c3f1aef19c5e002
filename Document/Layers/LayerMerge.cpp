/*
 * Collapses layers into one: MergeLayer joins two of them and FlattenLayers folds all that shows
 * into index 0. Both turn the layers' settings into integer factors in a CFoldTable, which keeps
 * paper images locked while it lives, and ask for tiles before they write cells. The merge bakes
 * papers and blend modes into its two layers where needed, then joins them cell by cell. The
 * flatten works a row at a time through scratch rows, from the highest layer that hides those
 * beneath up to the highest that shows. Blending goes through a shared hook and dissolve seed, so
 * the mode must be chosen before its pixels are blended.
 */
#include "Document/Layers/LayerMerge.h"

#include <algorithm>
#include <cstdint>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellArithmetic.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Document/Render/CVL3Renderer.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/GammaBlendRows.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// Keeps bits 0..7 and 16..23, where a packed pair holds its value level and gloss. After a
// weighted sum is shifted down by 8, the upper value's fraction lies in bits 8..15 and has to be
// cleared.
constexpr u32 kPairMask = 0x00FF00FF;

// Multiplies the alpha by p / 256 and leaves the colour channels alone. p must lie in 0..256: the
// shifted pixel is below 2^24, so a larger factor could overflow 32 bits. Alpha 255 at p 128 gives
// 127, and p 256 changes nothing.
CPixel ScaleAlpha(CPixel colour, i32 p)
{
    return PixelWithAlpha(colour, u32(((colour >> 8) * u32(p)) >> 24));
}

// Puts the faded alpha, 0..255, in *ca and returns the same cover as a weight out of 256, so that
// full cover replaces a value completely after a shift by 8. A faded alpha of 255 gives (65535 +
// 127) >> 8 = 256.
i32 CoverageWeight(u32 alpha, i32 op256, i32* ca)
{
    *ca = i32((alpha * u32(op256)) >> 8);
    return (*ca * 257 + (*ca >> 1)) >> 8;
}

u16 ClampThickness(i64 value)
{
    return u16(std::min<i64>(std::max<i64>(value, 0), 65535));
}

CPixel Over(CPixel below, CPixel above)
{
    CPixel out;
    BlendPixelOverGammaTo(&out, &below, &above, &gGammaTables);
    return out;
}

// True for a layer that hides everything beneath it, so a fold can start there. The comparisons
// are exact: an opacity of 0.999 fails here although it rounds to 256 in the integer factors.
bool IsOpaqueBase(const CLayer* layer)
{
    return layer && layer->visible && layer->paperFill && layer->opacity == 1.0f && layer->paperOpacity == 1.0f
        && layer->blendMode == 0;
}

// A layer's factors for one fold, and its paper image locked for reading.
struct CFoldLayer {
    CLayer* layer { nullptr };
    // Opacities are held out of 256 so that full opacity, multiplied in and shifted down by 8,
    // gives back the exact value.
    i32 op256 { 0 };
    i32 paperA255 { 0 };
    i32 paperOp256 { 0 };
    CPixel paperTint { 0 };
    // Gloss and value level of the paper, with the paper opacity already multiplied in.
    i32 pg { 0 };
    i32 pl { 0 };
    // Paper pixels per cell in 16.16 fixed point; 0x10000 is one pixel a cell.
    i64 grainStep { 0x10000 };
    i32 depth512 { 0 };
    i32 minGrain { 0 };
    // Set only once the lock has succeeded, so Release unlocks just what this entry locked.
    const u8* paper { nullptr };
    i32 paperWidth { 0 };
    i32 paperHeight { 0 };
    i32 paperRowBytes { 0 };

    // Reads the layer's own flags at the time of the call, not a copy from Prepare, so MergeLayer
    // can switch a hidden layer on and have it baked.
    bool Takes() const { return layer && layer->visible && layer->opacity != 0.0f; }
    bool HasGrain() const { return paperOp256 != 0 && paper; }

    // A null layer succeeds and then never takes part; one without a paper image succeeds and has
    // no grain. An image that is empty or cannot be locked fails as eOutOfMemory.
    eResult Prepare(CLayer* l)
    {
        layer = l;
        if (!l)
            return eSuccess;
        op256 = RoundFloatToInt(l->opacity * 256.0f);
        paperA255 = RoundFloatToInt(l->paperOpacity * 255.0f);
        paperOp256 = RoundFloatToInt(l->paperOpacity * 256.0f);
        paperTint = ScaleAlpha(l->paperColour, paperOp256);
        pg = RoundFloatToInt(l->paperGloss * f32(paperA255));
        pl = RoundFloatToInt(l->paperValueLevel * f32(paperA255));
        grainStep = GrainStepForScale(l->grainScale);
        depth512 = RoundFloatToInt(l->grainDepth * 512.0f);
        CImage8* image = l->GetPaperImage();
        if (!image)
            return eSuccess;
        void* base = nullptr;
        if (image->width < 1 || image->height < 1 || image->Lock(&base) != eSuccess || !base)
            return eOutOfMemory;
        paper = static_cast<const u8*>(base);
        paperWidth = image->width;
        paperHeight = image->height;
        paperRowBytes = image->rowBytes;
        // The darkest grain value becomes the floor that relief is measured from, so the paper's
        // lowest point adds no height. An image that is 255 throughout gets floor 0 instead, and
        // counts as raised all over.
        u8 smallest = 255;
        for (i32 y = 0; y < paperHeight; ++y) {
            const u8* row = paper + i64(y) * paperRowBytes;
            smallest = std::min(smallest, *std::min_element(row, row + paperWidth));
        }
        minGrain = smallest == 255 ? 0 : smallest;
        return eSuccess;
    }

    void Release()
    {
        if (paper && layer && layer->GetPaperImage())
            layer->GetPaperImage()->Unlock();
        paper = nullptr;
    }

    // The grain relief of every cell of row y, measured against `floor`.
    void Relief(i32 y, i32 width, i32 floor, i32* out) const
    {
        // Positions are 16.16 fixed point and wrap at the paper's edges, so the pixel after the
        // last row or column is the first. Each height mixes four neighbouring pixels by 8-bit
        // fractions.
        i64 spanY = i64(paperHeight) << 16, spanX = i64(paperWidth) << 16;
        i64 vpos = (i64(y + 1) * grainStep) % spanY;
        i32 r0 = i32(vpos >> 16);
        i32 r1 = r0 + 1 == paperHeight ? 0 : r0 + 1;
        i32 fy = i32(vpos >> 8) & 255;
        const u8* top = paper + i64(r0) * paperRowBytes;
        const u8* bottom = paper + i64(r1) * paperRowBytes;
        i64 hpos = 0;
        for (i32 x = 0; x < width; ++x) {
            i32 c0 = i32(hpos >> 16);
            i32 c1 = c0 + 1 == paperWidth ? 0 : c0 + 1;
            i32 fx = i32(hpos >> 8) & 255;
            i32 upper = top[c0] + (((top[c1] - top[c0]) * fx) >> 8);
            i32 lower = bottom[c0] + (((bottom[c1] - bottom[c0]) * fx) >> 8);
            i32 v = (upper + (((lower - upper) * fy) >> 8)) & 255;
            // A negative depth measures down from 255, and the product of two negatives makes dark
            // grain high. With v 200, depth 512 over floor 50 gives 512 * 150 >> 8 = 300, and
            // depth -512 gives -512 * -55 >> 8 = 110.
            i32 e = depth512 < 0 ? v - 255 : v - floor;
            out[x] = (depth512 * e) >> 8;
            hpos += grainStep;
            // A loop and not one subtraction, since a step can be longer than a narrow paper is
            // wide.
            while (hpos >= spanX)
                hpos -= spanX;
        }
    }
};

// Every layer's factors for one fold; the paper images stay locked until
// it goes.
class CFoldTable {
public:
    // Entries unlock through their own layer pointers, so FlattenLayers may swap layers in the
    // array while the table lives. This also undoes the locks of a Prepare that failed part way.
    ~CFoldTable()
    {
        for (i32 i = 0; i < entries.count; ++i)
            entries.data[i].Release();
    }
    eResult Prepare(vCArray<CLayer*>& layers, i32 first, i32 last)
    {
        // Sized for the whole stack so that an entry shares its layer's index, though only
        // first..last get their factors.
        eResult made = entries.SetSize(layers.count);
        if (made != eSuccess)
            return made;
        for (i32 i = first; i <= last; ++i) {
            eResult result = entries.data[i].Prepare(layers.data[i]);
            if (result != eSuccess)
                return result;
        }
        return eSuccess;
    }
    CFoldLayer& operator[](i32 i) { return entries.data[i]; }

private:
    vCArray<CFoldLayer> entries;
};

// Makes every tile of `into` that `needed` (a tile index) asks for: a fold
// that had to make its tiles as it wrote could stop half way for want of
// memory. 5 when memory runs short; the caller then compacts the layers it
// made tiles in, which drops those tiles again (they are blank).
template<typename Needed>
eResult MakeFoldTiles(CLayer* into, Needed needed)
{
    CPaintCellMap& map = into->cells;
    for (i32 i = 0; i < map.TileCount(); ++i) {
        if (map.PeekTile(i) || !needed(i))
            continue;
        if (!map.GetTile(i, false))
            return eOutOfMemory;
    }
    return eSuccess;
}

bool HasTileAt(const CLayer* layer, i32 index)
{
    return layer->cells.PeekTile(index) != nullptr;
}

// Whether baking layer L's paper writes into every cell of it (its paper
// tint shows, or its grain raises the paint), or into its paint alone.
bool BakesEveryCell(const CLayer* layer, CFoldLayer& f)
{
    // The same test by which BakePaper passes over a layer. The two must stay alike, or tiles
    // would be made for a bake that never comes.
    if (layer->blendMode == 0 && (layer->paperOpacity == 0.0f || layer->paperOpacity == 1.0f))
        return false;
    return f.Takes() && (f.HasGrain() || PixelAlpha(f.paperTint) != 0);
}

// Searches downward from the layer just under `below` and gives 0 when none hides the rest, so the
// backdrop then starts at the bottom of the stack.
i32 HighestOpaqueBase(vCArray<CLayer*>& layers, i32 below)
{
    for (i32 i = below - 1; i >= 0; --i)
        if (IsOpaqueBase(layers.data[i]))
            return i;
    return 0;
}

// Lays the layers base .. L-1 into the row, then replaces L's cells by what
// its mode makes of them over that, with L's paper baked in.
void BakeRow(vCArray<CLayer*>& layers, CFoldTable& table, i32 base, i32 L, i32 source, i32 y, CPixel* row,
    i32* relief)
{
    CLayer* layer = layers.data[L];
    i32 width = layer->cells.Width();
    std::fill_n(row, width, CPixel(0));
    for (i32 k = base; k < L; ++k) {
        CFoldLayer& f = table[k];
        if (!f.Takes())
            continue;
        CellBlendModes(f.layer->blendMode, 2);
        CPaintCellNav nav(static_cast<const CPaintCellMap*>(&f.layer->cells));
        nav.MoveTo(0, y);
        // The seed depends only on the width, the cell's position and the layer's index, so
        // folding the same stack again repeats it; the flatten rows use the same sum. Unsigned
        // wrapping is harmless here.
        u32 seedBase = u32(width) * u32(y) + u32(k) * 0x9E3779B9u;
        for (i32 x = 0; x < width; ++x) {
            const CPaintCell* cell = nav.NextCell(true);
            CPixel colour = cell ? Over(f.paperTint, cell->colour) : f.paperTint;
            colour = ScaleAlpha(colour, f.op256);
            if (PixelAlpha(colour) == 0)
                continue;
            dissolveSeed = seedBase + u32(x);
            BlendThroughHook(&row[x], &row[x], &colour, &gGammaTables);
        }
    }
    CFoldLayer& f = table[L];
    if (!f.Takes())
        return;
    CellBlendModes(layer->blendMode, 0);
    // The body is baked before the colours because its weights come from the paint's own alpha,
    // which the colour pass further down replaces.
    if (f.HasGrain()) {
        f.Relief(y, width, table[source].minGrain, relief);
        CPaintCellNav nav(&layer->cells);
        nav.MoveTo(0, y);
        for (i32 x = 0; x < width; ++x) {
            CPaintCell* cell = nav.NextCell(false);
            if (!cell)
                continue;
            CPaintCell c = *cell;
            i32 a = i32(PixelAlpha(c.colour));
            i32 a2 = (a * 257 + (a >> 1)) >> 8;
            c.thickness = ClampThickness((i64(c.thickness) + ((f.paperOp256 * relief[x]) >> 8)) * f.op256 >> 8);
            // The paint's cover moves the value from the paper's to the cell's. With pg 100 and
            // gloss 200, a2 of 0 gives 100, 128 gives 150 and 256 gives 200, before the opacity is
            // applied.
            c.gloss = u8((((((i32(c.gloss) - f.pg) * a2) >> 8) + f.pg) * f.op256) >> 8);
            c.valueLevel = u8((((((i32(c.valueLevel) - f.pl) * a2) >> 8) + f.pl) * f.op256) >> 8);
            *cell = c;
        }
    }
    // A paper tint that shows must also reach blank cells, so these are made; without one, gaps
    // between tiles are passed over.
    bool create = PixelAlpha(f.paperTint) != 0;
    CPaintCellNav nav(&layer->cells);
    nav.MoveTo(0, y);
    u32 seedBase = u32(width) * u32(y) + u32(L) * 0x9E3779B9u;
    for (i32 x = 0; x < width; ++x) {
        CPaintCell* cell = nav.NextCell(!create);
        // Unlike the colours of the layers beneath, this one is not faded by the layer's opacity,
        // because MergeCell does that later.
        CPixel colour = cell ? Over(f.paperTint, cell->colour) : f.paperTint;
        if (!cell || PixelAlpha(colour) == 0)
            continue;
        dissolveSeed = seedBase + u32(x);
        CPixel out;
        BlendThroughHook(&out, &row[x], &colour, &gGammaTables);
        cell->colour = out;
    }
}

eResult BakePaper(vCArray<CLayer*>& layers, CFoldTable& table, i32 target, i32 source, CPixel* row, i32* relief)
{
    // The upper layer goes first. Its backdrop may include the lower one, which has to be read
    // before its own paper and mode are baked into its cells.
    i32 upper = std::max(target, source), lower = std::min(target, source);
    for (i32 L : { upper, lower }) {
        CLayer* layer = layers.data[L];
        if (layer->blendMode == 0 && (layer->paperOpacity == 0.0f || layer->paperOpacity == 1.0f))
            continue;
        i32 base = HighestOpaqueBase(layers, L);
        for (i32 y = 0; y < layer->cells.Height(); ++y)
            BakeRow(layers, table, base, L, source, y, row, relief);
    }
    return eSuccess;
}

// Lays s over t, each faded by its opacity out of 256. The thicker of the two sets the thickness,
// and fields not assigned here keep the target's value.
void MergeCell(CPaintCell* t, const CPaintCell& s, i32 srcOp, i32 dstOp)
{
    CPaintCell r = *t;
    i32 sT = i32(s.thickness) * srcOp, tT = i32(t->thickness) * dstOp;
    r.thickness = ClampThickness(std::max(sT, tT) >> 8);
    // Source paint with any thickness takes over the wetness, gloss and level completely; flat
    // paint counts for about half its cover. At full opacity, alpha 255 without thickness gives m
    // 127, so gloss 200 over 100 becomes 149.
    i64 m = sT >= 1 ? 256 : (i64(PixelAlpha(s.colour)) * srcOp) >> 9;
    // The sums are 64-bit because a wetness of 65535 times two factors of 256 passes the range of
    // i32.
    auto mix = [&](i64 sv, i64 tv) { return (tv * dstOp + (((sv * srcOp - tv * dstOp) * m) >> 8)) >> 8; };
    r.wetness = u16(std::clamp<i64>(mix(s.wetness, t->wetness), 0, 65535));
    r.gloss = u8(std::clamp<i64>(mix(s.gloss, t->gloss), 0, 255));
    r.valueLevel = u8(std::clamp<i64>(mix(s.valueLevel, t->valueLevel), 0, 255));
    r.colour = Over(ScaleAlpha(t->colour, dstOp), ScaleAlpha(s.colour, srcOp));
    *t = r;
}

// Works the target's opacity into a cell the source does not cover, since FinishFold then sets the
// layer's opacity to 1.
void FadeCell(CPaintCell* t, i32 dstOp)
{
    CPaintCell r = *t;
    r.colour = ScaleAlpha(r.colour, dstOp);
    r.thickness = u16((i32(r.thickness) * dstOp) >> 8);
    r.gloss = u8((i32(r.gloss) * dstOp) >> 8);
    r.valueLevel = u8((i32(r.valueLevel) * dstOp) >> 8);
    *t = r;
}

void MergeCells(CLayer* target, CLayer* source, i32 srcOp, i32 dstOp)
{
    i32 width = target->cells.Width();
    for (i32 y = 0; y < target->cells.Height(); ++y) {
        CPaintCellNav from(static_cast<const CPaintCellMap*>(&source->cells));
        CPaintCellNav to(&target->cells);
        from.MoveTo(0, y);
        to.MoveTo(0, y);
        for (i32 x = 0; x < width; ++x) {
            const CPaintCell* s = from.NextCell(true);
            bool paints = s && !IsEmptyPaintCell(*s);
            // A missing target cell is made only where the source paints. Elsewhere gaps stay
            // gaps, and at dstOp 256 fading would change nothing, so it is left out.
            CPaintCell* t = to.NextCell(!paints);
            if (!t)
                continue;
            if (paints)
                MergeCell(t, *s, srcOp, dstOp);
            else if (dstOp < 256)
                FadeCell(t, dstOp);
        }
    }
}

// The cells now hold the effect of mode and opacity, so both return to neutral; left as they were,
// they would be applied a second time when the layer is drawn.
void FinishFold(CLayer* layer)
{
    layer->blendMode = 0;
    layer->opacity = 1.0f;
    layer->visible = 1;
    layer->cells.Compact();
    layer->dirtyRect = layer->cells.rect;
    layer->InvalidateAll();
}

}

eResult MergeLayer(vCArray<CLayer*>& layers, i32 target, i32 source)
{
    // Must come before the clamps: with no layers the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    if (layers.count == 0)
        return eBadParameter;
    target = std::clamp(target, 0, layers.count - 1);
    source = std::clamp(source, 0, layers.count - 1);
    if (target == source)
        return eSuccess;
    CLayer* t = layers.data[target];
    CLayer* s = layers.data[source];
    // The merge walks both layers by the target's width and height, so the sizes have to agree.
    if (t->cells.Width() != s->cells.Width() || t->cells.Height() != s->cells.Height())
        return eBadParameter;
    i32 srcOp = RoundFloatToInt(s->opacity * 256.0f);
    i32 dstOp = RoundFloatToInt(t->opacity * 256.0f);
    // Cells can be joined directly only if both modes are normal, the source has no paper, and the
    // target's paper is absent or at full layer opacity. A target with paper at opacity 0.5 needs
    // the bake, because the fold raises that opacity to 1.
    bool bake = !(t->blendMode == 0 && s->blendMode == 0 && s->paperOpacity == 0.0f
        && (t->paperOpacity == 0.0f || t->opacity == 1.0f));
    // Everything the fold needs is had before the first cell changes.
    CFoldTable table;
    CMemBlockT<CPixel> row;
    CMemBlockT<i32> relief;
    if (srcOp != 0 && bake) {
        i32 width = t->cells.Width();
        if (!row.SetSize(std::max(width, 1), false) || !relief.SetSize(std::max(width, 1), false))
            return eOutOfMemory;
        eResult result = table.Prepare(layers, 0, std::max(target, source));
        if (result != eSuccess)
            return result;
        for (i32 L : { target, source }) {
            if (result == eSuccess && BakesEveryCell(layers.data[L], table[L]))
                result = MakeFoldTiles(layers.data[L], [](i32) { return true; });
        }
        // The merge writes to the target wherever the source has paint, so the target needs a tile
        // at each place the source has one.
        if (result == eSuccess)
            result = MakeFoldTiles(t, [s](i32 i) { return HasTileAt(s, i); });
        if (result != eSuccess) {
            t->cells.Compact();
            s->cells.Compact();
            return result;
        }
    } else if (srcOp != 0) {
        eResult result = MakeFoldTiles(t, [s](i32 i) { return HasTileAt(s, i); });
        if (result != eSuccess) {
            t->cells.Compact();
            return result;
        }
    }
    t->SetVisible(t->visible || s->visible);
    // An opacity that rounds to 0, such as 0.001, adds no paint. The target keeps its cells, mode
    // and opacity, and has only taken on the source's visibility.
    if (srcOp == 0)
        return eSuccess;
    if (bake) {
        t->visible = 1;
        s->visible = 1;
        BakePaper(layers, table, target, source, row.data, relief.data);
    }
    // BakeRow needs the real modes, so they are cleared only after it has run. Without a bake both
    // were 0 already.
    t->blendMode = 0;
    s->blendMode = 0;
    MergeCells(t, s, srcOp, dstOp);
    FinishFold(t);
    return eSuccess;
}

namespace {

// Scratch rows used again for each y. `result` gathers the fold from the bottom up; `paper` holds
// the base layer's paper in the simple fold, as a backdrop for the blend modes.
struct CFlattenRows {
    CMemBlockT<CPaintCell> result;
    CMemBlockT<CPaintCell> paper;
    CMemBlockT<i32> relief;
    // Colour rows for the row blends: the layer's colours, the result's and
    // what lies below the layer.
    CMemBlockT<CPixel> layer;
    CMemBlockT<CPixel> colour;
    CMemBlockT<CPixel> below;

    bool Make(i32 cells)
    {
        return result.SetSize(cells, false) && paper.SetSize(cells, false) && relief.SetSize(cells, false)
            && layer.SetSize(cells, false) && colour.SetSize(cells, false) && below.SetSize(cells, false);
    }
};

// Folds one cell's body into the result without touching wetness or colour. Thickness takes the
// larger value, while gloss and level move by w out of 256: 40 towards 200 at w 128 gives 120.
void CombineBody(CPaintCell& r, const CPaintCell& c, i32 op256, i32 w)
{
    r.thickness = std::max<u16>(r.thickness, u16((i32(c.thickness) * op256) >> 8));
    r.gloss = u8(i32(r.gloss) + (((i32(c.gloss) - i32(r.gloss)) * w) >> 8));
    r.valueLevel = u8(i32(r.valueLevel) + (((i32(c.valueLevel) - i32(r.valueLevel)) * w) >> 8));
}

// The cells of the next row in the same tile, which the next row's fold
// reads: asking for them now hides their fetch. Below a tile's last row the
// address is outside it, which a prefetch may name: it never faults.
void PrefetchRowBelow(const CPaintCell* run, i32 count)
{
    uintptr_t below = reinterpret_cast<uintptr_t>(run) + CPaintCellMap::kTileRowBytes;
    for (i32 i = 0; i < count * CPaintCellMap::kCellBytes; i += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(below + uintptr_t(i)));
}

void SimpleLayerRow(CFoldLayer& f, i32 k, i32 base, i32 y, CFlattenRows& rows, i32 width)
{
    CPaintCell* R = rows.result.data;
    CPaintCell* P = rows.paper.data;
    CPaintCellNav nav(static_cast<const CPaintCellMap*>(&f.layer->cells));
    nav.MoveTo(0, y);
    u32 seedBase = u32(width) * u32(y) + u32(k) * 0x9E3779B9u;
    // The base layer is the first into an empty row, so its paint is copied rather than blended.
    // Its paper goes to P and not into the result, because in the simple fold the layer keeps its
    // paper as a setting.
    if (k == base && f.HasGrain()) {
        f.Relief(y, width, f.minGrain, rows.relief.data);
        i32 gl = (f.pg << 16) | f.pl;
        for (i32 x = 0; x < width; ++x) {
            P[x].colour = ScaleAlpha(f.paperTint, (f.op256 * f.paperOp256) >> 8);
            P[x].thickness = ClampThickness((i64(f.paperOp256) * rows.relief.data[x] * f.op256) >> 16);
            P[x].wetness = 0;
            P[x].gloss = u8((i64(f.op256) * gl) >> 24);
            P[x].valueLevel = u8(((f.op256 * f.pl) >> 8) & 255);
            const CPaintCell* cell = nav.NextCell(true);
            if (!cell)
                continue;
            CPaintCell c = *cell;
            c.colour = ScaleAlpha(c.colour, f.op256);
            c.thickness = u16((i32(c.thickness) * f.op256) >> 8);
            c.gloss = u8((i32(c.gloss) * f.op256) >> 8);
            c.valueLevel = u8((i32(c.valueLevel) * f.op256) >> 8);
            R[x] = c;
        }
        return;
    }
    // The body is folded cell by cell; the colours are gathered into rows
    // and blended a row at a time. A transparent layer colour leaves the
    // result's colour as it was, which the last over does by itself.
    CPixel* L = rows.layer.data;
    CPixel* C = rows.colour.data;
    i32 x = 0;
    // A null run is a stretch without cells, still n long. Its layer colour is set to 0, as the
    // row buffers hold the previous layer's values.
    while (x < width) {
        i32 n = 0;
        const CPaintCell* cell = nav.NextRun(width - x, &n, true);
        i32 end = x + n;
        if (!cell) {
            for (; x < end; ++x) {
                C[x] = R[x].colour;
                L[x] = 0;
            }
            continue;
        }
        PrefetchRowBelow(cell, n);
        for (; x < end; ++x, ++cell) {
            C[x] = R[x].colour;
            CPaintCell c = *cell;
            i32 ca = 0;
            i32 w = CoverageWeight(PixelAlpha(c.colour), f.op256, &ca);
            CombineBody(R[x], c, f.op256, w);
            L[x] = PixelWithAlpha(c.colour, u32(ca));
        }
    }
    const CPixel* out = L;
    // A mode other than plain replacement needs to see what lies below: the base paper with the
    // result so far laid over it. The layer is blended onto that, and the outcome goes over the
    // result.
    if (PixelBlendHook != ReplacePixelTo) {
        CPixel* B = rows.below.data;
        for (i32 x = 0; x < width; ++x)
            B[x] = P[x].colour;
        BlendRowOverGammaTo(B, B, C, width, &gGammaTables);
        // Dissolve needs its own seed for each pixel, so it cannot use the row blend.
        if (PixelBlendHook == BlendDissolve) {
            for (i32 x = 0; x < width; ++x) {
                dissolveSeed = seedBase + u32(x);
                BlendThroughHook(&B[x], &B[x], &L[x], &gGammaTables);
            }
        } else {
            BlendRowThroughHook(B, B, L, width, &gGammaTables);
        }
        // Where the layer has no paint, B still holds the backdrop with the paper in it. Clearing
        // it keeps that paper out of the result's colours.
        for (i32 x = 0; x < width; ++x)
            if (PixelAlpha(L[x]) == 0)
                B[x] = 0;
        out = B;
    }
    BlendRowOverGammaTo(C, C, out, width, &gGammaTables);
    for (i32 x = 0; x < width; ++x)
        R[x].colour = C[x];
}

// Folds a layer with its paper baked into the result. The first pass handles thickness, gloss and
// level, the second colour and wetness.
void GeneralLayerRow(CFoldLayer& f, i32 k, i32 y, CFlattenRows& rows, i32 width)
{
    CPaintCell* R = rows.result.data;
    u32 seedBase = u32(width) * u32(y) + u32(k) * 0x9E3779B9u;
    if (f.HasGrain()) {
        f.Relief(y, width, f.minGrain, rows.relief.data);
        CPaintCellNav nav(static_cast<const CPaintCellMap*>(&f.layer->cells));
        nav.MoveTo(0, y);
        for (i32 x = 0; x < width; ++x) {
            const CPaintCell* cell = nav.NextCell(true);
            i64 pt = (i64(rows.relief.data[x]) * f.paperOp256) >> 8;
            i64 gl = (i64(f.pg) << 16) | f.pl;
            if (cell) {
                CPaintCell c = *cell;
                pt += c.thickness;
                i32 ca = 0;
                i64 w = CoverageWeight(PixelAlpha(c.colour), f.op256, &ca);
                i64 cellPair = (i64(c.gloss) << 16) | c.valueLevel;
                // Gloss and level share one multiplication, gloss 16 bits up. From paper 100 and
                // 40 towards paint 200 and 80 at w 128, the pair becomes 150 and 60.
                i64 mixed = (gl + ((w * (cellPair - gl)) >> 8)) & kPairMask;
                // The weight against the result so far: the paper's own cover where there is no
                // paint, rising to 255 under full paint at full opacity.
                i64 k2 = (((255 - f.paperA255) * w * f.op256) >> 16) + f.paperA255;
                i64 rPair = (i64(R[x].gloss) << 16) | R[x].valueLevel;
                gl = (rPair + ((k2 * (mixed - rPair)) >> 8)) & kPairMask;
            }
            R[x].thickness = std::max(R[x].thickness, ClampThickness((f.op256 * pt) >> 8));
            R[x].gloss = u8((f.op256 * gl) >> 24);
            R[x].valueLevel = u8(((f.op256 * gl) >> 8) & 255);
        }
    } else {
        CPaintCellNav nav(static_cast<const CPaintCellMap*>(&f.layer->cells));
        nav.MoveTo(0, y);
        for (i32 x = 0; x < width; ++x) {
            const CPaintCell* cell = nav.NextCell(true);
            if (!cell)
                continue;
            i32 ca = 0;
            i32 w = CoverageWeight(PixelAlpha(cell->colour), f.op256, &ca);
            CombineBody(R[x], *cell, f.op256, w);
        }
    }
    CPaintCellNav nav(static_cast<const CPaintCellMap*>(&f.layer->cells));
    nav.MoveTo(0, y);
    for (i32 x = 0; x < width; ++x) {
        const CPaintCell* cell = nav.NextCell(true);
        CPixel colour = f.paperTint;
        if (cell) {
            CPaintCell c = *cell;
            colour = Over(f.paperTint, c.colour);
            i32 ca = 0;
            i32 w = CoverageWeight(PixelAlpha(c.colour), f.op256, &ca);
            R[x].wetness = u16(i32(R[x].wetness) + (((i32(c.wetness) - i32(R[x].wetness)) * w) >> 8));
        }
        colour = ScaleAlpha(colour, f.op256);
        if (PixelAlpha(colour) == 0)
            continue;
        dissolveSeed = seedBase + u32(x);
        CPixel mixed = R[x].colour;
        BlendThroughHook(&mixed, &mixed, &colour, &gGammaTables);
        R[x].colour = mixed;
    }
}

void WriteRow(CLayer* layer, i32 y, const CPaintCell* row, i32 width)
{
    CPaintCellNav nav(&layer->cells);
    nav.MoveTo(0, y);
    for (i32 x = 0; x < width; ++x)
        nav.SetCell(&row[x]);
}

}

eResult FlattenLayers(vCArray<CLayer*>& layers)
{
    if (layers.count < 2)
        return eSuccess;
    i32 width = layers.data[0]->cells.Width();
    i32 height = layers.data[0]->cells.Height();
    i32 base = 0, top = 0;
    // Finds the range worth folding. With three visible layers of which index 1 is an opaque base,
    // base is 1 and top is 2, and layer 0 is not read. An opaque base is itself visible, so base
    // never passes top.
    for (i32 i = 0; i < layers.count; ++i) {
        CLayer* l = layers.data[i];
        if (IsOpaqueBase(l))
            base = i;
        if (l->visible && l->opacity > 0.0f)
            top = i;
    }
    if (top == 0)
        return eSuccess;
    // One layer hides the rest and nothing shows above it, so moving it to index 0 is enough and
    // no cell changes.
    if (base == top) {
        std::swap(layers.data[0], layers.data[base]);
        return eSuccess;
    }
    for (i32 i = base; i <= top; ++i)
        if (layers.data[i]->cells.Width() != width || layers.data[i]->cells.Height() != height)
            return eBadParameter;
    CLayer* baseLayer = layers.data[base];
    // The base layer's paper can stay a setting only if its own opacity does not fade it and no
    // layer above brings paper. Otherwise the paper is baked into the cells of layer 0.
    bool simple = baseLayer->opacity == 1.0f || baseLayer->paperOpacity == 0.0f;
    for (i32 i = base + 1; i <= top && simple; ++i)
        simple = layers.data[i]->paperOpacity <= 0.0f;
    CFlattenRows rows;
    i32 cells = std::max(width, 1);
    if (!rows.Make(cells))
        return eOutOfMemory;
    CFoldTable table;
    eResult result = table.Prepare(layers, base, top);
    if (result != eSuccess)
        return result;
    CLayer* into = simple ? baseLayer : layers.data[0];
    // The simple fold writes paint only where a layer has some; the other
    // bakes the paper into every cell.
    result = MakeFoldTiles(into, [&](i32 i) {
        if (!simple)
            return true;
        for (i32 k = base; k <= top; ++k)
            if (table[k].Takes() && HasTileAt(layers.data[k], i))
                return true;
        return false;
    });
    if (result != eSuccess) {
        into->cells.Compact();
        return result;
    }
    for (i32 y = 0; y < height; ++y) {
        // Both rows start blank for each y; the base layer, folded first, may then fill `paper`
        // for the layers above it.
        std::fill_n(rows.result.data, width, CPaintCell {});
        std::fill_n(rows.paper.data, width, CPaintCell {});
        for (i32 k = base; k <= top; ++k) {
            CFoldLayer& f = table[k];
            if (!f.Takes())
                continue;
            CellBlendModes(f.layer->blendMode, simple ? 0 : 2);
            if (simple)
                SimpleLayerRow(f, k, base, y, rows, width);
            else
                GeneralLayerRow(f, k, y, rows, width);
        }
        // Written only after every layer has been folded for this y, since `into` can be one of
        // the layers being read.
        WriteRow(into, y, rows.result.data, width);
    }
    if (simple) {
        std::swap(layers.data[0], layers.data[base]);
        layers.data[0]->paperOpacity = layers.data[0]->paperOpacity * layers.data[0]->opacity;
    } else {
        // The paper is in the cells now and would show twice if the setting stayed.
        layers.data[0]->paperOpacity = 0.0f;
    }
    FinishFold(layers.data[0]);
    return eSuccess;
}
