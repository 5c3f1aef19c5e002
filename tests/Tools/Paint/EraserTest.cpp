// The eraser: size curve and tip against Python, every cell against a NumPy
// model of relief scraped before coverage, taps as discs, its settings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CEraserNew.h"
#include "Tools/ToolRegistry.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/StrokePlayer.h"
#include "support/document/RecordingBackbone.h"

using paint_test::Rows;

namespace {
// Prelude for the Python scripts below. The tests directory goes to the front of sys.path so that
// PaintModels is found there, and the star import brings in the helpers the scripts use without
// defining them, such as F, gauss and nearest.
const std::string kImportEraserModels = std::string("import sys\nsys.path.insert(0, '") + VELMORA_SOURCE_DIR
    + "/tests/Tools/Paint')\nfrom PaintModels import *\n";
// Works in double precision by default, or in single precision when dt is F. Softness bends a bell
// centred on entry 60. At soft 0, k is 1 and the quotient becomes ga / ga, a flat 1; at soft 1, k
// is 0.5 and the bell comes through unchanged.
const char* const kEraserTip = "def eraser_tip(soft, dt=float):\n"
                               "    out = []\n"
                               "    for i in range(120):\n"
                               "        if dt is float:\n"
                               "            ga = math.exp(-(3.5 * (i - 60) / 60) ** 2 / 2); k = 1 - 0.5 * soft\n"
                               "            out.append(ga / ((1 / k - 2) * (1 - ga) + 1))\n"
                               "        else:\n"
                               "            ga = gauss(F(i - 60) / F(60)); k = F(1) - F(0.5) * F(soft)\n"
                               "            out.append(ga / ((F(1) / k - F(2)) * (F(1) - ga) + F(1)))\n"
                               "    return out\n";
}

// Python prints, for each softness, one row with the whole tip and then nine one-number rows for
// the dab size. The C++ loops use one running row index, so their nesting must match the script's.
TEST(Eraser, SizeAndTipFollowTheFormulas)
{
    SKIP_IF_MISSING(MissingPython());
    std::string code = "import math\n" + kImportEraserModels + kEraserTip
        + "for s in (0.0, 0.5, 0.8, 1.0):\n"
          "    s = float(F(s))\n"
          "    print(' '.join(repr(x) for x in eraser_tip(s)))\n"
          "    for z in (0.0, 0.5, 1.0):\n"
          "        for p in (0.0, 0.6, 1.0):\n"
          "            z, p = float(F(z)), float(F(p))\n"
          "            k = 1 - ((1 - s) / 1.4) * math.sqrt(1 - p * p)\n"
          "            print(1.0 + 99.0 * (0.01 + z) * k)\n";
    auto expected = Rows(RunPythonCode(code));
    ASSERT_EQ(expected.size(), 4u * 10u);
    size_t row = 0;
    // The script rounds the same values through F first, so both sides start from identical
    // single-precision inputs.
    for (f32 soft : { 0.0f, 0.5f, 0.8f, 1.0f }) {
        CEraserNew eraser;
        eraser.SetProperty(kPropertySoftness, soft);
        const auto& tip = expected[row++];
        ASSERT_EQ(tip.size(), size_t(kHeadEntries));
        for (i32 i = 0; i < kHeadEntries; ++i) {
            // The tolerance covers single precision here against double precision in the script.
            EXPECT_NEAR(eraser.tip[i].coverage, tip[i], 1e-5) << soft << " " << i;
            EXPECT_EQ(eraser.tip[i].pickUp, 0.0f);
        }
        for (f32 z : { 0.0f, 0.5f, 1.0f })
            for (f32 p : { 0.0f, 0.6f, 1.0f }) {
                eraser.size = z;
                EXPECT_NEAR(eraser.GetDabSize(p), expected[row++][0], 1e-4) << soft << " " << z << " " << p;
            }
    }
    CEraserNew eraser;
    // A new eraser has size 0.5 and softness 0.5. Full pressure makes k = 1, so 1 + 99 * 0.51 =
    // 51.49; at zero pressure k = 1 - 0.5 / 1.4 = 0.642857, which gives 33.458.
    EXPECT_NEAR(eraser.GetDabSize(1.0f), 51.49f, 1e-4);
    EXPECT_NEAR(eraser.GetDabSize(0.0f), 33.458f, 1e-3);
}

TEST(Eraser, ReliefGoesBeforeCoverage)
{
    // A flat head (softness 0) under an ordinary dab, edge 256: the amount
    // is nearest(pu^2 * 256 / 240 * (T + 280)).
    struct Case {
        f32 pressure;
        u16 thickness;
        u16 wantThickness;
        // What is left of the amount once the relief is used up; it comes off alpha, wetness,
        // gloss and value level alike.
        i32 alphaDrop;
    };
    // At pressure 0.5 and thickness 100 the amount is nearest(0.25 * 256 / 240 * 380) = 101: 100
    // removes the relief and 1 reaches the alpha. At thickness 200 it is 128, so 72 of relief
    // remains and nothing else changes. The first case gives 299, more than a channel holds, so it
    // also checks the floor at 0.
    const Case cases[] = { { 1.0f, 0, 0, 299 }, { 0.5f, 0, 0, 75 }, { 0.5f, 100, 0, 1 }, { 0.5f, 200, 72, 0 },
        { 0.0f, 0, 0, 0 } };
    for (const Case& c : cases) {
        CEraserNew eraser;
        eraser.SetProperty(kPropertySoftness, 0.0f);
        // Both heads get the same pressure, so interpolating between them along the dab yields
        // that pressure exactly.
        paint_test::SetHeads(eraser, c.pressure, c.pressure, 0, 0, 0, 0, kDabOrdinary);
        CPaintCell cell {};
        cell.colour = 0xFF123456u;
        cell.thickness = c.thickness;
        cell.wetness = 200;
        cell.gloss = 200;
        // Lower than the other channels, so that the drop of 75 takes it to 0 while wetness and
        // gloss still have 125 left.
        cell.valueLevel = 40;
        CFloatPoint uv { 0.5f, 0.5f };
        eraser.PaintCell(&cell, 0, &uv, 240.0f, 256);
        i32 drop = c.alphaDrop;
        EXPECT_EQ(cell.thickness, c.wantThickness) << c.pressure << " " << c.thickness;
        EXPECT_EQ(i32(PixelAlpha(cell.colour)), std::max(0, 255 - drop)) << c.pressure << " " << c.thickness;
        EXPECT_EQ(cell.colour & 0xFFFFFFu, 0x123456u);
        EXPECT_EQ(i32(cell.wetness), std::max(0, 200 - drop));
        EXPECT_EQ(i32(cell.gloss), std::max(0, 200 - drop));
        EXPECT_EQ(i32(cell.valueLevel), std::max(0, 40 - drop));
    }
}

// The script draws the cases itself and prints 14 inputs followed by 5 results per row, so the
// inputs reach the C++ side with the answers they belong to.
TEST(Eraser, CellsFollowANumPyModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // Kind 4 is a round dab: the profile is read by distance r from the centre, is 0 beyond r = 1,
    // and fades in the last 2 / wd before the rim. With wd 80 and r 0.99 the fade is 80 * 0.01 *
    // 0.5 = 0.4. Kinds 0 to 3 scale the profile down where the product of two gauss terms falls
    // below 0.3, and kind -1 uses it as it is. Thickness mixes zero, small and full-range values
    // so that relief both survives and runs out.
    std::string code = "import math\n" + kImportEraserModels + kEraserTip
        + "rng = np.random.default_rng(26)\n"
          "def cell(soft, mir, kind, u, v, wd, e, p0, p1, al, wet, th, gl, lv):\n"
          "    tip = eraser_tip(soft, F)\n"
          "    u = F(u); v = F(v); wd = F(wd)\n"
          "    pa = sample_profile(tip, F(1) - v if mir else v, wd)\n"
          "    if kind == 4:\n"
          "        du = F(2) * (u - F(0.5)); dv = F(2) * (v - F(0.5)); d2 = du * du + dv * dv\n"
          "        if d2 > 1: pa = F(0)\n"
          "        else:\n"
          "            r = F(np.sqrt(d2)); pa = sample_profile(tip, F(0.5) - F(0.5) * r, wd)\n"
          "            if F(2) / wd > F(1) - r: pa = wd * (F(1) - r) * F(0.5) * pa\n"
          "    elif kind in (0, 1, 2, 3):\n"
          "        sh = gauss(v - F(0.5)) * (gauss(F(1) - u) if kind in (0, 3) else gauss(u))\n"
          "        pa = F(0) if sh <= 0 else (pa * sh / F(0.3) if sh < F(0.3) else pa)\n"
          "    pu = F(p0) + (F(p1) - F(p0)) * u\n"
          "    n = nearest(pu * pu * pa * F(e) / F(240) * F(th + 280))\n"
          "    t2 = th - min(th, n)\n"
          "    if t2 == 0:\n"
          "        x = n - th; al = max(0, al - x); wet = max(0, wet - x); gl = max(0, gl - x); lv = max(0, lv - x)\n"
          "    return t2, al, wet, gl, lv\n"
          "for n in range(3000):\n"
          "    soft = F(rng.choice([0.0, 0.5, 1.0])); mir = int(rng.integers(2)); kind = int(rng.integers(-1, 5))\n"
          "    u = F(rng.random()); v = F(rng.random()); wd = F(rng.choice([80.0, 240.0, 1000.0]))\n"
          "    e = int(rng.choice([256, rng.integers(0, 257)])); p0 = F(rng.random()); p1 = F(rng.random())\n"
          "    al = int(rng.integers(0, 256)); wet = int(rng.integers(0, 65536))\n"
          "    th = int(rng.choice([0, rng.integers(0, 400), rng.integers(0, 65536)]))\n"
          "    gl = int(rng.integers(0, 256)); lv = int(rng.integers(0, 256))\n"
          "    ins = [soft, mir, kind, u, v, wd, e, p0, p1, al, wet, th, gl, lv]\n"
          "    print(' '.join(repr(float(x)) for x in ins + list(cell(*ins))))\n";
    auto rows = Rows(RunPythonCode(code));
    ASSERT_EQ(rows.size(), 3000u);
    int inexact = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 19u);
        CEraserNew eraser;
        // Columns 0 to 13 follow the script's ins list; columns 14 to 18 hold its results.
        eraser.SetProperty(kPropertySoftness, f32(r[0]));
        eraser.mirrored = u32(r[1]);
        paint_test::SetHeads(eraser, f32(r[7]), f32(r[8]), 0, 0, 0, 0, i32(r[2]));
        CPaintCell cell {};
        cell.colour = PixelWithAlpha(0x00A0B0C0u, u32(r[9]));
        cell.wetness = u16(r[10]);
        cell.thickness = u16(r[11]);
        cell.gloss = u8(r[12]);
        cell.valueLevel = u8(r[13]);
        CFloatPoint uv { f32(r[3]), f32(r[4]) };
        // The model has no counterpart for the 77, so the result must not depend on it.
        eraser.PaintCell(&cell, 77, &uv, f32(r[5]), i32(r[6]));
        // Same order as the values cell() returns, because the loop below pairs them by position.
        const double got[] = { double(cell.thickness), double(PixelAlpha(cell.colour)), double(cell.wetness),
            double(cell.gloss), double(cell.valueLevel) };
        bool exact = true;
        for (int k = 0; k < 5; ++k) {
            // Single-precision exp may differ by an ulp between NumPy and the
            // C library, which can move the amount by one.
            ASSERT_NEAR(got[k], r[14 + k], 1.0) << "field " << k << " case " << (&r - &rows[0]);
            exact = exact && got[k] == r[14 + k];
        }
        // Counts cases, not fields: a case with several fields off by one adds one.
        inexact += !exact;
        EXPECT_EQ(cell.colour & 0xFFFFFFu, 0xA0B0C0u);
    }
    // Keeps the tolerance of one from hiding a steady bias, since at most 3 of the 3000 cases may
    // use it.
    EXPECT_LE(inexact, 3);
}

TEST(Eraser, TapErasesADiscAndKeepsColourChannels)
{
    RegisterTools();
    RecordingBackbone backbone;
    SetToolBackbone(&backbone);
    StrokePlayer player;
    ASSERT_TRUE(player.Load("tap")) << player.error;
    auto rig = player.MakeRig();
    const i32 w = rig->map.rect.right;
    const i32 h = rig->map.rect.bottom;
    for (i32 y = 0; y < h; ++y) {
        // The cursor is placed once per row and NextCell then steps along it.
        rig->cells.MoveTo(0, y);
        for (i32 x = 0; x < w; ++x) {
            CPaintCell* c = rig->cells.NextCell(false);
            ASSERT_TRUE(c);
            CPaintCell v {};
            // Alpha starts at 255 everywhere, so any lower value later marks a cell the eraser
            // reached. Thickness stays 0, which leaves no relief to absorb the amount first.
            v.colour = 0xFF000000u | u32(x * 2 + y * 3) << 8 | u32(y);
            v.wetness = 400;
            v.gloss = 220;
            *c = v;
        }
    }
    ManualClock clock;
    CEraserNew eraser;
    ASSERT_EQ(player.Play(eraser, *rig, clock), 0u);
    // The file taps three times along y = 60; each tap's erased cells form
    // a round disc about its point, no wider than the widest dab.
    for (f64 cx : { 60.0, 120.0, 180.0 }) {
        // The taps are 60 cells apart, so the windows of less than 30 cells either side never
        // share a cell. The widest reach allowed below, 51.49 / 2 + 1.5 = 27.2, still fits inside.
        std::vector<std::pair<i32, i32>> touched;
        f64 sx = 0, sy = 0;
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x)
                if (std::fabs(x - cx) < 30.0 && PixelAlpha(rig->CellAt(x, y).colour) != 255) {
                    touched.push_back({ x, y });
                    sx += x;
                    sy += y;
                }
        // Stops before the centroid division if little or nothing was erased.
        ASSERT_GT(touched.size(), 20u) << cx;
        sx /= f64(touched.size());
        sy /= f64(touched.size());
        EXPECT_NEAR(sx, cx, 1.5);
        EXPECT_NEAR(sy, 60.0, 1.5);
        f64 reach = 0;
        for (auto [x, y] : touched)
            reach = std::max(reach, std::hypot(x - sx, y - sy));
        EXPECT_LE(reach, eraser.GetDabSize(1.0f) / 2.0 + 1.5) << cx;
        // A filled disc covers about pi * reach^2 cells; a ring or a streak with the same reach
        // would cover far fewer. For a reach of 20 the count must lie within 314 of 1257.
        EXPECT_NEAR(f64(touched.size()), M_PI * reach * reach, 0.25 * M_PI * reach * reach) << cx;
    }
    // Unhooks the local backbone before it goes out of scope.
    SetToolBackbone(nullptr);
}

TEST(Eraser, SettingsRoundTripClampAndStayInsideTheirPart)
{
    RegisterTools();
    CEraserNew from;
    from.size = 0.3f;
    from.SetProperty(kPropertySoftness, 0.2f);
    // MakeTool finds the eraser through the registry, hence RegisterTools first; the unique_ptr
    // owns the result.
    std::unique_ptr<CEraserNew> into(static_cast<CEraserNew*>(MakeTool(kToolEraser)));
    ASSERT_TRUE(into);
    ASSERT_EQ(paint_test::SaveAndLoad(from, *into), eSuccess);
    EXPECT_EQ(into->softness, 0.2f);
    // Loading must rebuild the tip as well as restore the softness number.
    for (i32 i = 0; i < kHeadEntries; ++i)
        EXPECT_EQ(into->tip[i].coverage, from.tip[i].coverage) << i;

    CEraserNew e;
    // Entry 30 lies halfway up the bell's side, about 0.45 at softness 0.5 and 1 at softness 0.
    // The centre entry is 1 at every softness and would show no change.
    f32 middle = e.tip[30].coverage;
    e.SetProperty(kPropertySoftness, 0.0f);
    EXPECT_NE(e.tip[30].coverage, middle);
    e.SetProperty(kPropertySoftness, 7.0f);
    EXPECT_EQ(e.softness, 1.0f);
    // NaN leaves the 1.0 that the clamp has just set.
    e.SetProperty(kPropertySoftness, NAN);
    EXPECT_EQ(e.softness, 1.0f);
    // Finite values are clamped, so -2 becomes 0, but an infinity falls back to the default 0.5.
    // With length 0 nothing is read and the default stays.
    for (auto [value, length, want] : { std::tuple { 0.7f, 4, 0.7f }, { -INFINITY, 4, 0.5f }, { 0.7f, 0, 0.5f },
             { -2.0f, 4, 0.0f } }) {
        vCMemFile file;
        file.SeekToStart();
        file.WriteFloat(value);
        // A second float past the eraser's own part: reading it would move the position beyond
        // length.
        file.WriteFloat(0.9f);
        file.SeekToStart();
        CEraserNew q;
        EXPECT_EQ(q.LoadOwnSettings(&file, length), eSuccess);
        EXPECT_EQ(q.softness, want) << length;
        EXPECT_EQ(file.GetPosition(), i64(length));
    }
}
