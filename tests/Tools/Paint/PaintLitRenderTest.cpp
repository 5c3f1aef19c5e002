// Every paint tool's strokes as the user sees them: the recorded strokes
// painted by the real tool, the cells moved onto a canvas layer and lit by
// the real renderer. The render equals a NumPy composition of the cells
// (within 1 %, as ImageMagick's compare judges it); what the stroke left
// alone stays as it was; relighting only the rectangles the tool called
// dirty gives the whole render; thick paint stands in relief and the
// airbrush, which never touches thickness, shows none. A lit contact sheet
// of all twelve tools at two sizes goes to <build>/paint_lit_contact_sheet.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/StrokePlayer.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "support/document/RecordingBackbone.h"

namespace {

struct ToolCase {
    i32 id;
    const char* name;
    // Works on paint already there: the stroke crosses stripes of it.
    bool overPaint;
    // Leaves thickness that the light shows along the stroke.
    bool relief;
};

const ToolCase kTools[] = {
    { kToolOil, "oil", false, true },
    { kToolPencil, "pencil", false, false },
    { kToolCrayon, "crayon", false, false },
    { kToolChalk, "chalk", false, false },
    { kToolPen, "pen", false, false },
    { kToolPaletteKnife, "knife", true, true },
    { kToolEraser, "eraser", true, true },
    { kToolSmudge, "smudge", true, true },
    { kToolTube, "tube", false, true },
    { kToolGlitter, "glitter", false, true },
    { kToolAirbrush, "airbrush", false, false },
    { kToolRoller, "roller", false, false },
};

using Cells = std::vector<CPaintCell>;

// Wide stripes of thick wet paint and thin dry paint; `wetPhase` 32 swaps
// them.
void Stripes(StrokeRig& rig, i32 wetPhase = 0)
{
    for (i32 y = 0; y < rig.map.rect.bottom; ++y) {
        rig.cells.MoveTo(0, y);
        for (i32 x = 0; x < rig.map.rect.right; ++x) {
            bool wet = ((x + wetPhase) / 32) % 2 == 0;
            CPaintCell v {};
            v.colour = wet ? 0xFFD09020u : 0xFF90B0D8u;
            v.thickness = u16(wet ? 3000 : 60);
            v.wetness = u16(wet ? 65535 : 0);
            v.gloss = 120;
            v.valueLevel = 90;
            *rig.cells.NextCell(false) = v;
        }
    }
}

Cells ReadCells(StrokeRig& rig)
{
    Cells cells;
    for (i32 y = 0; y < rig.map.rect.bottom; ++y)
        for (i32 x = 0; x < rig.map.rect.right; ++x)
            cells.push_back(rig.CellAt(x, y));
    return cells;
}

// One layer of a canvas lit by the real renderer, with no paper showing
// unless asked.
struct LitCanvas {
    LitCanvas(i32 w, i32 h, bool paper)
    {
        canvas.SetBackbone(&backbone);
        backbone.renderer = &renderer;
        renderer.SetupLights();
        canvas.Init();
        canvas.SetSize(w, h);
        canvas.InsertLayer(0);
        canvas.GetLayer(0)->paperOpacity = paper ? 1.0f : 0.0f;
    }

    void Load(const Cells& cells)
    {
        CPaintCellNav nav(canvas.GetLayer(0)->GetCellMap());
        for (i32 y = 0; y < canvas.height; ++y) {
            nav.MoveTo(0, y);
            for (i32 x = 0; x < canvas.width; ++x)
                nav.SetCell(&cells[size_t(y) * size_t(canvas.width) + size_t(x)]);
        }
    }

    std::vector<CPixel> Render(CImage& target, bool whole)
    {
        EXPECT_EQ(renderer.RenderRegion(&target, &canvas, whole, -2, nullptr), eSuccess);
        std::vector<CPixel> out;
        for (i32 y = 0; y < target.height; ++y)
            out.insert(out.end(), target.PixelRow(y), target.PixelRow(y) + target.width);
        return out;
    }

    std::vector<CPixel> RenderWhole(const Cells& cells)
    {
        Load(cells);
        CImage target(canvas.width, canvas.height);
        return Render(target, true);
    }

    // Marks the rectangle, grown by the one-cell reach of the heights, as
    // dirty.
    void MarkDirty(const CIntRect& touched)
    {
        i32 top = std::max(touched.top - 1, 0), bottom = std::min(touched.bottom, canvas.height - 1);
        i32 left = std::max(touched.left - 1, 0), right = std::min(touched.right, canvas.width - 1);
        if (top > bottom || left > right)
            return;
        canvas.dirtyRowMin = std::min(canvas.dirtyRowMin, top);
        canvas.dirtyRowMax = std::max(canvas.dirtyRowMax, bottom);
        canvas.ExtendDirtyColumns(left, right);
        for (i32 y = top; y <= bottom; ++y)
            canvas.ExtendRowSpan(y, left, right);
    }

    RecordingBackbone backbone;
    CVL3Renderer renderer;
    CCanvas canvas;
};

// A recorded stroke painted by a tool of the case at the size: the cells
// before and after, and the rectangles the tool asked to have rendered.
struct Painted {
    i32 width { 0 };
    i32 height { 0 };
    Cells before;
    Cells after;
    std::vector<CIntRect> dirty;
};

// Lays a stroke of wet oil along the recording first.
bool LayOil(StrokeRig& rig, const char* file)
{
    StrokePlayer player;
    if (!player.Load(file)) {
        ADD_FAILURE() << player.error;
        return false;
    }
    std::unique_ptr<CToolBase> oil(static_cast<CToolBase*>(MakeTool(kToolOil)));
    oil->SetSize(0.7f);
    ManualClock clock;
    return player.Play(*oil, rig, clock) == 0;
}

// `throughOil` names a recording along which wet oil lies before the
// tool's stroke (instead of any stripes).
bool Paint(const ToolCase& c, f32 size, const char* file, Painted* out, const char* throughOil = nullptr)
{
    StrokePlayer player;
    if (!player.Load(file)) {
        ADD_FAILURE() << player.error;
        return false;
    }
    auto rig = player.MakeRig();
    if (throughOil) {
        if (!LayOil(*rig, throughOil))
            return false;
        rig->canvas.calls.clear();
    } else if (c.overPaint) {
        // The knife and the smudge tool move only paint they can take up:
        // their taps (at columns 60, 120 and 180) land on the wet stripes.
        bool moves = c.id == kToolPaletteKnife || c.id == kToolSmudge;
        Stripes(*rig, moves && std::string(file) == "tap" ? 32 : 0);
    }
    out->width = rig->map.rect.right;
    out->height = rig->map.rect.bottom;
    out->before = ReadCells(*rig);
    std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(c.id)));
    if (!tool) {
        ADD_FAILURE() << "no tool " << c.id;
        return false;
    }
    tool->SetSize(size);
    ManualClock clock;
    u32 r = player.Play(*tool, *rig, clock);
    EXPECT_EQ(r, 0u) << c.name;
    out->after = ReadCells(*rig);
    for (const TestCanvas::Call& call : rig->canvas.calls)
        if (call.name == "render")
            out->dirty.push_back(call.rect);
    return r == 0;
}

bool SameCell(const CPaintCell& a, const CPaintCell& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool InsideAny(const std::vector<CIntRect>& rects, i32 x, i32 y, i32 margin)
{
    for (const CIntRect& r : rects)
        if (x >= r.left - margin && x < r.right + margin && y >= r.top - margin && y < r.bottom + margin)
            return true;
    return false;
}

std::vector<u8> CellBytes(i32 w, i32 h, const Cells& cells)
{
    std::vector<u8> bytes(8 + cells.size() * 8);
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    for (size_t i = 0; i < cells.size(); ++i) {
        u8* p = bytes.data() + 8 + i * 8;
        std::memcpy(p, &cells[i].colour, 4);
        std::memcpy(p + 4, &cells[i].thickness, 2);
        p[6] = cells[i].gloss;
        p[7] = cells[i].valueLevel;
    }
    return bytes;
}

// The cells changed inside the dirty rectangles only, as seen in the
// light: relighting the rectangles (grown by the heights' reach) over the
// render before gives the whole render after, and no pixel away from them
// changed.
void CheckDirtyRender(const Painted& p)
{
    i32 changed = 0, outside = 0;
    for (i32 y = 0; y < p.height; ++y)
        for (i32 x = 0; x < p.width; ++x) {
            size_t i = size_t(y) * size_t(p.width) + size_t(x);
            if (SameCell(p.before[i], p.after[i]))
                continue;
            ++changed;
            outside += !InsideAny(p.dirty, x, y, 0);
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0) << "cells changed outside every dirty rectangle";

    LitCanvas lit(p.width, p.height, true);
    lit.Load(p.before);
    CImage target(p.width, p.height);
    std::vector<CPixel> before = lit.Render(target, true);
    lit.Load(p.after);
    lit.canvas.ResetDirtySpans();
    for (const CIntRect& r : p.dirty)
        lit.MarkDirty(r);
    std::vector<CPixel> partial = lit.Render(target, false);
    CImage fresh(p.width, p.height);
    std::vector<CPixel> whole = lit.Render(fresh, true);
    i32 wrong = 0, moved = 0;
    for (i32 y = 0; y < p.height; ++y)
        for (i32 x = 0; x < p.width; ++x) {
            size_t i = size_t(y) * size_t(p.width) + size_t(x);
            wrong += partial[i] != whole[i];
            if (!InsideAny(p.dirty, x, y, 1))
                moved += before[i] != whole[i];
        }
    EXPECT_EQ(wrong, 0) << "the dirty render differs from the whole render";
    EXPECT_EQ(moved, 0) << "pixels away from the dirty rectangles changed";
}

class PaintLitRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTools();
        backbone.colour = 0xFF2A6F3Cu;
        backbone.colourValue = 0.35f;
        SetToolBackbone(&backbone);
    }
    void TearDown() override { SetToolBackbone(nullptr); }

    RecordingBackbone backbone;
};

// Each tool's strokes through the real renderer against the NumPy
// composition of the same cells, as ImageMagick compares them at 1 %: with
// no paper showing, where the two agree bit for bit, and over the layer's
// flat paper, whose linear-light blend the model works in double precision.
// With `sample`, each tool paints one of the three recordings, the
// recording turning from one tool to the next (the sanitizer build's share).
void ExpectEveryStrokeLightsAsTheModelComposesIt(bool sample)
{
    SKIP_IF_MISSING(MissingPython({ "numpy", "PIL" }));
    SKIP_IF_MISSING(MissingTool("compare"));
    TempFolder folder;
    const char* const files[] = { "scurve", "tilt", "still" };
    for (size_t t = 0; t < std::size(kTools); ++t)
        for (size_t f = 0; f < std::size(files); ++f) {
            if (sample && (t + f) % 3 != 0)
                continue;
            const ToolCase& c = kTools[t];
            const char* file = files[f];
            Painted p;
            ASSERT_TRUE(Paint(c, 0.6f, file, &p));
            for (bool paper : { false, true }) {
                const std::string name = std::string(c.name) + "_" + file + (paper ? "_paper" : "");
                SCOPED_TRACE(name);
                LitCanvas lit(p.width, p.height, paper);
                std::vector<CPixel> render = lit.RenderWhole(p.after);
                std::string cells = folder.Path(name + ".cells"), raw = folder.Path(name + ".raw");
                std::string model = folder.Path(name + "_model.png"), ours = folder.Path(name + "_render.png");
                ASSERT_TRUE(WriteFileBytes(cells, CellBytes(p.width, p.height, p.after)));
                ASSERT_TRUE(WriteFileBytes(raw, render.data(), render.size() * sizeof(CPixel)));
                int status = -1;
                std::string counts = RunPythonScript(
                    std::string(VELMORA_SOURCE_DIR) + "/tests/Tools/Paint/lit_render_model.py",
                    { cells, raw, model, ours, paper ? "paper" : "bare" }, &status);
                ASSERT_EQ(status, 0) << counts;
                std::string ae = RunCommand("compare -metric AE -fuzz 1% " + Quote(model) + " " + Quote(ours) + " null: 2>&1");
                EXPECT_EQ(std::stod(ae.empty() ? "-1" : ae), 0.0) << "pixels beyond 1 %: " << ae << "; differing " << counts;
                if (!paper) {
                    // The renderer's arithmetic is the model's: not one bit differs.
                    EXPECT_EQ(counts, "0 0\n");
                    // The stroke shows: lit paint where it went.
                    i32 painted = 0;
                    for (CPixel px : render)
                        painted += PixelAlpha(px) != 0;
                    EXPECT_GT(painted, 8);
                }
                std::printf("%-24s differs from the model (any / > 2): %s", name.c_str(), counts.c_str());
            }
        }
}

}

TEST_F(PaintLitRender, EveryToolsStrokeLightsAsTheModelComposesIt)
{
    ExpectEveryStrokeLightsAsTheModelComposesIt(true);
}

class PaintLitRenderExhaustive : public PaintLitRender { };

TEST_F(PaintLitRenderExhaustive, EveryToolsStrokeLightsAsTheModelComposesIt)
{
    ExpectEveryStrokeLightsAsTheModelComposesIt(false);
}

// What a stroke left alone lights as before; relighting only the tool's
// dirty rectangles turns the render before into the whole render after.
TEST_F(PaintLitRender, RelightingTheDirtyRectanglesGivesTheWholeRender)
{
    for (const ToolCase& c : kTools)
        for (const char* file : { "scurve", "tap", "reversal" }) {
            SCOPED_TRACE(std::string(c.name) + " " + file);
            Painted p;
            ASSERT_TRUE(Paint(c, 0.5f, file, &p));
            ASSERT_FALSE(p.dirty.empty());
            CheckDirtyRender(p);
        }
    // The tools that move paint, dragged through wet oil.
    for (const ToolCase& c : kTools)
        if (c.id == kToolOil || c.id == kToolPaletteKnife || c.id == kToolSmudge || c.id == kToolEraser) {
            SCOPED_TRACE(std::string(c.name) + " through wet oil");
            Painted p;
            ASSERT_TRUE(Paint(c, 0.5f, "line", &p, "scurve"));
            ASSERT_FALSE(p.dirty.empty());
            CheckDirtyRender(p);
        }
}

// Where a stroke changed the cells, thick paint lights differently from the
// same cells laid flat; the airbrush leaves the paper's flatness alone.
TEST_F(PaintLitRender, ThickPaintStandsInRelief)
{
    for (const ToolCase& c : kTools) {
        SCOPED_TRACE(c.name);
        Painted p;
        ASSERT_TRUE(Paint(c, 0.6f, "line", &p));
        Cells flat = p.after;
        for (CPaintCell& cell : flat)
            cell.thickness = 0;
        LitCanvas lit(p.width, p.height, false);
        std::vector<CPixel> shaped = lit.RenderWhole(p.after);
        std::vector<CPixel> level = lit.RenderWhole(flat);
        i32 changed = 0, relief = 0;
        for (size_t i = 0; i < p.after.size(); ++i) {
            if (SameCell(p.before[i], p.after[i]))
                continue;
            ++changed;
            relief += shaped[i] != level[i];
        }
        ASSERT_GT(changed, 0);
        std::printf("%-9s changed %6d, in relief %6d\n", c.name, changed, relief);
        if (c.relief) {
            EXPECT_GT(relief, changed / 4);
        }
        if (c.id == kToolAirbrush) {
            EXPECT_EQ(relief, 0);
        }
    }
}

// For a person to look at: every tool at two sizes over three recordings,
// lit over flat paper, one row per tool, and a row of strokes through wet
// oil. Each tile differs from what lay there before the stroke.
TEST_F(PaintLitRender, LitContactSheet)
{
    SKIP_IF_MISSING(MissingPython({ "numpy", "PIL" }));
    constexpr i32 kTile = 256;
    const char* const files[] = { "scurve", "spiral", "tilt" };
    const f32 sizes[] = { 0.25f, 0.75f };
    const i32 columns = i32(std::size(files) * std::size(sizes));
    // A last row drags the oil brush, the knife and the smudge tool through
    // wet oil.
    const i32 rows = i32(std::size(kTools)) + 1;
    const i32 width = columns * kTile, height = rows * kTile;
    std::vector<u8> sheet(size_t(width) * size_t(height) * 3, 255);
    // Draws the tile lit and answers how many of its pixels the stroke
    // changed.
    auto tile = [&](const Painted& p, i32 row, i32 column) {
        LitCanvas lit(p.width, p.height, true);
        std::vector<CPixel> before = lit.RenderWhole(p.before);
        std::vector<CPixel> after = lit.RenderWhole(p.after);
        i32 shown = 0;
        for (i32 y = 0; y < kTile && y < p.height; ++y)
            for (i32 x = 0; x < kTile && x < p.width; ++x) {
                size_t i = size_t(y) * size_t(p.width) + size_t(x);
                CPixel px = after[i];
                shown += px != before[i];
                u8* o = &sheet[(size_t(row * kTile + y) * size_t(width) + size_t(column * kTile + x)) * 3];
                o[0] = u8(PixelRed(px));
                o[1] = u8(PixelGreen(px));
                o[2] = u8(PixelBlue(px));
            }
        return shown;
    };
    for (i32 row = 0; row + 1 < rows; ++row) {
        const ToolCase& c = kTools[row];
        i32 column = 0;
        for (f32 size : sizes)
            for (const char* file : files) {
                SCOPED_TRACE(std::string(c.name) + " " + file);
                Painted p;
                ASSERT_TRUE(Paint(c, size, file, &p));
                EXPECT_GT(tile(p, row, column++), 100);
            }
    }
    i32 column = 0;
    for (const ToolCase& c : kTools)
        if (c.id == kToolOil || c.id == kToolPaletteKnife || c.id == kToolSmudge)
            for (f32 size : sizes) {
                SCOPED_TRACE(std::string(c.name) + " through wet oil");
                Painted p;
                ASSERT_TRUE(Paint(c, size, "line", &p, "scurve"));
                EXPECT_GT(tile(p, rows - 1, column++), 100);
            }
    std::string raw = std::string(VELMORA_BINARY_DIR) + "/paint_lit_contact_sheet.rgb";
    std::string png = std::string(VELMORA_BINARY_DIR) + "/paint_lit_contact_sheet.png";
    ASSERT_TRUE(WriteFileBytes(raw, sheet));
    int status = -1;
    std::string out = RunPythonCode("import sys\nfrom PIL import Image\n"
                                    "w, h = int(sys.argv[3]), int(sys.argv[4])\n"
                                    "Image.frombytes('RGB', (w, h), open(sys.argv[1], 'rb').read()).save(sys.argv[2])\n"
                                    "print(Image.open(sys.argv[2]).size)\n",
        { raw, png, std::to_string(width), std::to_string(height) }, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "(" + std::to_string(width) + ", " + std::to_string(height) + ")\n");
    std::remove(raw.c_str());
}
