// The oil brush: size curve, ramp-in and tip profiles against Python's
// double-precision evaluation, the fresh load, the reserve through pick-up,
// relief and wetness of painted cells, its settings, and a stroke dragged
// through wet paint of another colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/COilPaintNew.h"
#include "Tools/Paint/PaintCellMath.h"
#include "Tools/ToolRegistry.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/StrokePlayer.h"
#include "support/document/RecordingBackbone.h"
#include "support/WholeFiles.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Noise/SmoothNoise.h"

using paint_test::Rows;

namespace {
// Only the NumPy pick-up model needs this prelude. Its sys import also serves the script's use of
// sys.argv.
std::string kModelsImport()
{
    return std::string("import sys\nsys.path.insert(0, '") + VELMORA_SOURCE_DIR
        + "/tests/Tools/Paint')\nfrom PaintModels import *\n";
}
}

// The script prints 150 dab sizes, then three rows for each of nine dilution and size pairs:
// coverage, pick-up and streak scale. One row index walks through them all, so the loops below
// must nest in the script's order.
TEST(OilPaint, SizeCurveRampAndTipFollowTheFormulas)
{
    SKIP_IF_MISSING(MissingPython());
    const f32 sizes[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    const f32 pressures[] = { 0.0f, 0.3f, 1.0f };
    const f32 travels[] = { 2.0f, 10.0f, 49.0f, 50.0f, 10000.0f };
    const f32 dilutions[] = { 0.25f, 0.8f, 1.0f };
    // Size blends from small through mid at 0.5 to full at 1; at full pressure, size 0.75 gives 60
    // + 0.5 * 60 = 90. The ramp applies only to a loaded brush with travel under 50. Its factor
    // log(travel / 2.5) / log(20) reaches 1 at 50, so the width joins the full curve without a
    // jump. Dilution above 0.5 pulls coverage toward 0.8 and pick-up toward 0.6; at 0.25 both
    // profiles stay as they are.
    std::string code = "import math, struct\n"
                       "F = lambda x: struct.unpack('f', struct.pack('f', x))[0]\n"
                       "for s in (0.0, 0.25, 0.5, 0.75, 1.0):\n"
                       "  for p in (0.0, 0.3, 1.0):\n"
                       "    for tr in (2.0, 10.0, 49.0, 50.0, 10000.0):\n"
                       "      for la in (0.0, 0.5):\n"
                       "        s, p = F(s), F(p)\n"
                       "        q = math.sqrt(1 - (p - 1) ** 2)\n"
                       "        full = 120 / 2.5 * p + 120 / 1.66667 * q; mid = 0.25 * 120 * (p + q)\n"
                       "        small = 1.6 * p + 1.6\n"
                       "        r = mid + 2 * (s - 0.5) * (full - mid) if s >= 0.5 else small + 2 * s * (mid - small)\n"
                       "        if tr < 50 and la > 0:\n"
                       "          r = max(1.0, r * math.log(max(1, tr / 2.5)) / math.log(20))\n"
                       "        print(r)\n"
                       "for d in (0.25, 0.8, 1.0):\n"
                       "  for s in (0.0, 0.5, 1.0):\n"
                       "    d, s = F(d), F(s); t = 2 * (d - 0.5); a = []; b = []\n"
                       "    k = 120 / (2 + 8 * min(s, 1))\n"
                       "    for i in range(120):\n"
                       "      x = 0.95 * (i - 60) / 60; z = 0.9025 - x * x\n"
                       "      bi = 1 - 0.95 * z / ((1 - z) * -0.9690722 + 1)\n"
                       "      if t > 0: bi += 0.9 * t * (0.6 - bi)\n"
                       "      f = (i if i < 60 else 119 - i) / k\n"
                       "      ai = 1 if f >= 1 else f / ((1 - f) * -0.9473684 + 1)\n"
                       "      if t > 0: ai += 0.9 * t * (0.8 - ai)\n"
                       "      a.append(ai); b.append(bi)\n"
                       "    print(' '.join(map(repr, a)))\n"
                       "    print(' '.join(map(repr, b)))\n"
                       "    print(7100 * s + 28400)\n";
    auto expected = Rows(RunPythonCode(code));
    ASSERT_EQ(expected.size(), 5u * 3u * 5u * 2u + 9u * 3u);
    size_t row = 0;
    COilPaintNew oil;
    for (f32 s : sizes)
        for (f32 p : pressures)
            for (f32 travel : travels)
                for (f32 load : { 0.0f, 0.5f }) {
                    oil.size = s;
                    oil.loadAmount = load;
                    oil.headTravel = travel;
                    f64 want = expected[row++][0];
                    // Relative for widths above one cell and absolute below, as single-precision
                    // error grows with the value.
                    EXPECT_NEAR(oil.GetDabSize(p), want, 1e-5 * std::max(1.0, want)) << s << " " << p << " " << travel;
                }
    for (f32 d : dilutions)
        for (f32 s : { 0.0f, 0.5f, 1.0f }) {
            COilPaintNew o;
            // Size has to be in place before SetProperty: the coverage slope and the streak scale
            // both depend on it, and SetProperty is the call that brings the tip up to date. The
            // slope spans 60 entries at size 0 and 12 at size 1.
            o.size = s;
            o.SetProperty(kPropertyDilution, d);
            const auto& a = expected[row++];
            const auto& b = expected[row++];
            for (i32 i = 0; i < kHeadEntries; ++i) {
                EXPECT_NEAR(o.tip[i].coverage, a[i], 1e-5) << d << " " << s << " " << i;
                EXPECT_NEAR(o.tip[i].pickUp, b[i], 1e-5) << d << " " << s << " " << i;
            }
            EXPECT_NEAR(o.streakScale, expected[row++][0], 1e-2);
        }
    // The figures a painter sees: 60, 120 and 3.2 cells at full pressure;
    // ramped 1.0 and 27.77 after 2 and 10 cells of travel.
    COilPaintNew o;
    // Any travel of 50 or more switches the ramp off.
    o.headTravel = 10000.0f;
    EXPECT_NEAR(o.GetDabSize(1.0f), 60.0f, 1e-4);
    o.size = 1.0f;
    EXPECT_NEAR(o.GetDabSize(1.0f), 119.99986f, 1e-3);
    o.size = 0.0f;
    EXPECT_NEAR(o.GetDabSize(1.0f), 3.2f, 1e-5);
    o.size = 0.5f;
    o.headTravel = 2.0f;
    // Below 2.5 cells of travel the logarithm is held at 0 and the width at its floor of exactly
    // 1, so equality is safe to ask for.
    EXPECT_EQ(o.GetDabSize(1.0f), 1.0f);
    o.headTravel = 10.0f;
    // 60 * ln(4) / ln(20) = 27.77.
    EXPECT_NEAR(o.GetDabSize(1.0f), 27.77f, 0.01);
    // Pick-up is strongest at the ends of the head and weakest in the middle: z is 0 at entry 0,
    // which gives 1, and 0.9025 at entry 60, which gives 0.0532.
    EXPECT_NEAR(o.tip[0].pickUp, 1.0f, 1e-6);
    EXPECT_NEAR(o.tip[60].pickUp, 0.0532f, 1e-4);
}

TEST(OilPaint, FreshLoadsAndCleanReloads)
{
    RecordingBackbone backbone;
    backbone.colour = 0xFF2050C0u;
    backbone.colourValue = 0.6f;
    // The backbone must be hooked before LoadBrush, which takes the colour and its value from it.
    SetToolBackbone(&backbone);
    COilPaintNew oil;
    // A dirty brush gets the full load; the clean brush further down only gets a partial one.
    oil.dirty = 1;
    oil.LoadBrush();
    for (const CLoadCell& e : oil.currentHead.load) {
        // The upper 16 bits of thickness hold the reserve and the lower 16 the amount laid down,
        // which is 0 straight after loading.
        EXPECT_EQ(e.thickness, 13750u << 16);
        EXPECT_EQ(e.gloss, 250u);
        // 0.6 * 255 = 153.
        EXPECT_EQ(e.valueLevel, 153u);
        EXPECT_EQ(e.colour, 0xFF2050C0u);
    }
    // A clean reload over an empty head adds a fifth of the colour.
    COilPaintNew clean;
    clean.dirty = 0;
    clean.LoadBrush();
    EXPECT_EQ(PixelAlpha(clean.currentHead.load[7].colour), 50u);
    // A dry brush that reloads on colour change carries nothing.
    COilPaintNew dry;
    dry.SetProperty(kPropertyLoadAmount, 0.0f);
    dry.dirty = 1;
    // The head starts with an opaque colour, so the zeros checked below prove that LoadBrush
    // cleared it.
    for (CLoadCell& e : dry.currentHead.load)
        e.colour = 0xFF112233u;
    dry.LoadBrush();
    for (const CLoadCell& e : dry.currentHead.load) {
        EXPECT_EQ(e.colour, 0u);
        EXPECT_EQ(e.thickness >> 16, 0u);
    }
    SetToolBackbone(nullptr);
}

// Calls MixPickedCell directly on single load entries, first with no cell beneath and then with
// wet paint, at both ends, a quarter and the middle of the head.
TEST(OilPaint, ReserveDrainsOffTheLayerAndTakesUpWetPaint)
{
    COilPaintNew oil;
    // Set by hand because no stroke runs here; the cap on the laid amount is proportional to
    // pressure, so at 0 nothing would be laid.
    oil.currentHead.sample.point.pressure = 1.0f;
    oil.streakScale = 37275.0f;
    for (i32 index : { 0, 30, 60, 119 }) {
        CLoadCell entry;
        entry.colour = 0xFF808080u;
        entry.thickness = 13750u << 16;
        ASSERT_EQ(oil.MixPickedCell(nullptr, &entry, index), 0u);
        // The call writes the laid amount into the low half and keeps the reserve in the high
        // half. The cap comes from pressure * 2000 * (1.3 - 2 * dilution), here 2000 * 0.8.
        u32 laid = entry.thickness & 0xFFFF;
        // The cap at full pressure and dilution 0.25 is 1600.
        EXPECT_LE(laid, 1600u);
        EXPECT_GT(laid, 0u);
        // One unit of reserve is worth 20 units of laid paint, and the division drops the
        // remainder. Laying 1600 from 13750 leaves (275000 - 1600) / 20 = 13670.
        EXPECT_EQ(entry.thickness >> 16, (13750u * 20u - laid) / 20u) << index;
        EXPECT_EQ(entry.colour, 0xFF808080u);

        // Thick wet paint under the head is taken into the reserve; the
        // same paint dry, or with dry deposit on, is not.
        CPaintCell wet {};
        wet.colour = 0xFFFF0000u;
        wet.thickness = 30000;
        wet.wetness = 65535;
        CLoadCell takes;
        takes.colour = 0xFF0000FFu;
        // A small reserve against thick wet paint. In the units of the model further down it is
        // 2000 against 256 * 30000 / 3 = 2560000, so the brush gains far more than it lays and the
        // reserve stops at its 65535 limit.
        takes.thickness = 100u << 16;
        oil.MixPickedCell(&wet, &takes, index);
        EXPECT_GT(takes.thickness >> 16, 100u) << index;
        // The entry began pure blue, so any red must come from the cell.
        EXPECT_NE(takes.colour & 0xFF0000u, 0u) << index;
        // With dry deposit on, the wet cell counts as nothing to take, and laying paint can only
        // lower the reserve.
        oil.dryDeposit = 1;
        CLoadCell keeps;
        keeps.colour = 0xFF0000FFu;
        keeps.thickness = 100u << 16;
        oil.MixPickedCell(&wet, &keeps, index);
        EXPECT_LE(keeps.thickness >> 16, 100u) << index;
        // The same tool serves the next index, which expects wet pick-up again.
        oil.dryDeposit = 0;
    }
}

// Checks rules that must hold for any input rather than exact values: wetness has few legal
// outcomes, and relief on dry paint never shrinks.
TEST(OilPaint, PaintedCellsKeepTheirRangeAndWetness)
{
    RecordingBackbone backbone;
    SetToolBackbone(&backbone);
    std::mt19937 random(110);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    for (int n = 0; n < 4000; ++n) {
        COilPaintNew oil;
        oil.SetProperty(kPropertyDilution, unit(random));
        oil.SetProperty(kPropertyDryDeposit, f32(random() % 2));
        // Covers dab kinds -1 to 4.
        oil.dabKind = i32(random() % 6) - 1;
        oil.randomState[0] = u32(random() % 5);
        oil.paintedLength = u32(random());
        oil.dirty = 1;
        oil.LoadBrush();
        // Puts up to 2999 in the low half, as if pick-up had already laid it. LoadBrush leaves
        // that half at 0, so the OR acts as an addition and the reserve is untouched.
        for (CLoadCell& e : oil.currentHead.load)
            e.thickness |= u32(random() % 3000);
        paint_test::SetHeads(oil, 1.0f, 1.0f, i32(random() % 300) - 40, i32(random() % 300), i32(random() % 300),
            i32(random() % 300), oil.dabKind);
        CPaintCell cell {};
        cell.colour = u32(random());
        // Half the cells start at the 16-bit maximum. Adding relief has to stop there, since a
        // wrap would leave a smaller thickness and fail the check on dry paint.
        cell.thickness = u16(random() % 2 ? 65535 : random() % 65536);
        // Half start dry, so both the dry and the wet rule get plenty of cases.
        cell.wetness = u16(random() % 2 ? 0 : random() % 65536);
        CPaintCell before = cell;
        CFloatPoint uv { unit(random), unit(random) };
        i32 edge = i32(random() % 257);
        oil.PaintCell(&cell, i32(random() % 400) - 50, &uv, 10.0f + 200.0f * unit(random), edge);
        if (oil.dryDeposit) {
            EXPECT_EQ(cell.wetness, 0);
        } else {
            // Without dry deposit a cell is either left as wet as it was or made fully wet;
            // nothing in between is allowed.
            EXPECT_TRUE(cell.wetness == before.wetness || cell.wetness == 65535);
        }
        // Dry paint only gains relief; wet paint moves toward the new level.
        if (before.wetness == 0 || oil.dryDeposit) {
            EXPECT_GE(cell.thickness, before.thickness);
        }
    }
    // Coverage 0 under dry deposit still dries the cell.
    COilPaintNew oil;
    oil.SetProperty(kPropertyDryDeposit, 1.0f);
    oil.LoadBrush();
    CPaintCell cell {};
    cell.wetness = 40000;
    CFloatPoint uv { 0.5f, 0.5f };
    // The last argument is the edge, and 0 there makes the coverage 0.
    oil.PaintCell(&cell, 0, &uv, 100.0f, 0);
    EXPECT_EQ(cell.wetness, 0);
    SetToolBackbone(nullptr);
}

TEST(OilPaint, SettingsRoundTripAndStayInsideTheirPart)
{
    RegisterTools();
    COilPaintNew from;
    from.SetProperty(kPropertyDilution, 0.7f);
    from.SetProperty(kPropertyLoadAmount, 0.3f);
    from.SetProperty(kPropertyDryDeposit, 1.0f);
    from.SetProperty(kPropertyReloadOnColour, 0.0f);
    std::unique_ptr<COilPaintNew> into(static_cast<COilPaintNew*>(MakeTool(kToolOil)));
    ASSERT_TRUE(into);
    ASSERT_EQ(paint_test::SaveAndLoad(from, *into), eSuccess);
    EXPECT_EQ(into->dilution, 0.7f);
    EXPECT_EQ(into->loadAmount, 0.3f);
    EXPECT_EQ(into->dryDeposit, 1u);
    EXPECT_EQ(into->reloadOnColour, 0u);
    // The tip is not compared as saved data alone: loading the dilution has to leave the same
    // profile that SetProperty built in the source tool.
    for (i32 i = 0; i < kHeadEntries; ++i)
        EXPECT_EQ(into->tip[i].pickUp, from.tip[i].pickUp);

    struct Part {
        f32 dilution;
        f32 load;
        i32 dry;
        // Bytes the tool may read. The part holds three 4-byte fields, so 12 covers all of them, 8
        // leaves out the dry flag and 4 also leaves out the load.
        i32 length;
        f32 wantDilution;
        f32 wantLoad;
        u32 wantDry;
    };
    // A field outside the length keeps what the tool already had: load 0.5 by default and dry 1
    // from the preset below. NaN and infinity fall back to the defaults 0.25 and 0.5, while finite
    // values are clamped, 2.979 to 1 and -1 to 0.
    const Part parts[] = { { 0.6f, 0.2f, 1, 12, 0.6f, 0.2f, 1 }, { 0.6f, 0.2f, 0, 8, 0.6f, 0.2f, 1 },
        { 0.6f, 0.2f, 0, 4, 0.6f, 0.5f, 1 }, { NAN, INFINITY, 0, 12, 0.25f, 0.5f, 0 },
        { 2.979f, -1.0f, 0, 12, 1.0f, 0.0f, 0 } };
    for (const Part& part : parts) {
        vCMemFile file;
        file.SeekToStart();
        file.WriteFloat(part.dilution);
        file.WriteFloat(part.load);
        file.WriteLong(part.dry);
        file.SeekToStart();
        COilPaintNew o;
        // Differs from the 0 stored in the file, so the result tells whether the dry flag was
        // read.
        o.dryDeposit = 1;
        EXPECT_EQ(o.LoadOwnSettings(&file, part.length), eSuccess);
        EXPECT_EQ(o.dilution, part.wantDilution) << part.length;
        EXPECT_EQ(o.loadAmount, part.wantLoad) << part.length;
        EXPECT_EQ(o.dryDeposit, part.wantDry) << part.length;
        // The file always holds 12 bytes, so a short length also proves that reading stops at the
        // end of the part.
        EXPECT_EQ(file.GetPosition(), i64(part.length));
    }
}

// Runs the whole path, from a recorded stroke through pick-up to painted cells, where the tests
// above call single methods.
TEST(OilPaint, DraggedThroughWetPaintCarriesItAlong)
{
    RecordingBackbone backbone;
    SetToolBackbone(&backbone);
    StrokePlayer player;
    ASSERT_TRUE(player.Load("line")) << player.error;
    auto rig = player.MakeRig();
    // A band of wet red oil across the canvas, which a blue stroke along
    // the recorded line crosses and drags.
    const i32 w = rig->map.rect.right;
    const i32 h = rig->map.rect.bottom;
    for (i32 y = 0; y < h; ++y) {
        rig->cells.MoveTo(0, y);
        for (i32 x = 0; x < w; ++x) {
            CPaintCell* c = rig->cells.NextCell(false);
            ASSERT_TRUE(c);
            // The band is 24 cells wide. Cells outside it are not written, so red found beyond it
            // can only have been carried there.
            if (x >= w / 4 && x < w / 4 + 24) {
                CPaintCell v {};
                v.colour = 0xFFE01010u;
                v.thickness = 6000;
                // Fully wet, because a dry cell gives nothing to the brush.
                v.wetness = 65535;
                v.gloss = 250;
                *c = v;
            }
        }
    }
    // Set before Play so that the brush loads blue rather than the backbone's initial colour.
    backbone.colour = 0xFF1020E0u;
    ManualClock clock;
    COilPaintNew oil;
    ASSERT_EQ(player.Play(oil, *rig, clock), 0u);
    // Past the band, along the line at y = 64, the deposit has taken on red.
    i32 reddened = 0;
    // Starts 6 cells past the band's far side, clear of the red that was there beforehand.
    for (i32 x = w / 4 + 30; x < w / 4 + 90 && x < w; ++x) {
        CPaintCell c = rig->CellAt(x, 64);
        // The brush's own red is 0x10 and the band's 0xE0, so a value above 0x30 cannot be plain
        // brush colour. The alpha test leaves out cells with no paint.
        if (PixelAlpha(c.colour) != 0 && PixelRed(c.colour) > 0x30)
            ++reddened;
    }
    EXPECT_GT(reddened, 5);
    SetToolBackbone(nullptr);
}

// Works in three passes: draw the cases and write them to a file, let Python compute all the
// answers, then run MixPickedCell and compare. The call changes the entry, so every input has to
// be written out before it.
TEST(OilPaint, PickUpReserveFollowsANumPyModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // The cases are drawn here; the noise value of each comes from the
    // imaging library's SmoothNoise16, and NumPy works out from the
    // formulas what the entry lays down and what its reserve becomes.
    std::mt19937 random(1104);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    struct Case {
        COilPaintNew oil;
        CLoadCell entry;
        CPaintCell picked;
        bool hasPicked;
        i32 index;
    };
    std::vector<std::unique_ptr<Case>> cases;
    std::string lines;
    for (int n = 0; n < 2000; ++n) {
        auto c = std::make_unique<Case>();
        // A third of the cases use the default dilution of 0.25, where the cap factor is 0.8; the
        // rest spread over the whole range.
        c->oil.SetProperty(kPropertyDilution, random() % 3 == 0 ? 0.25f : unit(random));
        c->oil.SetProperty(kPropertyDryDeposit, f32(random() % 4 == 0));
        c->oil.currentHead.sample.point.pressure = unit(random);
        c->oil.streakScale = 28400.0f + 40000.0f * unit(random);
        c->oil.paintedLength = u32(random() % 100000);
        c->oil.randomState[0] = u32(random() % 50);
        c->index = i32(random() % 120);
        c->entry.colour = 0xFF000000u | u32(random() & 0xFFFFFF);
        c->entry.thickness = u32(random() % 65536) << 16;
        c->entry.valueLevel = u32(random() % 256);
        c->entry.gloss = 250;
        c->hasPicked = random() % 4 != 0;
        c->picked.colour = u32(random());
        // Thin paint half the time, so that the reserve falls on both sides of the paint it meets.
        // Wet paint 300 thick weighs 256 * 300 / 3 = 25600, which equals a reserve of 1280.
        c->picked.thickness = u16(random() % 2 ? random() % 400 : random() % 65536);
        c->picked.wetness = u16(random() % 2 ? 0 : 1 + random() % 65535);
        // The noise must be sampled where the tool will sample it: across by painted length times
        // 256, down by head index times streak scale, rounded to an integer.
        i32 y = RoundFloatToInt(f32(c->index) * c->oil.streakScale);
        u32 noise = SmoothNoise16(c->oil.randomState, i32(c->oil.paintedLength * 256u), y);
        char line[400];
        // Nine significant digits are enough to restore a single-precision value exactly. The
        // field order must match the names unpacked from line.split() in the script.
        std::snprintf(line, sizeof line, "%u %.9g %u %.9g %.9g %u %d %u %u %u %u\n", noise,
            f64(c->oil.tip[c->index].pickUp), c->entry.valueLevel, f64(c->oil.currentHead.sample.point.pressure),
            f64(c->oil.dilution), c->entry.thickness >> 16, c->hasPicked ? 1 : 0, c->picked.thickness,
            c->picked.wetness, PixelAlpha(c->picked.colour), c->oil.dryDeposit);
        lines += line;
        cases.push_back(std::move(c));
    }
    std::string input = std::string(VELMORA_BINARY_DIR) + "/oil_pickup_cases.txt";
    ASSERT_TRUE(WriteFileText(input, lines));
    // Noise, dilution and value level combine into f, which scales the laid amount under the cap.
    // With full pressure, dilution 0.25, noise 0 and level 0, f is 0.2, and an ample reserve lays
    // 1600 * 0.2 * 0.7 = 224. If the reserve R exceeds the wet paint W, the brush lays from R - W
    // and loses what it lays. Otherwise it lays from R + W and gains W less the laid amount, never
    // dropping below R.
    std::string code = kModelsImport()
        + "for line in open(sys.argv[1]):\n"
          "    nz, b, lvl, p, dil, rh, has, pt, pw, pa, dry = line.split()\n"
          "    b, p, dil = F(float(b)), F(float(p)), F(float(dil))\n"
          "    n = F(int(nz)) / F(65535)\n"
          "    f0 = n + (F(1) - n) * dil * F(0.8)\n"
          "    f = f0 + F(0.5) * (F(int(lvl)) / F(255)) * (F(1) - f0)\n"
          "    cap = p * F(2000) * (F(0.29999995) if F(2) * dil >= F(1) else F(1.3) - F(2) * dil)\n"
          "    dep = lambda x: nearest(min(cap, min(cap, F(x) * b) * f * (p * f + F(0.5))))\n"
          "    R = 20 * int(rh)\n"
          "    if has == '0':\n"
          "        M = dep(R); R2 = max(0, R - M)\n"
          "    else:\n"
          "        W = 256 * int(pt) // 3 if dry == '0' and pw != '0' else 0\n"
          "        if R > W: M = dep(R - W); R2 = max(0, R - M)\n"
          "        else: M = dep(R + W); R2 = R + max(0, W - M)\n"
          "    print(min(R2 // 20, 65535), M)\n";
    auto rows = Rows(RunPythonCode(code, { input }));
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        Case& c = *cases[i];
        c.oil.MixPickedCell(c.hasPicked ? &c.picked : nullptr, &c.entry, c.index);
        // Both halves are whole numbers and must match exactly; no allowance for rounding is made
        // here.
        EXPECT_EQ(f64(c.entry.thickness >> 16), rows[i][0]) << "case " << i;
        EXPECT_EQ(f64(c.entry.thickness & 0xFFFF), rows[i][1]) << "case " << i;
    }
}

TEST(OilPaint, PickUpShortcutsGiveTheQuotientsAndRoundingTheyReplace)
{
    // The pick-up's noise and level fractions and its alpha rounding skip
    // a division or a library call; every input they can meet must give
    // the same bits as the plain expression.
    volatile f32 noiseDivisor = 65535.0f;
    volatile f32 levelDivisor = 255.0f;
    // Runs a little past 65535, up to 65552, to cover values just over the 16-bit range.
    for (u32 n = 0; n <= 0x10010; ++n)
        ASSERT_EQ(paint_math::NoiseFraction(n), f32(n) / noiseDivisor) << n;
    for (u32 level = 0; level < 300; ++level)
        ASSERT_EQ(paint_math::LevelFraction(level), f32(level) / levelDivisor) << level;

    // Compares bits because == treats 0.0 and -0.0 as equal, and the sign of zero has to survive.
    auto sameBits = [](f64 a, f64 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // These are inputs where simple rounding goes wrong. For 0.49999999999999994, the largest
    // double below 0.5, adding 0.5 gives 1.0, so truncating the sum would return 1 instead of 0.
    // From 4503599627370496, which is 2^52, doubles have no fraction left, and 1e300 fits no
    // integer type.
    std::vector<f64> values { 0.0, -0.0, 0.5, -0.5, 0.49999999999999994, -0.49999999999999994, 1.5, -2.5,
        254.5, 255.49999999999997, 4503599627370495.5, 4503599627370496.0, -4503599627370497.0, 1e300,
        -1e300, INFINITY, -INFINITY };
    // Takes each half and its nearest double on either side, where the result changes from one
    // integer to the next.
    for (i32 k = -300; k <= 300; ++k)
        for (f64 half : { f64(k) + 0.5, f64(k) - 0.5 })
            for (f64 v : { half, std::nextafter(half, -INFINITY), std::nextafter(half, INFINITY) })
                values.push_back(v);
    // The alpha the pick-up rounds: 0.9 ae + 0.1 pickB over its whole range.
    for (i32 ae = 0; ae < 256; ++ae)
        for (i32 pickB = -10; pickB < 300; ++pickB)
            values.push_back(0.9 * f64(ae) + 0.1 * f64(pickB));
    std::mt19937_64 random(23);
    std::uniform_real_distribution<f64> spread(-1e6, 1e6);
    for (i32 i = 0; i < 100000; ++i)
        values.push_back(spread(random));
    for (f64 v : values)
        ASSERT_TRUE(sameBits(paint_math::RoundHalfAway(v), std::round(v))) << std::hexfloat << v;
    // Tested apart from the list, since NaN results may differ in their bits and still be correct.
    EXPECT_TRUE(std::isnan(paint_math::RoundHalfAway(NAN)));
}
