// The palette knife and the smudge tool: the figures a painter relies on,
// the tip against Python, what an entry gathers and what a cell becomes
// against a NumPy model, the settings block, the two classes painting the
// same cells, and a knife dragged through wet oil.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Overlay/CVL2CursorManager.h"
#include "Tools/Paint/CEraserNew.h"
#include "Tools/Paint/COilPaintNew.h"
#include "Tools/Paint/CPaletteKnifeNew.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Noise/SmoothNoise.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "support/FakeAppServices.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/StrokePlayer.h"
#include "support/ToolFixtures.h"
#include "support/WholeFiles.h"
#include "support/document/RecordingBackbone.h"

using paint_test::Rows;

namespace {
// Builds the start of each Python script: it puts this test folder on the module path and imports
// the model's functions by name. It also imports sys, which the scripts need for sys.argv. The
// path goes into a single-quoted Python string, so a quote or backslash in the source folder's
// name would change its meaning.
std::string SmudgeModelImport()
{
    return std::string("import sys\nsys.path.insert(0, '") + VELMORA_SOURCE_DIR
        + "/tests/Tools/Paint')\nfrom SmudgeModel import *\n";
}

// Every entry of both loads holds this paint.
void FillLoads(CToolBase& tool, u32 colour, u32 amount)
{
    // Both heads get the same paint, so the colour sampled does not depend on which head it comes
    // from. An amount up to 65535 fills only the low half of thickness, the layer ready to be
    // laid; the reserve in the upper 16 bits stays zero.
    for (CHeadState* head : { &tool.previousHead, &tool.currentHead })
        for (CLoadCell& e : head->load) {
            e.colour = colour;
            e.thickness = amount;
            e.gloss = 200;
            e.valueLevel = 90;
        }
}

void SetCell(StrokeRig& rig, i32 x, i32 y, const CPaintCell& value)
{
    // The cell is reached through the map's cursor, so MoveTo has to come before NextCell. When
    // NextCell gives no cell the write is dropped without a word.
    rig.cells.MoveTo(x, y);
    CPaintCell* c = rig.cells.NextCell(false);
    if (c)
        *c = value;
}

// A vertical stroke from (x, 10) to (x, 246) at the given pressure, in the
// recording form the player reads.
std::string VerticalStroke(f32 x, f32 pressure)
{
    std::string text = "velmora-stroke 1\ntool 4900\nsize 0.3\nresponse 0.5\ncolour FFD01818\nzoom 1\n"
                       "canvas 256 256\ngrain 256 65536\nstrokes 1\n";
    char line[160];
    i32 t = 100;
    // Sixty samples, 4 pixels and 16 time units apart: y runs from 10 to 10 + 4 × 59 = 246 and t
    // from 100 to 1044. The first must be "down" and the last "up", so that the recording holds
    // one whole stroke, as its header says.
    for (i32 i = 0; i <= 59; ++i, t += 16) {
        std::snprintf(line, sizeof line, "%s %d %.4f %.4f %.4f 1.0 0.0 1\n",
            i == 0 ? "down" : (i == 59 ? "up" : "move"), t, f64(x), 10.0 + 4.0 * i, f64(pressure));
        text += line;
    }
    return text;
}

// A vertical stroke of wet oil at x = 80 down a fresh rig, in the
// backbone's colour. Call through ASSERT_NO_FATAL_FAILURE.
void LayWetOilBand(std::unique_ptr<StrokeRig>& rig, ManualClock& clock)
{
    // The rig comes back through the reference because a function that uses ASSERT_ macros must
    // return void. The caller owns the rig and the clock and uses both again for the knife's
    // stroke. The backbone has to be set beforehand, since the oil takes its colour from it.
    StrokePlayer oilStroke;
    ASSERT_TRUE(oilStroke.LoadText(VerticalStroke(80.0f, 1.0f))) << oilStroke.error;
    rig = oilStroke.MakeRig();
    COilPaintNew oil;
    oil.SetSize(0.3f);
    ASSERT_EQ(oilStroke.Play(oil, *rig, clock), 0u);
}
}

TEST(PaletteKnife, FiguresAPainterReliesOn)
{
    RegisterTools();
    // The registry must be filled before MakeTool is called. Both IDs are cast to CSmudgeNew, so
    // whatever class is registered for either has to derive from it.
    std::unique_ptr<CSmudgeNew> knife(static_cast<CSmudgeNew*>(MakeTool(kToolPaletteKnife)));
    ASSERT_TRUE(knife);
    EXPECT_EQ(knife->GetToolID(), u32(kToolPaletteKnife));
    std::unique_ptr<CSmudgeNew> smudge(static_cast<CSmudgeNew*>(MakeTool(kToolSmudge)));
    ASSERT_TRUE(smudge);
    EXPECT_EQ(smudge->GetToolID(), u32(kToolSmudge));

    struct SizeRow {
        f32 size;
        f32 pressure;
        f32 want;
    };
    // At full pressure the wanted widths lie on 4 + 116 × size: 4, 62 and 120. With no pressure,
    // size 0.5 still gives 50.4, which is 4 + 0.8 × 58. At size 0 the width is the bare 4 whatever
    // the pressure.
    for (const SizeRow& row : { SizeRow { 0.5f, 1.0f, 62.0f }, SizeRow { 0.5f, 0.0f, 50.4f },
             SizeRow { 1.0f, 1.0f, 120.0f }, SizeRow { 0.0f, 0.7f, 4.0f } }) {
        knife->size = row.size;
        EXPECT_NEAR(knife->GetDabSize(row.pressure), row.want, 1e-4) << row.size << " " << row.pressure;
    }
    EXPECT_EQ(knife->GetHeadDepth(), 0.1f);
    EXPECT_EQ(knife->GetTurnInertia(), 5.0f);
    EXPECT_EQ(knife->GetSpacing(50.0f), 3.0f);

    // The cap at full pressure: a full reserve at the head's edge, richest
    // level, lays 1600 off the layer and keeps the rest.
    knife->currentHead.sample.point.pressure = 1.0f;
    // A load entry packs two amounts into thickness: the reserve in the upper 16 bits and the
    // layer ready to be laid in the lower 16. This one starts with the largest reserve and no
    // layer.
    CLoadCell full;
    full.colour = 0xFF405060u;
    full.thickness = 0xFFFFu << 16;
    full.valueLevel = 255;
    // With no picked cell nothing is gathered, so the call only moves paint from the reserve to
    // the layer.
    knife->MixPickedCell(nullptr, &full, 0);
    EXPECT_EQ(full.thickness & 0xFFFF, 1600u);
    // One reserve unit yields 20 layer units, so laying 1600 costs 80: (1310700 - 1600) / 20 =
    // 65455 of the 65535 are left.
    EXPECT_EQ(full.thickness >> 16, (65535u * 20u - 1600u) / 20u);
}

TEST(PaletteKnife, GatheringFromDryPaintByItsAlpha)
{
    RegisterTools();
    // The tip is left square. With it, at full pressure, the weakened alpha is a quarter of the
    // cell's at entries 10, 60 and 119 alike: 200 gives 50, 120 gives 30, and 251 gives 62.75,
    // rounded to 63.
    CPaletteKnifeNew knife;
    knife.currentHead.sample.point.pressure = 1.0f;
    struct Row {
        u32 alpha;
        i32 index;
        bool gathers;
        u32 wantAlpha;
    };
    // At or below 251 an empty load takes the colour at pickB / 2 with no
    // amount; above it the paint is gatherable.
    const Row rows[] = { { 200, 60, false, 50 }, { 251, 10, false, 63 }, { 120, 119, false, 30 },
        { 252, 60, true, 255 }, { 255, 30, true, 255 } };
    for (const Row& row : rows) {
        CPaintCell dry {};
        dry.colour = (row.alpha << 24) | 0x2080C0u;
        dry.thickness = 400;
        dry.gloss = 77;
        dry.valueLevel = 33;
        // A new entry for each row, because an entry that already holds paint would not take the
        // path for an empty load.
        CLoadCell entry;
        knife.MixPickedCell(&dry, &entry, row.index);
        if (row.gathers) {
            // Only the fact of gathering is checked here; the exact amounts are compared in
            // GatheringFollowsANumPyModel.
            EXPECT_NE(entry.thickness, 0u) << row.alpha;
        } else {
            EXPECT_EQ(entry.thickness, 0u) << row.alpha;
            // Only the alpha is weakened; red, green and blue must come over unchanged, and so
            // must gloss and value level.
            EXPECT_EQ(entry.colour, (row.wantAlpha << 24) | 0x2080C0u) << row.alpha;
            EXPECT_EQ(entry.gloss, 77u);
            EXPECT_EQ(entry.valueLevel, 33u);
        }
    }
}

TEST(PaletteKnife, WetCellsAreScrapedButKeepFiveUnits)
{
    RegisterTools();
    CPaletteKnifeNew knife;
    // Both heads get the same pressure and the same empty grain range, so the point between them
    // at which the cell lies makes no difference.
    paint_test::SetHeads(knife, 1.0f, 1.0f, 0, 0, 0, 0, kDabOrdinary);
    CFloatPoint uv { 0.5f, 0.5f };
    struct Row {
        u32 amount;     // the load's amount, so lt = nearest(0.99 × amount)
        u16 thickness;  // the cell's
        u16 wetness;
        u16 wantWetness;
        bool scraped;
    };
    // 0.99 × 33 = 32.67 rounds to 33 and 0.99 × 32 = 31.68 rounds to 32, so the first two rows
    // stand on either side of the step at which a deposit makes the cell fully wet.
    const Row rows[] = {
        { 33, 400, 1234, 65535, true }, // lt 33: fully wet
        { 32, 400, 1234, 1234, true },  // lt 32: wetness kept
        { 0, 400, 1234, 1234, true },
        { 0, 3, 999, 999, false },      // under five units nothing is scraped
        { 0, 400, 0, 0, false },        // dry paint is never scraped
    };
    for (const Row& row : rows) {
        FillLoads(knife, 0xFF3060A0u, row.amount);
        CPaintCell cell {};
        cell.colour = 0xFF808080u;
        cell.thickness = row.thickness;
        cell.wetness = row.wetness;
        knife.PaintCell(&cell, 0, &uv, 120.0f, 256);
        EXPECT_EQ(cell.wetness, row.wantWetness) << row.amount << " " << row.thickness;
        // A cell that is not scraped may gain paint but must not lose any, hence "at least". It
        // skips the passes below, since they set the wetness again and would turn a dry cell into
        // a wet one.
        if (!row.scraped) {
            EXPECT_GE(cell.thickness, row.thickness) << row.amount << " " << row.thickness;
            continue;
        }
        // Pass after pass a wet cell goes down to 5 units and no further.
        u16 least = cell.thickness;
        for (int pass = 0; pass < 30; ++pass) {
            // The loads are emptied before every pass so that the head has no paint to put back,
            // and the wetness is set again so that the cell can still be scraped.
            FillLoads(knife, 0xFF3060A0u, 0);
            cell.wetness = 1000;
            knife.PaintCell(&cell, 0, &uv, 120.0f, 256);
            // The lowest value over all passes is kept, so a dip below 5 shows even if a later
            // pass raises the cell again.
            least = std::min(least, cell.thickness);
        }
        // Equality checks both sides of the rule: thirty passes must reach the floor, and none may
        // go under it.
        EXPECT_EQ(least, 5) << row.amount;
    }
}

TEST(PaletteKnife, TipFollowsPython)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    const f32 sizes[] = { 0.1f, 0.5f, 1.0f, 4.0f };
    std::string code = SmudgeModelImport()
        + "for s in (0.1, 0.5, 1.0, 4.0):\n"
          "  for w in (0, 1):\n"
          "    a, b = smudge_tip(F(s), w)\n"
          "    print(' '.join(repr(float(x)) for x in a))\n"
          "    print(' '.join(repr(float(x)) for x in b))\n";
    auto rows = Rows(RunPythonCode(code));
    // Four sizes, two head shapes and two rows for each pair: coverage first, then pick-up. The
    // loops below must run in the script's order, size outside and wedge inside, because the rows
    // carry no labels. The count is asserted since the loops index without checking.
    ASSERT_EQ(rows.size(), 16u);
    size_t row = 0;
    for (f32 s : sizes)
        for (f32 wedge : { 0.0f, 1.0f }) {
            CPaletteKnifeNew knife;
            // The size has to be in place before SetProperty, because no later call would make the
            // knife work out its tip again before it is read.
            knife.size = s;
            knife.SetProperty(kPropertyWedgeHead, wedge);
            const auto& a = rows[row++];
            const auto& b = rows[row++];
            for (i32 i = 0; i < kHeadEntries; ++i) {
                EXPECT_NEAR(knife.tip[i].coverage, a[size_t(i)], 1e-6) << s << " " << wedge << " " << i;
                EXPECT_NEAR(knife.tip[i].pickUp, b[size_t(i)], 1e-6) << s << " " << wedge << " " << i;
            }
        }
    // A wedge's coverage grows from one edge to the other, its pick-up falls.
    CPaletteKnifeNew wedge;
    wedge.SetProperty(kPropertyWedgeHead, 1.0f);
    EXPECT_LT(wedge.tip[0].coverage, wedge.tip[119].coverage);
    EXPECT_GT(wedge.tip[0].pickUp, wedge.tip[119].pickUp);
}

TEST(PaletteKnife, GatheringFollowsANumPyModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // A fixed seed gives the same cases on every run with the same standard library, so a case
    // number in a failure message can be found again.
    std::mt19937 random(4905);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    struct Case {
        CLoadCell entry;
        CPaintCell picked;
        bool hasPicked;
        i32 index;
        f32 pressure;
        u32 wedge;
    };
    // The work goes in two passes. The first draws all the cases and writes one line for each, so
    // that Python starts only once; the second runs the knife over the same cases and compares row
    // by row.
    std::vector<Case> cases;
    std::string lines;
    // One knife for each head shape, indexed by the case's wedge flag. The model is given coverage
    // and pick-up from these tips, so this test judges the gathering alone; TipFollowsPython
    // judges the tip.
    CPaletteKnifeNew tips[2];
    tips[1].SetProperty(kPropertyWedgeHead, 1.0f);
    for (int n = 0; n < 3000; ++n) {
        Case c;
        c.wedge = u32(random() % 2);
        // The draws are weighted towards the edges of the rules: full pressure at least one time
        // in five, and empty loads, clear entries and dry cells far more often than even draws
        // would give.
        c.pressure = random() % 5 == 0 ? 1.0f : unit(random);
        c.index = i32(random() % 120);
        u32 ae = random() % 3 == 0 ? 0 : u32(random() % 256);
        c.entry.colour = (ae << 24) | u32(random() & 0xFFFFFF);
        // The drawn amount goes into the reserve; the layer half starts at zero, and the model is
        // sent the reserve alone.
        c.entry.thickness = random() % 3 == 0 ? 0 : u32(random() % 65536) << 16;
        c.entry.valueLevel = u32(random() % 256);
        c.entry.gloss = u32(random() % 256);
        c.hasPicked = random() % 5 != 0;
        // At least a third of the cells get an alpha from 252 to 255, the narrow band in which dry
        // paint can be gathered.
        u32 pa = random() % 3 == 0 ? 252 + u32(random() % 4) : u32(random() % 256);
        c.picked.colour = (pa << 24) | u32(random() & 0xFFFFFF);
        c.picked.thickness = u16(random() % 2 ? random() % 400 : random() % 65536);
        c.picked.wetness = u16(random() % 2 ? 0 : 1 + random() % 65535);
        const CPaletteKnifeNew& t = tips[c.wedge];
        char line[400];
        // Nine significant digits bring a 32-bit float back exactly, so the model works on the
        // very values the knife has. The order of the words is a contract with the call below: the
        // flag, three floats, then whole numbers.
        std::snprintf(line, sizeof line, "%d %.9g %.9g %.9g %u %u %u %u %u %u\n", c.hasPicked ? 1 : 0,
            f64(c.pressure), f64(t.tip[c.index].coverage), f64(t.tip[c.index].pickUp), c.entry.valueLevel,
            c.entry.thickness >> 16, ae, pa, c.picked.thickness, c.picked.wetness);
        lines += line;
        cases.push_back(c);
    }
    std::vector<std::vector<double>> rows;
    // The helper's own assertions only leave the helper, so without this wrapper the test would go
    // on with missing rows.
    ASSERT_NO_FATAL_FAILURE(paint_test::ModelRowsOverLines(SmudgeModelImport(),
        "smudge_gather(w[0] == '1', F(float(w[1])), F(float(w[2])), F(float(w[3])), *map(int, w[4:]))",
        "knife_gather_cases.txt", lines, rows));
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        Case& c = cases[i];
        CPaletteKnifeNew& knife = tips[c.wedge];
        knife.currentHead.sample.point.pressure = c.pressure;
        // The entry is changed in place, so from here on the case holds the result and no longer
        // the input. A case without a picked cell passes null, and its line carries the flag 0.
        knife.MixPickedCell(c.hasPicked ? &c.picked : nullptr, &c.entry, c.index);
        EXPECT_EQ(f64(c.entry.thickness >> 16), rows[i][0]) << "case " << i;
        EXPECT_EQ(f64(c.entry.thickness & 0xFFFF), rows[i][1]) << "case " << i;
        // A negative third number means that the model gives no alpha for this case, so only the
        // two amounts are compared.
        if (rows[i][2] >= 0) {
            EXPECT_EQ(f64(PixelAlpha(c.entry.colour)), rows[i][2]) << "case " << i;
        }
    }
}

TEST(PaletteKnife, CellsFollowANumPyModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    std::mt19937 random(4907);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    struct Case {
        CPaintCell cell;
        CPaintCell load;
        f32 pa;
        CFloatPoint uv;
        f32 width;
        i32 edge;
        i32 grain;
        i32 kind;
        i32 lows[4];
        f32 pressures[2];
        u32 painted;
        u32 seed;
        u32 amount;
        u32 alpha;
    };
    std::vector<Case> cases;
    std::string lines;
    CPaletteKnifeNew knife;
    for (int n = 0; n < 3000; ++n) {
        Case c {};
        // Ordinary dabs stand twice in the list and so come up a third of the time. kDabSingle is
        // left out, and the stroke test further down leaves such cells out of its comparison too.
        const i32 kinds[] = { kDabOrdinary, kDabOrdinary, kDabFirst, kDabLast, kDabCornerOut, kDabCornerIn };
        c.kind = kinds[random() % 6];
        c.uv = { unit(random), unit(random) };
        c.width = 8.0f + 200.0f * unit(random);
        c.edge = i32(random() % 257);
        // The grain runs from -60 to 339 while the range ends are drawn from 0 to 299, so it falls
        // below, inside and above them. The ends are not sorted, so a low end above its high end
        // comes up as well.
        c.grain = i32(random() % 400) - 60;
        for (i32& g : c.lows)
            g = i32(random() % 300);
        c.pressures[0] = unit(random);
        c.pressures[1] = random() % 4 == 0 ? 1.0f : unit(random);
        c.painted = u32(random() % 100000);
        c.seed = u32(random() % 40);
        // 32 and 33 are the amounts on either side of the wetness step that
        // WetCellsAreScrapedButKeepFiveUnits checks; the others cover an empty, a thin and an
        // arbitrary load.
        const u32 amounts[] = { 0, 32, 33, u32(random() % 60), u32(random() % 65536) };
        c.amount = amounts[random() % 5];
        c.alpha = random() % 4 == 0 ? 255 : u32(random() % 256);
        // At least a third of the cells are bare, because only over a bare cell can the deposit's
        // coverage be read straight from the alpha.
        c.cell.colour = random() % 3 == 0 ? 0 : u32(random());
        c.cell.thickness = u16(random() % 2 ? random() % 600 : random() % 65536);
        c.cell.wetness = u16(random() % 2 ? 0 : 1 + random() % 65535);
        // The paint the head holds there comes from the base's sampler.
        FillLoads(knife, (c.alpha << 24) | 0x5A3C1Eu, c.amount);
        // The model does not sample the load itself: it is given what SampleLoad returns here, so
        // the loads must be filled first.
        knife.SampleLoad(&c.load, &c.pa, c.uv.x, c.uv.y, c.width);
        knife.randomState[0] = c.seed;
        knife.paintedLength = c.painted;
        // The model is handed the noise as well, so this has to be the value PaintCell works out
        // for itself. With uv.x = 0.5 and a painted length of 100 the first coordinate is 20 + 100
        // = 120. The sum is made in unsigned arithmetic, where wrapping is defined.
        i32 nx = i32(u32(RoundFloatToInt(c.uv.x * 40.0f)) + c.painted);
        u32 noise = SmoothNoise16(knife.randomState, nx, RoundFloatToInt(20000.0f * c.uv.y * c.width));
        char line[500];
        // Nineteen words, w[0] to w[18]. The call below picks them by position, so a word added or
        // moved here must be changed there too, and in RecordingKnife::PaintCell, which writes the
        // same order.
        std::snprintf(line, sizeof line, "%.9g %u %u %d %.9g %.9g %.9g %u %d %d %d %d %d %d %.9g %.9g %u %u %u\n",
            f64(c.pa), PixelAlpha(c.load.colour), c.load.thickness, c.kind, f64(c.uv.x), f64(c.uv.y), f64(c.width),
            noise, c.edge, c.grain, c.lows[0], c.lows[1], c.lows[2], c.lows[3], f64(c.pressures[0]),
            f64(c.pressures[1]), c.cell.thickness, c.cell.wetness, PixelAlpha(c.cell.colour));
        lines += line;
        cases.push_back(c);
    }
    std::vector<std::vector<double>> rows;
    ASSERT_NO_FATAL_FAILURE(paint_test::ModelRowsOverLines(SmudgeModelImport(),
        "smudge_cell(F(float(w[0])), int(w[1]), int(w[2]), int(w[3]), float(w[4]), float(w[5]),\n"
        "        float(w[6]), int(w[7]), int(w[8]), int(w[9]), int(w[10]), int(w[11]), int(w[12]), int(w[13]),\n"
        "        float(w[14]), float(w[15]), int(w[16]), int(w[17]), int(w[18]))",
        "knife_cell_cases.txt", lines, rows));
    ASSERT_EQ(rows.size(), cases.size());
    // Counts the bare cells that received paint, so that the test cannot pass on cases in which
    // nothing was laid.
    int deposits = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        Case& c = cases[i];
        FillLoads(knife, (c.alpha << 24) | 0x5A3C1Eu, c.amount);
        paint_test::SetHeads(knife, c.pressures[0], c.pressures[1], c.lows[0], c.lows[1], c.lows[2], c.lows[3],
            c.kind);
        // The seed and painted length are set again, since the knife still holds those of the last
        // case drawn. They must match the ones the noise was worked out from, or the model and the
        // knife would see different noise.
        knife.randomState[0] = c.seed;
        knife.paintedLength = c.painted;
        // The knife paints a copy, because the checks below still need the alpha the cell had
        // before.
        CPaintCell cell = c.cell;
        knife.PaintCell(&cell, c.grain, &c.uv, c.width, c.edge);
        EXPECT_EQ(f64(cell.thickness), rows[i][0]) << "case " << i;
        EXPECT_EQ(f64(cell.wetness), rows[i][1]) << "case " << i;
        // The model's row holds thickness, wetness, the deposit's coverage and the alpha after the
        // smear. For a painted cell that also takes a deposit, only the first two are compared.
        i32 cov = i32(rows[i][2]);
        // Over a bare cell the deposit's alpha is the coverage; with no
        // deposit the cell keeps the alpha the smear gave it.
        if (PixelAlpha(c.cell.colour) == 0) {
            EXPECT_EQ(f64(PixelAlpha(cell.colour)), f64(cov)) << "case " << i;
            deposits += cov != 0;
        } else if (cov == 0) {
            EXPECT_EQ(f64(PixelAlpha(cell.colour)), rows[i][3]) << "case " << i;
        }
    }
    EXPECT_GT(deposits, 100);
}

TEST(PaletteKnife, SettingsRoundTripOffTheirDefaults)
{
    RegisterTools();
    for (i32 id : { kToolPaletteKnife, kToolSmudge }) {
        std::unique_ptr<CSmudgeNew> from(static_cast<CSmudgeNew*>(MakeTool(id)));
        // Each setter is called before saving, so the block has to carry what was set and not what
        // a new tool starts with.
        from->SetSize(0.73f);
        from->SetProperty(kPropertyPressureResponse, 0.3f);
        from->SetProperty(kPropertyWedgeHead, 1.0f);
        from->SetReloadOnColour(false);
        from->SetStrokeCount(9);
        from->SetMirrored(1);
        vCMemFile file;
        file.SeekToStart();
        ASSERT_EQ(from->SaveSettings(&file), eSuccess);
        // The block as Python's struct module lays it out.
        std::vector<u8> want = tool_fixtures::PythonPack("<iIifIifIII",
            { std::to_string(id), "24", "9", "0.73", "1", "0", "0.3", "0", "4", "1" });
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(tool_fixtures::StreamBytes(file), want) << id;
        // Saving leaves the position at the end of the block, so it has to go back before the
        // load.
        file.SeekToStart();
        std::unique_ptr<CSmudgeNew> into(static_cast<CSmudgeNew*>(MakeTool(id)));
        ASSERT_EQ(into->LoadSettings(&file), eSuccess);
        EXPECT_EQ(into->wedgeHead, 1u);
        EXPECT_EQ(into->pressureResponse, 0.3f);
        EXPECT_EQ(into->size, 0.73f);
        EXPECT_EQ(into->reloadOnColour, 0u);
        EXPECT_EQ(into->GetProperty(kPropertyWedgeHead), 1.0f);
        // The block holds the flag but not the tip, so matching coverage shows that loading worked
        // the tip out again.
        for (i32 i = 0; i < kHeadEntries; ++i)
            EXPECT_EQ(into->tip[i].coverage, from->tip[i].coverage);
    }
    // The flag is read only when it lies inside the part; any non-zero
    // word sets it.
    struct Part {
        i32 length;
        u32 word;
        u32 want;
    };
    // Lengths 0 and 3 are too short for a four-byte word, so the flag keeps its 0 although the
    // stream holds a 1. The word 7 is stored as 1.
    for (const Part& part : { Part { 0, 1, 0 }, Part { 3, 1, 0 }, Part { 4, 7, 1 }, Part { 4, 0, 0 } }) {
        vCMemFile file;
        file.SeekToStart();
        file.WriteLong(i32(part.word));
        file.SeekToStart();
        CPaletteKnifeNew knife;
        EXPECT_EQ(knife.LoadOwnSettings(&file, part.length), eSuccess);
        EXPECT_EQ(knife.wedgeHead, part.want) << part.length;
        // A part that is too short must leave the stream untouched; otherwise exactly one word is
        // read.
        EXPECT_EQ(file.GetPosition(), part.length >= 4 ? 4 : 0);
    }
    // Reset puts the square blade back.
    CPaletteKnifeNew knife;
    knife.SetProperty(kPropertyWedgeHead, 1.0f);
    knife.ResetDefaults();
    EXPECT_EQ(knife.wedgeHead, 0u);
    vCArray<CToolProperty*> list;
    // The list is filled with heap objects that belong to the caller, hence the deletes at the
    // end. The wedge is the second of the three, and it is a switch.
    knife.GetProperties(&list);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list[1]->id, kPropertyWedgeHead);
    EXPECT_EQ(list[1]->kind, u32(kToolPropertySwitch));
    for (i32 i = 0; i < list.count; ++i)
        delete list[i];
}

TEST(PaletteKnife, KnifeAndSmudgePaintTheSameCells)
{
    RegisterTools();
    RecordingBackbone backbone;
    SetToolBackbone(&backbone);
    for (const char* name : { "line", "scurve", "reversal", "circle", "tap", "still", "fast", "tilt" }) {
        StrokePlayer player;
        ASSERT_TRUE(player.Load(name)) << player.error;
        std::vector<u8> painted[2];
        // Each tool gets a new rig with the same stripes, so any difference in the cells comes
        // from the tool.
        for (i32 which = 0; which < 2; ++which) {
            auto rig = player.MakeRig();
            // Stripes of wet paint and of dry opaque paint to push around.
            for (i32 y = 0; y < rig->map.rect.bottom; ++y)
                for (i32 x = 0; x < rig->map.rect.right; ++x) {
                    // Bands 16 cells wide that shift by one every 24 rows. In row 0, x = 0 starts
                    // wet paint, x = 16 dry paint and x = 32 bare cells; from row 24 on, x = 0 is
                    // dry. One stroke can thus meet wet, dry and empty cells.
                    i32 band = (x / 16 + y / 24) % 3;
                    if (band == 2)
                        continue;
                    CPaintCell v {};
                    v.colour = band == 0 ? 0xFFC02040u : 0xFF20A060u;
                    v.thickness = u16(band == 0 ? 3000 : 200);
                    v.wetness = u16(band == 0 ? 65535 : 0);
                    v.gloss = 180;
                    SetCell(*rig, x, y, v);
                }
            std::unique_ptr<CToolBase> tool(
                static_cast<CToolBase*>(MakeTool(which == 0 ? kToolPaletteKnife : kToolSmudge)));
            ManualClock clock;
            ASSERT_EQ(player.Play(*tool, *rig, clock), 0u) << name;
            painted[which] = rig->CellBytes();
        }
        // Compared as a single truth value, so a failure names the stroke and does not print the
        // cells.
        EXPECT_TRUE(painted[0] == painted[1]) << name;
    }
    // The hook holds a pointer to the local backbone, so it is cleared before the backbone goes
    // out of scope.
    SetToolBackbone(nullptr);
}

TEST(PaletteKnife, DraggedThroughWetOilCarriesItAlong)
{
    RegisterTools();
    RecordingBackbone backbone;
    backbone.colour = 0xFFD01818u;
    SetToolBackbone(&backbone);
    // A vertical stroke of wet red oil at x = 80, then the knife along the
    // recorded line at y = 64, left to right, across it.
    std::unique_ptr<StrokeRig> rig;
    ManualClock clock;
    ASSERT_NO_FATAL_FAILURE(LayWetOilBand(rig, clock));
    // A copy of every cell, row by row, taken before the knife touches the rig; the cell (x, y) is
    // at y × w + x.
    std::vector<CPaintCell> before;
    const i32 w = rig->map.rect.right;
    const i32 h = rig->map.rect.bottom;
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            before.push_back(rig->CellAt(x, y));
    auto at = [&](i32 x, i32 y) { return before[size_t(y * w + x)]; };
    i32 bandRight = 0;
    for (i32 x = 0; x < w; ++x)
        if (PixelAlpha(at(x, 64).colour) != 0 && at(x, 64).wetness != 0)
            bandRight = x;
    // If no wet cell was found, bandRight is still 0 and the test stops here. The upper bound
    // keeps the region searched below, up to bandRight + 39, inside the 256-cell canvas.
    ASSERT_GT(bandRight, 80) << "no wet oil laid";
    ASSERT_LT(bandRight, 140);

    StrokePlayer line;
    ASSERT_TRUE(line.Load("line")) << line.error;
    CPaletteKnifeNew knife;
    backbone.colour = 0xFF1040E0u; // the knife brings no colour of its own
    ASSERT_EQ(line.Play(knife, *rig, clock), 0u);

    // Right of the band, along the blade's path, red paint has arrived.
    i32 carried = 0;
    // 28 rows by 37 columns, starting three cells clear of the band: 1036 cells, of which more
    // than 100 must have turned red.
    for (i32 y = 50; y < 78; ++y)
        for (i32 x = bandRight + 3; x < bandRight + 40; ++x) {
            CPaintCell c = rig->CellAt(x, y);
            // The backbone is blue while the knife plays, so a painted cell with more blue than
            // red would mean that the knife had laid the backbone's colour.
            EXPECT_EQ(PixelBlue(c.colour) > PixelRed(c.colour) && PixelAlpha(c.colour) != 0, false) << x << " " << y;
            carried += PixelAlpha(c.colour) != 0 && PixelRed(c.colour) > 0x80;
        }
    EXPECT_GT(carried, 100);
    // Inside the band wet paint was scraped thinner, never below 5 units.
    i32 thinner = 0;
    for (i32 x = 70; x <= bandRight; ++x) {
        CPaintCell was = at(x, 64);
        CPaintCell now = rig->CellAt(x, 64);
        // The floor holds only for cells that were wet and had at least 5 units; a thinner one is
        // not raised to it.
        if (was.wetness != 0 && was.thickness >= 5) {
            EXPECT_GE(now.thickness, 5) << x;
        }
        thinner += now.thickness < was.thickness;
    }
    EXPECT_GT(thinner, 0);
    // Rows the blade never reached are as the oil left them.
    for (i32 y : { 5, 250 })
        for (i32 x = 0; x < w; ++x) {
            CPaintCell now = rig->CellAt(x, y);
            // All bytes are compared, so a change in wetness, gloss or value level shows as well
            // as one in colour.
            EXPECT_EQ(std::memcmp(&before[size_t(y * w + x)], &now, sizeof now), 0) << x << " " << y;
        }
    SetToolBackbone(nullptr);
}

namespace {
// The knife as a stroke drives it, writing down what each cell and each
// load entry received and became, for the model to go over afterwards.
class RecordingKnife final : public CSmudgeNew {
public:
    // This class derives from CSmudgeNew and is not made by the registry, so it sets the knife's
    // ID itself.
    RecordingKnife() { toolID = kToolPaletteKnife; }

    u32 MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index) override
    {
        // The base call overwrites the entry, so its old state is copied first. The line holds the
        // ten words smudge_gather takes, then a bar, then the reserve, layer and alpha that came
        // out.
        CLoadCell before = *entry;
        u32 r = CSmudgeNew::MixPickedCell(picked, entry, index);
        char line[300];
        // Without a picked cell its three words are written as 0, so every line has the same
        // number of words and the model goes by the leading flag.
        std::snprintf(line, sizeof line, "%d %.9g %.9g %.9g %u %u %u %u %u %u | %u %u %u\n", picked ? 1 : 0,
            f64(currentHead.sample.point.pressure), f64(tip[index].coverage), f64(tip[index].pickUp),
            before.valueLevel, before.thickness >> 16, PixelAlpha(before.colour),
            picked ? PixelAlpha(picked->colour) : 0u, picked ? picked->thickness : 0u, picked ? picked->wetness : 0u,
            entry->thickness >> 16, entry->thickness & 0xFFFF, PixelAlpha(entry->colour));
        gathers += line;
        return r;
    }

    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override
    {
        CPaintCell before = *cell;
        CPaintCell load {};
        f32 pa = 0.0f;
        // Sampled before the base call, so that the load and the noise belong to the state that
        // call starts from. A mirrored head is read from its other side, uv.y 0.2 becoming 0.8,
        // while the noise below keeps the uv.y it was given.
        SampleLoad(&load, &pa, uv->x, mirrored ? 1.0f - uv->y : uv->y, headWidth);
        i32 nx = i32(u32(RoundFloatToInt(uv->x * 40.0f)) + paintedLength);
        u32 noise = SmoothNoise16(randomState, nx, RoundFloatToInt(20000.0f * uv->y * headWidth));
        CSmudgeNew::PaintCell(cell, grain, uv, headWidth, edgeCoverage);
        char line[500];
        // The same nineteen words as in CellsFollowANumPyModel, then a bar and the cell's new
        // thickness, wetness and alpha. The last word marks a kDabSingle dab, which the script
        // passes over.
        std::snprintf(line, sizeof line,
            "%.9g %u %u %d %.9g %.9g %.9g %u %d %d %d %d %d %d %.9g %.9g %u %u %u | %u %u %u %u\n", f64(pa),
            PixelAlpha(load.colour), load.thickness, dabKind, f64(uv->x), f64(uv->y), f64(headWidth), noise,
            edgeCoverage, grain, previousHead.grainLow, previousHead.grainHigh, currentHead.grainLow,
            currentHead.grainHigh, f64(previousHead.sample.point.pressure), f64(currentHead.sample.point.pressure),
            before.thickness, before.wetness, PixelAlpha(before.colour), cell->thickness, cell->wetness,
            PixelAlpha(cell->colour), dabKind == kDabSingle ? 1u : 0u);
        cells += line;
    }

    std::string gathers;
    std::string cells;
};
}

TEST(PaletteKnife, StrokeThroughWetOilFollowsTheModelCellByCell)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    RegisterTools();
    RecordingBackbone backbone;
    backbone.colour = 0xFFD01818u;
    SetToolBackbone(&backbone);
    std::unique_ptr<StrokeRig> rig;
    ManualClock clock;
    ASSERT_NO_FATAL_FAILURE(LayWetOilBand(rig, clock));
    StrokePlayer line;
    ASSERT_TRUE(line.Load("scurve")) << line.error;
    RecordingKnife knife;
    ASSERT_EQ(line.Play(knife, *rig, clock), 0u);
    // A second pass picks up what the first left on the head.
    ASSERT_EQ(line.Play(knife, *rig, clock), 0u);
    // All the painting is done, so the hook is cleared before the files are written and the script
    // runs.
    SetToolBackbone(nullptr);

    std::string gathers = std::string(VELMORA_BINARY_DIR) + "/knife_stroke_gathers.txt";
    std::string cells = std::string(VELMORA_BINARY_DIR) + "/knife_stroke_cells.txt";
    ASSERT_TRUE(WriteFileText(gathers, knife.gathers));
    ASSERT_TRUE(WriteFileText(cells, knife.cells));
    // Each line: the model's answer beside the tool's; the script prints
    // the lines that differ and then the counts it went over.
    std::string code = SmudgeModelImport()
        + "bad = 0; n = 0; deposits = 0\n"
          "for line in open(sys.argv[1]):\n"
          "    w, got = line.split('|'); w = w.split(); got = list(map(int, got.split()))\n"
          "    r = smudge_gather(w[0] == '1', F(float(w[1])), F(float(w[2])), F(float(w[3])), *map(int, w[4:]))\n"
          "    n += 1\n"
          "    if r[0] != got[0] or r[1] != got[1] or (r[2] >= 0 and r[2] != got[2]):\n"
          "        bad += 1; print('gather', line.strip(), r)\n"
          "m = 0\n"
          "for line in open(sys.argv[2]):\n"
          "    w, got = line.split('|'); w = w.split(); got = list(map(int, got.split()))\n"
          "    if got[3]: continue\n"
          "    r = smudge_cell(F(float(w[0])), int(w[1]), int(w[2]), int(w[3]), float(w[4]), float(w[5]),\n"
          "        float(w[6]), *map(int, w[7:14]), float(w[14]), float(w[15]), *map(int, w[16:]))\n"
          "    m += 1\n"
          "    ok = r[0] == got[0] and r[1] == got[1]\n"
          "    if int(w[18]) == 0: ok = ok and r[2] == got[2]\n"
          "    elif r[2] == 0: ok = ok and r[3] == got[2]\n"
          "    deposits += r[2] != 0\n"
          "    if not ok: bad += 1; print('cell', line.strip(), r)\n"
          "print('counts', n, m, deposits, bad)\n";
    // The script compares under the same rules as the two model tests: a gathered alpha only where
    // the model gives one, a bare cell's alpha against the coverage, and a painted cell's against
    // the smear when nothing was laid.
    std::string out = RunPythonCode(code, { gathers, cells });
    // Lines that differ are printed before the counts, so the search runs from the end. The 7
    // added below skips "counts " itself, leaving four numbers: entries, cells, deposits and
    // differences.
    auto last = out.rfind("counts ");
    ASSERT_NE(last, std::string::npos) << out;
    auto counts = paint_test::Numbers(out.substr(last + 7));
    ASSERT_EQ(counts.size(), 4u) << out;
    // The three lower limits keep the test from passing on a stroke that hardly touched the oil.
    EXPECT_GT(counts[0], 1000) << "entries gathered";
    EXPECT_GT(counts[1], 5000) << "cells painted";
    EXPECT_GT(counts[2], 1000) << "cells with a deposit";
    // A failure shows the first 4000 characters of the output, where the earliest differing lines
    // are.
    EXPECT_EQ(counts[3], 0) << out.substr(0, 4000);
}

TEST(PaletteKnife, OverlayOutlineFollowsTheKnife)
{
    // The overlay sizes its ring and blade from the knife's own size curve
    // and head depth, and knows hovering from pressing.
    FakeAppServices app;
    StrokeRig rig(128, 128);
    CPaletteKnifeNew knife;
    CEraserNew eraser;
    knife.SetSize(0.5f);
    rig.canvas.currentTool = &knife;
    rig.canvas.eraserTool = &eraser;
    rig.canvas.zoom = 2.0f;
    SetPressureBias(0.5f);
    CVL2CursorManager overlay;
    // The message hands the overlay the canvas as an integer address. Tools, zoom and canvas are
    // ready by then, and the rig is declared before the overlay, so it outlives it.
    overlay.HandleMessage(kCanvasCreatedMessage, nullptr, i64(&rig.canvas), 1);
    CStrokeSample sample(30.0f, 40.0f, 0.5f, 1.0f, 0.0f, 1);
    for (u32 down : { 0u, 1u }) {
        app.lButtonDown = down;
        // The button and the head's travel change together, so the test covers hovering and
        // pressing as whole states and does not tell which of the two the overlay goes by.
        knife.headTravel = down ? 5.0f : 0.0f;
        CVL2CursorManager::COutlineState s;
        ASSERT_TRUE(overlay.ComputeOutline(&sample, false, &s));
        EXPECT_EQ(s.toolID, kToolPaletteKnife);
        EXPECT_EQ(s.down, down);
        // Response and bias at one half give the full-pressure width, 62.
        EXPECT_NEAR(s.radius, 2.0f * 62.0f * 0.5f, 1e-3);
        // At zoom 2 the radius is 2 × 62 × 0.5 = 62, and the head depth of 0.1 makes the other
        // radius 6.2. Both are the same whether the tool hovers or presses.
        EXPECT_NEAR(s.depthRadius, s.radius * 0.1f, 1e-3);
    }
}
