#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Document/Layers/CLayer.h"
#include "Document/View/ViewFixture.h"
#include "support/ManualClock.h"
#include "support/document/RoundDabTool.h"
#include "support/document/RoutedPointer.h"
#include "support/document/ScriptedPointer.h"
#include "support/document/StrokePlayer.h"
#include "Vorlik/TabletIO/PressureCurve.h"

namespace {

// A message target that keeps what it was sent, with the f32 that a
// pointer parameter points at.
class PointerMessageLog : public vCCmdTarget {
public:
    struct Entry {
        vMessageID id;
        i64 param;
        f32 value;
    };
    std::vector<Entry> entries;
    u32 answerTo { 0 };
    u32 answer { 0 };
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32) override
    {
        f32 value = 0;
        if (id == kZoomMessage)
            value = *reinterpret_cast<const f32*>(intptr_t(param));
        entries.push_back({ id, param, value });
        return id == answerTo ? answer : 0;
    }
    int Count(vMessageID id) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.id == id;
        return n;
    }
};

StrokePlayer Recorded(const std::string& name)
{
    StrokePlayer player;
    EXPECT_TRUE(player.Load(std::string(VELMORA_SOURCE_DIR) + "/tests/data/strokes/window/" + name)) << player.error;
    return player;
}

StrokePlayer FromText(const std::string& text)
{
    StrokePlayer player;
    std::istringstream in(text);
    EXPECT_TRUE(player.Parse(in)) << player.error;
    return player;
}

// Keeps the filter flag of each continuing sample beside the sample.
class FlagLoggingTool : public RoundDabTool {
public:
    std::vector<u32> flags;
    u32 ContinueStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point, u32 flag) override
    {
        flags.push_back(flag);
        return RoundDabTool::ContinueStroke(canvas, context, point, flag);
    }
};

class CanvasStrokeInput : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        vCCmdTarget::SetAppTarget(&app);
        vCCmdTarget::SetViewTarget(&viewLog);
        Show(300, 200, 5, 5);
        ASSERT_EQ(canvas.InsertLayer(0), eSuccess);
        canvas.currentTool = &tool;
        SetPressureBias(0.5f);
    }
    void TearDown() override
    {
        vCCmdTarget::SetAppTarget(nullptr);
        vCCmdTarget::SetViewTarget(nullptr);
        SetEraserInProximity(0);
    }

    // Runs the stroke loop as the display widget's left-button proc would.
    eResult Stroke(const StrokePlayer& player)
    {
        pointer.Script(player);
        CIntPoint local(i32(player.samples[0].x) - kParentX, i32(player.samples[0].y) - kParentY);
        uintptr_t handled = 0;
        return canvas.TrackStroke(view, &handled, &local);
    }

    // The painting cell under a root point, through the widget once.
    CFloatPoint CellAt(f64 rootX, f64 rootY) const
    {
        CFloatPoint p { f32(rootX - kParentX), f32(rootY - kParentY) };
        canvas.ViewToCanvas(p);
        return p;
    }

    CPaintCell Cell(i32 x, i32 y)
    {
        CPaintCellNav nav(canvas.GetLayer(0)->GetCellMap());
        nav.MoveTo(x, y);
        const CPaintCell* cell = nav.CurrentCell(true);
        return cell ? *cell : CPaintCell {};
    }

    PointerMessageLog app;
    PointerMessageLog viewLog;
    ScriptedPointer pointer;
    RoundDabTool tool;
};

}

// A mouse drag paints where the pointer went, with the display widget off
// the root's origin; the stroke is announced, recorded and ended once.
TEST_F(CanvasStrokeInput, AMouseDragPaintsWhereThePointerWent)
{
    StrokePlayer player = Recorded("mouse_diagonal.stroke");
    ASSERT_EQ(Stroke(player), eSuccess);
    for (const StrokeSample& s : player.samples) {
        CFloatPoint c = CellAt(s.x, s.y);
        EXPECT_EQ(Cell(i32(c.x), i32(c.y)).colour, tool.colour) << s.x << "," << s.y;
    }
    CFloatPoint off = CellAt(player.samples[0].x + 30, player.samples[0].y - 25);
    EXPECT_EQ(Cell(i32(off.x), i32(off.y)).colour, 0u);
    EXPECT_EQ(viewLog.Count(kStrokeBeginsMessage), 1);
    EXPECT_EQ(viewLog.Count(kStrokeSampleMessage), i32(tool.Points("continue").size()));
    EXPECT_EQ(app.Count(kStrokeEndedMessage), 1);
    EXPECT_EQ(backbone.Count("begin"), 1);
    EXPECT_EQ(backbone.Count("commit"), 1);
    EXPECT_EQ(canvas.strokeRunning, 0u);
    EXPECT_EQ(canvas.inputEnabled, 1u);
}

// Mouse samples take the tool's pressure from the curve value b (bias 0.5
// makes b the tool's response): pencil 1.8b + 0.075 up to 1.224, oil up to
// 1.0, other tools their first-sample row and then the later one.
TEST_F(CanvasStrokeInput, MouseSamplesTakeTheToolsPressure)
{
    struct Case {
        u32 id;
        f32 b, first, later;
    };
    const Case cases[] = {
        { 4901, 0.2f, 1.8f * 0.2f + 0.075f, 1.8f * 0.2f + 0.075f },
        { 4901, 0.99f, std::min(1.224f, 0.274f * (2 * 0.99f - 1) + 0.975f), std::min(1.224f, 0.274f * (2 * 0.99f - 1) + 0.975f) },
        { 4900, 0.3f, 1.4f * 0.3f + 0.05f, 1.4f * 0.3f + 0.05f },
        { 4900, 0.95f, 0.25f * (2 * 0.95f - 1) + 0.75f, 0.25f * (2 * 0.95f - 1) + 0.75f },
        { 4905, 0.25f, 1.9f * 0.25f + 0.05f, 1.96f * 0.25f + 0.02f },
        { 4905, 0.7f, 1.224f, 1.224f },
    };
    for (const Case& c : cases) {
        tool.calls.clear();
        tool.toolID = c.id;
        tool.pressureResponse = c.b;
        ASSERT_EQ(Stroke(Recorded("mouse_diagonal.stroke")), eSuccess);
        ASSERT_FALSE(tool.Points("begin").empty());
        EXPECT_NEAR(tool.Points("begin")[0].pressure, c.first, 1e-5) << c.id << " " << c.b;
        for (const CStrokePoint& p : tool.Points("continue"))
            EXPECT_NEAR(p.pressure, c.later, 1e-5) << c.id << " " << c.b;
        EXPECT_LE(tool.Points("continue")[0].pressure, c.id == 4900 ? 1.0f : 1.224f);
    }
}

// A pen keeps the pressure the curve gives it, its dabs widen as the
// pressure rises, and its tilt direction reaches the tool less the view's
// rotation.
TEST_F(CanvasStrokeInput, PenSamplesKeepPressureAndTurnTheirTilt)
{
    canvas.rotation = 0.125f;
    canvas.UpdateViewArea(false);
    StrokePlayer player = Recorded("pen_swell.stroke");
    ASSERT_EQ(Stroke(player), eSuccess);
    std::vector<CStrokePoint> seen = tool.Points("continue");
    // The first continuing sample is the pointer state the stroke began
    // with; the release is the end's.
    ASSERT_EQ(seen.size(), player.samples.size() - 1);
    f32 k = CurrentPressureCurveValue();
    for (size_t i = 0; i < seen.size(); ++i) {
        const StrokeSample& s = player.samples[i];
        EXPECT_FLOAT_EQ(seen[i].pressure, ApplyPressureCurve(k, f32(s.pressure)));
        CStrokePoint raw = MakePenSample(s.x, s.y, s.pressure, s.tiltX * 32767.0, s.tiltY * 32767.0);
        EXPECT_FLOAT_EQ(seen[i].tiltDirection, raw.tiltDirection - 0.125f);
        CFloatPoint c = CellAt(s.x, s.y);
        EXPECT_NEAR(seen[i].position.x, c.x, 1e-3);
        EXPECT_NEAR(seen[i].position.y, c.y, 1e-3);
    }
    EXPECT_GT(seen.back().pressure, seen.front().pressure);
}

// With the eraser end near, the stroke goes to the eraser tool and the
// pressure response in force is the eraser's.
TEST_F(CanvasStrokeInput, TheEraserEndBringsTheEraser)
{
    RoundDabTool eraser;
    eraser.toolID = 4906;
    eraser.pressureResponse = 0.8f;
    canvas.SetEraserTool(&eraser);
    SetEraserInProximity(1);
    ASSERT_EQ(Stroke(FromText("velmora-stroke 1\nspace window\nstrokes 1\ndown 0 100 100 0.5 0 0 1 eraser\n"
                              "move 5 110 100 0.5 0 0 1 eraser\nup 9 110 100 0.5 0 0 1 eraser\n")),
        eSuccess);
    EXPECT_TRUE(tool.calls.empty());
    EXPECT_FALSE(eraser.Points("begin").empty());
    EXPECT_FLOAT_EQ(ToolPressureResponse, 0.8f);
}

// Space held pans the painting with the left button; option held samples
// instead of painting: neither calls the tool.
TEST_F(CanvasStrokeInput, SpacePansAndOptionSamples)
{
    pointer.keys.insert(143);
    CIntRect before = canvas.viewRect;
    ASSERT_EQ(Stroke(Recorded("mouse_diagonal.stroke")), eSuccess);
    EXPECT_EQ(canvas.viewRect.left - before.left, 140 - 60);
    EXPECT_EQ(canvas.viewRect.top - before.top, 130 - 50);
    EXPECT_TRUE(tool.calls.empty());
    pointer.keys.clear();
    pointer.option = true;
    ASSERT_EQ(Stroke(Recorded("mouse_diagonal.stroke")), eSuccess);
    EXPECT_TRUE(tool.calls.empty());
    EXPECT_EQ(backbone.Count("begin"), 0);
}

// The zoom tool: 100 pixels to the right at zoom 1 asks for 1.4, and the
// zoom it asks for stays within 0.05 and 8.
TEST_F(CanvasStrokeInput, TheZoomToolStepsWithinItsRange)
{
    tool.toolID = 4912;
    ASSERT_EQ(Stroke(FromText("velmora-stroke 1\nspace window\nstrokes 1\ndown 0 100 100 -1 0 0 0\nmove 5 200 100 -1 0 0 0\n"
                              "up 9 200 100 -1 0 0 0\n")),
        eSuccess);
    ASSERT_EQ(app.Count(kZoomMessage), 1);
    EXPECT_FLOAT_EQ(app.entries.back().value, 1.4f);
    app.entries.clear();
    canvas.zoom = 7.9f;
    ASSERT_EQ(Stroke(FromText("velmora-stroke 1\nspace window\nstrokes 1\ndown 0 100 100 -1 0 0 0\nmove 5 400 100 -1 0 0 0\n"
                              "up 9 400 100 -1 0 0 0\n")),
        eSuccess);
    ASSERT_EQ(app.Count(kZoomMessage), 1);
    EXPECT_FLOAT_EQ(app.entries.back().value, 8.0f);
    EXPECT_TRUE(tool.Points("begin").empty());
    EXPECT_EQ(canvas.rotateAboutWindow, 0u);
}

// A right click that moves at most 3 pixels asks for the context menu, only
// when the pointer is over the display widget.
TEST_F(CanvasStrokeInput, ARightClickAsksForTheMenuOnlyOverTheCanvas)
{
    struct Case {
        f64 x, y;
        int menus;
    };
    for (Case c : { Case { 300, 300, 1 }, Case { 10, 10, 0 } }) {
        viewLog.entries.clear();
        std::ostringstream text;
        text << "velmora-stroke 1\nspace window\nstrokes 1\ndown 0 " << c.x << " " << c.y << " -1 0 0 0\nmove 5 "
             << c.x + 3 << " " << c.y - 2 << " -1 0 0 0\nup 9 " << c.x + 3 << " " << c.y - 2 << " -1 0 0 0\n";
        pointer.Script(FromText(text.str()), true);
        uintptr_t handled = 0;
        CIntRect before = canvas.viewRect;
        ASSERT_EQ(CCanvas::RButtonDownProc(&canvas, view, &handled, nullptr), eSuccess);
        EXPECT_EQ(viewLog.Count(kContextClickMessage), c.menus) << c.x;
        EXPECT_EQ(canvas.viewRect, before);
    }
}

// Every way out of a stroke commits its undo record once and gives back the
// three flags; a refused start opens no record; a failed stroke does not
// report its end.
TEST_F(CanvasStrokeInput, EveryExitCommitsAndRestoresTheFlags)
{
    for (const char* failing : { "begin", "continue", "end", "announce" }) {
        backbone.calls.clear();
        app.entries.clear();
        tool.calls.clear();
        tool.failing = failing == std::string("announce") ? "" : failing;
        viewLog.answerTo = failing == std::string("announce") ? kStrokeBeginsMessage : 0;
        viewLog.answer = 9;
        eResult result = Stroke(Recorded("mouse_diagonal.stroke"));
        EXPECT_EQ(result, failing == std::string("announce") ? eResult(9) : eResult(tool.failure)) << failing;
        EXPECT_EQ(backbone.Count("commit"), backbone.Count("begin")) << failing;
        EXPECT_EQ(backbone.Count("begin"), failing == std::string("announce") ? 0 : 1) << failing;
        EXPECT_EQ(app.Count(kStrokeEndedMessage), 0) << failing;
        EXPECT_EQ(canvas.strokeRunning, 0u);
        EXPECT_EQ(canvas.inputEnabled, 1u);
        EXPECT_EQ(canvas.rotateAboutWindow, 0u);
    }
}

// A stroke whose motions and release came in one burst, before the loop
// could look at the pointer, follows every motion in order and ends where
// the button was let go: whether the burst was queued behind the press or
// arrived during the stroke's first yield, for a mouse and for a pen. The
// burst's samples pass the tool's thinning of samples that come too soon,
// and a mouse stroke is drawn on to the release point. Samples that come
// one per yield keep the thinning and end as before, unless they come far
// enough apart that the loop's own looks between them are what would make
// them too soon: then each is painted as it comes.
TEST_F(CanvasStrokeInput, ABurstOfInputPaintsEverySampleToTheRelease)
{
    struct Case {
        const char* name;
        bool queuedBehindPress;
        bool slow;
        bool pen;
        u64 msBetween;
    };
    const Case cases[] = {
        { "mouse queued behind the press", true, false, false, 0 },
        { "mouse arriving in the first yield", false, false, false, 0 },
        { "pen queued behind the press", true, false, true, 0 },
        { "pen arriving in the first yield", false, false, true, 0 },
        { "mouse one sample per yield", false, true, false, 5 },
        { "mouse one sample per yield, far apart", false, true, false, kSampleThinningMs + 2 },
    };
    ManualClock clock;
    struct Point {
        f64 x, y, pressure;
    };
    const Point press { 100, 100, 0.4 };
    const std::vector<Point> motions { { 150, 120, 0.5 }, { 200, 140, 0.6 }, { 250, 160, 0.7 } };
    const Point release { 270, 168, 0.7 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlagLoggingTool logging;
        // Each case paints in its own colour over the cases before it.
        logging.colour = 0xFF000000u | (0x30u * u32(&c - cases + 1));
        canvas.currentTool = &logging;
        RoutedPointer routed;
        routed.onYield = [&] { clock.AdvanceMs(c.msBetween); };
        PressSink sink;
        routed.sink = &sink;
        vInputRouter& router = vInputRouter::Get();
        auto at = [&](eInputKind kind, const Point& q) { return PointerEvent(kind, q.x, q.y, c.pen ? q.pressure : -1.0); };
        std::vector<vInputEvent> burst;
        for (const Point& m : motions)
            burst.push_back(at(eInputKind::kMotion, m));
        burst.push_back(at(eInputKind::kButtonUp, release));
        eResult stroke = eBadParameter;
        StartStrokeOnPress(sink, routed, canvas, view, CIntPoint(kParentX, kParentY), stroke);
        if (c.queuedBehindPress) {
            // The whole burst is recorded before the press reaches the window.
            router.BeginPump();
            router.Post(&sink, at(eInputKind::kButtonDown, press));
            for (const vInputEvent& event : burst)
                router.Post(&sink, event);
            router.EndPump();
            EXPECT_EQ(router.State().IsLButtonDown(), 0u);
            router.DeliverQueued();
        } else {
            if (c.slow) {
                for (const vInputEvent& event : burst)
                    routed.arriving.push_back({ event });
            } else {
                routed.arriving.push_back(burst);
            }
            router.Post(&sink, at(eInputKind::kButtonDown, press));
        }
        ASSERT_EQ(stroke, eSuccess);
        EXPECT_FALSE(router.HasQueued());

        std::vector<CStrokePoint> seen = logging.Points("continue");
        std::vector<Point> expected { press };
        expected.insert(expected.end(), motions.begin(), motions.end());
        ASSERT_GE(seen.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            CFloatPoint cell = CellAt(expected[i].x, expected[i].y);
            EXPECT_NEAR(seen[i].position.x, cell.x, 1e-3) << i;
            EXPECT_NEAR(seen[i].position.y, cell.y, 1e-3) << i;
            if (c.pen && i > 0) {
                EXPECT_GT(seen[i].pressure, seen[i - 1].pressure) << i;
            }
        }
        CFloatPoint end = CellAt(release.x, release.y);
        ASSERT_EQ(logging.Points("end").size(), 1u);
        EXPECT_NEAR(logging.Points("end")[0].position.x, end.x, 1e-3);
        EXPECT_NEAR(logging.Points("end")[0].position.y, end.y, 1e-3);
        // Burst samples are the host's own and pass unthinned; a mouse
        // burst is drawn on to the release point. One sample per yield is
        // what the loop always saw: thinned, and no more than its samples.
        for (size_t i = 1; i < expected.size(); ++i)
            EXPECT_EQ(logging.flags[i], c.slow && c.msBetween < kSampleThinningMs ? 1u : 0u) << i;
        if (c.slow || c.pen) {
            EXPECT_EQ(seen.size(), expected.size());
        } else {
            ASSERT_GT(seen.size(), expected.size());
            EXPECT_NEAR(seen.back().position.x, end.x, 1e-3);
            EXPECT_NEAR(seen.back().position.y, end.y, 1e-3);
        }
        // The path is painted from the press to the release, and not off it.
        for (const Point& q : { press, motions[0], motions[1], motions[2], release }) {
            CFloatPoint cell = CellAt(q.x, q.y);
            EXPECT_EQ(Cell(i32(cell.x), i32(cell.y)).colour, logging.colour) << q.x << "," << q.y;
        }
        CFloatPoint off = CellAt(175, 170);
        EXPECT_EQ(Cell(i32(off.x), i32(off.y)).colour, 0u);
        canvas.currentTool = &tool;
    }
}
