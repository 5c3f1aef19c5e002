// The glitter and the airbrush: sizes, settings blocks, a still pen that
// dabs at most every 4 ms, the airbrush's hover reversal, and whole dabs
// against Python models of the flakes and the spray, cell by cell.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CAirBrushNew.h"
#include "Tools/Paint/CGlitterGun.h"
#include "Tools/ToolRegistry.h"
#include "support/ManualClock.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/ToolFixtures.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/StrokeRig.h"

using paint_test::Rows;

namespace {
// Puts the test folder first on Python's module path and imports the models' names unqualified.
// The scripts are appended straight after the final newline, and sys stays imported for them,
// which the still-hold glitter script needs to read sys.argv.
const std::string kImportSprayModels = std::string("import sys\nsys.path.insert(0, '") + VELMORA_SOURCE_DIR
    + "/tests/Tools/Paint')\nfrom WetModels import *\n";

// The defaults give full pressure and a tilt of 1, which the airbrush cases below treat as an
// upright pen. Only the tests that need a leaning pen pass the last two arguments.
CStrokePoint SprayPen(f32 x, f32 y, f32 pressure = 1.0f, f32 tilt = 1.0f, f32 direction = 0.0f)
{
    CStrokePoint p;
    p.position = { x, y };
    p.pressure = pressure;
    p.tilt = tilt;
    p.tiltDirection = direction;
    p.penFlag = 1;
    return p;
}

// A settings block for `id` with the own part Python packs from `own`
// (arguments of struct.pack).
std::vector<u8> Block(i32 id, const std::string& own)
{
    // The layout is id, 24, the common part, the length of the own part, then the own part. '<'
    // means little-endian without padding, so the six four-byte fields of '<ifIifI' fill exactly
    // the 24 bytes announced. With an own part of '<fffi' (16 bytes) the block is 8 + 24 + 4 + 16
    // = 52 bytes long.
    std::string code = "import struct, sys\nown = struct.pack(" + own
        + ")\ncommon = struct.pack('<ifIifI', 1, 0.5, 0, 0, 0.5, 1)\n"
          "sys.stdout.write((struct.pack('<iI', "
        + std::to_string(id) + ", 24) + common + struct.pack('<I', len(own)) + own).hex())\n";
    // The bytes travel as hex text, two digits each, so zero bytes and newlines survive the trip
    // through standard output. Empty output gives an empty vector, which the callers assert
    // against before they load it.
    std::string hex = RunPythonCode(code);
    std::vector<u8> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(u8(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Every cell of the rig with something in it.
std::map<std::pair<i32, i32>, CPaintCell> Painted(StrokeRig& rig)
{
    // Keyed by (x, y), with untouched cells left out, so the size of the map is the number of
    // painted cells. This counts dabs correctly only on a layer that began empty; a rig filled
    // beforehand would be reported whole.
    std::map<std::pair<i32, i32>, CPaintCell> cells;
    for (i32 y = 0; y < rig.map.rect.bottom; ++y)
        for (i32 x = 0; x < rig.map.rect.right; ++x) {
            CPaintCell c = rig.CellAt(x, y);
            if (c.colour || c.thickness || c.gloss || c.valueLevel || c.wetness)
                cells[{ x, y }] = c;
        }
    return cells;
}

// Holds the pen still for 200 ms, a millisecond a sample, with the time
// filter off so every sample reaches the path; the times at which dabs
// were painted.
std::vector<u64> StillDabTimes(CToolBase& tool)
{
    // BeginStroke runs before the first count is read, so a dab it paints is not in the list. The
    // stroke is never ended either: the result covers the 200 still samples alone.
    ManualClock clock;
    StrokeRig rig(96, 96);
    std::vector<u64> times;
    CStrokePoint p = SprayPen(40, 40);
    tool.BeginStroke(&rig.canvas, &rig.context, &p);
    for (int i = 0; i < 200; ++i) {
        clock.AdvanceMs(1);
        // The rise in the dab count across one call tells how many dabs that sample made. Each is
        // entered separately, so two dabs from one sample give the same time twice and fail the
        // caller's check on gaps.
        i32 before = tool.GetDabCount();
        EXPECT_EQ(tool.ContinueStroke(&rig.canvas, &rig.context, &p, 0), 0u);
        for (i32 k = before; k < tool.GetDabCount(); ++k)
            times.push_back(clock.now);
    }
    return times;
}
}

// At size 1 the dab runs from 5 + 0.6 * 135 = 86 without pressure to 5 + 135 = 140 at full
// pressure. At size 0.5 without pressure it is 5 + 0.6 * 0.5 * 135 = 45.5: size scales the 135,
// not the 5.
TEST(Glitter, DabSizeAndFlakeCount)
{
    CGlitterGun glitter;
    glitter.SetSize(1.0f);
    EXPECT_NEAR(glitter.GetDabSize(0.0f), 86.0f, 1e-4);
    EXPECT_NEAR(glitter.GetDabSize(1.0f), 140.0f, 1e-4);
    glitter.SetSize(0.5f);
    EXPECT_NEAR(glitter.GetDabSize(0.0f), 5.0f + 0.6f * 0.5f * 135.0f, 1e-4);
    EXPECT_EQ(glitter.FlakeCount(20.0), 20);
    EXPECT_EQ(glitter.FlakeCount(1.0), 1);
    // Even with no density a dab keeps one flake, so the count never falls to zero here, although
    // the argument is as large as 70.
    glitter.density = 0.0f;
    EXPECT_EQ(glitter.FlakeCount(70.0), 1);
    EXPECT_EQ(glitter.PaintsWhenStill(), 1u);
    EXPECT_EQ(glitter.SkipsStillSamples(), 0u);
}

TEST(Glitter, SettingsBlockRoundTripsAndKeepsTheChoiceInRange)
{
    // The three fractions are exact in binary, so the loaded values can be compared with plain
    // equality. All four fields differ from what the reset further down leaves in density and
    // firstSetting, so a load that did nothing would show.
    CGlitterGun from;
    from.firstSetting = 0.5f;
    from.density = 0.75f;
    from.thirdSetting = 0.125f;
    from.choice = 3;
    std::unique_ptr<CGlitterGun> into(static_cast<CGlitterGun*>(MakeTool(kToolGlitter)));
    ASSERT_EQ(paint_test::SaveAndLoad(from, *into), eSuccess);
    EXPECT_EQ(into->firstSetting, 0.5f);
    EXPECT_EQ(into->density, 0.75f);
    EXPECT_EQ(into->thirdSetting, 0.125f);
    EXPECT_EQ(into->choice, 3);
    // A reset leaves the choice.
    into->ResetDefaults();
    EXPECT_EQ(into->density, 0.25f);
    EXPECT_EQ(into->firstSetting, 0.0f);
    EXPECT_EQ(into->choice, 3);

    // Only the hand-packed blocks need Python. The skip sits here so that the round trip and the
    // reset above are still checked on a machine without it.
    SKIP_IF_MISSING(MissingPython());
    // `own` holds the arguments for struct.pack; the rest is what the tool must hold and return
    // after the load.
    struct Case {
        const char* own;
        i32 choice;
        f32 first, density;
        eResult result;
    };
    // The choice is held to 0..4, so 9 becomes 4 and -3 becomes 0; when the integer is absent the
    // earlier 2 stays. Finite floats are clamped to 0..1, so 5.0 becomes 1 and -1.0 becomes 0. NaN
    // and infinity are ignored, leaving the earlier 0.9 or 0.8 in place.
    const Case cases[] = { { "'<fffi', 0.1, 0.6, 0.2, 9", 4, 0.1f, 0.6f, eSuccess },
        { "'<fffi', 0.1, 0.6, 0.2, -3", 0, 0.1f, 0.6f, eSuccess },
        { "'<fff', 0.1, 0.6, 0.2", 2, 0.1f, 0.6f, eSuccess },
        { "'<fffi', float('nan'), 5.0, 0.2, 1", 1, 0.9f, 1.0f, eSuccess },
        { "'<fffi', -1.0, float('-inf'), 0.2, 4", 4, 0.0f, 0.8f, eSuccess },
        // The three floats are always read: a part cut after two is refused
        // after keeping what it read.
        { "'<ff', 0.1, 0.6", 2, 0.1f, 0.6f, eFileIOError } };
    for (const Case& c : cases) {
        std::vector<u8> bytes = Block(kToolGlitter, c.own);
        ASSERT_FALSE(bytes.empty());
        CGlitterGun glitter;
        // These starting values differ from the numbers in the blocks, so a field that was kept
        // can be told from one that was read.
        glitter.choice = 2;
        glitter.firstSetting = 0.9f;
        glitter.density = 0.8f;
        vCMemFile stream;
        tool_fixtures::FillStream(stream, bytes);
        EXPECT_EQ(glitter.LoadSettings(&stream), c.result) << c.own;
        EXPECT_EQ(glitter.choice, c.choice) << c.own;
        // Exact equality holds because Python's 'f' format rounds 0.1 to the same 32-bit float as
        // the literal 0.1f.
        EXPECT_EQ(glitter.firstSetting, c.first) << c.own;
        EXPECT_EQ(glitter.density, c.density) << c.own;
        // A successful load must end exactly behind the block, also when the own part is shorter
        // than expected, or whatever follows in the stream would be read from the wrong place.
        // After the refused load the position is left unchecked.
        if (c.result == eSuccess) {
            EXPECT_EQ(stream.GetPosition(), i64(bytes.size())) << c.own;
        }
    }
}

// The three sizes fit 1 + 149 * size with a floor of 3: size 1 gives 150, size 0.5 gives 75.5, and
// size 0 would give 1 but is held at 3. A straight line from 3 to 150 would give 76.5 in the
// middle instead.
TEST(Airbrush, DabSizeIgnoresPressure)
{
    CAirBrushNew airbrush;
    for (f32 p : { 0.0f, 0.5f, 1.0f }) {
        airbrush.size = 0.0f;
        EXPECT_EQ(airbrush.GetDabSize(p), 3.0f);
        airbrush.size = 1.0f;
        EXPECT_EQ(airbrush.GetDabSize(p), 150.0f);
        airbrush.size = 0.5f;
        EXPECT_NEAR(airbrush.GetDabSize(p), 75.5f, 1e-4);
    }
}

TEST(Airbrush, SettingsBlockRoundTripsEachFieldOnlyInsideItsPart)
{
    // The hold flag is what makes SkipsStillSamples answer 1, so the loaded tool is asked both
    // ways. Unlike the glitter's choice, the flag does not survive a reset.
    CAirBrushNew from;
    from.secondSetting = 0.25f;
    from.firstSetting = 0.625f;
    from.hold = 1;
    std::unique_ptr<CAirBrushNew> into(static_cast<CAirBrushNew*>(MakeTool(kToolAirbrush)));
    ASSERT_EQ(paint_test::SaveAndLoad(from, *into), eSuccess);
    EXPECT_EQ(into->secondSetting, 0.25f);
    EXPECT_EQ(into->firstSetting, 0.625f);
    EXPECT_EQ(into->hold, 1u);
    EXPECT_EQ(into->SkipsStillSamples(), 1u);
    into->ResetDefaults();
    EXPECT_EQ(into->hold, 0u);
    EXPECT_EQ(into->secondSetting, 0.0f);

    SKIP_IF_MISSING(MissingPython());
    // The expected values follow the order of the block, in which secondSetting comes before
    // firstSetting.
    struct Case {
        const char* own;
        f32 second, first;
        u32 hold;
    };
    // A field is read only if the part has room for all of it. '<f' ends after secondSetting, so
    // firstSetting keeps its 0.3; '<fH' has two more bytes, too few for a float, so it gives the
    // same. Any nonzero hold, such as 9, is stored as 1. NaN keeps the earlier 0.2, infinity the
    // earlier 0.3, while 4.0 is clamped to 1 and -0.5 to 0.
    const Case cases[] = { { "'<ffI', 0.5, 0.75, 1", 0.5f, 0.75f, 1 }, { "'<ff', 0.5, 0.75", 0.5f, 0.75f, 0 },
        { "'<f', 0.5", 0.5f, 0.3f, 0 }, { "'<fH', 0.5, 1", 0.5f, 0.3f, 0 },
        { "'<ffI', float('nan'), 4.0, 9", 0.2f, 1.0f, 1 }, { "'<ffI', -0.5, float('inf'), 0", 0.0f, 0.3f, 0 } };
    for (const Case& c : cases) {
        std::vector<u8> bytes = Block(kToolAirbrush, c.own);
        ASSERT_FALSE(bytes.empty());
        CAirBrushNew airbrush;
        airbrush.secondSetting = 0.2f;
        airbrush.firstSetting = 0.3f;
        vCMemFile stream;
        tool_fixtures::FillStream(stream, bytes);
        EXPECT_EQ(airbrush.LoadSettings(&stream), eSuccess) << c.own;
        EXPECT_EQ(airbrush.secondSetting, c.second) << c.own;
        EXPECT_EQ(airbrush.firstSetting, c.first) << c.own;
        EXPECT_EQ(airbrush.hold, c.hold) << c.own;
        // Unlike the glitter, a short part is no error here, so every case must finish at the end
        // of the block. With '<fH' that means the two unread bytes have to be skipped.
        EXPECT_EQ(stream.GetPosition(), i64(bytes.size())) << c.own;
    }
}

TEST(SprayTools, StillPenDabsAtMostEveryFourMilliseconds)
{
    RecordingBackbone backbone;
    // The tools reach the backbone through this global hook, which holds a pointer to a local
    // object. It is therefore cleared at the end of the test, before the object goes out of scope.
    SetToolBackbone(&backbone);
    CGlitterGun glitter;
    CAirBrushNew airbrush;
    for (CToolBase* tool : { static_cast<CToolBase*>(&glitter), static_cast<CToolBase*>(&airbrush) }) {
        tool->SetSize(0.1f);
        std::vector<u64> times = StillDabTimes(*tool);
        // 200 ms at one dab every 4 ms or more: at most 50, and it keeps on.
        ASSERT_GT(times.size(), 20u) << tool->GetToolID();
        EXPECT_LE(times.size(), 50u) << tool->GetToolID();
        // The clock counts microseconds, so 4000 is the 4 ms limit. Checking each gap matters
        // besides the total: 50 dabs crowded into the first 50 ms would still pass the count.
        for (size_t i = 1; i < times.size(); ++i)
            ASSERT_GE(times[i] - times[i - 1], 4000u) << tool->GetToolID() << " dab " << i;
    }
    // With the hold flag a resting airbrush stops spraying.
    CAirBrushNew holding;
    // The list must be wholly empty, not just shorter. It starts after BeginStroke, so the test
    // says nothing about a dab painted as the pen lands.
    holding.hold = 1;
    EXPECT_TRUE(StillDabTimes(holding).empty());
    SetToolBackbone(nullptr);
}

// Only PrepareStroke is called, with no BeginStroke, so the head has to learn its direction from
// hovering alone.
TEST(Airbrush, HoverReversalFlipsTheMirroredHead)
{
    StrokeRig rig(200, 200);
    struct Case {
        f32 dx, dy;
        u32 flips;
    };
    // After a run to the right: straight on, a right angle's turn (not
    // more), a turn back past it, and straight back.
    const Case cases[] = { { 4.0f, 0.0f, 0 }, { 0.0f, 4.0f, 0 }, { -4.0f, 1.0f, 1 }, { -3.0f, 0.0f, 1 } };
    for (const Case& c : cases) {
        CAirBrushNew airbrush;
        ManualClock clock;
        CStrokePoint p = SprayPen(50, 100);
        // Six samples 4 apart, x from 50 to 70, settle the heading before the move under test.
        for (int i = 0; i < 6; ++i) {
            p = SprayPen(50.0f + 4.0f * f32(i), 100.0f);
            ASSERT_EQ(airbrush.PrepareStroke(&rig.canvas, &p), 0u);
        }
        // The flag is compared with its value after the run, not with zero, so the check does not
        // depend on which side the head started on. The XOR is 1 only if the last sample flipped
        // it.
        u32 before = airbrush.GetMirrored();
        p = SprayPen(p.position.x + c.dx, p.position.y + c.dy);
        ASSERT_EQ(airbrush.PrepareStroke(&rig.canvas, &p), 0u);
        EXPECT_EQ(airbrush.GetMirrored() ^ before, c.flips) << c.dx << " " << c.dy;
    }
}

// One dab is painted on an empty layer, then the model repeats it from the same random state.
// Cells, generator state, undo box and dirty box must all agree.
TEST(Glitter, DabFollowsThePythonModelCellByCell)
{
    SKIP_IF_MISSING(MissingPython());
    RecordingBackbone backbone;
    backbone.colour = 0xFFC08040u;
    backbone.colourValue = 0.5f;
    SetToolBackbone(&backbone);
    struct Case {
        f32 cx, cy, size, pressure;
        i32 choice;
        u32 seed;
    };
    // Whole dabs inside the layer and over its corner, fine and coarse flakes.
    const Case cases[] = { { 40.25f, 50.75f, 0.25f, 1.0f, 0, 3 }, { 6.5f, 90.125f, 0.5f, 0.5f, 2, 11 },
        { 60.0f, 60.0f, 0.1f, 0.0f, 4, 0 } };
    for (const Case& c : cases) {
        StrokeRig rig(96, 96);
        CGlitterGun glitter;
        glitter.SetSize(c.size);
        glitter.choice = c.choice;
        // Only the first word is seeded; the script starts its generator from (seed, 0), so the
        // second word must still be zero here.
        glitter.randomState[0] = c.seed;
        // No BeginStroke runs, so the pen sample is put into the head by hand before the first dab
        // is asked for.
        glitter.currentHead.sample = CStrokeSample(SprayPen(c.cx, c.cy, c.pressure));
        // The model gets its radius from the tool itself, so a wrong size formula would not show
        // here; the dab size test covers that.
        f64 r = f64(glitter.GetDabSize(c.pressure)) / 2.0;
        CIntRect dirty;
        ASSERT_EQ(glitter.PaintFirstDab(&rig.canvas, &rig.context, &dirty), 0u);
        EXPECT_EQ(glitter.currentCentre.x, c.cx);
        EXPECT_EQ(glitter.previousCentre.y, c.cy);
        char args[256];
        // Seventeen significant digits carry a double through text unchanged, so the model works
        // with exactly the same centre and radius. Fewer digits could move a flake over a cell
        // border.
        std::snprintf(args, sizeof args, "%.17g, %.17g, %.17g, %.17g, %d, %u", f64(c.cx), f64(c.cy), r,
            f64(glitter.density), c.choice, c.seed);
        // The first line printed is the generator's final state; each further line is x, y and the
        // cell's values. The colour and the 128 are written out in the script and must be changed
        // together with the backbone's colour and its value of 0.5.
        std::string code = kImportSprayModels + "cells = {}\nd = Draws(" + std::to_string(c.seed)
            + ", 0)\ncx, cy, r, dens, ch, seed = " + args
            + "\nglitter_dab(cells, 96, 96, cx, cy, r, dens, ch, 0xFFC08040, 128, d)\n"
              "print(d.s1, d.s2)\n"
              "for (x, y), v in sorted(cells.items()): print(x, y, *v)\n";
        auto rows = Rows(RunPythonCode(code));
        ASSERT_FALSE(rows.empty());
        // Comparing the final state catches a draw too many or too few, even if the cells happen
        // to match.
        EXPECT_EQ(f64(glitter.randomState[0]), rows[0][0]);
        EXPECT_EQ(f64(glitter.randomState[1]), rows[0][1]);
        auto painted = Painted(rig);
        // One row is the generator state. Equal counts, together with the lookup of every model
        // cell below, mean that no cell was painted outside the model's set.
        ASSERT_EQ(painted.size(), rows.size() - 1) << c.cx;
        // The saved box is the dirty box, and it holds every flake.
        ASSERT_EQ(rig.canvas.Count("undo"), 1);
        // Being call 0, the undo save comes before any other call the canvas recorded.
        EXPECT_EQ(rig.canvas.calls[0].rect, dirty);
        // Inside this loop r is a row of the model's output and hides the radius of the same name.
        // The colour fits a double exactly, so comparing as f64 loses nothing.
        for (size_t i = 1; i < rows.size(); ++i) {
            const auto& r = rows[i];
            auto it = painted.find({ i32(r[0]), i32(r[1]) });
            ASSERT_NE(it, painted.end()) << r[0] << " " << r[1];
            const CPaintCell& cell = it->second;
            EXPECT_EQ(f64(cell.colour), r[2]);
            EXPECT_EQ(f64(cell.thickness), r[3]);
            EXPECT_EQ(f64(cell.gloss), r[4]);
            EXPECT_EQ(f64(cell.valueLevel), r[5]);
            EXPECT_EQ(cell.wetness, 0);
            // The box is half open: right and bottom lie one past the last cell.
            EXPECT_TRUE(i32(r[0]) >= dirty.left && i32(r[0]) < dirty.right && i32(r[1]) >= dirty.top
                && i32(r[1]) < dirty.bottom);
        }
    }
    SetToolBackbone(nullptr);
}

TEST(Airbrush, DabFollowsThePythonModelCellByCell)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    RegisterTools();
    RecordingBackbone backbone;
    backbone.colour = 0xFF2080E0u;
    backbone.colourValue = 0.25f;
    SetToolBackbone(&backbone);
    struct Case {
        f32 cx, cy, size, pressure, tilt, direction;
        u32 seed;
    };
    // Upright, tilted two ways, and a spray cut by the layer's edge.
    const Case cases[] = { { 48.5f, 48.25f, 0.1f, 1.0f, 1.0f, 0.0f, 2 }, { 50.0f, 40.0f, 0.2f, 0.75f, 0.5f, 0.125f, 5 },
        { 40.0f, 60.0f, 0.15f, 0.5f, 0.25f, 0.625f, 9 }, { 3.0f, 90.0f, 0.25f, 1.0f, 0.75f, 0.375f, 1 } };
    for (const Case& c : cases) {
        StrokeRig rig(96, 96);
        CAirBrushNew airbrush;
        airbrush.SetSize(c.size);
        airbrush.randomState[0] = c.seed;
        airbrush.currentHead.sample = CStrokeSample(SprayPen(c.cx, c.cy, c.pressure, c.tilt, c.direction));
        f64 r = f64(airbrush.GetDabSize(c.pressure)) / 2.0;
        CIntRect dirty;
        ASSERT_EQ(airbrush.PaintFirstDab(&rig.canvas, &rig.context, &dirty), 0u);
        char args[256];
        std::snprintf(args, sizeof args, "%.17g, %.17g, %.17g, %.17g, %.17g, %.17g", f64(c.cx), f64(c.cy), r,
            f64(c.pressure), f64(c.tilt), f64(c.direction));
        // The script lists every cell for which the model returns an alpha, zeros included, after
        // a first line with the generator state.
        std::string code = kImportSprayModels + "d = Draws(" + std::to_string(c.seed)
            + ", 0)\nout = spray_alphas(96, 96, " + args
            + ", falloff_table(), d)\n"
              "print(d.s1, d.s2)\n"
              "for (x, y), a in sorted(out.items(), key=lambda kv: (kv[0][1], kv[0][0])): print(x, y, a)\n";
        auto rows = Rows(RunPythonCode(code));
        // Guards against a model run that prints almost nothing, which would let the loop below
        // pass without checking much.
        ASSERT_GT(rows.size(), 10u);
        EXPECT_EQ(f64(airbrush.randomState[0]), rows[0][0]);
        EXPECT_EQ(f64(airbrush.randomState[1]), rows[0][1]);
        auto painted = Painted(rig);
        size_t sprayed = 0;
        for (size_t i = 1; i < rows.size(); ++i) {
            const auto& r = rows[i];
            auto it = painted.find({ i32(r[0]), i32(r[1]) });
            // The model also lists cells that came out with no alpha. The tool must leave those
            // untouched, so they are not counted as sprayed.
            if (r[2] == 0.0) {
                EXPECT_EQ(it, painted.end());
                continue;
            }
            ++sprayed;
            ASSERT_NE(it, painted.end()) << r[0] << " " << r[1] << " case " << c.cx;
            EXPECT_EQ(f64(PixelAlpha(it->second.colour)), r[2]) << r[0] << " " << r[1];
            // On an empty layer there is nothing to mix with, so the low 24 bits are the
            // backbone's colour unchanged and only the alpha varies from cell to cell.
            EXPECT_EQ(it->second.colour & 0xFFFFFF, 0x2080E0u);
            EXPECT_EQ(it->second.gloss, 128);
            EXPECT_EQ(it->second.valueLevel, 64);
            EXPECT_TRUE(i32(r[0]) >= dirty.left && i32(r[0]) < dirty.right && i32(r[1]) >= dirty.top
                && i32(r[1]) < dirty.bottom);
        }
        // Closes the other direction: a painted cell that the model does not list would make the
        // map larger than the count.
        EXPECT_EQ(painted.size(), sprayed);
        ASSERT_EQ(rig.canvas.Count("undo"), 1);
        EXPECT_EQ(rig.canvas.calls[0].rect, dirty);
    }
    SetToolBackbone(nullptr);
}

// A still hold: every dab falls on the pen, so the layer must be what some
// number of model dabs from the stroke's first random state, (0, 0), leave
// there: the model drops dab after dab until its cells equal the layer's.
TEST(Glitter, StillHoldIsRepeatedModelDabsAtThePen)
{
    SKIP_IF_MISSING(MissingPython());
    RecordingBackbone backbone;
    backbone.colour = 0xFF40A0E0u;
    backbone.colourValue = 0.25f;
    SetToolBackbone(&backbone);
    ManualClock clock;
    StrokeRig rig(128, 128);
    CGlitterGun glitter;
    glitter.SetSize(0.2f);
    glitter.choice = 1;
    CStrokePoint p = SprayPen(64.25f, 60.5f, 0.8f);
    ASSERT_EQ(glitter.BeginStroke(&rig.canvas, &rig.context, &p), 0u);
    // 120 ms at one dab every 4 ms or more allows about 30 dabs, well above the 10 required below
    // and far below the 399 the script will try.
    for (int i = 0; i < 120; ++i) {
        clock.AdvanceMs(1);
        ASSERT_EQ(glitter.ContinueStroke(&rig.canvas, &rig.context, &p, 0), 0u);
    }
    ASSERT_EQ(glitter.EndStroke(&rig.canvas, &rig.context, &p), 0u);
    ASSERT_GT(glitter.GetDabCount(), 10);
    // Each cell becomes "x y colour thickness;". Gloss and value level are not sent, so they are
    // checked here instead. The last semicolon leaves an empty item after the split, which the
    // script passes over.
    std::string layer;
    for (const auto& [at, cell] : Painted(rig)) {
        EXPECT_EQ(cell.gloss, 255);
        EXPECT_EQ(cell.valueLevel, 64);
        layer += std::to_string(at.first) + " " + std::to_string(at.second) + " " + std::to_string(cell.colour) + " "
            + std::to_string(cell.thickness) + ";";
    }
    char radius[40];
    // The pressure must be the pen's own 0.8, since the glitter's dab size depends on it.
    std::snprintf(radius, sizeof radius, "%.17g", f64(glitter.GetDabSize(0.8f)) / 2.0);
    // The generator d is created once and runs on from dab to dab, as in the stroke. The density
    // 0.25, choice 1, pen position, colour and 64 repeat the setup above and must change with it.
    // The loop's else prints 0 when no count up to 399 matches.
    std::string script = kImportSprayModels + "r = " + radius
        + "\nd = Draws(0, 0)\ncells = {}\nwant = {}\n"
          "for item in sys.argv[1].split(';'):\n"
          "    if item:\n"
          "        x, y, a, t = (int(v) for v in item.split()); want[(x, y)] = (a, t)\n"
          "for k in range(1, 400):\n"
          "    glitter_dab(cells, 128, 128, 64.25, 60.5, r, 0.25, 1, 0xFF40A0E0, 64, d)\n"
          "    if {key: (v[0], v[1]) for key, v in cells.items()} == want:\n"
          "        print(k); break\n"
          "else:\n"
          "    print(0)\n";
    auto found = paint_test::Numbers(RunPythonCode(script, { layer }));
    ASSERT_EQ(found.size(), 1u);
    // Every dab of the hold, the closing ones included, painted once.
    EXPECT_GT(found[0], 10.0) << "no number of model dabs gives this layer";
    // Not an equality: the search stops at the first match, so a later dab that changed no cell
    // would leave the number found below the tool's count.
    EXPECT_LE(found[0], f64(glitter.GetDabCount()));
    SetToolBackbone(nullptr);
}

// A still hold of the airbrush: each dab draws once for every cell of its
// ellipse, so the generators before the lift must stand where some number
// of whole model ellipses at the pen leave them; relief and wetness stay.
TEST(Airbrush, StillHoldSpraysWholeEllipsesAndKeepsTheRelief)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    RegisterTools();
    RecordingBackbone backbone;
    SetToolBackbone(&backbone);
    ManualClock clock;
    StrokeRig rig(96, 96);
    // Thickness depends on the column and wetness on the row, so a cell that was altered or
    // swapped with another shows up. The largest values, 95 * 7 = 665 and 95 * 300 = 28500, fit in
    // 16 bits.
    for (i32 y = 0; y < 96; ++y) {
        rig.cells.MoveTo(0, y);
        for (i32 x = 0; x < 96; ++x)
            *rig.cells.NextCell(false) = CPaintCell { 0xFF808080u, u16(x * 7), u16(y * 300), 9, 9 };
    }
    CAirBrushNew airbrush;
    airbrush.SetSize(0.1f);
    CStrokePoint p = SprayPen(44.5f, 50.0f, 0.9f, 0.5f, 0.25f);
    ASSERT_EQ(airbrush.BeginStroke(&rig.canvas, &rig.context, &p), 0u);
    for (int i = 0; i < 100; ++i) {
        clock.AdvanceMs(1);
        ASSERT_EQ(airbrush.ContinueStroke(&rig.canvas, &rig.context, &p, 0), 0u);
    }
    ASSERT_GT(airbrush.GetDabCount(), 10);
    // Taken while the stroke is still open; this test never ends it, so no closing dab can move
    // the generators on.
    u32 s1 = airbrush.randomState[0], s2 = airbrush.randomState[1];
    char args[200];
    std::snprintf(args, sizeof args, "%.17g, %u, %u", f64(airbrush.GetDabSize(0.9f)) / 2.0, s1, s2);
    // The alphas are thrown away; the model runs only to advance its generator. Both words must
    // match, and 0 is printed if no count up to 399 gets there.
    std::string code = kImportSprayModels + "r, s1, s2 = " + args
        + "\nd = Draws(0, 0)\n"
          "for k in range(1, 400):\n"
          "    spray_alphas(96, 96, 44.5, 50.0, r, 0.9, 0.5, 0.25, falloff_table(), d)\n"
          "    if (d.s1, d.s2) == (s1, s2):\n"
          "        print(k); break\n"
          "else:\n"
          "    print(0)\n";
    auto found = paint_test::Numbers(RunPythonCode(code));
    ASSERT_EQ(found.size(), 1u);
    // Here the numbers must be equal, the dab from BeginStroke included: a dab that left out part
    // of its ellipse would draw fewer values and put the generators out of step.
    EXPECT_EQ(found[0], f64(airbrush.GetDabCount())) << "the dabs did not each spray a whole ellipse";
    for (i32 y = 0; y < 96; ++y)
        for (i32 x = 0; x < 96; ++x) {
            CPaintCell c = rig.CellAt(x, y);
            ASSERT_EQ(c.thickness, u16(x * 7));
            ASSERT_EQ(c.wetness, u16(y * 300));
        }
    // The spray darkened the grey under the pen, not the far corner.
    EXPECT_NE(rig.CellAt(44, 50).colour, 0xFF808080u);
    EXPECT_EQ(rig.CellAt(5, 5).colour, 0xFF808080u);
    SetToolBackbone(nullptr);
}
