// The crayon: size and tip against Python, every painted cell against a
// NumPy model, the load's reuse and pick-up, and its settings block.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CCrayonNew.h"
#include "Tools/ToolRegistry.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/document/RecordingBackbone.h"

using paint_test::Rows;

namespace {
// Lets the scripts find PaintModels in the source tree; the cell model below takes np, F, nearest
// and shape_edge from it.
const std::string kImportCrayonModels = std::string("import sys\nsys.path.insert(0, '") + VELMORA_SOURCE_DIR
    + "/tests/Tools/Paint')\nfrom PaintModels import *\n";
}

// Beside the size and the coverage curve, the crayon's tip has a pick-up curve that depends on the
// size setting. Pick-up is 1 at entry 0, where coverage is 0, and falls to about 0.07 at entry 60
// for setting 0.
TEST(Crayon, SizeAndTipFollowTheFormulas)
{
    SKIP_IF_MISSING(MissingPython());
    // For each setting Python prints five rows: coverage, pick-up and three dab sizes. The setting
    // is capped at 1 only inside k, so 2.0 has the pick-up curve of 1.0 but a larger dab, 147.5 at
    // full pressure.
    std::string code = "import math, struct\n"
                       "F = lambda x: struct.unpack('f', struct.pack('f', x))[0]\n"
                       "for z in (0.0, 0.5, 1.0, 2.0):\n"
                       "  z = F(z); k = 0.12 * min(z, 1) + 0.84; a = []; b = []\n"
                       "  for i in range(120):\n"
                       "    x = 0.95 * (i - 60) / 60; s = 0.9025 - x * x\n"
                       "    a.append(s); b.append(1 - 0.95 * s / ((1 / k - 2) * (1 - s) + 1))\n"
                       "  print(' '.join(map(repr, a))); print(' '.join(map(repr, b)))\n"
                       "  for p in (0.0, 0.5, 1.0):\n"
                       "    print(2.5 + 72.5 * (10 * (1 - math.sqrt(1 - p * p)) + 40) * z / 50)\n";
    auto expected = Rows(RunPythonCode(code));
    ASSERT_EQ(expected.size(), 4u * 5u);
    size_t row = 0;
    for (f32 z : { 0.0f, 0.5f, 1.0f, 2.0f }) {
        CCrayonNew crayon;
        crayon.size = z;
        // The pick-up curve is worked out from the size and stored, so it must be rebuilt once the
        // field has changed.
        crayon.RebuildTip();
        const auto& a = expected[row++];
        const auto& b = expected[row++];
        for (i32 i = 0; i < kHeadEntries; ++i) {
            EXPECT_NEAR(crayon.tip[i].coverage, a[i], 1e-5) << z << " " << i;
            EXPECT_NEAR(crayon.tip[i].pickUp, b[i], 1e-5) << z << " " << i;
        }
        for (f32 p : { 0.0f, 0.5f, 1.0f })
            EXPECT_NEAR(crayon.GetDabSize(p), expected[row++][0], 1e-4) << z << " " << p;
    }
    // An untouched crayon has the sizes of setting 0.5: 2.5 + 72.5 * 0.5 = 38.75 at full pressure,
    // and 2.5 + 72.5 * 40 * 0.5 / 50 = 31.5 at none.
    CCrayonNew crayon;
    EXPECT_NEAR(crayon.GetDabSize(1.0f), 38.75f, 1e-5);
    EXPECT_NEAR(crayon.GetDabSize(0.0f), 31.5f, 1e-5);
}

// Unlike a run with carried state, each row here gets its own crayon, so cases are independent and
// a mismatch in one does not spread to the next.
TEST(Crayon, CellsFollowANumPyModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // Rows hold 16 inputs, then wetness, thickness and alpha. Pressure works squared, as q. The
    // model answers alpha 0 for q = 0 before it divides, because at contrast 1 the divisor d = 0.2
    // * (1 - gc) + 0.2 * q would be 0 as well. The alpha is capped at 230 + 25 * gc, so only full
    // contrast can reach 255.
    std::string code = kImportCrayonModels
        + "rng = np.random.default_rng(114)\n"
          "def cell(gc, mir, kind, i, u, e, p0, p1, pl, ph, cl, ch, gr, la, wet, th):\n"
          "    x = F(0.95) * F(i - 60) / F(60); tip = None\n"
          "    j = 118 - i if mir else i\n"
          "    xj = F(0.95) * F(j - 60) / F(60); pa = F(0.9025) - xj * xj\n"
          "    v = F((i + 0.5) / 119)\n"
          "    pa = shape_edge(pa, kind, u, v)\n"
          "    cov = nearest(F(la) * F(e) * pa) >> 8\n"
          "    sm = nearest(F(256) * F(u))\n"
          "    glo = pl + (((cl - pl) * sm) >> 8); ghi = ph + (((ch - ph) * sm) >> 8)\n"
          "    if ghi == glo: depth = F(-0.05)\n"
          "    else:\n"
          "        g = min(max(gr, glo), ghi) if ghi > glo else gr\n"
          "        depth = F(0.95) - F(g - glo) / F(ghi - glo)\n"
          "    pu = F(p0) + (F(p1) - F(p0)) * F(u); q = pu * pu\n"
          "    wet = wet - ((wet * cov) >> 8)\n"
          "    t = min(F(1), q * F(0.8) * pa)\n"
          "    d = F(0.2) * (F(1) - gc) + F(0.2) * q\n"
          "    al = F(0) if q == 0 else max(F(0), d - depth + t) * q * F(cov) / d\n"
          "    al = min(al, F(230) + F(25) * gc)\n"
          "    a = nearest(al)\n"
          "    th = th - nearest(F(th) * t)\n"
          "    return wet, th, a\n"
          "for n in range(3000):\n"
          "    gc = F(rng.choice([0.0, 0.5, 1.0])); mir = int(rng.integers(2)); kind = int(rng.integers(-1, 5))\n"
          "    i = int(rng.integers(0, 119)); u = F(rng.random()); e = int(rng.choice([256, rng.integers(0, 257)]))\n"
          "    p0 = F(rng.choice([0.0, rng.random()])); p1 = F(rng.choice([0.0, rng.random()]))\n"
          "    pl, ph, cl, ch = (int(x) for x in rng.integers(-40, 300, 4))\n"
          "    if n % 5 == 0: ph, ch = pl, cl\n"
          "    gr = int(rng.integers(-60, 320)); la = int(rng.integers(0, 256))\n"
          "    wet = int(rng.integers(0, 65536)); th = int(rng.integers(0, 65536))\n"
          "    ins = [gc, mir, kind, i, u, e, p0, p1, pl, ph, cl, ch, gr, la, wet, th]\n"
          "    print(' '.join(repr(float(x)) for x in ins + list(cell(*ins))))\n";
    auto rows = Rows(RunPythonCode(code));
    ASSERT_EQ(rows.size(), 3000u);
    int inexact = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 19u);
        CCrayonNew crayon;
        // Contrast goes in through the property, so the test covers that route as well as the
        // painting.
        crayon.SetProperty(kPropertyCrayonContrast, f32(r[0]));
        crayon.mirrored = u32(r[1]);
        paint_test::SetHeads(crayon, f32(r[6]), f32(r[7]), i32(r[8]), i32(r[9]), i32(r[10]), i32(r[11]), i32(r[2]));
        // Both loads get the same value in every entry. Whatever mix of heads and entries the cell
        // draws from, it must find this colour, gloss and value level, and only the alpha varies
        // by case.
        for (CHeadState* h : { &crayon.previousHead, &crayon.currentHead })
            for (CLoadCell& e : h->load) {
                e.colour = PixelWithAlpha(0x00405060u, u32(r[13]));
                e.gloss = 200;
                e.valueLevel = 30;
                e.thickness = 0;
            }
        CPaintCell cell {};
        cell.wetness = u16(r[14]);
        cell.thickness = u16(r[15]);
        CFloatPoint uv { f32(r[4]), f32((r[3] + 0.5) / 119.0) };
        crayon.PaintCell(&cell, i32(r[12]), &uv, 240.0f, i32(r[5]));
        const double got[] = { double(cell.wetness), double(cell.thickness), double(PixelAlpha(cell.colour)) };
        bool exact = true;
        for (int k = 0; k < 3; ++k) {
            // Wetness is integer arithmetic once the coverage is rounded and must match exactly;
            // thickness and alpha may differ by one.
            ASSERT_NEAR(got[k], r[16 + k], k == 0 ? 0.0 : 1.0) << "field " << k << " case " << (&r - &rows[0]);
            exact = exact && got[k] == r[16 + k];
        }
        inexact += !exact;
        // The cap, rounded to the nearest whole alpha: 230, 243 and 255 for contrasts 0, 0.5 and
        // 1.
        EXPECT_LE(PixelAlpha(cell.colour), 230u + u32(25.0 * r[0] + 0.5));
        // The load's colour is compared only where something was laid down.
        if (PixelAlpha(cell.colour) != 0) {
            EXPECT_EQ(cell.colour & 0xFFFFFFu, 0x405060u);
            EXPECT_EQ(cell.gloss, 200);
            EXPECT_EQ(cell.valueLevel, 30);
        }
    }
    // At most three rows in 3000 may use the tolerance of one, so a bias in the rounding would
    // fail here.
    EXPECT_LE(inexact, 3);
}

// Three steps: what a new load holds, what stays of an old colour when the load is filled again,
// and how much paint from the canvas mixes in at a stroke's first dab compared with a later one.
TEST(Crayon, LoadKeepsItsColourAndPicksUpHarderAtTheFirstDab)
{
    RecordingBackbone backbone;
    backbone.colour = 0xFF2040A0u;
    SetToolBackbone(&backbone);
    // The two ends of the colour value: it drives the value level from 0 to 179 and lifts the
    // gloss from 161 to 178, while colour and thickness stay the same.
    for (f32 value : { 0.0f, 1.0f }) {
        backbone.colourValue = value;
        CCrayonNew crayon;
        crayon.LoadBrush();
        for (const CLoadCell& e : crayon.currentHead.load) {
            EXPECT_EQ(e.colour, 0xFF2040A0u);
            EXPECT_EQ(e.gloss, value == 0.0f ? 161u : 178u);
            EXPECT_EQ(e.valueLevel, value == 0.0f ? 0u : 179u);
            EXPECT_EQ(e.thickness, 0u);
        }
    }
    // A reused load keeps 181/256 of its old colour's alpha over the new.
    CCrayonNew reused;
    // Opaque red stands for paint left from before. The colour being loaded has a red of only
    // 0x20, so the red afterwards shows how much of the old load survived.
    for (CLoadCell& e : reused.currentHead.load)
        e.colour = 0xFFFF0000u;
    reused.LoadBrush();
    // A linear mix would give about 181/256 * 255 + 75/256 * 32, or 190. The bounds only require
    // that the old colour outweighs the new without replacing it.
    EXPECT_GT(PixelRed(reused.currentHead.load[0].colour), 0x80u);
    EXPECT_LT(PixelRed(reused.currentHead.load[0].colour), 0xFFu);

    // Red paint under a blue load: the first dab takes up more red.
    u32 reds[2];
    for (i32 kind : { kDabFirst, kDabOrdinary }) {
        CCrayonNew crayon;
        // The kind of dab is the one thing that differs between the two passes; pressure, load,
        // cell and tip entry are the same.
        crayon.dabKind = kind;
        crayon.currentHead.sample.point.pressure = 0.6f;
        CLoadCell entry;
        entry.colour = 0xFF2040A0u;
        CPaintCell red {};
        red.colour = 0xFFFF0000u;
        crayon.MixPickedCell(&red, &entry, 60);
        reds[kind == kDabFirst ? 0 : 1] = PixelRed(entry.colour);
        // No sample, no change.
        CLoadCell untouched = entry;
        // A null cell stands for a place with no paint to sample, and the entry must come through
        // with its colour unchanged.
        crayon.MixPickedCell(nullptr, &untouched, 60);
        EXPECT_EQ(untouched.colour, entry.colour);
    }
    // Strictly more: equal amounts would mean that the first dab is treated like any other.
    EXPECT_GT(reds[0], reds[1]);
    SetToolBackbone(nullptr);
}

TEST(Crayon, SettingsRoundTripAndStayInsideTheirPart)
{
    // MakeTool looks the crayon up among the registered tools, so this has to run first.
    RegisterTools();
    CCrayonNew from;
    from.SetProperty(kPropertyCrayonContrast, 0.9f);
    // The test owns the tool that MakeTool hands out.
    std::unique_ptr<CCrayonNew> into(static_cast<CCrayonNew*>(MakeTool(kToolCrayon)));
    ASSERT_TRUE(into);
    EXPECT_EQ(into->SpareSlot(), 0u);
    ASSERT_EQ(paint_test::SaveAndLoad(from, *into), eSuccess);
    // Exact comparison is right here, as the float is stored and read back without any arithmetic.
    EXPECT_EQ(into->grainContrast, 0.9f);
    // Each case is a stored value, the length given for the crayon's part and the contrast
    // expected. A number in range is taken over, NaN and an empty part leave 0.5, and 5.0 is
    // limited to 1.0.
    for (auto [value, length, want] : { std::tuple { 0.3f, 4, 0.3f }, { NAN, 4, 0.5f }, { 0.3f, 0, 0.5f },
             { 5.0f, 4, 1.0f } }) {
        vCMemFile file;
        file.SeekToStart();
        file.WriteFloat(value);
        // A second float after the crayon's own four bytes stands for whatever follows in the
        // file. If it were read, 0.7 would turn up as the contrast or the position would be too
        // far on.
        file.WriteFloat(0.7f);
        file.SeekToStart();
        CCrayonNew c;
        EXPECT_EQ(c.LoadOwnSettings(&file, length), eSuccess);
        EXPECT_EQ(c.grainContrast, want);
        // Loading must end exactly at the end of the given part, at 4 or at 0, even when the value
        // was rejected, so that the next reader starts in the right place.
        EXPECT_EQ(file.GetPosition(), i64(length));
    }
}
