// The dab fill's row forms (paper rows taken once per row, eight grains at
// a time, the running (u, v) of four rows stepped together ahead of their
// calls, cells a tile stretch at a time, the grain range cut to the
// falloff's reach) and the short way of quads and grain ranges a few cells
// across, against the plain per-cell way: the same calls with the same
// grain, place, width and edge, the same grain range, the same cells and
// the same dirty rectangle, over random quads, papers, grain depths and
// steps, heads 1 to 400 cells at any turn, near and past the map's edges
// and its tiles' seams, and with tiles that cannot be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Tools/Base/CGrainRow.h"
#include "Tools/ToolRegistry.h"
#include "support/CountingHooks.h"
#include "support/ProbeTool.h"
#include "support/document/StrokeRig.h"

namespace {

struct Outcome {
    std::vector<ProbeTool::CellCall> calls;
    i32 low[2] { 0, 0 };
    i32 high[2] { 0, 0 };
    std::vector<u8> cells;
    CIntRect dirty;
};

struct Quad {
    CFloatPoint p0, p1, c0, c1;
    CFloatPoint centre;
    f32 size;
    i32 paperW, paperH;
    i32 depth, step;
    bool even;
};

// kRows: the row painter for every quad; kSmall: quads of a few cells
// their own short way, the others the row painter's.
enum class Way { kReference, kRows, kRowsNarrowGrain, kSmall, kSmallNarrowGrain };

// failTiles ≥ 0: tiles after that many more allocations cannot be made.
// Only the cells within `reach` of the quad's centre are read back when a
// reach is given.
Outcome Paint(const Quad& q, Way way, i32 mapW = 160, i32 mapH = 120, int failTiles = -1, i32 reach = -1)
{
    CToolBase::useReferencePaths = way == Way::kReference;
    CGrainRow::allowWide = way != Way::kRowsNarrowGrain && way != Way::kSmallNarrowGrain;
    CToolBase::allowSmallQuads = way == Way::kSmall || way == Way::kSmallNarrowGrain;
    StrokeRig rig(mapW, mapH, q.paperW, q.paperH, q.depth);
    rig.context.grainStep = q.step;
    for (i32 y = 0; y < q.paperH; ++y)
        for (i32 x = 0; x < q.paperW; ++x)
            rig.paper.Row8(y)[x] = u8((x * 53 + y * 29 + x * y * 7) & 255);
    ProbeTool tool;
    tool.recordCells = true;
    tool.minSize = tool.maxSize = q.size;
    tool.currentHead.sample = CStrokeSample(q.centre.x, q.centre.y, 1.0f, 1.0f, 0.0f, 1);
    tool.currentHead.direction = { 1.0f, 0.0f };
    tool.currentHead.perpendicular = { 0.0f, 1.0f };
    tool.previousHead.direction = { 0.6f, 0.8f };
    tool.previousHead.end0 = q.p0;
    tool.previousHead.end1 = q.p1;
    tool.currentHead.end0 = q.c0;
    tool.currentHead.end1 = q.c1;
    CIntRect dirty;
    {
        CountingHooks hooks;
        hooks.failAfter = failTiles;
        EXPECT_EQ(tool.PaintDabQuad(nullptr, &rig.context, &dirty), 0u);
    }
    CToolBase::useReferencePaths = false;
    CGrainRow::allowWide = true;
    CToolBase::allowSmallQuads = true;
    Outcome out;
    out.dirty = dirty;
    out.calls = tool.cellCalls;
    out.low[0] = tool.previousHead.grainLow;
    out.high[0] = tool.previousHead.grainHigh;
    out.low[1] = tool.currentHead.grainLow;
    out.high[1] = tool.currentHead.grainHigh;
    CIntRect look(0, 0, mapW, mapH);
    if (reach >= 0)
        look.Intersect(CIntRect(i32(q.centre.x) - reach, i32(q.centre.y) - reach, i32(q.centre.x) + reach,
            i32(q.centre.y) + reach));
    for (i32 y = look.top; y < look.bottom; ++y)
        for (i32 x = look.left; x < look.right; ++x) {
            CPaintCell c = rig.CellAt(x, y);
            const u8* b = reinterpret_cast<const u8*>(&c);
            out.cells.insert(out.cells.end(), b, b + sizeof c);
        }
    return out;
}

bool SameCall(const ProbeTool::CellCall& a, const ProbeTool::CellCall& b)
{
    return a.grain == b.grain && a.edge == b.edge && std::memcmp(&a.uv, &b.uv, sizeof a.uv) == 0
        && std::memcmp(&a.headWidth, &b.headWidth, sizeof a.headWidth) == 0;
}

// The outcomes of two ways, call by call; false (with the place) at the
// first difference.
::testing::AssertionResult SameOutcome(const Outcome& fast, const Outcome& slow)
{
    if (fast.calls.size() != slow.calls.size())
        return ::testing::AssertionFailure() << fast.calls.size() << " calls against " << slow.calls.size();
    for (size_t i = 0; i < slow.calls.size(); ++i)
        if (!SameCall(fast.calls[i], slow.calls[i]))
            return ::testing::AssertionFailure()
                << "call " << i << ": grain " << fast.calls[i].grain << "/" << slow.calls[i].grain << ", edge "
                << fast.calls[i].edge << "/" << slow.calls[i].edge << ", uv " << fast.calls[i].uv.x << ","
                << fast.calls[i].uv.y << "/" << slow.calls[i].uv.x << "," << slow.calls[i].uv.y;
    for (int h = 0; h < 2; ++h)
        if (fast.low[h] != slow.low[h] || fast.high[h] != slow.high[h])
            return ::testing::AssertionFailure() << "grain range of head " << h;
    if (fast.cells != slow.cells)
        return ::testing::AssertionFailure() << "cells differ";
    if (fast.dirty != slow.dirty)
        return ::testing::AssertionFailure() << "dirty rectangles differ";
    return ::testing::AssertionSuccess();
}

// A head `head` cells wide turned by `turn` radians, moved `travel` cells
// along its direction, the front `frontScale` times as wide, centred on
// `centre`.
Quad TurnedQuad(CFloatPoint centre, f32 head, f32 turn, f32 travel, f32 frontScale, f32 frontTurn)
{
    Quad q;
    q.centre = centre;
    CFloatPoint along { std::cos(turn), std::sin(turn) };
    CFloatPoint back = { centre.x - travel * along.x, centre.y - travel * along.y };
    CFloatPoint n0 { -along.y * head / 2, along.x * head / 2 };
    f32 t1 = turn + frontTurn;
    CFloatPoint n1 { -std::sin(t1) * head * frontScale / 2, std::cos(t1) * head * frontScale / 2 };
    q.p0 = { back.x - n0.x, back.y - n0.y };
    q.p1 = { back.x + n0.x, back.y + n0.y };
    q.c0 = { centre.x - n1.x, centre.y - n1.y };
    q.c1 = { centre.x + n1.x, centre.y + n1.y };
    q.size = head;
    q.paperW = 64;
    q.paperH = 64;
    q.depth = 300;
    q.step = 0x8000;
    q.even = frontScale == 1.0f && frontTurn == 0.0f;
    return q;
}

}

TEST(DabFillPaths, RowFormsMatchThePerCellWayBitForBit)
{
    RegisterTools();
    std::mt19937 random(20261214);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    const i32 papers[][2] = { { 64, 64 }, { 37, 53 }, { 0, 0 }, { 1, 9 } };
    const i32 steps[] = { 0x10000, 0x8000, 0x1A37F, 0x2345, 0x40000 };
    int compared = 0;
    for (int n = 0; n < 200; ++n) {
        Quad q;
        q.centre = { -20.0f + 200.0f * unit(random), -20.0f + 160.0f * unit(random) };
        f32 head = 1.0f + 90.0f * unit(random) * unit(random);
        f32 a0 = 6.2831853f * unit(random), a1 = a0 + (unit(random) - 0.5f) * 1.5f;
        f32 travel = 0.2f + 25.0f * unit(random);
        CFloatPoint back = { q.centre.x - travel * std::cos(a0 + 1.5708f), q.centre.y - travel * std::sin(a0 + 1.5708f) };
        q.even = n % 3 == 0;
        f32 head1 = q.even ? head : head * (0.5f + unit(random));
        if (q.even)
            a1 = a0;
        CFloatPoint n0 { std::cos(a0) * head / 2, std::sin(a0) * head / 2 };
        CFloatPoint n1 { std::cos(a1) * head1 / 2, std::sin(a1) * head1 / 2 };
        q.p0 = { back.x - n0.x, back.y - n0.y };
        q.p1 = { back.x + n0.x, back.y + n0.y };
        q.c0 = { q.centre.x - n1.x, q.centre.y - n1.y };
        q.c1 = { q.centre.x + n1.x, q.centre.y + n1.y };
        q.size = 1.0f + 120.0f * unit(random);
        q.paperW = papers[n % 4][0];
        q.paperH = papers[n % 4][1];
        q.depth = i32(unit(random) * 1024.0f) - 512;
        q.step = steps[n % 5];
        Outcome slow = Paint(q, Way::kReference);
        ASSERT_TRUE(SameOutcome(Paint(q, Way::kRows), slow)) << "case " << n;
        ASSERT_TRUE(SameOutcome(Paint(q, Way::kRowsNarrowGrain), slow)) << "case " << n;
        ASSERT_TRUE(SameOutcome(Paint(q, Way::kSmall), slow)) << "case " << n;
        compared += !slow.calls.empty();
    }
    EXPECT_GT(compared, 120) << "most quads paint something";
}

// The benchmark's heads, 2 to 400 cells, square and uneven, at turns that
// give rows longer than the four-row lanes hold, on papers narrower than
// the eight-grain reads and at grain steps that wrap within eight cells.
TEST(DabFillPaths, WideHeadsAtAnyTurnMatchThePerCellWay)
{
    RegisterTools();
    const f32 heads[] = { 2.0f, 20.0f, 120.0f, 400.0f };
    const f32 turns[] = { 0.0f, 0.2967f, 0.7854f, 1.5708f, 2.3213f, 3.4f };
    const i32 papers[][2] = { { 64, 64 }, { 3, 5 }, { 256, 7 }, { 0, 0 }, { 4, 9 }, { 6, 2 } };
    const i32 steps[] = { 0x8000, 0x10000, 0x1A37F, 0x7FFFF, -0x9001 };
    int n = 0;
    for (f32 head : heads)
        for (f32 turn : turns) {
            ++n;
            bool uneven = n % 2 == 0;
            Quad q = TurnedQuad({ 300.3f, 299.7f }, head, turn, head, uneven ? 0.7f : 1.0f, uneven ? 0.3f : 0.0f);
            q.paperW = papers[n % 6][0];
            q.paperH = papers[n % 6][1];
            q.step = steps[n % 5];
            q.depth = n % 3 == 0 ? -512 : 300;
            Outcome slow = Paint(q, Way::kReference, 600, 600);
            ASSERT_FALSE(slow.calls.empty()) << "head " << head << " turn " << turn;
            ASSERT_TRUE(SameOutcome(Paint(q, Way::kRows, 600, 600), slow)) << "head " << head << " turn " << turn;
            ASSERT_TRUE(SameOutcome(Paint(q, Way::kRowsNarrowGrain, 600, 600), slow))
                << "head " << head << " turn " << turn;
        }
}

// Quads over the map's corners and sides, partly or mostly off it.
TEST(DabFillPaths, QuadsAtTheLayerEdgesMatchThePerCellWay)
{
    RegisterTools();
    const CFloatPoint centres[] = { { 0.2f, 0.4f }, { 159.6f, 119.5f }, { -30.0f, 60.0f }, { 80.0f, -25.0f },
        { 185.0f, 60.0f }, { 80.0f, 140.0f }, { 159.0f, 0.5f }, { 0.0f, 119.0f } };
    int n = 0;
    for (CFloatPoint c : centres)
        for (f32 head : { 2.0f, 20.0f, 120.0f }) {
            ++n;
            Quad q = TurnedQuad(c, head, 0.37f * f32(n), head * 0.6f, n % 3 == 0 ? 1.3f : 1.0f, 0.0f);
            Outcome slow = Paint(q, Way::kReference);
            ASSERT_TRUE(SameOutcome(Paint(q, Way::kRows), slow)) << "case " << n;
            ASSERT_TRUE(SameOutcome(Paint(q, Way::kRowsNarrowGrain), slow)) << "case " << n;
            ASSERT_TRUE(SameOutcome(Paint(q, Way::kSmall), slow)) << "case " << n;
        }
}

// Tiles that cannot be made: their cells are skipped without taking a
// place or a grain step, and every later cell tries again, in both ways.
TEST(DabFillPaths, CellsOfTilesThatCannotBeMadeAreSkippedAlike)
{
    RegisterTools();
    for (int fail : { 0, 1, 2, 3 }) {
        Quad q = TurnedQuad({ 128.3f, 60.2f }, 110.0f, 0.6f, 90.0f, 1.0f, 0.0f);
        Outcome slow = Paint(q, Way::kReference, 300, 200, fail);
        Outcome whole = Paint(q, Way::kReference, 300, 200);
        ASSERT_LT(slow.calls.size(), whole.calls.size()) << "some tiles were refused, after " << fail;
        ASSERT_TRUE(SameOutcome(Paint(q, Way::kRows, 300, 200, fail), slow)) << "after " << fail;
    }
}

// Heads of one to eight cells, the quads the short way takes: at many turns
// and sub-cell offsets, widening, narrowing and crossing over themselves,
// over the layer's corners and its tiles' seams, on papers a few columns
// wide, against the row painter and the per-cell way, with the eight-grain
// reads and without.
TEST(DabFillPaths, SmallQuadsMatchTheRowPainterAndThePerCellWay)
{
    RegisterTools();
    std::mt19937 random(1412);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    // Map 300 × 260: tile seams at 128 and 256 across, 128 and 256 down.
    const CFloatPoint places[] = { { 150.0f, 90.0f }, { 128.0f, 128.0f }, { 256.0f, 60.0f }, { 40.0f, 256.0f },
        { 0.0f, 0.0f }, { 300.0f, 0.0f }, { 0.0f, 260.0f }, { 300.0f, 260.0f }, { 127.5f, 255.5f } };
    const i32 papers[][2] = { { 1, 1 }, { 2, 3 }, { 3, 7 }, { 5, 2 }, { 64, 64 }, { 0, 0 }, { 17, 9 } };
    const i32 steps[] = { 0x10000, 0x8000, 0x1A37F, -0x2345, 0x40000 };
    int n = 0, painted = 0;
    for (CFloatPoint place : places)
        for (int k = 0; k < 40; ++k, ++n) {
            const f32 head = 1.0f + 7.0f * unit(random);
            const f32 turn = 6.2831853f * unit(random);
            // Straight, turned at the rows' own angles, and now and then
            // level or upright exactly.
            const f32 heading = k % 10 == 0 ? 0.0f : (k % 10 == 1 ? 1.5707964f : turn);
            const CFloatPoint centre { place.x + 6.0f * unit(random) - 3.0f, place.y + 6.0f * unit(random) - 3.0f };
            const f32 travel = k % 7 == 0 ? 0.02f : 0.1f + 4.0f * unit(random);
            const bool uneven = k % 3 != 0;
            Quad q = TurnedQuad(centre, head, heading, travel, uneven ? 0.3f + 1.4f * unit(random) : 1.0f,
                uneven ? 3.0f * unit(random) - 1.5f : 0.0f);
            q.size = 1.0f + 7.0f * unit(random);
            q.paperW = papers[n % 7][0];
            q.paperH = papers[n % 7][1];
            q.step = steps[n % 5];
            // Now and then no grain depth, whose range is 0 without a look.
            q.depth = k % 9 == 4 ? 0 : i32(unit(random) * 1024.0f) - 512;
            // The quad stays well within 24 cells of its centre.
            const Outcome slow = Paint(q, Way::kReference, 300, 260, -1, 24);
            const Outcome rows = Paint(q, Way::kRows, 300, 260, -1, 24);
            ASSERT_TRUE(SameOutcome(rows, slow)) << "case " << n;
            ASSERT_TRUE(SameOutcome(Paint(q, Way::kSmall, 300, 260, -1, 24), rows)) << "case " << n;
            ASSERT_TRUE(SameOutcome(Paint(q, Way::kSmallNarrowGrain, 300, 260, -1, 24), rows)) << "case " << n;
            painted += !slow.calls.empty();
        }
    EXPECT_GT(painted, n / 2) << "most small quads paint something";
}

// A small quad across a tile seam whose tiles cannot be made: its cells
// are skipped without a place or a grain step, and each later cell asks
// again, as the navigator's walk does.
TEST(DabFillPaths, SmallQuadsSkipCellsOfTilesThatCannotBeMade)
{
    RegisterTools();
    for (int fail : { 0, 1, 2, 3 }) {
        Quad q = TurnedQuad({ 128.2f, 127.7f }, 6.0f, 0.5f, 3.0f, 1.0f, 0.0f);
        Outcome slow = Paint(q, Way::kReference, 300, 200, fail);
        Outcome whole = Paint(q, Way::kReference, 300, 200);
        ASSERT_LT(slow.calls.size(), whole.calls.size()) << "some tiles were refused, after " << fail;
        ASSERT_TRUE(SameOutcome(Paint(q, Way::kSmall, 300, 200, fail), slow)) << "after " << fail;
    }
}

// Dabs at most a cell in half-width, whose grain range looks only at the
// two columns and rows about the centre: centres anywhere in a cell, on
// whole and half cells, on tile seams and at and past the map's edges
// (where the box is cut), over papers, steps and depths of either sign.
TEST(DabFillPaths, GrainRangesOfDabsACellAcrossMatchThePerCellWay)
{
    RegisterTools();
    std::mt19937 random(2026);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    const CFloatPoint places[] = { { 150.0f, 90.0f }, { 128.0f, 128.0f }, { 0.0f, 0.0f }, { 300.0f, 260.0f },
        { 299.5f, 0.5f }, { -0.7f, 130.0f }, { 150.0f, 261.2f } };
    const f32 offsets[] = { 0.0f, 0.5f, 0.25f, 0.999f, 0.0001f };
    const i32 papers[][2] = { { 1, 1 }, { 3, 7 }, { 64, 64 }, { 17, 9 } };
    const i32 steps[] = { 0x10000, 0x8000, 0x1A37F, -0x2345, 0x40000 };
    int n = 0, ranged = 0;
    for (CFloatPoint place : places)
        for (int k = 0; k < 30; ++k, ++n) {
            const CFloatPoint centre { place.x + (k < 5 ? offsets[k] : unit(random) * 2.0f - 1.0f),
                place.y + (k < 5 ? offsets[(k + 2) % 5] : unit(random) * 2.0f - 1.0f) };
            Quad q = TurnedQuad(centre, 0.5f + 1.5f * unit(random), 6.2831853f * unit(random),
                0.02f + 1.5f * unit(random), 1.0f, 0.0f);
            // A dab size of 2 or less: half-width a cell or less.
            q.size = k % 4 == 0 ? 2.0f : 0.05f + 1.95f * unit(random);
            q.paperW = papers[n % 4][0];
            q.paperH = papers[n % 4][1];
            q.step = steps[n % 5];
            q.depth = i32(unit(random) * 1024.0f) - 512;
            const Outcome slow = Paint(q, Way::kReference, 300, 260, -1, 24);
            ASSERT_TRUE(SameOutcome(Paint(q, Way::kSmall, 300, 260, -1, 24), slow)) << "case " << n;
            ranged += slow.high[1] != 0 || slow.low[1] != 0;
        }
    EXPECT_GT(ranged, n / 2) << "most dabs find grain within reach";
}

// Dabs at most a cell in half-width, whose grain range looks only at the
// two columns and two rows about the centre: centres on a fine grid across
// a tile seam (on whole, half and eighth cells, so the box's edges fall on
// and beside those columns and rows) and across the map's first and last
// cells, at sizes up to a half-width of exactly one cell, over papers one
// to 64 cells on a side, steps of either sign and depths of either sign.
TEST(DabFillPaths, GrainRangesOfTinyDabsOnAFineGridMatchThePerCellWay)
{
    RegisterTools();
    const CFloatPoint corners[] = { { 126.5f, 126.5f }, { -1.0f, -1.0f }, { 297.5f, 257.5f } };
    const f32 sizes[] = { 0.05f, 1.0f, 1.5f, 2.0f };
    const i32 papers[][2] = { { 1, 1 }, { 2, 3 }, { 64, 64 }, { 17, 9 } };
    const i32 steps[] = { 0x10000, 0x8000, -0x2345, 0x1A37F };
    int n = 0, ranged = 0;
    for (CFloatPoint corner : corners)
        for (i32 j = 0; j <= 24; ++j)
            for (i32 i = 0; i <= 24; i += 3, ++n) {
                const CFloatPoint centre { corner.x + f32(i) / 8.0f, corner.y + f32(j) / 8.0f };
                Quad q = TurnedQuad(centre, 1.0f + f32(n % 3) * 0.5f, 0.7f * f32(n % 9), 0.3f, 1.0f, 0.0f);
                q.size = sizes[n % 4];
                q.paperW = papers[(n / 4) % 4][0];
                q.paperH = papers[(n / 4) % 4][1];
                q.step = steps[(n / 3) % 4];
                q.depth = n % 2 == 0 ? 300 : -512;
                const Outcome slow = Paint(q, Way::kReference, 300, 260, -1, 6);
                ASSERT_TRUE(SameOutcome(Paint(q, Way::kSmall, 300, 260, -1, 6), slow))
                    << "centre " << centre.x << "," << centre.y << " size " << q.size;
                ranged += slow.high[1] != 0 || slow.low[1] != 0;
            }
    EXPECT_GT(ranged, n / 2) << "most dabs find grain within reach";
}
