/*
 * Checks MergeLayer and FlattenLayers by painting small canvases, running one call, and comparing
 * the cells and settings left behind with values worked out beforehand. Those values must be
 * gathered first, because a merge rewrites the cells and settings they come from. Expected colours
 * come from two sources: OverOracle, a floating-point model compared with a tolerance of 2, and
 * FlattenedColour, a cell-by-cell reference that must match exactly. Cases where nothing may
 * change compare whole cell dumps instead. Random paint comes from explicitly seeded generators.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Document/Layers/LayerMerge.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "support/CellFixtures.h"
#include "support/CountingHooks.h"
#include "support/Oracles.h"
#include "support/PaintedCanvas.h"

using canvas_fixtures::Near;
using canvas_fixtures::OverOracle;
using canvas_fixtures::PaintedCanvas;

namespace {

// Reads through the const map. A cell the navigator reports as null comes back zeroed, so callers
// can't tell a missing cell from a stored cell of zeros; FlattenRowsMatchTheCellByCellBlends
// records presence separately for that reason.
CPaintCell CellAt(CLayer* layer, i32 x, i32 y)
{
    CPaintCellNav nav(static_cast<const CPaintCellMap*>(layer->GetCellMap()));
    nav.MoveTo(x, y);
    const CPaintCell* cell = nav.CurrentCell(true);
    return cell ? *cell : CPaintCell {};
}

void SetCellAt(CLayer* layer, i32 x, i32 y, const CPaintCell& cell)
{
    CPaintCellNav nav(layer->GetCellMap());
    nav.MoveTo(x, y);
    nav.SetCell(&cell);
}

// Opacity here runs from 0 to 256, so 256 keeps the alpha unchanged. Alpha 255 at 192 gives 48960
// >> 8 = 191; the colour channels are not premultiplied.
CPixel ScaledAlpha(CPixel c, i32 op) { return PixelWithAlpha(c, (PixelAlpha(c) * u32(op)) >> 8); }

// Random opaque-ish cells over the whole layer.
void FillRandom(CLayer* layer, std::mt19937& random, u32 minAlpha)
{
    for (i32 y = 0; y < layer->GetHeight(); ++y)
        for (i32 x = 0; x < layer->GetWidth(); ++x) {
            // Alpha falls in minAlpha to 255. Passing 255 makes the modulus 1 and so forces solid
            // cells, while 256 would divide by zero.
            CPixel colour = PixelWithAlpha(CPixel(random()), minAlpha + random() % (256 - minAlpha));
            SetCellAt(layer, x, y,
                { colour, u16(random() % 5000), u16(random()), u8(random()), u8(random()) });
        }
}

}

TEST(LayerMergeTest, TransparentSourceOnlyShowsTheTarget)
{
    PaintedCanvas p(30, 20, 2);
    std::mt19937 random(1);
    FillRandom(p.canvas.GetLayer(0), random, 0);
    FillRandom(p.canvas.GetLayer(1), random, 0);
    // The target starts hidden so that the merge has to turn it visible, even though the source at
    // zero opacity contributes nothing.
    p.canvas.GetLayer(0)->visible = 0;
    p.canvas.GetLayer(1)->opacity = 0.0f;
    std::vector<u8> before = cell_fixtures::DumpCells(*p.canvas.GetLayer(0)->GetCellMap());
    ASSERT_EQ(MergeLayer(p.canvas.layers, 0, 1), eSuccess);
    EXPECT_EQ(p.canvas.GetLayer(0)->visible, 1u);
    EXPECT_EQ(cell_fixtures::DumpCells(*p.canvas.GetLayer(0)->GetCellMap()), before);
}

TEST(LayerMergeTest, TwoNormalLayersMergeSourceOverTarget)
{
    // OverOracle needs numpy, so without it there are no expected colours to compare.
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    PaintedCanvas p(40, 25, 2);
    CLayer* target = p.canvas.GetLayer(0);
    CLayer* source = p.canvas.GetLayer(1);
    // Without paper the oracle only has to composite one pair of cell colours per position.
    target->paperOpacity = 0.0f;
    target->opacity = 0.75f;
    source->opacity = 0.6f;
    std::mt19937 random(3);
    // A well covered target: thin composites carry 8-bit alpha weights
    // whose rounding the float model does not share.
    FillRandom(target, random, 200);
    FillRandom(source, random, 0);
    std::vector<CPaintCell> t, s;
    std::vector<std::pair<CPixel, CPixel>> pairs;
    // The opacities in 256ths: 0.75 * 256 = 192, and 0.6 * 256 = 153.6, which rounds to 154.
    i32 dstOp = 192, srcOp = 154;
    for (i32 y = 0; y < 25; ++y)
        for (i32 x = 0; x < 40; ++x) {
            t.push_back(CellAt(target, x, y));
            s.push_back(CellAt(source, x, y));
            // The lower colour goes first in each pair and the upper one second, each already
            // faded by its layer's opacity.
            pairs.push_back({ ScaledAlpha(t.back().colour, dstOp), ScaledAlpha(s.back().colour, srcOp) });
        }
    std::vector<CPixel> want = OverOracle(pairs);
    // Stops here if the oracle returned a short list, since the loop below indexes want for each
    // cell.
    ASSERT_EQ(want.size(), pairs.size());
    ASSERT_EQ(MergeLayer(p.canvas.layers, 0, 1), eSuccess);
    // Both opacities are now baked into the cells, so the target must be left at full opacity and
    // mode 0 or they would count again.
    EXPECT_EQ(target->opacity, 1.0f);
    EXPECT_EQ(target->blendMode, 0u);
    i32 bad = 0;
    for (i32 i = 0; i < 40 * 25; ++i) {
        // Cells are numbered row by row: i = 85 is x = 5, y = 2.
        CPaintCell got = CellAt(target, i % 40, i / 40);
        // The counter rises only on a mismatch, and only the first seven are printed; the check
        // after the loop still catches the rest.
        if (!Near(got.colour, want[size_t(i)], 2) && ++bad < 8)
            ADD_FAILURE() << i << ": " << std::hex << got.colour << " want " << want[size_t(i)];
        // Thickness doesn't add up: the greater of the two faded values wins, and the shift comes
        // after the comparison. Source 1000 and target 900 give 154000 and 172800, so the result
        // is 675.
        EXPECT_EQ(got.thickness, std::max(s[size_t(i)].thickness * srcOp, t[size_t(i)].thickness * dstOp) >> 8);
    }
    EXPECT_EQ(bad, 0);
}

TEST(LayerMergeTest, BodyWithoutColourPassesWetnessGlossAndLevel)
{
    PaintedCanvas p(8, 8, 2);
    p.canvas.GetLayer(0)->paperOpacity = 0.0f;
    SetCellAt(p.canvas.GetLayer(0), 3, 3, { 0xFF112233, 100, 1000, 10, 20 });
    // The source cell has zero alpha but a thickness of 50. That body is enough for its wetness,
    // gloss and level to replace the target's, while thickness stays at the larger value, 100.
    SetCellAt(p.canvas.GetLayer(1), 3, 3, { 0x00FFFFFF, 50, 60000, 200, 150 });
    ASSERT_EQ(MergeLayer(p.canvas.layers, 0, 1), eSuccess);
    CPaintCell got = CellAt(p.canvas.GetLayer(0), 3, 3);
    EXPECT_EQ(got.wetness, 60000);
    EXPECT_EQ(got.gloss, 200);
    EXPECT_EQ(got.valueLevel, 150);
    EXPECT_EQ(got.thickness, 100);
}

TEST(LayerMergeTest, FlattenMovesATopOpaqueBaseDown)
{
    PaintedCanvas p(16, 16, 3);
    std::mt19937 random(4);
    for (i32 i = 0; i < 3; ++i)
        FillRandom(p.canvas.GetLayer(i), random, 0);
    CLayer* base = p.canvas.GetLayer(1);
    // Full paper opacity makes layer 1 the base and drops layer 0 beneath it. With layer 2 hidden
    // nothing remains to fold in, so the same layer object must move to index 0 with its cells
    // untouched.
    base->paperOpacity = 1.0f;
    p.canvas.GetLayer(2)->visible = 0;
    std::vector<u8> before = cell_fixtures::DumpCells(*base->GetCellMap());
    ASSERT_EQ(FlattenLayers(p.canvas.layers), eSuccess);
    EXPECT_EQ(p.canvas.GetLayer(0), base);
    EXPECT_EQ(cell_fixtures::DumpCells(*base->GetCellMap()), before);

    // With only the bottom layer visible nothing changes.
    PaintedCanvas q(16, 16, 2);
    FillRandom(q.canvas.GetLayer(0), random, 0);
    FillRandom(q.canvas.GetLayer(1), random, 0);
    q.canvas.GetLayer(1)->visible = 0;
    CLayer* bottom = q.canvas.GetLayer(0);
    std::vector<u8> kept = cell_fixtures::DumpCells(*bottom->GetCellMap());
    ASSERT_EQ(FlattenLayers(q.canvas.layers), eSuccess);
    EXPECT_EQ(q.canvas.GetLayer(0), bottom);
    EXPECT_EQ(cell_fixtures::DumpCells(*bottom->GetCellMap()), kept);
}

// Paint over an opaque base: the simple path composites the upper paint
// over the base's in linear light.
TEST(LayerMergeTest, FlattenOverAnOpaqueBaseCompositesTheColours)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    PaintedCanvas p(20, 10, 2);
    std::mt19937 random(8);
    // A minimum alpha of 255 makes each base cell solid, so the base's paper can't show through
    // and the oracle needs only the two cell colours.
    FillRandom(p.canvas.GetLayer(0), random, 255);
    FillRandom(p.canvas.GetLayer(1), random, 0);
    std::vector<std::pair<CPixel, CPixel>> pairs;
    for (i32 i = 0; i < 200; ++i)
        pairs.push_back({ CellAt(p.canvas.GetLayer(0), i % 20, i / 20).colour,
            CellAt(p.canvas.GetLayer(1), i % 20, i / 20).colour });
    std::vector<CPixel> want = OverOracle(pairs);
    ASSERT_EQ(want.size(), pairs.size());
    ASSERT_EQ(FlattenLayers(p.canvas.layers), eSuccess);
    // The base keeps its paper on this path, unlike the general path tested next, which ends with
    // paper opacity 0.
    EXPECT_EQ(p.canvas.GetLayer(0)->paperOpacity, 1.0f);
    for (i32 i = 0; i < 200; ++i)
        EXPECT_TRUE(Near(CellAt(p.canvas.GetLayer(0), i % 20, i / 20).colour, want[size_t(i)], 2)) << i;
}

// A layer above the base that shows paper sends the fold down the general
// path, which bakes that paper into the cells.
TEST(LayerMergeTest, FlattenBakesUpperPaperIntoTheCells)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    PaintedCanvas p(12, 9, 2);
    p.canvas.GetLayer(0)->paperColour = 0xFFFFFFFF;
    CLayer* upper = p.canvas.GetLayer(1);
    upper->paperColour = 0xFFC01010;
    upper->paperOpacity = 0.5f;
    // Neither layer is painted, so a single colour is expected throughout: the upper paper at
    // 128/256, alpha 255 * 128 >> 8 = 127, over solid white.
    std::vector<CPixel> want = OverOracle({ { 0xFFFFFFFF, ScaledAlpha(0xFFC01010, 128) } });
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(FlattenLayers(p.canvas.layers), eSuccess);
    EXPECT_EQ(p.canvas.GetLayer(0)->paperOpacity, 0.0f);
    for (i32 y = 0; y < 9; ++y)
        for (i32 x = 0; x < 12; ++x)
            ASSERT_TRUE(Near(CellAt(p.canvas.GetLayer(0), x, y).colour, want[0], 2)) << x << "," << y;
}

TEST(LayerMergeTest, DissolveFlattensTheSameEveryTime)
{
    std::vector<u8> first;
    for (i32 run = 0; run < 2; ++run) {
        PaintedCanvas p(64, 40, 3);
        // Seeding again inside the loop gives both runs identical input, so a difference in the
        // dumps can only come from state carried over between flattens.
        std::mt19937 random(11);
        for (i32 i = 0; i < 3; ++i)
            FillRandom(p.canvas.GetLayer(i), random, 0);
        p.canvas.GetLayer(0)->paperOpacity = 0.3f;
        p.canvas.GetLayer(0)->opacity = 0.8f;
        p.canvas.GetLayer(1)->blendMode = 9;
        p.canvas.GetLayer(2)->blendMode = 9;
        p.canvas.GetLayer(2)->opacity = 0.5f;
        ASSERT_EQ(FlattenLayers(p.canvas.layers), eSuccess);
        std::vector<u8> cells = cell_fixtures::DumpCells(*p.canvas.GetLayer(0)->GetCellMap());
        if (run == 0)
            first = cells;
        else
            EXPECT_EQ(cells, first);
    }
}

// Every buffer of a fold is had before the first cell changes: a fold that
// runs out of memory answers 5 and leaves every layer as it was.
TEST(LayerMergeTest, AFoldWithoutMemoryChangesNothing)
{
    struct Snapshot {
        std::vector<std::vector<u8>> cells;
        std::vector<f32> settings;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [](CCanvas& canvas) {
        Snapshot s;
        for (CLayer* l : canvas.layers) {
            s.cells.push_back(cell_fixtures::DumpCells(*l->GetCellMap()));
            s.settings.insert(s.settings.end(),
                { l->opacity, l->paperOpacity, f32(l->blendMode), f32(l->visible), f32(reinterpret_cast<uintptr_t>(l)) });
        }
        return s;
    };
    // The three kinds are a merge of neighbouring layers, a merge of layers 2 and 0, which are not
    // neighbours, and a full flatten.
    for (i32 kind = 0; kind < 3; ++kind) {
        i32 failures = 0;
        // Moves the allocation limit along so that failures strike at different stages of the
        // fold. Each attempt needs a new canvas, because a successful one changes its layers.
        for (i32 allowed = 0; allowed < 12; ++allowed) {
            PaintedCanvas p(150, 140, 3);
            std::mt19937 random(u32(kind * 100 + allowed));
            for (i32 i = 0; i < 3; ++i)
                FillRandom(p.canvas.GetLayer(i), random, 0);
            p.GivePaper(0, 0.7f, 0.5f, 0.5f, 9);
            p.GivePaper(1, 0.4f, 0.5f, 0.3f, 10);
            p.canvas.GetLayer(1)->blendMode = 7;
            p.canvas.GetLayer(2)->opacity = 0.6f;
            Snapshot before = snapshot(p.canvas);
            eResult result;
            {
                // The hooks live only inside this block, so they are gone before the second
                // snapshot allocates its own vectors.
                CountingHooks hooks;
                hooks.failAfter = allowed;
                result = kind == 0 ? MergeLayer(p.canvas.layers, 0, 1)
                    : kind == 1    ? MergeLayer(p.canvas.layers, 2, 0)
                                   : FlattenLayers(p.canvas.layers);
            }
            // A limit generous enough for the fold to finish is no test of failure, so it is
            // passed over.
            if (result == eSuccess)
                continue;
            ++failures;
            EXPECT_EQ(result, eOutOfMemory) << kind << " " << allowed;
            EXPECT_TRUE(snapshot(p.canvas) == before) << kind << " " << allowed;
        }
        // At least one attempt of each kind must have failed, otherwise the checks above would
        // never have run.
        EXPECT_GT(failures, 0) << kind;
    }
}

namespace {

// The colour a flatten over an opaque base gives one cell, worked out cell by
// cell through the per-pixel blend forms: the reference the fold's row forms
// must match byte for byte. cells[k] is layer k's cell, or none.
CPixel FlattenedColour(const std::vector<CLayer*>& layers, const std::vector<const CPaintCell*>& cells, i32 x,
    i32 y, i32 width)
{
    // Multiplies alpha together with the red and green bits beneath it, so those bits can tip the
    // rounding. Alpha 1 with red and green 255 at p = 255 gives 131071 * 255 >> 24 = 1, where
    // alpha alone would give 255 >> 8 = 0. At p = 256 the largest product still fits 32 bits.
    auto scale = [](CPixel c, i32 p) { return PixelWithAlpha(c, u32(((c >> 8) * u32(p)) >> 24)); };
    auto over = [](CPixel below, CPixel above) {
        CPixel out;
        BlendPixelOverGammaTo(&out, &below, &above, &gGammaTables);
        return out;
    };
    // Paint and base paper are accumulated apart: the returned colour holds paint only, while the
    // paper still takes part as backdrop for the blends.
    CPixel result = 0, paper = 0;
    for (size_t k = 0; k < layers.size(); ++k) {
        CLayer* l = layers[k];
        if (!l->visible || l->opacity == 0.0f)
            continue;
        i32 op = RoundFloatToInt(l->opacity * 256.0f);
        i32 paperOp = RoundFloatToInt(l->paperOpacity * 256.0f);
        if (k == 0 && paperOp != 0 && l->GetPaperImage()) {
            paper = scale(scale(l->paperColour, paperOp), (op * paperOp) >> 8);
            result = cells[k] ? scale(cells[k]->colour, op) : 0;
            continue;
        }
        // A missing cell leaves the accumulated paint as it is.
        if (!cells[k])
            continue;
        // The blend sees the paint so far laid over the paper, but its outcome is composited onto
        // the paint alone below.
        CPixel below = over(paper, result);
        // Uses the plain alpha product, unlike scale above. A faint cell can vanish here: alpha 4
        // at opacity 0.2 (51) gives 204 >> 8 = 0 and is skipped.
        i32 ca = i32((PixelAlpha(cells[k]->colour) * u32(op)) >> 8);
        if (ca == 0)
            continue;
        CPixel colour = PixelWithAlpha(cells[k]->colour, u32(ca));
        // BlendThroughHook takes no mode argument, so the mode has to be selected before it is
        // called.
        CellBlendModes(l->blendMode, 0);
        // The seed depends on position and layer index alone, not on the cells visited before, so
        // a row-wise fold can reproduce it. Hidden layers still count in k, and the sum wraps in
        // 32 bits.
        dissolveSeed = u32(width) * u32(y) + u32(k) * 0x9E3779B9u + u32(x);
        CPixel out;
        BlendThroughHook(&out, &below, &colour, &gGammaTables);
        result = over(result, out);
    }
    return result;
}

}

// Random stacks over an opaque or faded base, with every blend mode, every
// alpha class of cell (none, clear, partial, solid), partial opacities and
// hidden layers: the flattened colours are those of the cell-by-cell blends.
// The rows cross three tiles, and layer 2 leaves its middle tile out.
TEST(LayerMergeTest, FlattenRowsMatchTheCellByCellBlends)
{
    constexpr i32 kWidth = 300, kHeight = 11, kLayers = 5;
    std::mt19937 random(19);
    std::vector<u32> modes;
    // Runs two values past the mode count, so out-of-range modes are compared as well.
    for (u32 m = 0; m < kBlendModeCount + 2; ++m)
        modes.push_back(m);
    std::shuffle(modes.begin(), modes.end(), random);
    for (i32 stack = 0; stack < 12; ++stack) {
        PaintedCanvas p(kWidth, kHeight, kLayers);
        std::vector<CLayer*> layers;
        for (i32 k = 0; k < kLayers; ++k) {
            CLayer* l = p.canvas.GetLayer(k);
            layers.push_back(l);
            if (k > 0) {
                l->paperOpacity = 0.0f;
                // Each stack takes the next four entries of the shuffled list, wrapping at its
                // end: stack 3, layer 2 takes entry 13.
                l->blendMode = modes[size_t(stack * (kLayers - 1) + k - 1) % modes.size()];
                static const f32 kOpacities[] = { 1.0f, 0.55f, 0.2f, 0.0f };
                l->opacity = kOpacities[random() % 4];
                l->visible = random() % 6 != 0;
            }
            for (i32 y = 0; y < kHeight; ++y)
                for (i32 x = 0; x < kWidth; ++x) {
                    // Kind 0 writes no cell, 1 writes a clear one, 2 gets alpha 1 to 254 and 3 is
                    // solid. Clear cells still carry colour bits, which must not leak into the
                    // result.
                    u32 kind = random() % 4;
                    if (kind == 0 || (k == 2 && x >= 128 && x < 256))
                        continue;
                    u32 alpha = kind == 1 ? 0 : kind == 2 ? 1 + random() % 254 : 255;
                    SetCellAt(l, x, y,
                        { PixelWithAlpha(CPixel(random()), alpha), u16(random() % 3000), u16(random()),
                            u8(random()), u8(random()) });
                }
        }
        // Even stacks keep a solid papered base; odd ones fade a bare one.
        if (stack % 2 == 0) {
            p.GivePaper(0, stack % 4 == 0 ? 1.0f : 0.6f, 0.5f, 0.5f, u32(stack));
        } else {
            layers[0]->paperOpacity = 0.0f;
            layers[0]->opacity = 0.7f;
        }
        // With no upper layer contributing, a flatten leaves the base unfaded, whereas
        // FlattenedColour would apply its opacity, so such stacks are skipped.
        bool folds = false;
        for (i32 k = 1; k < kLayers; ++k)
            folds = folds || (layers[size_t(k)]->visible && layers[size_t(k)]->opacity > 0.0f);
        if (!folds)
            continue;
        // Cells are copied out along with a presence flag, because the reference treats a missing
        // cell and a clear one through different branches.
        std::vector<std::vector<CPaintCell>> copies(kLayers, std::vector<CPaintCell>(kWidth * kHeight));
        std::vector<std::vector<bool>> present(kLayers, std::vector<bool>(kWidth * kHeight));
        for (i32 k = 0; k < kLayers; ++k)
            for (i32 y = 0; y < kHeight; ++y) {
                CPaintCellNav nav(static_cast<const CPaintCellMap*>(layers[size_t(k)]->GetCellMap()));
                nav.MoveTo(0, y);
                for (i32 x = 0; x < kWidth; ++x) {
                    // Steps along the row even where it returns null, so x and the navigator stay
                    // in line across missing tiles.
                    const CPaintCell* cell = nav.NextCell(true);
                    present[size_t(k)][size_t(y * kWidth + x)] = cell != nullptr;
                    if (cell)
                        copies[size_t(k)][size_t(y * kWidth + x)] = *cell;
                }
            }
        std::vector<CPixel> want;
        for (i32 i = 0; i < kWidth * kHeight; ++i) {
            std::vector<const CPaintCell*> cells;
            for (i32 k = 0; k < kLayers; ++k)
                cells.push_back(present[size_t(k)][size_t(i)] ? &copies[size_t(k)][size_t(i)] : nullptr);
            // Must run before the flatten, since it reads the opacity, mode and visibility of the
            // layers themselves.
            want.push_back(FlattenedColour(layers, cells, i % kWidth, i / kWidth, kWidth));
        }
        ASSERT_EQ(FlattenLayers(p.canvas.layers), eSuccess);
        // The base object has to survive in place; the cells compared next are read from it.
        ASSERT_EQ(p.canvas.GetLayer(0), layers[0]) << stack;
        for (i32 i = 0; i < kWidth * kHeight; ++i)
            ASSERT_EQ(CellAt(p.canvas.GetLayer(0), i % kWidth, i / kWidth).colour, want[size_t(i)])
                << "stack " << stack << " cell " << i;
    }
}
