// The paint roller: size, tip and load against the formulas and Python, its
// reserve kept to 16 bits, its settings block, a stroke that carries its
// load on, and a run of painted cells against a NumPy model.
#include <gtest/gtest.h>

#include <memory>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CPaintRoller.h"
#include "Tools/ToolRegistry.h"
#include "support/ManualClock.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/ToolFixtures.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/StrokeRig.h"

using paint_test::Rows;

namespace {
// Scripts that start with this prefix take F, np, roller_tip and roller_cell from WetModels, found
// through the source tree's tests/Tools/Paint folder.
const std::string kImportRollerModels = std::string("import sys\nsys.path.insert(0, '") + VELMORA_SOURCE_DIR
    + "/tests/Tools/Paint')\nfrom WetModels import *\n";

// Makes a pen sample at full tilt value with the pen flag set; members not assigned here keep the
// defaults of CStrokePoint.
CStrokePoint RollerPen(f32 x, f32 y, f32 pressure = 1.0f)
{
    CStrokePoint p;
    p.position = { x, y };
    p.pressure = pressure;
    p.tilt = 1.0f;
    p.penFlag = 1;
    return p;
}
}

// The size setting maps 0..1 linearly onto dabs of 3 to 400, and each size is tried at three
// pressures that must all agree.
TEST(Roller, DabSizeIgnoresPressure)
{
    CPaintRoller roller;
    for (f32 size : { 0.0f, 0.25f, 0.5f, 1.0f })
        for (f32 p : { 0.0f, 0.3f, 1.0f }) {
            roller.size = size;
            EXPECT_NEAR(roller.GetDabSize(p), 3.0f + 397.0f * size, 1e-4) << size << " " << p;
        }
    // 400 is the dab size at setting 1, so this is the spacing of the largest roller.
    EXPECT_NEAR(roller.GetSpacing(400.0f), 51.0f, 1e-5);
    EXPECT_EQ(roller.GetHeadDepth(), 0.2f);
    EXPECT_TRUE(roller.IsCleanable());
    EXPECT_EQ(roller.PicksUpPaint(), 1u);
}

// Coverage is 0 at both ends and high in the middle, while pick-up runs the other way. The fixed
// figures come before the skip so that they are checked even where Python or NumPy is absent.
TEST(Roller, TipFollowsTheBiasCurves)
{
    CPaintRoller roller;
    EXPECT_NEAR(roller.tip[0].coverage, 0.0f, 1e-6);
    EXPECT_NEAR(roller.tip[60].coverage, 0.9594f, 1e-4);
    EXPECT_NEAR(roller.tip[0].pickUp, 1.0f, 1e-6);
    EXPECT_NEAR(roller.tip[60].pickUp, 0.0603f, 1e-4);
    EXPECT_NEAR(roller.tip[119].coverage, 0.0f, 1e-6);
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    auto rows = Rows(RunPythonCode(kImportRollerModels
        + "for c, p in roller_tip(): print(repr(float(c)), repr(float(p)))\n"));
    ASSERT_EQ(rows.size(), 120u);
    for (i32 i = 0; i < kHeadEntries; ++i) {
        EXPECT_NEAR(roller.tip[i].coverage, rows[i][0], 1e-6) << i;
        EXPECT_NEAR(roller.tip[i].pickUp, rows[i][1], 1e-6) << i;
    }
}

TEST(Roller, ReserveIsKeptToSixteenBits)
{
    RecordingBackbone backbone;
    SetToolBackbone(&backbone);
    // At size 0, halving the factor cuts the reserve to about a quarter, 9550 to 2388. Sizes 2 and
    // 10 lie far outside the normal range and must end at 0 rather than wrap round in the 16 bits
    // the reserve has.
    const struct {
        f32 size, factor;
        i32 reserve;
    } cases[] = { { 0.0f, 0.5f, 2388 }, { 0.5f, 0.5f, 1552 }, { 2.0f, 0.5f, 0 }, { 10.0f, 1.0f, 0 },
        { 0.0f, 1.0f, 9550 } };
    for (const auto& c : cases) {
        CPaintRoller roller;
        // A loaded block may bring size 0, below what SetSize allows.
        roller.size = c.size;
        roller.loadFactor = c.factor;
        EXPECT_EQ(roller.LoadReserve(), c.reserve) << c.size;
        // Loading must give every entry the same reserve. It sits in the upper 16 bits of
        // thickness; the lower 16 hold the paint ready to be laid.
        roller.LoadBrush();
        for (const CLoadCell& entry : roller.currentHead.load)
            ASSERT_EQ(i32(entry.thickness >> 16), c.reserve) << c.size;
    }
    SetToolBackbone(nullptr);
}

// Python works out the stipple separately with 32-bit masks standing in for unsigned overflow. For
// entry 0 the sums are 214013 and 0x9E3779B9, both ending in bits 01, so the exclusive or gives 0;
// entry 1 gives 1.
TEST(Roller, LoadingTwiceThickensTheColourOverAStipple)
{
    SKIP_IF_MISSING(MissingPython());
    // The stipple: the two generators from state (0, 0), low two bits.
    auto want = paint_test::Numbers(RunPythonCode("s1 = s2 = 0\n"
                                                  "for n in range(120):\n"
                                                  "  s1 = ((s1 & 0xFFFF) * 36969 + (s1 >> 16) + 214013) & 0xFFFFFFFF\n"
                                                  "  s2 = ((s2 & 0xFFFF) * 18000 + (s2 >> 16) + 0x9E3779B9) & 0xFFFFFFFF\n"
                                                  "  print((s1 ^ s2) & 3)\n"));
    ASSERT_EQ(want.size(), 120u);
    RecordingBackbone backbone;
    backbone.colour = 0xFF8040C0u;
    backbone.colourValue = 0.6f;
    SetToolBackbone(&backbone);
    CPaintRoller roller;
    roller.LoadBrush();
    // These three figures pin the start of the sequence by hand, apart from the Python run.
    EXPECT_EQ(roller.currentHead.load[0].thickness & 0xFFFF, 0u);
    EXPECT_EQ(roller.currentHead.load[1].thickness & 0xFFFF, 1u);
    EXPECT_EQ(roller.currentHead.load[2].thickness & 0xFFFF, 0u);
    for (i32 i = 0; i < kHeadEntries; ++i) {
        const CLoadCell& e = roller.currentHead.load[i];
        ASSERT_EQ(f64(e.thickness & 0xFFFF), want[size_t(i)]) << i;
        // The first load keeps the backbone's colour but with alpha 0x32, which is 50. The level
        // two lines down is 0.6 * 255 = 153.
        ASSERT_EQ(e.colour, 0x328040C0u) << i;
        ASSERT_EQ(e.gloss, 250u);
        ASSERT_EQ(e.valueLevel, 153u);
    }
    // A second load on top of the first must raise the alpha above 50, while the stipple in the
    // lower half stays within 0..3 instead of adding up.
    roller.LoadBrush();
    for (const CLoadCell& e : roller.currentHead.load) {
        ASSERT_GT(PixelAlpha(e.colour), 50u);
        ASSERT_LE(e.thickness & 0xFFFF, 3u);
    }
    SetToolBackbone(nullptr);
}

TEST(Roller, SettingsRoundTripAndOddValuesAreRefused)
{
    CPaintRoller from;
    from.loadFactor = 0.8f;
    from.secondSetting = 0.125f;
    from.SetSize(0.7f);
    // The tool made by id belongs to the caller, so a unique_ptr takes it at once.
    std::unique_ptr<CPaintRoller> into(static_cast<CPaintRoller*>(MakeTool(kToolRoller)));
    ASSERT_EQ(paint_test::SaveAndLoad(from, *into), eSuccess);
    EXPECT_EQ(into->loadFactor, 0.8f);
    EXPECT_EQ(into->secondSetting, 0.125f);
    EXPECT_EQ(into->GetReloadOnColour(), false);

    SKIP_IF_MISSING(MissingPython());
    // The own part stores secondSetting first and loadFactor after it, the same order as the
    // fields here. The last case has 6 bytes: the second float would need 8, so the load factor
    // keeps its earlier value.
    struct Case {
        const char* own;
        f32 second, factor;
    };
    // Own parts packed by Python: each float only while it lies inside the
    // part, non-finite values refused, the rest clamped to 0..1.
    const Case cases[] = { { "'<ff', 0.25, 0.75", 0.25f, 0.75f }, { "'<f', 0.25", 0.25f, 0.9f },
        { "'<ff', float('nan'), 7.0", 0.3f, 1.0f }, { "'<ff', -2.0, float('inf')", 0.0f, 0.9f },
        { "'<fH', 0.4, 7", 0.4f, 0.9f } };
    for (const Case& c : cases) {
        // Builds a whole settings block: two header words, the second of them 24, the byte count
        // of the common part (six 4-byte fields), then the common part, the own part's length and
        // the own part. It travels as hex because the script's output is handled as text.
        std::string code = "import struct, sys\nown = struct.pack(" + std::string(c.own)
            + ")\ncommon = struct.pack('<ifIifI', 1, 0.5, 0, 0, 0.25, 0)\n"
              "sys.stdout.write((struct.pack('<iI', 4915, 24) + common + struct.pack('<I', len(own)) + own).hex())\n";
        std::string hex = RunPythonCode(code);
        std::vector<u8> bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(u8(std::stoi(hex.substr(i, 2), nullptr, 16)));
        // The starting values 0.3 and 0.9 differ from the class default of 0.5, so a refused value
        // can be told apart from one that was reset.
        CPaintRoller roller;
        roller.secondSetting = 0.3f;
        roller.loadFactor = 0.9f;
        vCMemFile stream;
        tool_fixtures::FillStream(stream, bytes);
        EXPECT_EQ(roller.LoadSettings(&stream), eSuccess) << c.own;
        EXPECT_EQ(roller.secondSetting, c.second) << c.own;
        EXPECT_EQ(roller.loadFactor, c.factor) << c.own;
        // Loading must stop at the end of the block even when the own part has bytes left over,
        // such as the 2 after the float in the last case.
        EXPECT_EQ(stream.GetPosition(), i64(bytes.size())) << c.own;
    }
}

TEST(Roller, ResetKeepsItsOwnDefaults)
{
    CPaintRoller roller;
    EXPECT_EQ(roller.GetPressureResponse(), 0.25f);
    EXPECT_FALSE(roller.GetReloadOnColour());
    // Each setting is first moved off its default, so that the checks after the message prove the
    // reset wrote it. The roller's own pressure response of 0.25 must come back as well.
    roller.loadFactor = 0.1f;
    roller.secondSetting = 0.9f;
    roller.SetReloadOnColour(true);
    roller.SetPressureResponse(0.9f);
    roller.HandleMessage(kResetToolMessage, nullptr, 0, 1);
    EXPECT_EQ(roller.loadFactor, 0.5f);
    EXPECT_EQ(roller.secondSetting, 0.5f);
    EXPECT_FALSE(roller.GetReloadOnColour());
    EXPECT_EQ(roller.GetPressureResponse(), 0.25f);
}

TEST(Roller, AStrokeCarriesItsReserveAndPaintsThinly)
{
    RecordingBackbone backbone;
    backbone.colour = 0xFF3070B0u;
    SetToolBackbone(&backbone);
    ManualClock clock;
    // The nested loops give the paper a repeating but uneven grain: each step right adds 37 and
    // each step down 91, wrapped to a byte.
    StrokeRig rig(256, 256, 64, 64, 256);
    for (i32 y = 0; y < 64; ++y)
        for (i32 x = 0; x < 64; ++x)
            rig.paper.Row8(y)[x] = u8((x * 37 + y * 91) & 255);
    CPaintRoller roller;
    // Size 0.2 makes a dab of 3 + 397 * 0.2 = 82.4, small enough to leave the cell at y = 20, 108
    // rows above the stroke, untouched.
    roller.SetSize(0.2f);
    CStrokePoint p = RollerPen(40, 128);
    ASSERT_EQ(roller.BeginStroke(&rig.canvas, &rig.context, &p), 0u);
    // Read after the size is set, since the reserve depends on it; it is what the load is compared
    // with once the stroke is over.
    i32 reserve = roller.LoadReserve();
    // Forty steps of 4 cells carry the roller from x = 40 to 200 along y = 128, with the clock
    // moved 20 ms before each one. The cell examined later, x = 120, is halfway.
    for (int i = 1; i <= 40; ++i) {
        clock.AdvanceMs(20);
        p = RollerPen(40.0f + 4.0f * f32(i), 128.0f);
        ASSERT_EQ(roller.ContinueStroke(&rig.canvas, &rig.context, &p, 1), 0u);
    }
    ASSERT_EQ(roller.EndStroke(&rig.canvas, &rig.context, &p), 0u);
    // Makes sure the reserve below has been carried through a good number of dabs and is not just
    // the first load.
    ASSERT_GT(roller.GetDabCount(), 10);
    // Smoothing keeps an even reserve even; only entry 0, which never
    // counts as holding paint, takes half its neighbour's.
    for (i32 i = 1; i < kHeadEntries; ++i)
        ASSERT_EQ(i32(roller.currentHead.load[i].thickness >> 16), reserve) << i;
    // Thin paint: a translucent coat, wetness left as it was.
    CPaintCell mid = rig.CellAt(120, 128);
    EXPECT_GT(PixelAlpha(mid.colour), 0u);
    EXPECT_LT(PixelAlpha(mid.colour), 255u);
    EXPECT_EQ(mid.wetness, 0);
    EXPECT_EQ(rig.CellAt(120, 20).colour, 0u);
    SetToolBackbone(nullptr);
}

// Checks PaintCell alone on 2000 seeded cases. Starting thickness is often 0 or 65534, near the
// ends of 16 bits, where adding paint could wrap. The mirrored case is passed to the model as 1 -
// v.
TEST(Roller, CellRunFollowsANumPyModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    std::string code = kImportRollerModels
        + "rng = np.random.default_rng(106)\n"
          "tip = [c for c, p in roller_tip()]\n"
          "for n in range(2000):\n"
          "    mir = int(rng.integers(2)); i = int(rng.integers(0, 119)); u = F(rng.random())\n"
          "    e = int(rng.choice([256, rng.integers(0, 257)])); la = int(rng.integers(0, 256))\n"
          "    lt = int(rng.integers(0, 4))\n"
          "    pl, ph, cl, ch = (int(x) for x in rng.integers(-40, 300, 4))\n"
          "    if n % 7 == 0: ph, ch = pl, cl\n"
          "    gr = int(rng.integers(-60, 320)); th = int(rng.choice([0, 65534, rng.integers(0, 65536)]))\n"
          "    v = F((i + 0.5) / 119); vs = F(1) - v if mir else v\n"
          "    th2, al = roller_cell(tip, la, lt, e, u, vs, pl, ph, cl, ch, gr, th)\n"
          "    ins = [mir, i, u, e, la, lt, pl, ph, cl, ch, gr, th]\n"
          "    print(' '.join(repr(float(x)) for x in ins + [th2, al]))\n";
    auto rows = Rows(RunPythonCode(code));
    ASSERT_EQ(rows.size(), 2000u);
    // One roller serves all cases, so the mirroring, both loads and both heads have to be set anew
    // in each pass.
    CPaintRoller roller;
    int inexact = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 14u);
        roller.mirrored = u32(r[0]);
        // Both heads get the same load in every entry, so blending between heads or neighbouring
        // entries cannot change it, and only the tip's coverage varies with the position.
        for (i32 i = 0; i < kHeadEntries; ++i) {
            CLoadCell entry;
            entry.colour = PixelWithAlpha(0x00A05020u, u32(r[4]));
            // Packs the stipple of 0..3 into the lower half and a reserve of 1552 into the upper
            // half, the figure LoadReserve gives for size 0.5 and factor 0.5.
            entry.thickness = u32(r[5]) | (1552u << 16);
            entry.gloss = 250;
            entry.valueLevel = 40;
            roller.currentHead.load[i] = roller.previousHead.load[i] = entry;
        }
        // Pressure is fixed at 1 on both heads and is not among the model's inputs.
        paint_test::SetHeads(roller, 1.0f, 1.0f, i32(r[6]), i32(r[7]), i32(r[8]), i32(r[9]), kDabOrdinary);
        CPaintCell cell {};
        cell.thickness = u16(r[11]);
        cell.wetness = 1234;
        CFloatPoint uv { f32(r[2]), f32((r[1] + 0.5) / 119.0) };
        roller.PaintCell(&cell, i32(r[10]), &uv, 240.0f, i32(r[3]));
        // The wetness must come through exactly, whatever the cell receives.
        ASSERT_EQ(cell.wetness, 1234);
        ASSERT_NEAR(cell.thickness, r[12], 3.0) << "case " << (&r - &rows[0]);
        ASSERT_NEAR(PixelAlpha(cell.colour), r[13], 2.0) << "case " << (&r - &rows[0]);
        if (PixelAlpha(cell.colour) != 0) {
            ASSERT_EQ(cell.gloss, 250);
        }
        // Counts a case if either value differs at all. The tolerances above allow single cases to
        // drift by 3 and 2, and the limit of 10 in 2000 keeps that drift rare.
        inexact += cell.thickness != r[12] || PixelAlpha(cell.colour) != r[13];
    }
    EXPECT_LE(inexact, 10);
}
