// The pencil: size curve and tip profiles against Python's double-precision
// evaluation of the formulas, every cell it paints against a NumPy model,
// the tilt rule, and its settings block.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PaintTestSupport.h"
#include "Tools/Paint/CPencilNew.h"
#include "Tools/ToolRegistry.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/document/StrokeRig.h"
#include "Tools/Base/ToolHooks.h"
#include "support/document/RecordingBackbone.h"

using paint_test::Numbers;
using paint_test::Rows;

namespace {
// Every script built on this prefix runs with the source tree's tests/Tools/Paint folder on
// Python's path, so the names used below without a definition, such as F, np, nearest, shape_edge
// and grain_depth, must come from PaintModels.
const std::string kImportPencilModels = std::string("import sys\nsys.path.insert(0, '") + VELMORA_SOURCE_DIR
    + "/tests/Tools/Paint')\nfrom PaintModels import *\n";

// Models the 120 tip entries for side shading s. Up to 0.75 the tip is a triangle whose peak sits
// at entry w, moving from 60 at s = 0 to 12 at s = 0.75. Above that the peak stays at entry 12 and
// sinks from 1 to 0.5 while a second corner e moves from 119 down to 107 and rises to 0.5. The two
// branches meet at 0.75, and the last step maps 0..1 onto 0.2..1, so no entry falls below 0.2.
const char* const kPencilTip = "def pencil_tip(s, dt=float):\n"
                               "    out = []\n"
                               "    for i in range(120):\n"
                               "        if s <= 0.75:\n"
                               "            w = (1 - s / 0.75) * 48 + 12\n"
                               "            a = i / w if i <= w else 1 - (i - w) / (119 - w)\n"
                               "        else:\n"
                               "            t = 1 - 4 * (s - 0.75); h = 0.5 * t + 0.5; m = 1 - t; e = 119 - 12 * m\n"
                               "            if i <= 12: a = (i / 12) * h\n"
                               "            elif i <= e: a = h + ((i - 12) / (e - 12)) * (0.5 * m - h)\n"
                               "            else: a = (1 - (i - e) / (120 - e)) * 0.5 * m\n"
                               "        out.append(0.8 * a + 0.2)\n"
                               "    return out\n";
}

// The Python loops and the C++ loops must nest the same way, side, then size, then pressure,
// because results are matched only by their position in the output.
TEST(Pencil, SizeAndTipFollowTheFormulas)
{
    SKIP_IF_MISSING(MissingPython());
    const f32 sides[] = { 0.0f, 0.3f, 0.75f, 0.8f, 0.9f, 1.0f };
    const f32 sizes[] = { 0.0f, 0.05f, 0.5f, 1.0f };
    const f32 pressures[] = { 0.0f, 0.4f, 1.0f };
    // The size factor 1 + 2.6666667 * s reaches 3 at s = 0.75 and stays there, so the dab size has
    // no jump at the switch. Sizes under 0.1 count as 0.1, which is why 0.0 and 0.05 must give
    // equal dabs.
    std::string code = kImportPencilModels + kPencilTip
        + "for s in (0.0, 0.3, 0.75, 0.8, 0.9, 1.0):\n"
          "    s = float(F(s))\n"
          "    print(' '.join(repr(x) for x in pencil_tip(s)))\n"
          "    for z in (0.0, 0.05, 0.5, 1.0):\n"
          "        for p in (0.0, 0.4, 1.0):\n"
          "            z, p = float(F(z)), float(F(p))\n"
          "            r0 = 2.0 + 0.3 * p + 6.0 * max(0.1, z)\n"
          "            print(r0 * (1 + 2.6666667 * s) if s < 0.75 else 3 * r0)\n";
    auto expected = Rows(RunPythonCode(code));
    // Each of the 6 sides prints one tip row and then 4 sizes times 3 pressures, so 13 rows a side
    // and 78 in all.
    ASSERT_EQ(expected.size(), 6u * 13u);
    size_t row = 0;
    for (f32 side : sides) {
        CPencilNew pencil;
        // Goes through SetProperty rather than the field, since the tip table is derived from the
        // side shading and is read straight afterwards.
        ASSERT_EQ(pencil.SetProperty(kPropertySideShading, side), 0u);
        const auto& tip = expected[row++];
        ASSERT_EQ(tip.size(), size_t(kHeadEntries));
        for (i32 i = 0; i < kHeadEntries; ++i)
            EXPECT_NEAR(pencil.tip[i].coverage, tip[i], 1e-5) << side << " " << i;
        for (f32 z : sizes)
            for (f32 p : pressures) {
                // The size can be written to the field directly: the tip does not depend on it,
                // and GetDabSize is expected to pick it up at the call.
                pencil.size = z;
                EXPECT_NEAR(pencil.GetDabSize(p), expected[row++][0], 1e-5) << side << " " << z << " " << p;
            }
    }
    // The corner figures: a triangle with its peak in the centre, at entry
    // 12 at 0.75, a plateau at 0.6 at 1.
    CPencilNew pencil;
    // Side shading is still 0 here, so the dab is 2.0 + 0.3 * 1 + 6.0 * 0.5 = 5.3. Moving the side
    // to 0.75 below triples that to 15.9.
    pencil.size = 0.5f;
    EXPECT_NEAR(pencil.GetDabSize(1.0f), 5.3f, 1e-5);
    EXPECT_NEAR(pencil.tip[0].coverage, 0.2f, 1e-6);
    EXPECT_NEAR(pencil.tip[60].coverage, 1.0f, 1e-6);
    EXPECT_NEAR(pencil.tip[119].coverage, 0.2f, 1e-6);
    pencil.SetProperty(kPropertySideShading, 0.75f);
    EXPECT_NEAR(pencil.GetDabSize(1.0f), 15.9f, 1e-5);
    // The strict comparison keeps the first of equal entries, so a flat top would report its left
    // end.
    i32 peak = 0;
    for (i32 i = 1; i < kHeadEntries; ++i)
        if (pencil.tip[i].coverage > pencil.tip[peak].coverage)
            peak = i;
    EXPECT_EQ(peak, 12);
    pencil.SetProperty(kPropertySideShading, 1.0f);
    // At full side shading both corners stand at 0.5, entries 12 and 107, and 0.8 * 0.5 + 0.2
    // gives 0.6 for everything between them.
    for (i32 i = 12; i <= 107; ++i)
        EXPECT_NEAR(pencil.tip[i].coverage, 0.6f, 1e-6) << i;
    // Size 0 is raised to 0.1 in the formula: 2.0 + 0.3 + 0.6 = 2.9.
    pencil.size = 0.0f;
    pencil.SetProperty(kPropertySideShading, 0.0f);
    EXPECT_NEAR(pencil.GetDabSize(1.0f), 2.9f, 1e-5);
}

// Checks PaintCell alone, without a stroke, on 3000 seeded cases that repeat from run to run.
// Every seventh case gives both grain ranges equal ends, and the grain value itself is drawn from
// -60 to 319, past both ends of a byte.
TEST(Pencil, CellsFollowANumPyModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // Python draws the cases and models each cell: size, side shading,
    // grain contrast, mirrored, dab kind, tip entry, u, edge, the two
    // pressures, the two grain ranges, the grain, colour alpha, colour
    // value, wetness and thickness; then wetness, thickness, alpha, gloss,
    // level after the cell.
    std::string code = kImportPencilModels + kPencilTip
        + "rng = np.random.default_rng(23)\n"
          "def cell(z, s, gc, mir, kind, i, u, e, p0, p1, pl, ph, cl, ch, gr, ca, cv, wet, th):\n"
          "    tip = [F(x) for x in pencil_tip(float(s), F)]\n"
          "    v = F((i + 0.5) / 119)\n"
          "    pa = tip[118 - i] if mir else tip[i]\n"
          "    pa = shape_edge(pa, kind, u, v)\n"
          "    ef = F(e)\n"
          "    cov = nearest(F(ca) * pa * ef) >> 8\n"
          "    depth = grain_depth(pl, ph, cl, ch, gr, u)\n"
          "    pu = F(p0) + (F(p1) - F(p0)) * F(u)\n"
          "    pp = min(F(1), pu * (F(1) + F(0.5) * gc))\n"
          "    wet = wet - ((wet * cov) >> 8)\n"
          "    th = th - min(th, nearest(pp * pp * pa * ef / F(240) * F(th + 280)))\n"
          "    pa2 = pp * pa; y = pa2 * (F(1) - F(0.3) * s); x = F(cov) * pa2 * y\n"
          "    if depth > y: x = x * y * depth\n"
          "    if z <= F(0.1): x = x * (F(8) * z + F(0.2))\n"
          "    d = F(0.2) * pp + F(0.2); rr = (depth - F(0.9) * pa2) / d\n"
          "    res = x + gc * x * (d - rr - F(1))\n"
          "    alpha = min(255, max(0, nearest(res)))\n"
          "    lvl = nearest(F(cv) * F(255))\n"
          "    gloss, level = (((105 * lvl) >> 8) + 150, lvl) if alpha else (7, 9)\n"
          "    return wet, th, alpha, gloss, level\n"
          "for n in range(3000):\n"
          "    z = F(rng.choice([0.0, 0.05, 0.1, 0.5, 1.0])); s = F(rng.choice([0.0, 0.2, 0.75, 0.9, 1.0]))\n"
          "    gc = F(rng.choice([0.0, 0.5, 1.0])); mir = int(rng.integers(2)); kind = int(rng.integers(-1, 5))\n"
          "    i = int(rng.integers(0, 119)); u = F(rng.random()); e = int(rng.choice([256, rng.integers(0, 257)]))\n"
          "    p0 = F(rng.random()); p1 = F(rng.random())\n"
          "    pl, ph, cl, ch = (int(x) for x in rng.integers(-40, 300, 4))\n"
          "    if n % 7 == 0: ph, ch = pl, cl\n"
          "    gr = int(rng.integers(-60, 320)); ca = int(rng.integers(0, 256)); cv = F(rng.random())\n"
          "    wet = int(rng.integers(0, 65536)); th = int(rng.integers(0, 65536))\n"
          "    ins = [z, s, gc, mir, kind, i, u, e, p0, p1, pl, ph, cl, ch, gr, ca, cv, wet, th]\n"
          "    out = cell(*ins)\n"
          "    print(' '.join(repr(float(x)) for x in ins + list(out)))\n";
    auto rows = Rows(RunPythonCode(code));
    ASSERT_EQ(rows.size(), 3000u);
    RecordingBackbone backbone;
    // PaintCell takes its colour and colour value from the backbone, so one must be set before the
    // first cell; each case then changes its fields in place.
    SetToolBackbone(&backbone);
    int inexact = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 24u);
        CPencilNew pencil;
        // The drawn sizes include 0, 0.05 and 0.1, which take the model's fading branch: the
        // factor 8 * z + 0.2 is 0.2, 0.6 and 1.0 there, so it joins the larger sizes without a
        // step.
        pencil.size = f32(r[0]);
        pencil.SetProperty(kPropertySideShading, f32(r[1]));
        pencil.SetProperty(kPropertyGrainContrast, f32(r[2]));
        pencil.mirrored = u32(r[3]);
        paint_test::SetHeads(pencil, f32(r[8]), f32(r[9]), i32(r[10]), i32(r[11]), i32(r[12]), i32(r[13]), i32(r[4]));
        backbone.colour = PixelWithAlpha(0x00336699u, u32(r[15]));
        backbone.colourValue = f32(r[16]);
        CPaintCell cell {};
        cell.wetness = u16(r[17]);
        cell.thickness = u16(r[18]);
        // Gloss 7 and level 9 are marks. The model returns them unchanged when the alpha comes out
        // as 0, and painted gloss lies between 150 and 254, so a cell that should have been left
        // alone shows at once.
        cell.gloss = 7;
        cell.valueLevel = 9;
        // The half puts v in the middle of a tip entry, so rounding cannot select a neighbour.
        // With i at most 118, the mirrored index 118 - i also stays inside the table.
        CFloatPoint uv { f32(r[6]), f32((r[5] + 0.5) / 119.0) };
        // The 240 must equal the F(240) that divides the thickness loss in the model. An edge of
        // 256 is full strength, as the model shifts the product down by 8 bits.
        pencil.PaintCell(&cell, i32(r[14]), &uv, 240.0f, i32(r[7]));
        // Single-precision exp may differ by an ulp between NumPy and the
        // C library, which can move a rounding by one.
        const double got[] = { double(cell.wetness), double(cell.thickness), double(PixelAlpha(cell.colour)),
            double(cell.gloss), double(cell.valueLevel) };
        bool exact = true;
        for (int k = 0; k < 5; ++k) {
            // Only the alpha, field 2, may be off by one; the other four must match exactly. The
            // address difference gives the case number, which works because r is a reference into
            // rows.
            ASSERT_NEAR(got[k], r[19 + k], k == 2 ? 1.0 : 0.0) << "field " << k << " case " << (&r - &rows[0]);
            exact = exact && got[k] == r[19 + k];
        }
        inexact += !exact;
        // The colour bits are checked only where paint was laid, since a cell left at alpha 0 need
        // not hold the backbone's colour.
        if (PixelAlpha(cell.colour) != 0) {
            EXPECT_EQ(cell.colour & 0xFFFFFFu, 0x336699u);
        }
    }
    // Each case may be off by one in alpha, but at most 3 of the 3000 may be, so a steady rounding
    // difference still fails.
    EXPECT_LE(inexact, 3);
    SetToolBackbone(nullptr);
}

TEST(Pencil, TiltTurnsTheHeadOnlyWhenShadingAndTilted)
{
    // The head follows the tilt only if the side shading is above 0.1 and the tilt is not above
    // 0.95. The cases at 0.1 and 0.11 stand on either side of the first limit.
    struct Case {
        f32 side;
        f32 tilt;
        bool follows;
    };
    // The tilt is compared with 0.95 in double precision, so the float
    // nearest 0.95 (just below it) still counts as tilted.
    const Case cases[] = { { 0.5f, 0.5f, true }, { 0.5f, 0.95f, true }, { 0.5f, 0.95000005f, false },
        { 0.5f, 1.0f, false },
        { 0.1f, 0.2f, false }, { 0.11f, 0.2f, true }, { 0.0f, 0.0f, false } };
    for (const Case& c : cases) {
        CPencilNew pencil;
        pencil.SetProperty(kPropertySideShading, c.side);
        // FollowsTilt reads the tilt from the current head's sample, so no stroke has to be
        // started.
        pencil.currentHead.sample.point.tilt = c.tilt;
        EXPECT_EQ(pencil.FollowsTilt(), c.follows) << c.side << " " << c.tilt;
    }
    // A tilted stroke painted with the tilt rule: the head lies along the
    // tilt axis, and the stroke engine's perpendiculars come back.
    RecordingBackbone backbone;
    SetToolBackbone(&backbone);
    StrokeRig rig(64, 64);
    CPencilNew pencil;
    pencil.size = 1.0f;
    pencil.SetProperty(kPropertySideShading, 0.5f);
    pencil.mirrored = 1;
    pencil.dabKind = kDabOrdinary;
    // Both heads get tilt 0.3 and the 0.25 that enters the angle below, with a perpendicular of
    // (0, 1). The expected tilt axis is about (1, 0), so a perpendicular left turned after the dab
    // would fail the checks.
    for (CHeadState* h : { &pencil.previousHead, &pencil.currentHead }) {
        h->sample = CStrokeSample(32.0f, 32.0f, 1.0f, 0.3f, 0.25f, 0);
        h->perpendicular = { 0.0f, 1.0f };
        h->direction = { 1.0f, 0.0f };
    }
    // Sets the previous head 12 cells back along the direction of travel, so that the dab spans a
    // distance.
    pencil.previousHead.sample.point.position = { 20.0f, 32.0f };
    CIntRect dirty;
    pencil.PaintNextDab(&rig.canvas, &rig.context, &dirty);
    // (1.5 - 0.25) * 2 pi is 2.5 pi, whose sine is 1 and cosine 0.
    f64 angle = (1.5 - 0.25) * 2.0 * M_PI;
    EXPECT_NEAR(pencil.tiltAxis.x, std::sin(angle), 1e-6);
    EXPECT_NEAR(pencil.tiltAxis.y, std::cos(angle), 1e-6);
    // Mirroring was switched on above, so a 0 here shows that the tilted dab cleared it.
    EXPECT_EQ(pencil.mirrored, 0u);
    EXPECT_EQ(pencil.currentHead.perpendicular.x, 0.0f);
    EXPECT_EQ(pencil.currentHead.perpendicular.y, 1.0f);
    EXPECT_EQ(pencil.previousHead.perpendicular.y, 1.0f);
    SetToolBackbone(nullptr);
}

TEST(Pencil, SettingsRoundTripClampAndStayInsideTheirPart)
{
    // MakeTool below finds the pencil by its id, so the tools must be registered first.
    RegisterTools();
    CPencilNew from;
    from.size = 0.7f;
    from.SetProperty(kPropertyPressureResponse, 0.25f);
    from.SetProperty(kPropertySideShading, 0.6f);
    from.SetProperty(kPropertyGrainContrast, 0.9f);
    std::unique_ptr<CPencilNew> into(static_cast<CPencilNew*>(MakeTool(kToolPencil)));
    ASSERT_TRUE(into);
    ASSERT_EQ(paint_test::SaveAndLoad(from, *into), eSuccess);
    EXPECT_EQ(into->sideShading, 0.6f);
    EXPECT_EQ(into->grainContrast, 0.9f);
    EXPECT_EQ(into->pressureResponse, 0.25f);
    // Exact equality is right here: the tip must have been brought into line with the loaded side
    // shading, and the same input gives the same table.
    for (i32 i = 0; i < kHeadEntries; ++i)
        EXPECT_EQ(into->tip[i].coverage, from.tip[i].coverage);

    // Values outside 0..1 are clamped when set; values that are not finite
    // leave the setting alone, on set and on load.
    CPencilNew p;
    // Without the clamp, 2.979 would put the model's second corner at 119 - 12 * 8.916 = 12.008,
    // almost on entry 12, and the division by e - 12 would blow up. Clamped to 1 the table stays
    // finite.
    p.SetProperty(kPropertySideShading, 2.979f);
    EXPECT_EQ(p.sideShading, 1.0f);
    for (i32 i = 0; i < kHeadEntries; ++i)
        EXPECT_TRUE(std::isfinite(p.tip[i].coverage));
    p.SetProperty(kPropertySideShading, NAN);
    p.SetProperty(kPropertyGrainContrast, INFINITY);
    EXPECT_EQ(p.sideShading, 1.0f);
    EXPECT_EQ(p.grainContrast, 0.5f);

    struct Part {
        f32 side;
        f32 contrast;
        i32 length;
        f32 wantSide;
        f32 wantContrast;
    };
    // In order: a full part; one that ends after the side, leaving the contrast at its default
    // 0.5; a NaN side that keeps the default 0 while the contrast is still read; two values
    // clamped to 1 and 0; and an empty part that changes nothing.
    const Part parts[] = { { 0.4f, 0.8f, 8, 0.4f, 0.8f }, { 0.4f, 0.8f, 4, 0.4f, 0.5f },
        { NAN, 0.8f, 8, 0.0f, 0.8f }, { 2.979f, -3.0f, 8, 1.0f, 0.0f }, { 0.3f, 0.8f, 0, 0.0f, 0.5f } };
    for (const Part& part : parts) {
        // Only the first `length` bytes of these two floats form the part;
        // the contrast beyond a 4-byte part must not be read.
        vCMemFile file;
        file.SeekToStart();
        file.WriteFloat(part.side);
        file.WriteFloat(part.contrast);
        file.SeekToStart();
        CPencilNew q;
        EXPECT_EQ(q.LoadOwnSettings(&file, part.length), eSuccess);
        EXPECT_EQ(q.sideShading, part.wantSide) << part.length;
        EXPECT_EQ(q.grainContrast, part.wantContrast) << part.length;
        // The position must advance by exactly the part's length, because whatever follows in the
        // stream is read from there.
        EXPECT_EQ(file.GetPosition(), i64(std::min(part.length, 8))) << part.length;
    }
}
