// The brush head: the falloff table against Python's math, the tip sampler
// against a NumPy model of overlapping windows, the load's smoothing and the
// pick-up's reach; the falloff's whole weights against its entries.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "Document/Cells/CPaintCellNav.h"
#include "Vorlik/Core/RoundFloat.h"
#include "support/Oracles.h"
#include "support/ProbeTool.h"
#include "support/ShellCommands.h"
#include "support/document/StrokeRig.h"

namespace {
// Reading stops at the first token that is not a number, so an error text from Python gives a
// short list, which the callers' size checks catch.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> values;
    std::istringstream in(text);
    for (double v; in >> v;)
        values.push_back(v);
    return values;
}
}

TEST(BrushHead, FalloffTableFollowsTheGaussianOfPythonsMath)
{
    SKIP_IF_MISSING(MissingPython());
    CToolBase::BuildFalloffTable();
    // Entry k belongs to the squared distance k, hence the square root. The Gaussian is shifted
    // and scaled to be 1 at the centre and 0 at 99.995. For k = 2500 the distance is 50, g is
    // about 0.3453 and f0 about 0.0142, which gives about 0.336. The 10000 in the script has to
    // agree with kFalloffEntries.
    std::string out = RunPythonCode("import math\n"
                                    "g = lambda x: math.exp(-0.5 * (3.5 * x / 120.0) ** 2)\n"
                                    "f0 = g(99.995)\n"
                                    "print('\\n'.join(repr((g(math.sqrt(k)) - f0) / (1 - f0)) for k in range(10000)))\n");
    std::vector<double> expected = Numbers(out);
    ASSERT_EQ(expected.size(), size_t(kFalloffEntries));
    for (i32 k = 0; k < kFalloffEntries; ++k)
        ASSERT_NEAR(FalloffTable[k], expected[k], 1e-6) << k;
    EXPECT_EQ(FalloffTable[0], 1.0f);
    // The square root of 9999 lies just below 99.995, so the last entry stays a hair above zero.
    EXPECT_GT(FalloffTable[9999], 0.0f);
}

// The weights the grain range widens by, looked up whole, against the
// conversion of each entry they stand in for, over the whole table.
TEST(BrushHead, FalloffWeightsAreTheTablesEntriesRoundedOn256)
{
    CToolBase::BuildFalloffTable();
    for (i32 k = 0; k < kFalloffEntries; ++k)
        ASSERT_EQ(i32(FalloffWeights[k]), RoundFloatToInt(256.0f * FalloffTable[k])) << k;
    EXPECT_EQ(FalloffWeights[0], 256);
    // The last entry is positive, but 256 times it is still far below one half and rounds to 0.
    EXPECT_EQ(FalloffWeights[9999], 0);
}

TEST(BrushHead, TipSamplerMatchesAnOverlapModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    ProbeTool tool;
    // A fixed seed repeats the same profile and cases on each run, so a failure can be reproduced.
    std::mt19937 random(17);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    f32 profile[kHeadEntries];
    std::string profileText;
    for (f32& p : profile) {
        p = unit(random);
        std::ostringstream s;
        // Nine significant digits are enough to bring a float back exactly, so Python starts from
        // the same v and width as the sampler.
        s.precision(9);
        s << p;
        profileText += (profileText.empty() ? "" : ",") + s.str();
    }
    // Wide heads interpolate, narrow ones average a window, clipped at the
    // ends of the head.
    std::vector<std::pair<f32, f32>> cases = { { 0.0f, 200.0f }, { 1.0f, 200.0f }, { 1.0f, 10.0f }, { 0.0f, 10.0f },
        { 0.5f, 1.0f }, { 1.0f, 0.5f }, { 0.999f, 71.0f } };
    // Widths run from 0.3 to about 300, so the division by the width never meets zero and both
    // ways of sampling get cases.
    for (int i = 0; i < 40; ++i)
        cases.push_back({ unit(random), 0.3f + unit(random) * 300.0f });
    std::string caseText;
    for (const auto& c : cases) {
        std::ostringstream s;
        s.precision(9);
        s << c.first << "," << c.second;
        caseText += (caseText.empty() ? "" : ";") + s.str();
    }
    // R is how many head entries one cell of the stroke spans. Up to 1.7 the model interpolates
    // between two entries in steps of 1/256; width 71 gives 1.69 and just falls on that side.
    // Above it, the model sums the overlap of each entry with the window but divides by the full
    // R, so a window cut off at an end loses weight: v = 0 and width 10 give R = 12, a window of 0
    // to 6, and six entries divided by 12. The script's 119 and 120 are tied to kHeadEntries.
    std::string out = RunPythonCode(
        "import sys, math\nimport numpy as np\n"
        "p = np.array([float(x) for x in sys.argv[1].split(',')], dtype=np.float64)\n"
        "idx = np.arange(120, dtype=np.float64)\n"
        "for case in sys.argv[2].split(';'):\n"
        "    v, w = (np.float32(x) for x in case.split(','))\n"
        "    a = np.float32(v * np.float32(119)); R = np.float32(np.float32(120) / w)\n"
        "    if R <= np.float32(1.7):\n"
        "        x = float(np.float32((a - np.float32(0.5)) * np.float32(256)))\n"
        "        k = int(math.floor(x + 0.5)) if x > 0 else int(math.ceil(x - 0.5))\n"
        "        if k < 0: r = p[0]\n"
        "        elif k >= 119 * 256: r = p[119]\n"
        "        else: i, f = k // 256, (k % 256) / 255.0; r = p[i] + (p[i + 1] - p[i]) * f\n"
        "    else:\n"
        "        lo = max(float(a) - float(R) / 2, 0.0); hi = min(float(a) + float(R) / 2, 120.0)\n"
        "        overlap = np.clip(np.minimum(idx + 1, hi) - np.maximum(idx, lo), 0, 1)\n"
        "        r = float(np.dot(overlap, p)) / float(R)\n"
        "    print(repr(float(r)))\n",
        { profileText, caseText });
    std::vector<double> expected = Numbers(out);
    ASSERT_EQ(expected.size(), cases.size()) << out;
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(tool.SampleTipProfile(profile, cases[i].first, cases[i].second), expected[i],
            1e-5 * (1.0 + std::fabs(expected[i])))
            << "v " << cases[i].first << " width " << cases[i].second;
    // At v = 0 the half-entry shift makes the position negative, so it is held at the first entry.
    EXPECT_EQ(tool.SampleTipProfile(profile, 0.0f, 200.0f), profile[0]);
    // At v = 1 the position is (119 - 0.5) * 256 = 30336, which is entry 118 and a remainder of
    // 128. The remainder is divided by 255, not 256, so the result lies slightly past the middle.
    EXPECT_FLOAT_EQ(tool.SampleTipProfile(profile, 1.0f, 200.0f),
        profile[118] + (profile[119] - profile[118]) * 128.0f / 255.0f);

    // The pair sampler adds the window to what its outputs held.
    for (i32 i = 0; i < kHeadEntries; ++i)
        tool.tip[i] = { profile[i], 1.0f - profile[i] };
    // Both have to start at 0, or the old values would be part of the sums.
    f32 coverage = 0.0f, pickUp = 0.0f;
    tool.SampleTipPair(&coverage, &pickUp, 0.4f, 12.0f);
    EXPECT_NEAR(coverage, tool.SampleTipProfile(profile, 0.4f, 12.0f), 1e-6);
    // The two profiles add up to 1 in each entry, so the sums do as well, provided the window is
    // whole. Here its centre is 47.6 and its length 10, well clear of both ends.
    EXPECT_NEAR(coverage + pickUp, 1.0f, 1e-5);
}

TEST(BrushHead, LoadSamplerMixesTheWindowAndTheTwoHeads)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    ProbeTool tool;
    std::string cur, prev, tip;
    for (i32 i = 0; i < kHeadEntries; ++i) {
        CLoadCell c;
        // Red rises by 2 per entry here and falls by 2 in the previous head. Both ramps stay
        // within 0 to 255, so no channel spills into the next.
        c.colour = 0xFF000000u | u32(2 * i) << 16 | u32(i) << 8 | u32(200 - i);
        c.thickness = u32(10 + i);
        c.gloss = u32(i);
        tool.currentHead.load[i] = c;
        CLoadCell p;
        p.colour = 0xFF000000u | u32(255 - 2 * i) << 16 | u32(40) << 8 | u32(i);
        p.thickness = u32(300 - i);
        p.gloss = 100;
        tool.previousHead.load[i] = p;
        // The coverage repeats every seven entries, so a window that is off by an entry shows up
        // in the result.
        tool.tip[i] = { f32(i % 7) / 6.0f, 0.0f };
        cur += std::to_string(2 * i) + ",";
        prev += std::to_string(255 - 2 * i) + ",";
        tip += std::to_string(f32(i % 7) / 6.0f) + ",";
    }
    // This sampler changes method at R = 1, not 1.7: width 119 gives about 1.008 and still
    // averages, while 200 and 400 interpolate.
    const struct {
        f32 u, v, w;
    } cases[] = { { 0.25f, 0.5f, 10.0f }, { 1.0f, 0.03f, 7.5f }, { 0.0f, 0.97f, 30.0f }, { 0.6f, 0.5f, 119.0f },
        { 0.6f, 0.31f, 200.0f }, { 0.1f, 1.0f, 400.0f } };
    std::string caseText;
    for (const auto& c : cases)
        caseText += std::to_string(c.u) + "," + std::to_string(c.v) + "," + std::to_string(c.w) + ";";
    // When averaging, the colour is divided by the weight actually inside the head but the
    // coverage by the full R, so at an end only the coverage drops. A u of 1 means the current
    // head, 0 the previous. In the first case the window is 53.5 to 65.5, the red averages are 118
    // and 137, and 118 + 19 * 0.75 rounds to 132. When interpolating, each blend rounds down, and
    // the limit 30463 is 119 * 256 - 1, which keeps entry i + 1 inside the head.
    std::string out = RunPythonCode(
        "import sys, math\nimport numpy as np\n"
        "cur, prev, tip = (np.array([float(x) for x in a.strip(',').split(',')]) for a in sys.argv[1:4])\n"
        "idx = np.arange(120.0)\n"
        "near = lambda x: int(math.floor(x + 0.5)) if x > 0 else int(math.ceil(x - 0.5))\n"
        "for case in sys.argv[4].strip(';').split(';'):\n"
        "    u, v, w = (float(x) for x in case.split(','))\n"
        "    a = v * 119; R = 120 / w\n"
        "    if R > 1:\n"
        "        lo, hi = max(a - R / 2, 0), min(a + R / 2, 120)\n"
        "        wt = np.clip(np.minimum(idx + 1, hi) - np.maximum(idx, lo), 0, 1)\n"
        "        c, p = np.dot(wt, cur) / wt.sum(), np.dot(wt, prev) / wt.sum()\n"
        "        red = near(c + (p - c) * (1 - u)); cov = np.dot(wt, tip) / R\n"
        "    else:\n"
        "        k = min(max(near((a - 0.5) * 256), 0), 30463); i, f = k // 256, k % 256\n"
        "        g = min(max(near(255 * u), 0), 255)\n"
        "        top = prev[i] + math.floor((prev[i + 1] - prev[i]) * f / 256)\n"
        "        bot = cur[i] + math.floor((cur[i + 1] - cur[i]) * f / 256)\n"
        "        red = int(top + math.floor((bot - top) * g / 256)); cov = tip[i] + (tip[i + 1] - tip[i]) * f / 255\n"
        "    print(red, repr(float(cov)))\n",
        { cur, prev, tip, caseText });
    std::istringstream in(out);
    for (const auto& c : cases) {
        int red = -1;
        double coverage = -1;
        ASSERT_TRUE(bool(in >> red >> coverage)) << out;
        CPaintCell cell {};
        f32 got = 0.0f;
        tool.SampleLoad(&cell, &got, c.u, c.v, c.w);
        // Red may be one step off, which leaves room for different rounding in the blends.
        EXPECT_NEAR(i32((cell.colour >> 16) & 255), red, 1) << c.u << " " << c.v << " " << c.w;
        EXPECT_NEAR(got, coverage, 1e-4) << c.u << " " << c.v << " " << c.w;
        EXPECT_EQ(cell.colour >> 24, 255u);
    }
}

TEST(BrushHead, SmoothingSpreadsALonePaintedEntry)
{
    ProbeTool tool;
    CLoadCell painted;
    painted.colour = 0xFF204080;
    painted.thickness = 0x00640005; // reserve 100, amount 5
    painted.gloss = 90;
    painted.valueLevel = 33;
    tool.currentHead.load[50] = painted;
    tool.SmoothLoad();
    const CLoadCell* load = tool.currentHead.load;
    EXPECT_EQ(load[50].gloss, 90u);
    EXPECT_EQ(load[50].valueLevel, 33u);
    EXPECT_EQ(load[50].thickness >> 16, 100u);
    // Each direct neighbour takes over gloss and value level in full but only half of the reserve,
    // 100 becoming 50.
    for (i32 i : { 49, 51 }) {
        EXPECT_EQ(load[i].gloss, 90u) << i;
        EXPECT_EQ(load[i].valueLevel, 33u) << i;
        EXPECT_EQ(load[i].thickness >> 16, 50u) << i;
        // Thickness is not smoothed; the colour takes half the weight.
        EXPECT_EQ(load[i].thickness & 0xFFFF, 0u) << i;
        EXPECT_EQ(load[i].colour & 0x00FFFFFF, 0x204080u) << i;
    }
    // Entries 48 and 52 stay empty: one pass reaches one entry to each side and must not spread
    // what it has just spread.
    for (i32 i : { 0, 48, 52, 119 })
        EXPECT_EQ(load[i].gloss, 0u) << i;
    // Entry 0 never counts as holding paint for its neighbour.
    ProbeTool edge;
    edge.currentHead.load[0] = painted;
    edge.SmoothLoad();
    EXPECT_EQ(edge.currentHead.load[1].gloss, 0u);
}

TEST(BrushHead, PickUpReachesOnlyAHeadLongerThanACell)
{
    StrokeRig rig(32, 32);
    ProbeTool tool;
    // This head is half a cell long, so the pick-up must leave before it reads an entry.
    tool.currentHead.end0 = { 10.0f, 10.0f };
    tool.currentHead.end1 = { 10.5f, 10.0f };
    tool.PickUpPaint(&rig.canvas, &rig.context);
    EXPECT_EQ(tool.pickedCells + tool.pickedNulls, 0);

    // A head from inside the canvas to past its right edge: the points off
    // the canvas get null, the others a mixed cell, each entry once.
    tool.currentHead.end0 = { 1.0f, 5.0f };
    tool.currentHead.end1 = { 61.0f, 5.0f };
    tool.PickUpPaint(&rig.canvas, &rig.context);
    // x = 1 + i / 2 reaches 31 (width - 1) at i = 60.
    EXPECT_EQ(tool.pickedCells, 60);
    // Entries 60 to 119 lie at x = 31 to 60.5 and count as off the canvas, the last column
    // included. Together with the 60 cells that makes 120, one result per entry.
    EXPECT_EQ(tool.pickedNulls, 60);
    // Reading never makes tiles.
    EXPECT_EQ(rig.CellAt(1, 5).colour, 0u);
    tool.mirrored = 1;
    tool.PickUpPaint(&rig.canvas, &rig.context);
    // Mirrored, the pick-up has to finish on entry 0, so this checks the order and not the counts.
    EXPECT_EQ(tool.lastPickedIndex, 0);
}
