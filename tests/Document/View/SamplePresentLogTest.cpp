#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "support/document/LoggedRoot.h"
#include "support/document/RecordingBackbone.h"
#include "support/document/RoundDabTool.h"
#include "support/document/SamplePresentLog.h"
#include "support/document/ScriptedPointer.h"
#include "support/document/StepWatchTool.h"

// The pen-latency benchmarks time each sample to the present of what its
// stroke step dirtied. These check that the tie from sample to rectangles
// to presents is the right one, so that measure cannot quietly time the
// wrong rectangle or nothing at all.

namespace {

using Clock = SamplePresentLog::Clock;

Clock::time_point At(i64 micros)
{
    return Clock::time_point(std::chrono::microseconds(micros));
}

// A 300 × 200 painting at zoom 1, its top-left at (5, 5) of an 800 × 600
// display widget that sits at (40, 30) in the root, painted by the test
// tool behind a step watch that feeds the log.
class StrokeThroughLog : public ::testing::Test {
protected:
    static constexpr i32 kViewX = 40;
    static constexpr i32 kViewY = 30;
    static constexpr i32 kLeft = 5;
    static constexpr i32 kTop = 5;

    void SetUp() override
    {
        view->visible = 1;
        view->axisX.position = f32(kViewX);
        view->axisY.position = f32(kViewY);
        view->axisX.size = 800;
        view->axisY.size = 600;
        ASSERT_EQ(root.AddChild(view, 0), eSuccess);
        canvas.SetBackbone(&backbone);
        ASSERT_EQ(canvas.Init(), eSuccess);
        ASSERT_EQ(canvas.SetSize(300, 200), eSuccess);
        ASSERT_EQ(canvas.InsertLayer(0), eSuccess);
        canvas.viewWidget = view;
        view->SetRenderProc(&CCanvas::ViewRenderProc, &canvas);
        canvas.viewRect = CIntRect(kLeft, kTop, kLeft + 300, kTop + 200);
        tool.width = 20;
        canvas.currentTool = &watch;
    }

    // The root rectangle a dab of the test tool at that canvas sample
    // dirties: its cell box, moved by the painting's place in the view and
    // the view's in the root.
    CIntRect DabInRoot(const CStrokePoint& p) const
    {
        f32 r = tool.width * std::max(p.pressure, 0.0f) / 2.0f;
        CIntRect box(i32(std::floor(p.position.x - r)), i32(std::floor(p.position.y - r)),
            i32(std::ceil(p.position.x + r)), i32(std::ceil(p.position.y + r)));
        box.Intersect(CIntRect(0, 0, canvas.width, canvas.height));
        return box + CIntPoint(kLeft + kViewX, kTop + kViewY);
    }

    LoggedRoot root { 1000, 800 };
    CWidget* view { new CWidget };
    RecordingBackbone backbone;
    CCanvas canvas;
    RoundDabTool tool;
    StepWatchTool watch { &tool };
};

}

// Each sample's rectangle is the dab its own step painted, in the root's
// coordinates, and it is presented; a sample off the painting paints
// nothing and is counted so; the dab the release paints is no sample's.
TEST_F(StrokeThroughLog, EachSampleGetsTheDabItsStepPainted)
{
    StrokePlayer player;
    const f64 places[][2] = { { 50, 50 }, { 80, 50 }, { 600, 400 }, { 110, 60 }, { 150, 70 } };
    for (size_t i = 0; i < 5; ++i) {
        StrokeSample s;
        s.kind = i == 0 ? eInputKind::kButtonDown : (i == 4 ? eInputKind::kButtonUp : eInputKind::kMotion);
        s.x = places[i][0] + kViewX;
        s.y = places[i][1] + kViewY;
        s.pressure = 1.0;
        player.samples.push_back(s);
    }
    std::vector<CFloatPoint> viewPlaces;
    for (const auto& p : places)
        viewPlaces.push_back({ f32(p[0]), f32(p[1]) });
    SamplePresentLog log(viewPlaces);
    root.log = &log;
    ScriptedPointer pointer;
    log.Enter(0, Clock::now());
    pointer.onYield = [&] { log.Enter(size_t(pointer.yields), Clock::now()); };
    watch.onStep = [&](const CFloatPoint& at) { EXPECT_TRUE(log.BeginStep(at, Clock::now())); };
    watch.onStepEnd = [&] { log.EndStep(); };
    pointer.Script(player);
    uintptr_t handled = 0;
    CIntPoint local { i32(places[0][0]), i32(places[0][1]) };
    ASSERT_EQ(canvas.TrackStroke(view, &handled, &local), eSuccess);
    root.log = nullptr;

    std::vector<CStrokePoint> steps = tool.Points("continue");
    ASSERT_EQ(steps.size(), 4u);
    const auto& samples = log.Samples();
    for (size_t i : { 0u, 1u, 3u }) {
        SCOPED_TRACE(i);
        const SamplePresentLog::Sample& s = samples[i];
        ASSERT_TRUE(s.painted);
        EXPECT_EQ(s.dirtied, DabInRoot(steps[i]));
        EXPECT_TRUE(s.presented);
        EXPECT_TRUE(s.unshown.empty());
        EXPECT_LE(s.enteredAt, s.takenAt);
        EXPECT_LE(s.takenAt, s.dirtiedAt);
        EXPECT_LE(s.dirtiedAt, s.presentedAt);
    }
    EXPECT_TRUE(samples[2].looked);
    EXPECT_FALSE(samples[2].painted);
    // The release's dab was painted, and shown, outside every step.
    ASSERT_EQ(tool.Points("end").size(), 1u);
    EXPECT_FALSE(samples[4].looked);

    SamplePresentLog::Figures f = log.Collect(4);
    EXPECT_EQ(f.latency.size(), 3u);
    EXPECT_EQ(f.paintedNothing, 1);
    EXPECT_EQ(f.paintedLater, 0);
    EXPECT_EQ(f.neverLooked, 0);
    EXPECT_EQ(f.unpresented, 0);
    // Every cell the steps asked for was shown, once.
    EXPECT_EQ(f.presentArea, f.dirtyArea);
    EXPECT_GT(f.dirtyArea, 0);
}

// The log's rules on scripted calls: which sample a step belongs to, when a
// sample counts as presented, and what is counted instead of timed.
TEST(SamplePresentLog, TiesStepsRectanglesAndPresents)
{
    SamplePresentLog log({ { 10, 10 }, { 20, 10 }, { 30, 10 }, { 40, 10 }, { 50, 10 } });
    for (size_t i = 0; i < 4; ++i)
        log.Enter(i, At(i64(i) * 1000));

    // Sample 0: painted in its step and shown in two pieces, the second
    // after the step: presented at the second.
    ASSERT_TRUE(log.BeginStep({ 10.2f, 9.9f }, At(100)));
    log.Dirty(CIntRect(0, 0, 20, 20), At(200));
    log.Present(CIntRect(0, 0, 20, 10), At(300));
    log.EndStep();
    EXPECT_FALSE(log.Samples()[0].presented);
    log.Present(CIntRect(100, 100, 120, 120), At(350));
    EXPECT_FALSE(log.Samples()[0].presented);
    log.Present(CIntRect(0, 5, 40, 40), At(400));
    EXPECT_TRUE(log.Samples()[0].presented);
    EXPECT_EQ(log.Samples()[0].presentedAt, At(400));
    // A later present changes nothing.
    log.Present(CIntRect(0, 0, 100, 100), At(450));
    EXPECT_EQ(log.Samples()[0].presentedAt, At(400));

    // Sample 1: shown within its step, then dirtied again: presented only
    // when the second rectangle is shown too.
    ASSERT_TRUE(log.BeginStep({ 20, 10 }, At(1100)));
    log.Dirty(CIntRect(10, 0, 30, 20), At(1200));
    log.Present(CIntRect(10, 0, 30, 20), At(1300));
    log.Dirty(CIntRect(30, 0, 40, 20), At(1400));
    log.EndStep();
    EXPECT_FALSE(log.Samples()[1].presented);
    log.Present(CIntRect(30, 0, 40, 20), At(1500));
    EXPECT_TRUE(log.Samples()[1].presented);
    EXPECT_EQ(log.Samples()[1].dirtied, CIntRect(10, 0, 40, 20));
    EXPECT_EQ(log.Samples()[1].presentedAt, At(1500));

    // Sample 2: its first step paints nothing (thinned), a repeated look at
    // the same place does: painted later, not timed.
    ASSERT_TRUE(log.BeginStep({ 30, 10 }, At(2100)));
    log.EndStep();
    ASSERT_TRUE(log.BeginStep({ 30, 10 }, At(2200)));
    log.Dirty(CIntRect(20, 0, 40, 20), At(2300));
    log.EndStep();
    log.Present(CIntRect(0, 0, 100, 100), At(2400));
    EXPECT_FALSE(log.Samples()[2].painted);
    EXPECT_TRUE(log.Samples()[2].paintedLater);

    // A step at sample 0's place again, after sample 2: the loop takes
    // samples in order, so it is no sample's; nor is a place no sample has,
    // nor one of a sample that has not entered.
    EXPECT_FALSE(log.BeginStep({ 10, 10 }, At(2500)));
    log.Dirty(CIntRect(0, 0, 5, 5), At(2510));
    log.EndStep();
    EXPECT_FALSE(log.BeginStep({ 35, 10 }, At(2600)));
    log.EndStep();
    EXPECT_FALSE(log.BeginStep({ 50, 10 }, At(2700)));
    log.EndStep();

    // Sample 3 paints and is never shown; sample 4 never entered. Redraws
    // outside a step belong to no sample.
    ASSERT_TRUE(log.BeginStep({ 40, 10 }, At(3100)));
    log.Dirty(CIntRect(30, 0, 50, 20), At(3200));
    log.EndStep();
    log.Dirty(CIntRect(200, 200, 300, 300), At(3300));
    log.Present(CIntRect(30, 0, 50, 10), At(3400));

    SamplePresentLog::Figures f = log.Collect(5);
    ASSERT_EQ(f.latency.size(), 2u);
    EXPECT_DOUBLE_EQ(f.latency[0], 400.0);
    EXPECT_DOUBLE_EQ(f.latency[1], 500.0);
    EXPECT_DOUBLE_EQ(f.wait[0], 100.0);
    EXPECT_DOUBLE_EQ(f.paint[0], 100.0);
    EXPECT_DOUBLE_EQ(f.show[0], 200.0);
    EXPECT_DOUBLE_EQ(f.wait[1], 100.0);
    EXPECT_DOUBLE_EQ(f.paint[1], 100.0);
    EXPECT_DOUBLE_EQ(f.show[1], 300.0);
    EXPECT_EQ(f.paintedNothing, 0);
    EXPECT_EQ(f.paintedLater, 1);
    EXPECT_EQ(f.unpresented, 1);
    EXPECT_EQ(f.neverLooked, 1);
    // Redraws asked for in steps: sample 0's 400 cells, sample 1's 400 and
    // 200, sample 2's later look's 400, the 25 of the step that was no
    // sample's and sample 3's 400; shown within steps: 200 and 400.
    EXPECT_EQ(f.dirtyArea, 400 + 400 + 200 + 400 + 25 + 400);
    EXPECT_EQ(f.presentArea, 200 + 400);
}
