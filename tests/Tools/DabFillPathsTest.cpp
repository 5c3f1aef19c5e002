// The dab fill's row forms (paper rows taken once per row, the grain range
// cut to the falloff's reach, one width for even heads) against the plain
// per-cell way: the same calls with the same grain, place, width and edge,
// the same grain range and the same cells, over random quads, papers,
// grain depths and steps, near and past the map's edges.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Tools/ToolRegistry.h"
#include "support/ProbeTool.h"
#include "support/document/StrokeRig.h"

namespace {

struct Outcome {
    std::vector<ProbeTool::CellCall> calls;
    i32 low[2] { 0, 0 };
    i32 high[2] { 0, 0 };
    std::vector<u8> cells;
};

struct Quad {
    CFloatPoint p0, p1, c0, c1;
    CFloatPoint centre;
    f32 size;
    i32 paperW, paperH;
    i32 depth, step;
    bool even;
};

Outcome Paint(const Quad& q, bool reference)
{
    CToolBase::useReferencePaths = reference;
    StrokeRig rig(160, 120, q.paperW, q.paperH, q.depth);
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
    EXPECT_EQ(tool.PaintDabQuad(nullptr, &rig.context, &dirty), 0u);
    CToolBase::useReferencePaths = false;
    Outcome out;
    out.calls = tool.cellCalls;
    out.low[0] = tool.previousHead.grainLow;
    out.high[0] = tool.previousHead.grainHigh;
    out.low[1] = tool.currentHead.grainLow;
    out.high[1] = tool.currentHead.grainHigh;
    for (i32 y = 0; y < 120; ++y)
        for (i32 x = 0; x < 160; ++x) {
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
        Outcome slow = Paint(q, true);
        Outcome fast = Paint(q, false);
        ASSERT_EQ(fast.calls.size(), slow.calls.size()) << "case " << n;
        for (size_t i = 0; i < slow.calls.size(); ++i)
            ASSERT_TRUE(SameCall(fast.calls[i], slow.calls[i])) << "case " << n << " call " << i;
        for (int h = 0; h < 2; ++h) {
            EXPECT_EQ(fast.low[h], slow.low[h]) << "case " << n;
            EXPECT_EQ(fast.high[h], slow.high[h]) << "case " << n;
        }
        ASSERT_EQ(fast.cells, slow.cells) << "case " << n;
        compared += !slow.calls.empty();
    }
    EXPECT_GT(compared, 120) << "most quads paint something";
}
