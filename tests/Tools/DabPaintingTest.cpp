// Dab painting: how many quads a turn takes, crossing head lines, grain,
// the dirty marks, and the scan conversion's coverage against polygons that
// Pillow fills.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/Oracles.h"
#include "support/ProbeTool.h"
#include "support/ShellCommands.h"
#include "support/document/StrokeRig.h"

namespace {
// Works in double precision and narrows only the result. Angles grow from +x towards +y, so
// Unit(90) is (0, 1) but for rounding.
CFloatPoint Unit(f32 degrees)
{
    f64 a = f64(degrees) * M_PI / 180.0;
    return { f32(std::cos(a)), f32(std::sin(a)) };
}

// A quarter turn of the same length: a heading of (1, 0) gives (0, 1), and (0, 1) gives (-1, 0).
CFloatPoint Perp(const CFloatPoint& d) { return { -d.y, d.x }; }

// Puts the previous head at `from` heading along `before` (its line is the
// last front line) and the current head at `to` heading along `after`.
void PlaceHeads(ProbeTool& tool, CFloatPoint from, CFloatPoint before, CFloatPoint to, CFloatPoint after)
{
    // Half the dab size at pressure 1, the pressure both samples below are given, so the line set
    // for the old head fits the size the tool works out for itself.
    f32 w = tool.GetDabSize(1.0f) / 2.0f;
    tool.previousHead.sample = CStrokeSample(from.x, from.y, 1.0f, 1.0f, 0.0f, 1);
    tool.currentHead.sample = CStrokeSample(to.x, to.y, 1.0f, 1.0f, 0.0f, 1);
    tool.previousHead.direction = before;
    tool.previousHead.perpendicular = Perp(before);
    tool.currentHead.direction = after;
    tool.currentHead.perpendicular = Perp(after);
    tool.previousHead.SetLine(from, Perp(before), w);
    // Both heads start from one and the same line. The current head's own line at `to` is not set
    // here; PaintNextDab has to derive it from the sample and direction.
    tool.currentHead.end0 = tool.previousHead.end0;
    tool.currentHead.end1 = tool.previousHead.end1;
    tool.dabCount = 3;
}
}

// Each case moves the head three cells and turns it by the given angle. The tool records one
// crossings entry per quad, so the size of that list is the number of quads. The step from one
// quad to two lies between 15 and 25 degrees, the step to four between 25 and 60, and -60 must
// count as 60 does.
TEST(DabPainting, TurnsTakeOneTwoOrFourQuads)
{
    const struct {
        f32 turn;
        size_t quads;
    } cases[] = { { 0.0f, 1 }, { 15.0f, 1 }, { 25.0f, 2 }, { 60.0f, 4 }, { -60.0f, 4 }, { 179.0f, 4 } };
    for (const auto& c : cases) {
        // A new rig and tool for each angle, because both the crossings and the canvas's undo
        // count are compared as totals.
        StrokeRig rig(128, 128);
        ProbeTool tool;
        PlaceHeads(tool, { 50.0f, 60.0f }, Unit(0.0f), { 53.0f, 60.0f }, Unit(c.turn));
        CIntRect dirty;
        ASSERT_EQ(tool.PaintNextDab(&rig.canvas, &rig.context, &dirty), 0u) << c.turn;
        EXPECT_EQ(tool.crossings.size(), c.quads) << c.turn;
        EXPECT_FALSE(dirty.IsEmpty());
        // The quads' rectangles all went to the undo store and the last
        // front line is the current head line.
        EXPECT_EQ(size_t(rig.canvas.Count("undo")), c.quads);
        EXPECT_EQ(tool.previousHead.end0, tool.currentHead.end0);
    }
    // A corner pushes the old head on, flips the mirror and paints the new
    // head from behind: two quads.
    StrokeRig rig(128, 128);
    ProbeTool tool;
    PlaceHeads(tool, { 50.0f, 60.0f }, Unit(0.0f), { 53.0f, 60.0f }, Unit(150.0f));
    // The mark on the sample makes the corner, not the angle: 150 lies between 60 and 179, which
    // both take four quads in the table, yet here only two are expected.
    tool.currentHead.sample.corner = 1;
    CIntRect dirty;
    ASSERT_EQ(tool.PaintNextDab(&rig.canvas, &rig.context, &dirty), 0u);
    EXPECT_EQ(tool.crossings.size(), 2u);
    EXPECT_EQ(tool.mirrored, 1u);
    EXPECT_EQ(tool.GetDabKind(), kDabCornerIn);
}

// Calls PaintDabQuad directly with hand-set ends, so no turn is split up first. With P for the
// previous head's ends and C for the current one's, P0-P1 runs down one diagonal of a square and
// C0-C1 down the other. The outline is then a bow tie of two triangles, and only one of them may
// be painted.
TEST(DabPainting, CrossingHeadLinesPaintOneTriangle)
{
    StrokeRig rig(64, 64);
    ProbeTool tool;
    tool.currentHead.sample = CStrokeSample(30.0f, 30.0f, 1.0f, 1.0f, 0.0f, 1);
    // The head turned about a point inside it: the lines cross at (30, 30).
    tool.previousHead.end0 = { 20.0f, 20.0f };
    tool.previousHead.end1 = { 40.0f, 40.0f };
    tool.currentHead.end0 = { 40.0f, 20.0f };
    tool.currentHead.end1 = { 20.0f, 40.0f };
    CIntRect dirty;
    ASSERT_EQ(tool.PaintDabQuad(&rig.canvas, &rig.context, &dirty), 0u);
    ASSERT_EQ(tool.crossings.size(), 1u);
    // Either triangle is accepted: 5 stands for the one below the crossing, 6 for the one above.
    // The check of the cells then follows whichever was reported.
    EXPECT_TRUE(tool.crossings[0] == 5 || tool.crossings[0] == 6);
    // The triangle X, P1, C1 (z >= 0) lies below the crossing; X, P0, C0
    // above it. Every painted cell is on the chosen side.
    bool lower = tool.crossings[0] == 5;
    long painted = 0;
    for (i32 y = 0; y < 64; ++y)
        for (i32 x = 0; x < 64; ++x)
            if (rig.CellAt(x, y).thickness > 0) {
                ++painted;
                // The crossing is at y = 30; one row of slack on either side admits cells that the
                // triangle's tip only touches.
                EXPECT_TRUE(lower ? y >= 29 : y <= 31) << x << "," << y;
            }
    // Half of a 20 × 20 diamond's triangle: about 100 cells.
    EXPECT_GT(painted, 60);
    // The triangle has a base of 20 and a height of 10, so 100 cells of area. The bounds are wide
    // because partly covered cells count as whole ones here, and they still rule out both
    // triangles painted in full at 200.
    EXPECT_LT(painted, 160);
}

// Positive depths scale the paper as (paper * depth) >> 8, so 201 at 128 gives 25728 >> 8 = 100,
// rounded down. Negative ones measure from white, ((paper - 255) * depth) >> 8, so paper 255 gives
// 0 at -512.
TEST(DabPainting, GrainIsTheScaledPaperUnderEachCell)
{
    // A strength of -512 inverts and doubles: paper 0 gives 510.
    const struct {
        i32 depth;
        u8 paper;
        i32 grain;
    } cases[] = { { -512, 0, 510 }, { -512, 255, 0 }, { 256, 200, 200 }, { 128, 201, 100 }, { 0, 90, 0 } };
    for (const auto& c : cases) {
        StrokeRig rig(32, 32, 8, 8, c.depth);
        // With one value all over, sampling between paper pixels returns that same value, so the
        // expected grain does not depend on where a cell lies.
        rig.paper.Fill(c.paper);
        ProbeTool tool;
        // Keeps the arguments of each painted cell in cellCalls, which the loop below reads.
        tool.recordCells = true;
        tool.currentHead.sample = CStrokeSample(16.0f, 16.0f, 1.0f, 1.0f, 0.0f, 1);
        // The four ends make an upright 10 by 10 square, which is where the head width of 10
        // checked below comes from.
        tool.previousHead.end0 = { 10.0f, 10.0f };
        tool.previousHead.end1 = { 20.0f, 10.0f };
        tool.currentHead.end0 = { 10.0f, 20.0f };
        tool.currentHead.end1 = { 20.0f, 20.0f };
        CIntRect dirty;
        ASSERT_EQ(tool.PaintDabQuad(&rig.canvas, &rig.context, &dirty), 0u);
        ASSERT_FALSE(tool.cellCalls.empty());
        for (const auto& call : tool.cellCalls) {
            ASSERT_EQ(call.grain, c.grain) << c.depth << " " << int(c.paper);
            // Edge coverage runs from 0 to 256 inclusive, so a full cell is 256 and the value does
            // not fit in a byte.
            ASSERT_GE(call.edge, 0);
            ASSERT_LE(call.edge, 256);
            ASSERT_GE(call.uv.x, 0.0f);
            ASSERT_LE(call.uv.y, 1.0f);
            ASSERT_NEAR(call.headWidth, 10.0f, 1e-4);
        }
        // The lowest and highest grain under the head must coincide, since all its cells saw the
        // same grain.
        EXPECT_EQ(tool.CurrentHead().grainLow, c.grain);
        EXPECT_EQ(tool.CurrentHead().grainHigh, c.grain);
    }
    // Without a paper image the grain is flat and the dab still paints; a
    // target without paper navigator answers 5.
    StrokeRig rig(32, 32);
    // This depth tells a missing image from a black one: paper 0 would give 510 here, while the
    // flat grain must be 0.
    rig.context.grainDepth = -512;
    ProbeTool tool;
    tool.recordCells = true;
    tool.currentHead.sample = CStrokeSample(16.0f, 16.0f, 1.0f, 1.0f, 0.0f, 1);
    tool.previousHead.end0 = { 10.0f, 10.0f };
    tool.previousHead.end1 = { 20.0f, 10.0f };
    tool.currentHead.end0 = { 10.0f, 20.0f };
    tool.currentHead.end1 = { 20.0f, 20.0f };
    CIntRect dirty;
    ASSERT_EQ(tool.PaintDabQuad(&rig.canvas, &rig.context, &dirty), 0u);
    ASSERT_FALSE(tool.cellCalls.empty());
    EXPECT_EQ(tool.cellCalls[0].grain, 0);
    // Now the navigator itself is gone, not just its image, and the call reports that as status 5
    // instead of painting.
    rig.context.paper = nullptr;
    EXPECT_EQ(tool.PaintDabQuad(&rig.canvas, &rig.context, &dirty), 5u);
}

TEST(DabPainting, GrainSamplesThePaperBilinearlyAndWraps)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // Unequal odd sizes, so swapped axes or a wrap by the wrong size would show. Forty cells run
    // past the edge at each of these steps: at 0x6000, cell 39 is at column 14.625, which wraps to
    // 1.625.
    const i32 pw = 13, ph = 7;
    const struct {
        // In paper columns per cell the steps are 0.375, 1, about 2.64 and 16; the last is wider
        // than the paper, so a single step can wrap.
        i32 step;
        i32 depth;
    } cases[] = { { 0x6000, 300 }, { 0x10000, -512 }, { 0x2A3B5, 77 }, { 0x100000, -200 } };
    for (const auto& c : cases) {
        StrokeRig rig(8, 8, pw, ph, c.depth);
        rig.context.grainStep = c.step;
        std::string paper;
        for (i32 y = 0; y < ph; ++y)
            for (i32 x = 0; x < pw; ++x) {
                // The product term makes the rows differ by more than a constant, so a blend that
                // used the wrong neighbouring row would not go unnoticed.
                u8 v = u8((x * 53 + y * 29 + x * x * y) & 255);
                rig.paper.Row8(y)[x] = v;
                paper += std::to_string(v) + ",";
            }
        // Python's right shift rounds down for negative differences as well, so the C++ side must
        // shift, not divide, to agree where the paper gets darker.
        std::string out = RunPythonCode(
            "import sys\nimport numpy as np\n"
            "pw, ph, step, depth = (int(v) for v in sys.argv[1:5])\n"
            "I = np.array([int(v) for v in sys.argv[5].strip(',').split(',')], dtype=np.int64).reshape(ph, pw)\n"
            "res = []\n"
            "for y in range(40):\n"
            "    for x in range(40):\n"
            "        gx, gy = (step * x) % (pw << 16), (step * y) % (ph << 16)\n"
            "        r, k = gy >> 16, gx >> 16\n"
            "        r1, k1 = (r + 1) % ph, (k + 1) % pw\n"
            "        fx, fy = (gx >> 8) & 255, (gy >> 8) & 255\n"
            "        top = I[r, k] + (((I[r, k1] - I[r, k]) * fx) >> 8)\n"
            "        bottom = I[r1, k] + (((I[r1, k1] - I[r1, k]) * fx) >> 8)\n"
            "        q = int(top + (((bottom - top) * fy) >> 8)) & 255\n"
            "        res.append(((q - 255) * depth) >> 8 if depth < 0 else (q * depth) >> 8)\n"
            "print(' '.join(str(v) for v in res))\n",
            { std::to_string(pw), std::to_string(ph), std::to_string(c.step), std::to_string(c.depth), paper });
        std::istringstream in(out);
        for (i32 y = 0; y < 40; ++y)
            for (i32 x = 0; x < 40; ++x) {
                int expected = 0;
                // Numbers come row by row in the order of these loops. If Python failed, the first
                // read fails and its output is shown.
                ASSERT_TRUE(bool(in >> expected)) << out;
                ASSERT_EQ(ProbeTool::GrainAt(&rig.context, x, y), expected) << x << "," << y << " step " << c.step;
            }
    }
}

TEST(DabPainting, DirtyMarksAreClampedToTheCanvas)
{
    StrokeRig rig(40, 30);
    ProbeTool tool;
    // The right and bottom edges count as marked: -5 to 10 becomes 0 to 10, eleven rows and
    // columns.
    CIntRect rect(-5, -5, 10, 10);
    tool.MarkDirtyRect(&rig.canvas, &rect);
    CCanvas& c = rig.canvas;
    EXPECT_EQ(c.dirtyRowMin, 0);
    EXPECT_EQ(c.dirtyRowMax, 10);
    EXPECT_EQ(c.dirtyColMin, 0);
    EXPECT_EQ(c.dirtyColMax, 10);
    for (i32 row = 0; row <= 10; ++row) {
        EXPECT_EQ(c.rowMinX.data[row], 0) << row;
        EXPECT_EQ(c.rowMaxX.data[row], 10) << row;
    }
    // The first row past the rectangle keeps -1, a right end left of column 0, which is how an
    // unmarked row reads.
    EXPECT_EQ(c.rowMaxX.data[11], -1);
    // A second mark widens the first one, and its far edges stop at the last valid indices, 29 and
    // 39, not at the canvas size.
    CIntRect far(35, 25, 90, 90);
    tool.MarkDirtyRect(&rig.canvas, &far);
    EXPECT_EQ(c.dirtyRowMax, 29);
    EXPECT_EQ(c.dirtyColMax, 39);
    EXPECT_EQ(c.rowMaxX.data[29], 39);
}

TEST(DabPainting, ZeroWidthPaintsNothing)
{
    StrokeRig rig(32, 32);
    ProbeTool tool;
    // Equal limits pin the dab size whatever the pressure, here to nothing.
    tool.minSize = tool.maxSize = 0.0f;
    tool.currentHead.sample = CStrokeSample(16.0f, 16.0f, 1.0f, 1.0f, 0.0f, 1);
    tool.previousHead.end0 = { 10.0f, 10.0f };
    tool.currentHead.end0 = { 10.0f, 20.0f };
    CIntRect dirty;
    EXPECT_EQ(tool.PaintDabQuad(&rig.canvas, &rig.context, &dirty), 0u);
    EXPECT_TRUE(dirty.IsEmpty());
    EXPECT_EQ(tool.paintedCells, 0);
    EXPECT_EQ(rig.canvas.Count("undo"), 0);
    // The front line stays where it was; a quad that is skipped for want of width does not move
    // the previous head on to the current one.
    EXPECT_EQ(tool.previousHead.end0, CFloatPoint(10.0f, 10.0f));
    // A dab wholly off the canvas answers 0 and paints nothing either.
    tool.minSize = tool.maxSize = 4.0f;
    // All four ends are set this time, as the first half left both end1 points alone. The quad
    // spans x and y from -60 to -40 at most, so no part of it reaches cell (0, 0).
    tool.currentHead.end0 = { -50.0f, -50.0f };
    tool.currentHead.end1 = { -40.0f, -50.0f };
    tool.previousHead.end0 = { -50.0f, -60.0f };
    tool.previousHead.end1 = { -40.0f, -60.0f };
    EXPECT_EQ(tool.PaintDabQuad(&rig.canvas, &rig.context, &dirty), 0u);
    EXPECT_EQ(tool.paintedCells, 0);
}

// Paints one rectangle per case and checks it in two ways: the summed coverage against the area
// Pillow fills, and the position of the cells against Pillow's outline grown by one cell. The sum
// alone would miss a shifted shape, the position alone a thin one.
TEST(DabPainting, QuadCoverageMatchesPillowsPolygon)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const i32 size = 512;
    const struct {
        f32 length;
        f32 width;
        f32 angle;
    } cases[] = { { 32, 32, 0 }, { 100, 40, 17 }, { 400, 60, 33 }, { 64, 300, 71 }, { 200, 200, 135 },
        { 50, 120, 90 }, { 300, 45, 200 }, { 37.5f, 211.25f, 301 } };
    for (const auto& c : cases) {
        StrokeRig rig(size, size);
        ProbeTool tool;
        // Off the cell grid on purpose of the fractions: even at angle 0 the edges cut through
        // cells, with the 32 wide case starting at 240.3. The longest case reaches about 202 from
        // here, so nothing is clipped at the canvas edge.
        CFloatPoint centre { 256.3f, 255.7f };
        CFloatPoint d = Unit(c.angle), n = Perp(d);
        // Turns lengths along and across the heading into canvas points: at angle 0, at(16, -16)
        // is (272.3, 239.7).
        auto at = [&](f32 along, f32 across) {
            return CFloatPoint { centre.x + d.x * along + n.x * across, centre.y + d.y * along + n.y * across };
        };
        tool.currentHead.sample = CStrokeSample(centre.x, centre.y, 1.0f, 1.0f, 0.0f, 1);
        tool.previousHead.end0 = at(-c.length / 2, -c.width / 2);
        tool.previousHead.end1 = at(-c.length / 2, c.width / 2);
        tool.currentHead.end0 = at(c.length / 2, -c.width / 2);
        tool.currentHead.end1 = at(c.length / 2, c.width / 2);
        std::ostringstream corners;
        // Nine significant digits are enough to carry a single-precision value through text
        // unchanged.
        corners.precision(9);
        // The order goes round the outline, with the current head's ends reversed. Listing them as
        // end0, end1 would give Pillow a bow tie.
        for (CFloatPoint p : { tool.previousHead.end0, tool.previousHead.end1, tool.currentHead.end1,
                 tool.currentHead.end0 })
            corners << p.x << "," << p.y << ",";
        CIntRect dirty;
        ASSERT_EQ(tool.PaintDabQuad(&rig.canvas, &rig.context, &dirty), 0u);
        ASSERT_EQ(tool.crossings.size(), 1u);
        // -1 is the entry for head lines that do not cross, so the whole quad was painted.
        EXPECT_EQ(tool.crossings[0], -1);
        int status = 0;
        // Pillow draws at eight times the size, so each cell is 64 subpixels and the count divided
        // by 64 is the area in cells. The second line is one character per cell, row by row: 1
        // where the polygon touches the cell or one of its eight neighbours.
        std::string out = RunPythonCode(
            "import sys\nfrom PIL import Image, ImageDraw, ImageFilter\n"
            "n = int(sys.argv[1]); k = 8\n"
            "v = [float(x) for x in sys.argv[2].strip(',').split(',')]\n"
            "im = Image.new('L', (n * k, n * k), 0)\n"
            "ImageDraw.Draw(im).polygon([(v[i] * k, v[i + 1] * k) for i in range(0, 8, 2)], fill=255)\n"
            "print(sum(1 for p in im.getdata() if p) / (k * k))\n"
            "reach = im.resize((n, n), Image.BOX).point(lambda p: 255 if p else 0).filter(ImageFilter.MaxFilter(3))\n"
            "print(''.join('1' if p else '0' for p in reach.getdata()))\n",
            { std::to_string(size), corners.str() }, &status);
        ASSERT_EQ(status, 0) << out;
        std::istringstream lines(out);
        double area = 0.0;
        std::string reach;
        lines >> area >> reach;
        ASSERT_EQ(reach.size(), size_t(size * size));
        double covered = 0.0;
        long outside = 0;
        for (i32 y = 0; y < size; ++y)
            for (i32 x = 0; x < size; ++x) {
                u16 t = rig.CellAt(x, y).thickness;
                // A thickness of 256 is one full cell, so edge cells add their fraction and the
                // sum has the same unit as Pillow's area.
                covered += t / 256.0;
                if (t > 0 && reach[size_t(y) * size + x] != '1')
                    ++outside;
            }
        // Five percent of the area: for the 32 by 32 case, 1024 cells, that allows about 51.
        EXPECT_NEAR(covered, area, 0.05 * area) << c.length << "x" << c.width << " at " << c.angle;
        EXPECT_EQ(outside, 0) << c.length << "x" << c.width << " at " << c.angle;
    }
}
