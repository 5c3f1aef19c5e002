// The stroke engine on a real cell map with a hand-driven clock: the sample
// filter, dab spacing along lines and circles, taps, still pens, the 30 ms
// slice and the errors that end a stroke.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/FakeAppServices.h"
#include "support/ManualClock.h"
#include "support/ProbeTool.h"
#include "support/document/StrokeRig.h"

namespace {
CStrokePoint Pen(f32 x, f32 y, f32 pressure = 0.8f, u32 pen = 1)
{
    CStrokePoint p;
    p.position = { x, y };
    p.pressure = pressure;
    p.tilt = 1.0f;
    p.penFlag = pen;
    return p;
}

f32 Distance(CFloatPoint a, CFloatPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The gaps between consecutive dabs painted during the stroke's middle.
// The three-point smoothing starts the path from the first dab's position
// and halves its lag with each dab, so the first eight are left out; the
// dabs of the drained end (from `end` on) walk a path whose last sample is
// doubled and are left out too.
std::vector<f32> MiddleGaps(const ProbeTool& tool, size_t end)
{
    std::vector<f32> gaps;
    for (size_t i = 9; i < end; ++i)
        gaps.push_back(Distance(tool.dabs[i].position, tool.dabs[i - 1].position));
    return gaps;
}
}

TEST(StrokeEngine, TwoSamplesPaintOnlyAtTheEnd)
{
    ManualClock clock;
    StrokeRig rig(64, 64);
    ProbeTool tool;
    CStrokePoint a = Pen(10, 10), b = Pen(20, 10);
    ASSERT_EQ(tool.BeginStroke(&rig.canvas, &rig.context, &a), 0u);
    clock.AdvanceMs(20);
    ASSERT_EQ(tool.ContinueStroke(&rig.canvas, &rig.context, &b, 1), 0u);
    EXPECT_EQ(tool.history.count, 2);
    EXPECT_TRUE(tool.dabs.empty());
    EXPECT_EQ(rig.canvas.Count("render"), 0);
    ASSERT_EQ(tool.EndStroke(&rig.canvas, &rig.context, &b), 0u);
    // The end walks the path from 10 to 20 and closes it: two renders, the
    // walk's and the closing dab's.
    EXPECT_GT(tool.dabs.size(), 1u);
    EXPECT_GT(tool.paintedCells, 0);
    EXPECT_EQ(rig.canvas.Count("render"), 2);
    EXPECT_EQ(tool.GetStrokeCount(), 1);
    EXPECT_EQ(tool.randomState[0], 1u);
    EXPECT_EQ(tool.history.count, 0);
}

TEST(StrokeEngine, SampleFilterAveragesMiceAndDropsCloseSamples)
{
    ManualClock clock;
    StrokeRig rig(64, 64);
    {
        // A mouse moving 10 cells in one sample moves the path 5.
        ProbeTool tool;
        CStrokePoint a = Pen(10, 10, 0.5f, 0), b = Pen(20, 10, 0.5f, 0);
        tool.BeginStroke(&rig.canvas, &rig.context, &a);
        clock.AdvanceMs(20);
        tool.ContinueStroke(&rig.canvas, &rig.context, &b, 1);
        ASSERT_EQ(tool.history.count, 2);
        EXPECT_FLOAT_EQ(tool.history[1].point.position.x, 15.0f);
    }
    const struct {
        f32 dx;
        u32 pen;
        u32 filter;
        i32 kept;
    } cases[] = { { 3, 1, 1, 1 }, { 6, 1, 1, 2 }, { 30, 0, 1, 1 }, { 3, 1, 0, 2 }, { 0.2f, 1, 0, 1 } };
    for (const auto& c : cases) {
        ProbeTool tool;
        CStrokePoint a = Pen(10, 10), b = Pen(10 + c.dx, 10, 0.8f, c.pen);
        tool.BeginStroke(&rig.canvas, &rig.context, &a);
        clock.AdvanceMs(10);
        tool.ContinueStroke(&rig.canvas, &rig.context, &b, c.filter);
        EXPECT_EQ(tool.history.count, c.kept) << c.dx << " pen " << c.pen << " filter " << c.filter;
    }
    // Samples that are not numbers, or far beyond any canvas, are dropped.
    ProbeTool tool;
    CStrokePoint a = Pen(10, 10);
    tool.BeginStroke(&rig.canvas, &rig.context, &a);
    for (CStrokePoint bad : { Pen(std::nanf(""), 10), Pen(10, 1e30f), Pen(20, 10, std::nanf("")) }) {
        clock.AdvanceMs(20);
        EXPECT_EQ(tool.ContinueStroke(&rig.canvas, &rig.context, &bad, 1), 0u);
    }
    EXPECT_EQ(tool.history.count, 1);
    clock.AdvanceMs(20);
    CStrokePoint good = Pen(20, 10, 0.6f);
    tool.ContinueStroke(&rig.canvas, &rig.context, &good, 1);
    EXPECT_EQ(tool.peakPressure, 0.6f);
    EXPECT_EQ(tool.history.count, 2);
}

TEST(StrokeEngine, DabsFollowALineAtTheirSpacing)
{
    const struct {
        f32 zoom;
        f32 spacing;
        f32 gap;
    } cases[] = { { 1.0f, 2.0f, 2.0f }, { 4.0f, 8.0f, 0.5f }, { 1.0f, 0.75f, 0.75f } };
    for (const auto& c : cases) {
        ManualClock clock;
        StrokeRig rig(256, 64);
        rig.canvas.zoom = c.zoom;
        ProbeTool tool;
        tool.spacing = c.spacing;
        CStrokePoint p = Pen(10.0f, 30.0f);
        tool.BeginStroke(&rig.canvas, &rig.context, &p);
        for (int i = 1; i <= 60; ++i) {
            clock.AdvanceMs(20);
            p = Pen(10.0f + 3.0f * f32(i), 30.0f);
            ASSERT_EQ(tool.ContinueStroke(&rig.canvas, &rig.context, &p, 1), 0u);
        }
        size_t during = tool.dabs.size();
        ASSERT_EQ(tool.EndStroke(&rig.canvas, &rig.context, &p), 0u);
        std::vector<f32> gaps = MiddleGaps(tool, during);
        ASSERT_GT(gaps.size(), 20u);
        for (size_t i = 0; i < gaps.size(); ++i)
            ASSERT_NEAR(gaps[i], c.gap, 0.01f * c.gap) << "zoom " << c.zoom << " gap " << i;
        for (const auto& dab : tool.dabs)
            ASSERT_NEAR(dab.position.y, 30.0f, 0.1f);
        // Dabs run forward along the line.
        for (size_t i = 1; i < tool.dabs.size(); ++i)
            ASSERT_GE(tool.dabs[i].position.x, tool.dabs[i - 1].position.x - 1e-3f);
        EXPECT_EQ(tool.dabs.front().kind, kDabFirst);
        EXPECT_EQ(tool.dabs.back().kind, kDabLast);
    }
}

TEST(StrokeEngine, DabsFollowACircle)
{
    ManualClock clock;
    StrokeRig rig(128, 128);
    ProbeTool tool;
    tool.spacing = 2.0f;
    const f32 r = 40.0f;
    auto on = [&](int i) {
        f64 a = f64(i) * M_PI / 36.0;
        return Pen(64.0f + r * f32(std::cos(a)), 64.0f + r * f32(std::sin(a)));
    };
    CStrokePoint p = on(0);
    tool.BeginStroke(&rig.canvas, &rig.context, &p);
    for (int i = 1; i <= 72; ++i) {
        clock.AdvanceMs(20);
        p = on(i);
        ASSERT_EQ(tool.ContinueStroke(&rig.canvas, &rig.context, &p, 1), 0u);
    }
    size_t during = tool.dabs.size();
    ASSERT_EQ(tool.EndStroke(&rig.canvas, &rig.context, &p), 0u);
    std::vector<f32> gaps = MiddleGaps(tool, during);
    ASSERT_GT(gaps.size(), 100u);
    for (f32 g : gaps)
        ASSERT_NEAR(g, 2.0f, 0.05f * 2.0f);
    for (size_t i = 1; i < during; ++i)
        ASSERT_NEAR(Distance(tool.dabs[i].position, { 64.0f, 64.0f }), r, 0.1f) << i;
    // Every cell painted lies within the head's half width of the circle.
    f32 reach = tool.GetDabSize(1.0f) / 2.0f + 2.5f;
    for (i32 y = 0; y < 128; ++y) {
        for (i32 x = 0; x < 128; ++x) {
            if (rig.CellAt(x, y).thickness > 0) {
                f32 off = std::fabs(Distance({ x + 0.5f, y + 0.5f }, { 64.0f, 64.0f }) - r);
                ASSERT_LT(off, reach) << x << "," << y;
            }
        }
    }
}

TEST(StrokeEngine, TapPaintsOneDabAtThePeakPressure)
{
    ManualClock clock;
    StrokeRig rig(64, 64);
    ProbeTool tool;
    CStrokePoint a = Pen(30, 30, 0.2f), b = Pen(30, 30, 0.9f), c = Pen(30, 30, 0.4f);
    tool.BeginStroke(&rig.canvas, &rig.context, &a);
    clock.AdvanceMs(20);
    tool.ContinueStroke(&rig.canvas, &rig.context, &b, 1);
    clock.AdvanceMs(20);
    tool.ContinueStroke(&rig.canvas, &rig.context, &c, 1);
    ASSERT_EQ(tool.EndStroke(&rig.canvas, &rig.context, &c), 0u);
    ASSERT_EQ(tool.dabs.size(), 1u);
    EXPECT_FLOAT_EQ(tool.dabs[0].pressure, 0.9f);
    EXPECT_EQ(tool.GetDabKind(), kDabSingle);
    EXPECT_EQ(tool.GetPaintedLengthWord(), 500u);
    // The tap's rectangle is centred on the pen.
    EXPECT_GT(rig.CellAt(30, 30).thickness, 0);
    EXPECT_EQ(rig.CellAt(50, 30).thickness, 0);
}

// A stroke that left its first point is painted along its whole path to
// the release, also when its samples were too few for a dab before it: a
// quick drag with one motion between press and release, and one whose only
// motion the filter dropped (a mouse sample 5 ms after the press). Such a
// stroke painted the closing dab alone, at its start: an eraser dragged
// across paint left a pale speck there and erased nothing along the way.
TEST(StrokeEngine, AQuickDragIsPaintedAlongItsPathNotAsATap)
{
    const struct {
        const char* name;
        u32 pen;
        i32 ms;
    } drags[] = { { "pen, one motion", 1, 20 }, { "mouse, one motion", 0, 20 }, { "mouse, its motion filtered", 0, 5 } };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.name);
        ManualClock clock;
        StrokeRig rig(96, 32);
        ProbeTool tool;
        CStrokePoint a = Pen(10, 16, 0.8f, drag.pen), b = Pen(80, 16, 0.8f, drag.pen);
        ASSERT_EQ(tool.BeginStroke(&rig.canvas, &rig.context, &a), 0u);
        clock.AdvanceMs(drag.ms);
        ASSERT_EQ(tool.ContinueStroke(&rig.canvas, &rig.context, &b, 1), 0u);
        EXPECT_TRUE(tool.dabs.empty()) << "no dab before the release";
        b = Pen(80, 16, 0.8f, drag.pen);
        ASSERT_EQ(tool.EndStroke(&rig.canvas, &rig.context, &b), 0u);
        ASSERT_GT(tool.dabs.size(), 10u);
        EXPECT_NE(tool.GetDabKind(), kDabSingle);
        // Cells all along the line are painted, to the release.
        for (i32 x : { 12, 30, 45, 60, 78 })
            EXPECT_GT(rig.CellAt(x, 16).thickness, 0) << "at " << x;
        EXPECT_EQ(rig.CellAt(45, 4).thickness, 0) << "off the line";
        f32 farthest = 0.0f;
        for (const ProbeTool::Dab& dab : tool.dabs)
            farthest = std::max(farthest, dab.position.x);
        EXPECT_GT(farthest, 75.0f);
    }
}

TEST(StrokeEngine, StillPenInWalkModeDabsEveryFourMilliseconds)
{
    ManualClock clock;
    StrokeRig rig(64, 64);
    ProbeTool tool;
    tool.still = 1;
    std::vector<u64> times;
    tool.onDab = [&] { times.push_back(clock.now); };
    CStrokePoint p = Pen(30, 30);
    tool.BeginStroke(&rig.canvas, &rig.context, &p);
    for (int i = 0; i < 200; ++i) {
        clock.AdvanceMs(1);
        ASSERT_EQ(tool.ContinueStroke(&rig.canvas, &rig.context, &p, 0), 0u);
    }
    ASSERT_GT(times.size(), 20u);
    for (size_t i = 1; i < times.size(); ++i)
        ASSERT_GE(times[i] - times[i - 1], 4000u) << i;
    EXPECT_LE(tool.history.count, kPathHistoryLimit);
}

TEST(StrokeEngine, LongStepYieldsOnceAfterThirtyMilliseconds)
{
    ManualClock clock;
    FakeAppServices app;
    StrokeRig rig(512, 64);
    ProbeTool tool;
    tool.spacing = 0.5f;
    int yields = 0;
    app.onYield = [&] {
        ++yields;
        // A heartbeat inside the stroke changes the size and the colour.
        tool.SetSize(0.9f);
        tool.HandleMessage(kColourChangedMessage, nullptr, 0, 0);
    };
    tool.onDab = [&] { clock.AdvanceMs(10); };
    CStrokePoint p = Pen(10, 30);
    tool.BeginStroke(&rig.canvas, &rig.context, &p);
    size_t before = 0;
    int calls = 0;
    for (int i = 1; i <= 8; ++i) {
        clock.AdvanceMs(20);
        p = Pen(10.0f + 40.0f * f32(i), 30.0f);
        ASSERT_EQ(tool.ContinueStroke(&rig.canvas, &rig.context, &p, 1), 0u);
        size_t painted = tool.dabs.size() - before;
        before = tool.dabs.size();
        if (painted > 0) {
            ++calls;
            // 10 ms a dab: the fourth passes 30 ms and ends the call.
            EXPECT_EQ(painted, 4u) << i;
        }
    }
    EXPECT_EQ(yields, calls);
    EXPECT_GT(calls, 2);
    ASSERT_EQ(tool.EndStroke(&rig.canvas, &rig.context, &p), 0u);
    EXPECT_FLOAT_EQ(tool.GetSize(), 0.9f);
}

TEST(StrokeEngine, RenderAndUndoFailuresEndTheStroke)
{
    for (const char* failing : { "render", "undo" }) {
        ManualClock clock;
        StrokeRig rig(128, 64);
        (std::string(failing) == "render" ? rig.canvas.renderAnswer : rig.canvas.undoAnswer) = eOutOfMemory;
        ProbeTool tool;
        tool.spacing = 1.0f;
        CStrokePoint p = Pen(10, 30);
        tool.BeginStroke(&rig.canvas, &rig.context, &p);
        u32 answer = 0;
        for (int i = 1; i <= 10 && answer == 0; ++i) {
            clock.AdvanceMs(20);
            p = Pen(10.0f + 4.0f * f32(i), 30.0f);
            answer = tool.ContinueStroke(&rig.canvas, &rig.context, &p, 1);
        }
        EXPECT_EQ(answer, u32(eOutOfMemory)) << failing;
        EXPECT_EQ(tool.GetStrokeCount(), 0) << failing;
    }
}

TEST(StrokeEngine, TheLastInputCarriesOverToTheNextTool)
{
    ManualClock clock;
    StrokeRig rig(64, 64);
    ProbeTool first;
    CStrokePoint a = Pen(10, 10), b = Pen(30, 22, 0.6f);
    b.tilt = 0.7f;
    b.tiltDirection = 1.25f;
    ASSERT_EQ(first.BeginStroke(&rig.canvas, &rig.context, &a), 0u);
    clock.AdvanceMs(20);
    ASSERT_EQ(first.ContinueStroke(&rig.canvas, &rig.context, &b, 1), 0u);
    ASSERT_EQ(first.EndStroke(&rig.canvas, &rig.context, &b), 0u);

    // Asked through the services the controller holds, not the tool base.
    const vCToolServices& from = first;
    CStrokePoint carried;
    ASSERT_TRUE(from.GetStrokePoint(carried));
    EXPECT_FLOAT_EQ(carried.position.x, 30.0f);
    EXPECT_FLOAT_EQ(carried.position.y, 22.0f);
    EXPECT_FLOAT_EQ(carried.pressure, 0.6f);
    EXPECT_FLOAT_EQ(carried.tilt, 0.7f);
    EXPECT_FLOAT_EQ(carried.tiltDirection, 1.25f);
    EXPECT_EQ(carried.penFlag, 1u);

    // The next tool takes it whatever it held, and drops its own turn.
    ProbeTool next(kToolChalk);
    next.lastInput = CStrokeSample(Pen(50, 5, 0.1f));
    next.lastInput.corner = 1;
    vCToolServices& to = next;
    to.SetStrokePoint(carried);
    EXPECT_EQ(next.lastInput.corner, 0u);
    CStrokePoint handedOn;
    ASSERT_TRUE(to.GetStrokePoint(handedOn));
    EXPECT_EQ(std::memcmp(&handedOn, &carried, sizeof carried), 0) << "a third tool gets the same point";
}
