// The chalk: size and tip against Python, a run of painted cells and the
// speckle generators against a NumPy model, and strokes that repeat their
// speckle for the same stroke count.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CChalkNew.h"
#include "Tools/ToolRegistry.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/StrokePlayer.h"
#include "support/document/RecordingBackbone.h"

using paint_test::Rows;

namespace {
// Opening lines for the Python models. The star import supplies the names the scripts use without
// defining them: np, F, nearest and shape_edge.
const std::string kImportChalkModels = std::string("import sys\nsys.path.insert(0, '") + VELMORA_SOURCE_DIR
    + "/tests/Tools/Paint')\nfrom PaintModels import *\n";
}

TEST(Chalk, SizeAndTipFollowTheFormulas)
{
    SKIP_IF_MISSING(MissingPython());
    // Prints one row of 120 tip values, then nine rows with one size each. The tip is a parabola,
    // 0 at entry 0 and 0.9025 at entry 60. The size grows with pressure p and setting z: z = 0.5
    // gives 31.5 at p = 0 and 38.75 at p = 1, while z = 0 gives 2.5 at any pressure.
    std::string code = "import math\n"
                       "print(' '.join(repr(0.9025 - (0.95 * (i - 60) / 60) ** 2) for i in range(120)))\n"
                       "for z in (0.0, 0.5, 1.0):\n"
                       "  for p in (0.0, 0.5, 1.0):\n"
                       "    print(2.5 + 72.5 * (10 * (1 - math.sqrt(1 - p * p)) + 40) * z / 50)\n";
    auto expected = Rows(RunPythonCode(code));
    ASSERT_EQ(expected.size(), 10u);
    CChalkNew chalk;
    for (i32 i = 0; i < kHeadEntries; ++i) {
        EXPECT_NEAR(chalk.tip[i].coverage, expected[0][i], 1e-5) << i;
        // The chalk's tip takes up no paint at any entry.
        EXPECT_EQ(chalk.tip[i].pickUp, 0.0f);
    }
    // Row 0 was the tip; the sizes follow in the order of these loops, setting outside and
    // pressure inside.
    size_t row = 1;
    for (f32 z : { 0.0f, 0.5f, 1.0f })
        for (f32 p : { 0.0f, 0.5f, 1.0f }) {
            chalk.size = z;
            EXPECT_NEAR(chalk.GetDabSize(p), expected[row++][0], 1e-4) << z << " " << p;
        }
}

// Two 32-bit generators step together and the speckle is the low 16 bits of their exclusive or.
// The stroke count seeds the first, the second starts at 0. From seed 0 the first step gives
// 0x343FD and 0x9E3779B9, whose low halves combine to 0x3A44, or 14916.
TEST(Chalk, SpeckleGeneratorsStartFromTheStrokeCount)
{
    SKIP_IF_MISSING(MissingPython());
    std::string out = RunPythonCode("for s1 in (0, 1, 7, 4000000000):\n"
                                    "  s2 = 0\n"
                                    "  for n in range(5):\n"
                                    "    s1 = (36969 * (s1 & 0xFFFF) + (s1 >> 16) + 214013) & 0xFFFFFFFF\n"
                                    "    s2 = (18000 * (s2 & 0xFFFF) + (s2 >> 16) + 0x9E3779B9) & 0xFFFFFFFF\n"
                                    "    print((s1 ^ s2) & 0xFFFF)\n");
    auto want = paint_test::Numbers(out);
    ASSERT_EQ(want.size(), 20u);
    size_t k = 0;
    // The last seed is above the signed 32-bit range, so the state must be handled as unsigned.
    for (u32 seed : { 0u, 1u, 7u, 4000000000u }) {
        CChalkNew chalk;
        chalk.randomState[0] = seed;
        chalk.randomState[1] = 0;
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(f64(chalk.NextSpeckle()), want[k++]) << seed << " " << n;
    }
    CChalkNew a;
    // No state is set here, so this also fixes that a new chalk starts as if seeded with 0.
    EXPECT_EQ(a.NextSpeckle(), 14916u);
    CChalkNew b;
    b.randomState[0] = 1;
    EXPECT_EQ(b.NextSpeckle(), 44511u);
}

TEST(Chalk, CellRunFollowsANumPyModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // One chalk paints a run of cells in order, so the generators carry
    // from cell to cell and only advance where chalk lands.
    std::string code = kImportChalkModels
        + "rng = np.random.default_rng(115)\n"
          "s1, s2 = 5, 0\n"
          "for n in range(3000):\n"
          "    mir = int(rng.integers(2)); kind = int(rng.integers(-1, 5)); i = int(rng.integers(0, 119))\n"
          "    u = F(rng.random()); e = int(rng.choice([256, rng.integers(0, 257)]))\n"
          "    p0 = F(rng.choice([0.0, rng.random()])); p1 = F(rng.choice([0.0, rng.random()]))\n"
          "    pl, ph, cl, ch = (int(x) for x in rng.integers(-40, 300, 4))\n"
          "    if n % 5 == 0: ph, ch = pl, cl\n"
          "    gr = int(rng.integers(-60, 320)); ca = int(rng.integers(0, 256)); cv = F(rng.random())\n"
          "    wet = int(rng.integers(0, 65536)); th = int(rng.integers(0, 65536))\n"
          "    j = 118 - i if mir else i\n"
          "    xj = F(0.95) * F(j - 60) / F(60); pa = F(0.9025) - xj * xj\n"
          "    v = F((i + 0.5) / 119)\n"
          "    pa = shape_edge(pa, kind, u, v)\n"
          "    cov = nearest(F(ca) * pa * F(e)) >> 8\n"
          "    sm = nearest(F(256) * F(u))\n"
          "    glo = pl + (((cl - pl) * sm) >> 8); ghi = ph + (((ch - ph) * sm) >> 8)\n"
          "    if ghi == glo: depth = F(-0.05)\n"
          "    else:\n"
          "        g = min(max(gr, glo), ghi) if ghi > glo else gr\n"
          "        depth = F(0.95) - F(g - glo) / F(ghi - glo)\n"
          "    pu = F(p0) + (F(p1) - F(p0)) * F(u)\n"
          "    w2 = wet - ((wet * cov) >> 8)\n"
          "    t = min(F(1), pu * F(0.8) * pa); d = min(F(1), F(0.2) * pu + F(0.2))\n"
          "    al = max(F(0), d - depth + t) * pu * F(cov) / d\n"
          "    aa = nearest(al); aa = 255 if aa > 254 else aa\n"
          "    gl, lv = 0, 0\n"
          "    if aa != 0:\n"
          "        s1 = (36969 * (s1 & 0xFFFF) + (s1 >> 16) + 214013) & 0xFFFFFFFF\n"
          "        s2 = (18000 * (s2 & 0xFFFF) + (s2 >> 16) + 0x9E3779B9) & 0xFFFFFFFF\n"
          "        r = (s1 ^ s2) & 0xFFFF\n"
          "        gl = (aa * r) >> 16; lv = nearest(cv * F(r)) >> 8\n"
          "    t2 = th - nearest(F(th) * t)\n"
          "    ins = [mir, kind, i, u, e, p0, p1, pl, ph, cl, ch, gr, ca, cv, wet, th]\n"
          "    print(' '.join(repr(float(x)) for x in ins + [w2, t2, aa, gl, lv, s1, s2]))\n";
    auto rows = Rows(RunPythonCode(code));
    ASSERT_EQ(rows.size(), 3000u);
    RecordingBackbone backbone;
    // The tool reads its colour through this global pointer to a local object, so it is cleared
    // again at the end of the test.
    SetToolBackbone(&backbone);
    CChalkNew chalk;
    // The model starts from the pair (5, 0); the second state is already 0 in a new chalk.
    chalk.randomState[0] = 5;
    int inexact = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 23u);
        chalk.mirrored = u32(r[0]);
        // The grain limits go in as previous low and high, then current low and high, matching the
        // model's pl, ph, cl, ch.
        paint_test::SetHeads(chalk, f32(r[5]), f32(r[6]), i32(r[7]), i32(r[8]), i32(r[9]), i32(r[10]), i32(r[1]));
        // The chalk's strength is the alpha of the backbone's colour, so it is set anew for each
        // case.
        backbone.colour = PixelWithAlpha(0x00708090u, u32(r[12]));
        backbone.colourValue = f32(r[13]);
        // The cell is new for each row; only the chalk's generators carry over.
        CPaintCell cell {};
        cell.wetness = u16(r[14]);
        cell.thickness = u16(r[15]);
        // Aims at the middle of tip entry i, so that rounding cannot tip the lookup into a
        // neighbour: entry 60 is 60.5 / 119.
        CFloatPoint uv { f32(r[3]), f32((r[2] + 0.5) / 119.0) };
        chalk.PaintCell(&cell, i32(r[11]), &uv, 240.0f, i32(r[4]));
        // An alpha one off the model (single-precision exp) would also
        // move the generators; the run then stops matching, which fails.
        const double got[] = { double(cell.wetness), double(cell.thickness), double(PixelAlpha(cell.colour)),
            double(cell.gloss), double(cell.valueLevel), double(chalk.randomState[0]), double(chalk.randomState[1]) };
        bool exact = true;
        for (int k = 0; k < 7; ++k) {
            // Thickness, alpha and gloss may be one off, as they hang on rounded floating-point
            // results. Wetness, value level and both generator states must match exactly.
            ASSERT_NEAR(got[k], r[16 + k], (k == 1 || k == 2) ? 1.0 : (k == 3 ? 1.0 : 0.0))
                << "field " << k << " case " << (&r - &rows[0]);
            exact = exact && got[k] == r[16 + k];
        }
        // Counts rows with any difference at all, so the tolerance of one above cannot hide a
        // steady offset.
        inexact += !exact;
        // Gloss is (alpha * r) >> 16 with r below 65536, so it cannot exceed the alpha: 200 with r
        // = 32768 gives 100.
        EXPECT_LE(cell.gloss, PixelAlpha(cell.colour));
        // nearest(value × r) >> 8 with r below 65536 stays under 256 × value.
        EXPECT_LE(f64(cell.valueLevel), 256.0 * r[13]);
    }
    EXPECT_LE(inexact, 3);
    SetToolBackbone(nullptr);
}

// Plays one recorded stroke three times and compares the gloss of all cells. Gloss is the alpha
// scaled by the speckle, so it shows the random sequence directly.
TEST(Chalk, SameStrokeCountSameSpeckle)
{
    RecordingBackbone backbone;
    SetToolBackbone(&backbone);
    StrokePlayer player;
    ASSERT_TRUE(player.Load("scurve")) << player.error;
    std::vector<u8> speckle[3];
    for (int run = 0; run < 3; ++run) {
        // Canvas, clock and chalk are all new in each run, so nothing but the starting state can
        // make the runs differ.
        auto rig = player.MakeRig();
        ManualClock clock;
        CChalkNew chalk;
        // The third run starts as a chalk does after nine strokes: the
        // engine leaves the random state at (9, 0).
        if (run == 2) {
            // The count and the generator are set separately, so that both stand as they would at
            // the tenth stroke.
            chalk.SetStrokeCount(9);
            chalk.randomState[0] = 9;
        }
        ASSERT_EQ(player.Play(chalk, *rig, clock), 0u);
        for (i32 y = 0; y < rig->map.rect.bottom; ++y)
            for (i32 x = 0; x < rig->map.rect.right; ++x)
                speckle[run].push_back(rig->CellAt(x, y).gloss);
    }
    EXPECT_TRUE(speckle[0] == speckle[1]);
    // Guards against the trivial pass: if the speckle were constant or blank, the first two runs
    // would agree as well.
    EXPECT_FALSE(speckle[0] == speckle[2]);
    SetToolBackbone(nullptr);
}
