/*
 * Holds the renderer to pictures obtained in other ways: Python models of light and grain,
 * checkerboard and flat colours worked out by hand, and its own whole renders. A typical test
 * paints a PaintedCanvas, calls RenderRegion into an image from MakeTarget and compares pixels,
 * exactly except where opaque paper may let one step of relief through. Tests of partial renders
 * clear the dirty spans, paint, mark what was touched and only then render, because the spans
 * decide what is redrawn. Others watch side effects: pixels outside the spans, the lighting
 * switch, memory taken, and the renderer's state after a failed render. Random input comes from
 * fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "support/CellFixtures.h"
#include "support/CountingHooks.h"
#include "support/Oracles.h"
#include "support/PaintedCanvas.h"
#include "support/RenderFixtures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

using canvas_fixtures::Pixels;
using canvas_fixtures::PixelHooksTest;
using canvas_fixtures::MakeTarget;
using canvas_fixtures::PaintedCanvas;

namespace {

// Runs the single-precision lighting model on the lines; one answer each.
std::vector<std::string> LightOracle(const std::string& lines)
{
    // The script is handed two file names: it reads its questions from the first and leaves its
    // answers in the second, which is read back once it has ended.
    TempFolder folder;
    std::string in = folder.Path("in.txt"), out = folder.Path("out.txt");
    WriteFileText(in, lines);
    int status = -1;
    RunPythonScript(cell_fixtures::SupportScript("light_oracle.py"), { in, out }, &status);
    std::vector<std::string> answers;
    // A failed script gives an empty list. The caller must check the size before it indexes, since
    // even the first answer is then absent.
    if (status != 0)
        return answers;
    std::istringstream text(ReadFileText(out));
    for (std::string line; std::getline(text, line);)
        answers.push_back(line);
    return answers;
}

// Paints the whole layer one flat colour and thickness.
void Flood(PaintedCanvas& p, i32 layer, CPixel colour, u16 thickness, u8 gloss)
{
    // MoveTo is called once a row because SetCell steps on to the next column by itself. A MoveTo
    // for each cell would be redundant, and a missing one at the row start would write in the
    // wrong place.
    CPaintCellNav nav(p.canvas.GetLayer(layer)->GetCellMap());
    CPaintCell c { colour, thickness, 0, gloss, 0 };
    for (i32 y = 0; y < p.canvas.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < p.canvas.width; ++x)
            nav.SetCell(&c);
    }
}

// Adds nothing to its base. TEST_F takes the suite name from the class, so a type of its own keeps
// these tests apart from others on the same fixture.
class RendererTest : public PixelHooksTest { };

}

// Sends a few thousand gradients with colour and gloss to the model in one batch, shades the same
// ones with ShadeCell and compares the whole pixel values as decimal text. The model's own weights
// then predict a flat grey that goes through RenderRegion, which ties the single cell to the full
// render.
TEST_F(RendererTest, ShadingMatchesTheSinglePrecisionModel)
{
    // Without Python and numpy there is no model to compare with, so the test is skipped and does
    // not fail.
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    CVL3Renderer renderer;
    ASSERT_EQ(renderer.SetupLights(), eSuccess);
    std::mt19937 random(7);
    struct Case {
        i64 dx, dy;
        CPixel colour;
        u32 gloss;
    };
    // Fixed cases come first: the flat normal without gloss and with full gloss, the same white
    // with zero alpha, and two steep slopes with opposite signs in x and y.
    std::vector<Case> cases = { { 0, 0, 0xFFC8C8C8, 0 }, { 0, 0, 0xFFFFFFFF, 255 }, { 0, 0, 0x00FFFFFF, 255 },
        { -40000, 30000, 0xFFFFFFFF, 255 }, { 150000, -90000, 0x80FF2000, 200 } };
    for (i32 i = 0; i < 3000; ++i) {
        // Picking the power of two first spreads the slopes over all magnitudes from 1 to 2^19,
        // where a plain uniform draw would hardly ever give a small one.
        i64 range = i64(1) << (random() % 20);
        // The remainder lies in 0 to 2 × range - 1, so the gradient lies in -range to range - 1: a
        // range of 4 gives -4 to 3. The braces evaluate left to right, which keeps the draws in a
        // fixed order.
        cases.push_back({ i64(random() % u32(2 * range)) - range, i64(random() % u32(2 * range)) - range,
            CPixel(random()), u32(random() % 4 == 0 ? 0 : random() % 256) });
    }
    // The opening word asks for one extra answer ahead of the cases, the diffuse weights. Hence
    // want[0] holds those and case i is answered in want[i + 1].
    std::string lines = "weights\n";
    for (const Case& c : cases)
        lines += std::to_string(c.dx) + " " + std::to_string(c.dy) + " " + std::to_string(c.colour) + " "
            + std::to_string(c.gloss) + "\n";
    std::vector<std::string> want = LightOracle(lines);
    // Also catches a script that failed or stopped early, before want[0] and want[i + 1] are read
    // below.
    ASSERT_EQ(want.size(), cases.size() + 1);
    i32 mismatches = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        CPixel got = renderer.ShadeCell(NormalFromGradient(f64(cases[i].dx), f64(cases[i].dy)), cases[i].colour,
            cases[i].gloss);
        // The count rises only when the texts differ, as && stops at the first false operand. The
        // first nine mismatches are printed and the rest are just counted, so a broken model does
        // not flood the log.
        if (std::to_string(got) != want[i + 1] && ++mismatches < 10)
            ADD_FAILURE() << cases[i].dx << "," << cases[i].dy << " colour " << std::hex << cases[i].colour
                          << std::dec << " gloss " << cases[i].gloss << ": " << got << " want " << want[i + 1];
    }
    EXPECT_EQ(mismatches, 0);

    // White lit above full intensity spills into every channel.
    CFloatVector3 facing = NormalFromGradient(-39000.0, -39000.0);
    // The mask drops the alpha byte, so only the three colour channels must be full.
    EXPECT_EQ(renderer.ShadeCell(facing, 0xFFFFFFFF, 255) & 0xFFFFFF, 0xFFFFFFu);

    // A flat area of grey through the whole render: the channel times the
    // two diffuse weights of the model.
    std::istringstream weights(want[0]);
    i64 w1 = 0, w2 = 0;
    weights >> w1 >> w2;
    PaintedCanvas p(20, 16, 1);
    // With the paper clear, only the flooded paint gives colour, and its even thickness leaves no
    // slope, so the model's weights for flat paint apply.
    p.canvas.GetLayer(0)->paperOpacity = 0.0f;
    Flood(p, 0, 0xFFC8C8C8, 500, 0);
    std::unique_ptr<CImage> target(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -2, nullptr), eSuccess);
    // 200 is the channel value 0xC8, and the weights are 16.16 fixed point, where 65536 leaves a
    // channel as it is. If the weights added up to 49152, the grey would be (200 × 49152) >> 16 =
    // 150.
    u32 grey = u32((200 * (w1 + w2)) >> 16);
    // Column 10 of row 8 lies well inside the 20 by 16 canvas, away from the edges, where a cell
    // lacks a neighbour.
    EXPECT_EQ(target->PixelRow(8)[10], MakePixel(255, grey, grey, grey));
}

// A canvas wider and taller than its paper, grain scales away from the
// default (where a cell steps exactly one paper row and the next row never
// counts) and a negative depth: on every path, the paper's relief lights as
// the model samples it, rows and columns wrapping around the paper.
TEST_F(RendererTest, GrainedPaperLightsAsTheModelSamplesIt)
{
    // The same random paper bytes go to the Python model, through a file, and to the layer,
    // through a CImage8. For each scale and depth the model renders once, and the picture of every
    // shading path is compared with that one result.
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    constexpr i32 kWidth = 200, kHeight = 140, kPaperWidth = 16, kPaperHeight = 11;
    struct Case {
        f32 scale;
        f32 depth;
    };
    const Case cases[] = { { 0.3f, 0.5f }, { 0.9f, 0.5f }, { 1.7f, 0.8f }, { 0.9f, -0.7f } };
    TempFolder folder;
    std::mt19937 random(31);
    std::string paperBytes;
    for (i32 i = 0; i < kPaperWidth * kPaperHeight; ++i)
        paperBytes.push_back(char(random() % 256));
    const std::string paperPath = folder.Path("paper.raw"), modelPath = folder.Path("model.raw");
    ASSERT_TRUE(WriteFileText(paperPath, paperBytes));
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " depth " + std::to_string(c.depth));
        PaintedCanvas p(kWidth, kHeight, 1);
        CLayer* layer = p.canvas.GetLayer(0);
        // The paper is handed to the layer in SetPaperImage below, and the test does not delete it
        // afterwards.
        CImage8* paper = new CImage8(kPaperWidth, kPaperHeight);
        void* base = nullptr;
        ASSERT_EQ(paper->Lock(&base), eSuccess);
        // Copied row by row because rows in the image lie rowBytes apart, which need not equal the
        // 16 bytes of a row in the packed source.
        for (i32 y = 0; y < kPaperHeight; ++y)
            memcpy(static_cast<u8*>(base) + i64(y) * paper->rowBytes, paperBytes.data() + y * kPaperWidth, kPaperWidth);
        paper->Unlock();
        layer->SetPaperImage(paper);
        layer->paperOpacity = 1.0f;
        layer->paperColour = 0xFFC0A080;
        layer->paperGloss = 0.35f;
        layer->grainScale = c.scale;
        layer->grainDepth = c.depth;
        int status = -1;
        // The picture arrives in the model file, while the text the script prints is kept in said:
        // it explains a failed run here and goes into the mismatch message further down.
        std::string said = RunPythonScript(cell_fixtures::SupportScript("grain_render_model.py"),
            { paperPath, std::to_string(kPaperWidth), std::to_string(kPaperHeight), std::to_string(kWidth),
                std::to_string(kHeight), std::to_string(c.scale), std::to_string(c.depth),
                std::to_string(layer->paperColour), std::to_string(layer->paperGloss), modelPath },
            &status);
        ASSERT_EQ(status, 0) << said;
        std::vector<u8> model = ReadFileBytes(modelPath);
        // Four bytes a pixel, 200 × 140 × 4 = 112000 in all. A shorter file would make the memcpy
        // below read past its end.
        ASSERT_EQ(model.size(), size_t(kWidth * kHeight * 4));
        // Starts at the scalar path, so the reference path is itself held to the model and not
        // only the fast ones.
        for (i32 path = kShadePathScalar; path <= BestShadePath(); ++path) {
            p.renderer.shadePath = path;
            std::unique_ptr<CImage> target(MakeTarget(p.canvas));
            ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -2, nullptr), eSuccess);
            i32 differing = 0;
            std::string first;
            for (i32 y = 0; y < kHeight; ++y)
                for (i32 x = 0; x < kWidth; ++x) {
                    u32 want = 0;
                    // The pixel is copied out of the byte buffer, since reading it through a cast
                    // pointer would break the aliasing rules.
                    memcpy(&want, &model[(size_t(y) * kWidth + size_t(x)) * 4], 4);
                    if (u32(target->PixelRow(y)[x]) == want)
                        continue;
                    // Every difference is counted but only the first is described, which keeps one
                    // message for each path.
                    if (differing++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(u32(target->PixelRow(y)[x]))
                            + " want " + std::to_string(want);
                }
            EXPECT_EQ(differing, 0) << "path " << path << ", grain step and depth " << said << "first at " << first;
        }
    }
}

// Lighting is off, so the expected values are the plain colours themselves. The three renders
// share one target, and each must therefore replace the whole picture of the one before.
TEST_F(RendererTest, CheckerboardShowsOnlyUnderAnUnopaqueStack)
{
    PaintedCanvas p(45, 27, 1);
    p.canvas.GetLayer(0)->paperOpacity = 0.0f;
    p.renderer.lighting = 0;
    std::unique_ptr<CImage> target(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
    for (i32 y = 0; y < 27; ++y)
        for (i32 x = 0; x < 45; ++x) {
            // Squares of 8 pixels, shifted by half the canvas: 45 / 2 = 22 and 27 / 2 = 13. At 0,0
            // the terms are 22 / 8 = 2 and 13 / 8 = 1, an odd sum, so light. At 2,0 they are 3 and
            // 1, an even sum, so dark.
            bool dark = ((x + 22) / 8 + (y + 13) / 8) % 2 == 0;
            ASSERT_EQ(target->PixelRow(y)[x], dark ? DarkCheckerGrey : LightCheckerGrey) << x << "," << y;
        }
    // Layer -2 renders the stack without the checkerboard that -1 puts under it, so an empty stack
    // must leave zero pixels, also where squares were drawn a moment ago.
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -2, nullptr), eSuccess);
    for (CPixel px : Pixels(*target))
        ASSERT_EQ(px, 0u);
    // An opaque normal base hides the checkerboard: its paper shows.
    p.canvas.GetLayer(0)->paperOpacity = 1.0f;
    p.canvas.GetLayer(0)->paperColour = 0xFF336699;
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
    for (CPixel px : Pixels(*target))
        ASSERT_EQ(px, 0xFF336699u);
}

// A layer whose paper is fully opaque keeps only 1/256 of the relief below:
// the lit picture is that of a flat stack within one step.
TEST_F(RendererTest, OpaquePaperHidesTheReliefBelow)
{
    // Renders two layers, with or without a dab on the lower one, under upper paper of the given
    // opacity. Grain depth is zero on both, so the dab is the only source of relief.
    auto render = [](bool bump, f32 upperPaper) {
        PaintedCanvas p(40, 40, 2);
        p.canvas.GetLayer(0)->paperOpacity = 1.0f;
        p.canvas.GetLayer(0)->grainDepth = 0.0f;
        if (bump)
            p.Dab(0, 20, 20, 8, 0xFF4080C0, 200, 0);
        p.canvas.GetLayer(1)->paperOpacity = upperPaper;
        p.canvas.GetLayer(1)->grainDepth = 0.0f;
        std::unique_ptr<CImage> target(MakeTarget(p.canvas));
        p.renderer.RenderRegion(target.get(), &p.canvas, true, -2, nullptr);
        return Pixels(*target);
    };
    // All three pictures are measured against the flat one: covered must nearly equal it, and open
    // must not. The second check shows that the dab is strong enough for the first to mean
    // something.
    std::vector<CPixel> flat = render(false, 1.0f), covered = render(true, 1.0f), open = render(true, 0.0f);
    i32 worst = 0, openWorst = 0;
    for (size_t i = 0; i < flat.size(); ++i)
        for (u32 c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(i32(PixelChannel(flat[i], c)) - i32(PixelChannel(covered[i], c))));
            openWorst = std::max(openWorst, std::abs(i32(PixelChannel(flat[i], c)) - i32(PixelChannel(open[i], c))));
        }
    EXPECT_LE(worst, 1);
    // The same bump without the paper over it is plainly visible.
    EXPECT_GT(openWorst, 20);
}

// Relighting only the dirty spans gives exactly the pixels of a whole
// render, for every way of rendering and with grain, modes and dissolve.
TEST_F(RendererTest, DirtyRenderEqualsTheWholeRender)
{
    std::mt19937 random(2024);
    PaintedCanvas p(150, 97, 4);
    p.GivePaper(0, 1.0f, 0.6f, 0.5f, 1);
    p.GivePaper(1, 0.4f, -0.7f, 0.9f, 2);
    p.GivePaper(2, 0.0f, 0.3f, 0.1f, 3);
    p.canvas.GetLayer(1)->blendMode = 7;
    p.canvas.GetLayer(2)->blendMode = 9;
    p.canvas.GetLayer(2)->opacity = 0.7f;
    p.canvas.GetLayer(3)->blendMode = 13;
    p.canvas.GetLayer(3)->opacity = 0.55f;
    p.RandomDabs(60, random);
    // The partial image is carried through all six rounds of a setting, so a pixel that one round
    // should have redrawn stays stale and shows in the comparison, while the whole image is drawn
    // afresh each time.
    for (i32 layer : { -1, -2, 2 })
        for (u32 lit : { 1u, 0u }) {
            p.renderer.lighting = lit;
            std::unique_ptr<CImage> partial(MakeTarget(p.canvas)), whole(MakeTarget(p.canvas));
            ASSERT_EQ(p.renderer.RenderRegion(partial.get(), &p.canvas, true, layer, nullptr), eSuccess);
            for (i32 round = 0; round < 6; ++round) {
                // Spans left from the last round would make the partial render redraw more than
                // this round's dabs need, and could hide a span that is too small.
                p.canvas.ResetDirtySpans();
                for (i32 d = 0; d < 3; ++d) {
                    // Radius 1 to 25 around any cell of the canvas, so some dabs hang over an
                    // edge. The colour's alpha has its 0x40 bit set and is thus at least 64, so no
                    // dab is fully clear.
                    i32 r = i32(random() % 25 + 1);
                    CIntRect touched = p.Dab(i32(random() % 4), i32(random() % 150), i32(random() % 97), r,
                        CPixel(random()) | 0x40000000, u16(random() % 4000), u8(random()));
                    p.MarkDirty(touched);
                }
                ASSERT_EQ(p.renderer.RenderRegion(partial.get(), &p.canvas, false, layer, nullptr), eSuccess);
                ASSERT_EQ(p.renderer.RenderRegion(whole.get(), &p.canvas, true, layer, nullptr), eSuccess);
                ASSERT_EQ(Pixels(*partial), Pixels(*whole)) << "layer " << layer << " lit " << lit << " round " << round;
            }
        }
}

// Spans of every shape, rows without one among them: the heights are built
// only where the lit rows around them read, and every span still lights as
// the whole render does, on every path, the pixels outside left alone.
TEST_F(RendererTest, RaggedSpansLightAsTheWholeRender)
{
    std::mt19937 random(404);
    PaintedCanvas p(97, 61, 3);
    p.GivePaper(0, 1.0f, 0.6f, 0.5f, 5);
    p.GivePaper(2, 0.5f, -0.4f, 0.8f, 6);
    p.RandomDabs(40, random);
    for (i32 path = kShadePathScalar; path <= BestShadePath(); ++path) {
        p.renderer.shadePath = path;
        std::unique_ptr<CImage> whole(MakeTarget(p.canvas)), target(MakeTarget(p.canvas));
        ASSERT_EQ(p.renderer.RenderRegion(whole.get(), &p.canvas, true, -1, nullptr), eSuccess);
        for (i32 round = 0; round < 4; ++round) {
            for (i32 y = 0; y < 61; ++y)
                std::fill(target->PixelRow(y), target->PixelRow(y) + 97, 0x12345678u);
            p.canvas.ResetDirtySpans();
            // The first row is 0 to 19 and the last 40 to 60, the canvas's bottom row, so the
            // marked band is at least 22 rows high.
            i32 first = i32(random() % 20), last = 40 + i32(random() % 21);
            p.canvas.dirtyRowMin = first;
            p.canvas.dirtyRowMax = last;
            // The column bounds cover the full width while most rows get a narrower span. A render
            // that went by these bounds alone would overwrite sentinels.
            p.canvas.ExtendDirtyColumns(0, 96);
            for (i32 y = first; y <= last; ++y) {
                // About one row in four gets no span although it lies between the dirty rows.
                if (random() % 4 == 0)
                    continue;
                // Both ends belong to the span, so equal draws make a span of one pixel.
                i32 a = i32(random() % 97), b = i32(random() % 97);
                p.canvas.ExtendRowSpan(y, std::min(a, b), std::max(a, b));
            }
            ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, false, -1, nullptr), eSuccess);
            for (i32 y = 0; y < 61; ++y)
                for (i32 x = 0; x < 97; ++x) {
                    // A skipped row has to count as outside for every x, which relies on the reset
                    // leaving its minimum above its maximum.
                    bool inside = y >= first && y <= last && x >= p.canvas.rowMinX.data[y]
                        && x <= p.canvas.rowMaxX.data[y];
                    ASSERT_EQ(target->PixelRow(y)[x], inside ? whole->PixelRow(y)[x] : 0x12345678u)
                        << x << "," << y << " path " << path << " round " << round;
                }
        }
    }
}

// After a dab only the pixels of its spans change, and exactly those are
// lit.
TEST_F(RendererTest, ADabRelightsOnlyItsSpans)
{
    // Works in three steps each round: map the pixels of the spans, put a sentinel in all the
    // others, then render. The lit count must grow by exactly the mapped area, and the sentinels
    // must survive.
    std::mt19937 random(99);
    PaintedCanvas p(120, 90, 2);
    p.GivePaper(0, 1.0f, 0.5f, 0.5f, 4);
    p.RandomDabs(30, random);
    std::unique_ptr<CImage> target(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
    for (i32 round = 0; round < 5; ++round) {
        p.canvas.ResetDirtySpans();
        CIntRect touched = p.Dab(1, i32(random() % 120), i32(random() % 90), i32(random() % 20 + 2), 0xFF20A040,
            1500, 180);
        p.MarkDirty(touched);
        // Sentinels: anything the render writes outside the spans shows.
        std::vector<u8> inside(size_t(120 * 90), 0);
        u64 area = 0;
        // Counts the area along with the marking. Both ends are included, so a span from 10 to 12
        // adds 3.
        for (i32 y = p.canvas.dirtyRowMin; y <= p.canvas.dirtyRowMax; ++y)
            for (i32 x = p.canvas.rowMinX.data[y]; x <= p.canvas.rowMaxX.data[y]; ++x, ++area)
                inside[size_t(y * 120 + x)] = 1;
        for (i32 y = 0; y < 90; ++y) {
            for (i32 x = 0; x < 120; ++x) {
                if (!inside[size_t(y * 120 + x)])
                    target->PixelRow(y)[x] = 0x12345678;
            }
        }
        // The counter runs on over the renderer's renders, the first whole one included, so only
        // the difference belongs to this one.
        u64 before = p.renderer.litPixels;
        ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, false, -1, nullptr), eSuccess);
        EXPECT_EQ(p.renderer.litPixels - before, area);
        for (i32 y = 0; y < 90; ++y) {
            for (i32 x = 0; x < 120; ++x) {
                if (!inside[size_t(y * 120 + x)]) {
                    ASSERT_EQ(target->PixelRow(y)[x], 0x12345678u) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(RendererTest, SamplingLeavesTheTargetAsItWas)
{
    // Takes the three kinds of sample first, checking after each that the target is untouched, and
    // only then renders the pictures they are compared with, because those renders change the
    // lighting switch.
    std::mt19937 random(5);
    PaintedCanvas p(60, 50, 2);
    p.GivePaper(0, 1.0f, 0.5f, 0.5f, 6);
    p.RandomDabs(25, random);
    p.Dab(1, 30, 25, 6, 0xFFAA3311, 900, 90);
    std::unique_ptr<CImage> target(MakeTarget(p.canvas)), unlit(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
    std::vector<CPixel> before = Pixels(*target);
    p.canvas.SetActiveLayer(1);
    CFloatPoint point;
    // The point lies nearest to column 30 and row 25, the cell read below. Cutting off the
    // fractions would give row 24.
    point.x = 30.4f;
    point.y = 24.6f;
    // The last two arguments choose the sample: false and true give the lit mix, true and false
    // the active layer's own cell, and false twice the mix without light.
    CPaintCell lit = p.renderer.SampleCell(target.get(), &p.canvas, point, false, true);
    EXPECT_EQ(Pixels(*target), before);
    CPaintCell own = p.renderer.SampleCell(target.get(), &p.canvas, point, true, false);
    EXPECT_EQ(Pixels(*target), before);
    CPaintCell mixed = p.renderer.SampleCell(target.get(), &p.canvas, point, false, false);
    EXPECT_EQ(Pixels(*target), before);
    // The samples without light must not leave the switch off for the next render.
    EXPECT_EQ(p.renderer.lighting, 1u);

    // Each answer agrees with what it samples.
    CPaintCellNav nav(static_cast<const CPaintCellMap*>(p.canvas.GetLayer(1)->GetCellMap()));
    nav.MoveTo(30, 25);
    EXPECT_EQ(own.colour, nav.CurrentCell(true)->colour);
    p.renderer.lighting = 0;
    ASSERT_EQ(p.renderer.RenderRegion(unlit.get(), &p.canvas, true, -2, nullptr), eSuccess);
    // Compared with a render by layer -2, so the checkerboard in the target has no part in the
    // sampled colour.
    EXPECT_EQ(mixed.colour, unlit->PixelRow(25)[30]);
    p.renderer.lighting = 1;
    ASSERT_EQ(p.renderer.RenderRegion(unlit.get(), &p.canvas, true, -2, nullptr), eSuccess);
    EXPECT_EQ(lit.colour, unlit->PixelRow(25)[30]);
}

// The work rows grow with the first render of a width and are reused:
// later renders take no memory at all.
TEST_F(RendererTest, RendersReuseTheirWorkRows)
{
    std::mt19937 random(17);
    PaintedCanvas p(90, 70, 3);
    p.GivePaper(0, 1.0f, 0.5f, 0.5f, 2);
    p.RandomDabs(20, random);
    std::unique_ptr<CImage> target(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
    // Made after the first render, so that the growth of the rows is not counted. The dab below is
    // painted while the hooks count, so it must take no memory either.
    CountingHooks hooks;
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
    p.MarkDirty(p.Dab(1, 40, 30, 9, 0xFF3060C0, 800, 100));
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, false, -1, nullptr), eSuccess);
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, 1, nullptr), eSuccess);
    EXPECT_EQ(hooks.allocations + hooks.reallocations, 0);
}

// Paint near the 16-bit thickness limit keeps its relief under a layer of
// clear, flat cells without paper: the height below passes through at 256
// parts in 256, a product beyond 32 bits.
TEST_F(RendererTest, ThickPaintKeepsItsReliefUnderAnEmptyLayer)
{
    PaintedCanvas alone(40, 30, 1), covered(40, 30, 2);
    for (PaintedCanvas* p : { &alone, &covered }) {
        // The seed is set anew for each canvas, which gives both bottom layers the same cells.
        std::mt19937 same(9);
        CPaintCellNav nav(p->canvas.GetLayer(0)->GetCellMap());
        for (i32 y = 0; y < 30; ++y) {
            nav.MoveTo(0, y);
            for (i32 x = 0; x < 40; ++x) {
                // Thickness runs from 50000 to 50000 + 15535 = 65535, the most 16 bits hold, and
                // differs from cell to cell to make steep relief.
                CPaintCell c { CPixel(0xFF000000u | (same() & 0xFFFFFF)), u16(50000 + same() % 15536), 0, u8(same()), 0 };
                nav.SetCell(&c);
            }
        }
    }
    CPaintCellNav clear(covered.canvas.GetLayer(1)->GetCellMap());
    for (i32 y = 0; y < 30; ++y) {
        clear.MoveTo(0, y);
        for (i32 x = 0; x < 40; ++x) {
            // The same thickness in every cell adds no slope, and colour 0 is clear, so this layer
            // should change nothing.
            CPaintCell c { 0, 1, 0, 0, 0 };
            clear.SetCell(&c);
        }
    }
    std::unique_ptr<CImage> a(MakeTarget(alone.canvas)), b(MakeTarget(covered.canvas));
    ASSERT_EQ(alone.renderer.RenderRegion(a.get(), &alone.canvas, true, -2, nullptr), eSuccess);
    ASSERT_EQ(covered.renderer.RenderRegion(b.get(), &covered.canvas, true, -2, nullptr), eSuccess);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
    // And the relief shows: the pixels are not all lit alike.
    std::vector<CPixel> lit = Pixels(*a);
    // Two pictures that had both lost their relief would also be equal, so the equality above
    // needs this check.
    EXPECT_NE(std::count(lit.begin(), lit.end(), lit[0]), i64(lit.size()));
}

// A render whose work rows cannot all be sized answers the failure, and the
// next render sizes whatever the failed one left short and draws the same
// pixels as a renderer that never failed.
TEST_F(RendererTest, ARenderAfterAFailedSizingSizesEveryWorkRow)
{
    std::mt19937 random(23);
    PaintedCanvas p(90, 70, 3);
    p.GivePaper(0, 1.0f, 0.5f, 0.5f, 2);
    p.RandomDabs(20, random);
    std::unique_ptr<CImage> expected(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(expected.get(), &p.canvas, true, -1, nullptr), eSuccess);
    bool failed = false;
    // Each turn starts with a new renderer that has no rows yet and lets one more allocation
    // through before the failure, so the failure moves on through the sizing steps one by one.
    for (int fail = 0; fail < 40; ++fail) {
        CVL3Renderer renderer;
        ASSERT_EQ(renderer.SetupLights(), eSuccess);
        std::unique_ptr<CImage> target(MakeTarget(p.canvas));
        eResult result;
        {
            // The hooks live only in this block. The second render below must run after they are
            // gone, or it would meet the same failure.
            CountingHooks hooks;
            hooks.failAfter = fail;
            result = renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr);
        }
        // The render got through before the failure was due, so no later turn could fail either.
        if (result == eSuccess) {
            EXPECT_EQ(Pixels(*target), Pixels(*expected));
            break;
        }
        failed = true;
        EXPECT_EQ(result, eOutOfMemory) << "failing after " << fail;
        // The same renderer is used again on purpose: it still has the rows sized before the
        // failure and must not take them for the full set.
        ASSERT_EQ(renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess)
            << "failing after " << fail;
        EXPECT_EQ(Pixels(*target), Pixels(*expected)) << "failing after " << fail;
    }
    // Without at least one failure the loop would have ended at once and shown nothing about
    // recovery.
    EXPECT_TRUE(failed);
}
