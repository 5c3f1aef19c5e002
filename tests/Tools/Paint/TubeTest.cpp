// The paint tube: its size curve and tip against Python, the bead at the
// head's centre and ends, and a run of painted cells against a NumPy model.
#include <gtest/gtest.h>

#include <cmath>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CTubeNew.h"
#include "Tools/ToolRegistry.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/ManualClock.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/StrokeRig.h"

using paint_test::Rows;

namespace {
const std::string kImportTubeModels = std::string("import sys\nsys.path.insert(0, '") + VELMORA_SOURCE_DIR
    + "/tests/Tools/Paint')\nfrom WetModels import *\n";
}

TEST(Tube, DabSizeAndTipEnds)
{
    CTubeNew tube;
    const struct {
        f32 size, pressure, dab;
    } sizes[] = { { 1.0f, 1.0f, 75.0f }, { 1.0f, 0.0f, 32.4f }, { 0.5f, 1.0f, 39.5f } };
    for (const auto& c : sizes) {
        tube.SetSize(c.size);
        EXPECT_NEAR(tube.GetDabSize(c.pressure), c.dab, 1e-4) << c.size << " " << c.pressure;
    }
    // At size 0.5 the ramp is one entry: only the two ends are bare.
    tube.SetSize(0.5f);
    EXPECT_EQ(tube.tip[0].coverage, 0.0f);
    EXPECT_EQ(tube.tip[119].coverage, 0.0f);
    for (i32 i = 1; i < 119; ++i)
        ASSERT_EQ(tube.tip[i].coverage, 1.0f) << i;
    EXPECT_EQ(tube.GetMinSize(), 4.0f);
    EXPECT_EQ(tube.GetMaxSize(), 75.0f);
    EXPECT_NEAR(tube.GetSpacing(40.0f), 6.6f, 1e-5);
}

TEST(Tube, SizeTipAndBeadFollowPython)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    std::string code = kImportTubeModels
        + "for s in (0.1, 0.3, 0.5, 0.8, 1.0):\n"
          "    print(' '.join(repr(float(x)) for x in tube_tip(s)))\n"
          "    print(' '.join(repr(float(tube_size(s, p))) for p in (0.0, 0.25, 0.5, 0.9, 1.0)))\n"
          "print(' '.join(repr(float(x)) for x in tube_bead()))\n"
          "print(' '.join(repr(math.sqrt(3600 - (i - 60) ** 2) / 60) for i in range(120)))\n";
    auto rows = Rows(RunPythonCode(code));
    ASSERT_EQ(rows.size(), 12u);
    CTubeNew tube;
    size_t row = 0;
    for (f32 s : { 0.1f, 0.3f, 0.5f, 0.8f, 1.0f }) {
        tube.SetSize(s);
        for (i32 i = 0; i < kHeadEntries; ++i)
            ASSERT_NEAR(tube.tip[i].coverage, rows[row][i], 1e-6) << s << " " << i;
        ++row;
        size_t k = 0;
        for (f32 p : { 0.0f, 0.25f, 0.5f, 0.9f, 1.0f })
            EXPECT_NEAR(tube.GetDabSize(p), rows[row][k++], 1e-4) << s << " " << p;
        ++row;
    }
    for (i32 i = 0; i < kHeadEntries; ++i) {
        ASSERT_NEAR(tube.bead[i], rows[10][i], 1e-7) << i;
        ASSERT_NEAR(tube.tip[i].pickUp, rows[11][i], 1e-6) << i;
    }
}

TEST(Tube, BeadStandsAtTheCentreAndHidesTheGrainAtTheEnds)
{
    RecordingBackbone backbone;
    backbone.colour = 0xFF2050A0u;
    backbone.colourValue = 0.5f;
    SetToolBackbone(&backbone);
    CTubeNew tube;
    tube.SetSize(1.0f);
    tube.LoadBrush();
    for (i32 i = 0; i < kHeadEntries; ++i)
        tube.previousHead.load[i] = tube.currentHead.load[i];
    struct Case {
        f32 v;
        i32 low, high, grain;
        u16 thickness, wetness;
    };
    // The centre on flat paper; then the ends, where the bead is 0, over a
    // grain range the cell's grain lies below, above and inside; last, grain
    // above the range counts as its top: 100 + 512 - 200 under the bead.
    const Case cases[] = { { 0.5f, 0, 0, 0, 510, 65535 }, { 0.0f, 100, 200, 50, 0, 7 }, { 1.0f, 100, 200, 250, 0, 7 },
        { 0.0f, 100, 200, 150, 0, 7 }, { 0.5f, 100, 200, 300, (412 * 255) >> 8, 65535 } };
    for (const Case& c : cases) {
        paint_test::SetHeads(tube, 1.0f, 1.0f, c.low, c.high, c.low, c.high, kDabOrdinary);
        CPaintCell cell {};
        cell.wetness = 7;
        CFloatPoint uv { 0.5f, c.v };
        tube.PaintCell(&cell, c.grain, &uv, 240.0f, 256);
        EXPECT_EQ(cell.thickness, c.thickness) << c.v << " " << c.grain;
        EXPECT_EQ(cell.wetness, c.wetness) << c.v << " " << c.grain;
        if (c.v == 0.5f) {
            EXPECT_EQ(cell.colour, 0xFF2050A0u);
            EXPECT_EQ(cell.gloss, 250);
            EXPECT_EQ(cell.valueLevel, 128);
        }
    }
    SetToolBackbone(nullptr);
}

TEST(Tube, CellRunFollowsANumPyModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    std::string code = kImportTubeModels
        + "rng = np.random.default_rng(105)\n"
          "tip = tube_tip(1.0); bead = tube_bead()\n"
          "for n in range(2000):\n"
          "    mir = int(rng.integers(2)); i = int(rng.integers(0, 119)); u = F(rng.random())\n"
          "    e = int(rng.choice([256, rng.integers(0, 257)])); la = int(rng.choice([255, rng.integers(0, 256)]))\n"
          "    p0 = F(rng.random()); p1 = F(rng.random())\n"
          "    pl, ph, cl, ch = (int(x) for x in rng.integers(-40, 300, 4))\n"
          "    gr = int(rng.integers(-60, 320)); th = int(rng.choice([0, rng.integers(0, 65536)]))\n"
          "    wet = int(rng.integers(0, 65536))\n"
          "    v = F((i + 0.5) / 119); vs = F(1) - v if mir else v\n"
          "    th2, wet2, cov = tube_cell(tip, bead, la, e, u, vs, p0, p1, pl, ph, cl, ch, gr, th, wet)\n"
          "    ins = [mir, i, u, e, la, p0, p1, pl, ph, cl, ch, gr, th, wet]\n"
          "    print(' '.join(repr(float(x)) for x in ins + [th2, wet2, cov]))\n";
    auto rows = Rows(RunPythonCode(code));
    ASSERT_EQ(rows.size(), 2000u);
    RecordingBackbone backbone;
    SetToolBackbone(&backbone);
    CTubeNew tube;
    tube.SetSize(1.0f);
    int inexact = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 17u);
        tube.mirrored = u32(r[0]);
        for (i32 i = 0; i < kHeadEntries; ++i) {
            CLoadCell entry;
            entry.colour = PixelWithAlpha(0x00336699u, u32(r[4]));
            entry.thickness = 5;
            tube.currentHead.load[i] = tube.previousHead.load[i] = entry;
        }
        paint_test::SetHeads(tube, f32(r[5]), f32(r[6]), i32(r[7]), i32(r[8]), i32(r[9]), i32(r[10]), kDabOrdinary);
        CPaintCell cell {};
        cell.thickness = u16(r[12]);
        cell.wetness = u16(r[13]);
        CFloatPoint uv { f32(r[2]), f32((r[1] + 0.5) / 119.0) };
        tube.PaintCell(&cell, i32(r[11]), &uv, 240.0f, i32(r[3]));
        const double got[] = { double(cell.thickness), double(cell.wetness), double(PixelAlpha(cell.colour)) };
        bool exact = true;
        for (int k = 0; k < 3; ++k) {
            // One unit of coverage may round the other way in single precision.
            ASSERT_NEAR(got[k], r[14 + k], k == 1 ? 0.0 : 2.0) << "field " << k << " case " << (&r - &rows[0]);
            exact = exact && got[k] == r[14 + k];
        }
        inexact += !exact;
    }
    EXPECT_LE(inexact, 10);
    SetToolBackbone(nullptr);
}

// A straight full-pressure line on flat paper: across it the relief is the
// bead's raised cosine, highest on the middle row and bare at the edges,
// laid wet wherever the bead stands more than 10 units high.
TEST(Tube, LineCrossSectionIsTheBead)
{
    RecordingBackbone backbone;
    backbone.colour = 0xFF804020u;
    SetToolBackbone(&backbone);
    ManualClock clock;
    StrokeRig rig(200, 128, 16, 16, 0);
    CTubeNew tube;
    tube.SetSize(0.5f);
    auto pen = [](f32 x) {
        CStrokePoint p;
        p.position = { x, 64.0f };
        p.pressure = 1.0f;
        p.tilt = 1.0f;
        p.penFlag = 1;
        return p;
    };
    CStrokePoint p = pen(20.0f);
    ASSERT_EQ(tube.BeginStroke(&rig.canvas, &rig.context, &p), 0u);
    for (int i = 1; i <= 40; ++i) {
        clock.AdvanceMs(20);
        p = pen(20.0f + 4.0f * f32(i));
        ASSERT_EQ(tube.ContinueStroke(&rig.canvas, &rig.context, &p, 1), 0u);
    }
    ASSERT_EQ(tube.EndStroke(&rig.canvas, &rig.context, &p), 0u);
    // The head is 39.5 cells wide: rows 45 to 83 lie under it at x = 100.
    const f32 w = tube.GetDabSize(1.0f);
    i32 peak = 0;
    for (i32 y = 40; y <= 88; ++y) {
        CPaintCell c = rig.CellAt(100, y);
        f32 v = (f32(y) - (64.0f - w / 2.0f)) / w;
        if (v < 0.0f || v > 1.0f) {
            EXPECT_EQ(c.thickness, 0) << y;
            continue;
        }
        // The bead at v, allowing a row's worth of its slope and a unit for
        // a second pass over a shared quad edge.
        f32 bead = 512.0f * f32(0.5 - 0.5 * std::cos(2.0 * M_PI * f64(v)));
        f32 slope = 512.0f * f32(M_PI) / w;
        EXPECT_NEAR(f32(c.thickness), bead * 255.0f / 256.0f, slope + 2.0f) << y;
        EXPECT_EQ(c.wetness, bead > 10.0f + slope ? 65535 : c.wetness) << y;
        peak = std::max<i32>(peak, c.thickness);
    }
    EXPECT_GE(peak, 505);
    EXPECT_LE(peak, 512);
    SetToolBackbone(nullptr);
}
