/*
 * Drives the root widget with messages and checks which docked panes a stroke hides and how the
 * hint for hidden panes fades. Starting a stroke fills paneCanvasAreas with one rectangle per
 * dockedRoots entry, in the same order; each sample is tested against those rectangles, and a pane
 * that is hit goes invisible and joins strokeHiddenRoots. Ending the stroke makes those panes
 * visible again and empties that list. The hint test sends no strokes: it moves a manual clock and
 * calls the heartbeat by hand.
 */
#include <gtest/gtest.h>

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "support/InterfaceRig.h"
#include "support/ManualClock.h"

// The docked panes the pen passes under during a stroke, and the hint that
// shows while every pane is hidden.

namespace {

// Takes r in the parent's coordinates, so a strip at (50, 20) inside a root at (100, 600) lands at
// (150, 620) in the window.
CWidget* AddPlainRoot(CWidget& parent, u32 id, const CIntRect& r)
{
    auto* root = new CCoWidget;
    root->resourceID = id;
    parent.AddChild(root, 0);
    root->SetPosition(r.left, r.top, 0);
    root->SetSize(r.Width(), r.Height(), 0);
    root->SetVisible(1, 0);
    return root;
}

class StrokeHiding : public InterfaceRig {
protected:
    void SetUp() override
    {
        InterfaceRig::SetUp();
        // The product's docked panes come first in the list.
        base = Backdrop().dockedRoots.count;
        // The canvas picker's root at the bottom with its strip inside it,
        // and a plain pane at the top right.
        picker = AddPlainRoot(Backdrop(), 7000, CIntRect(100, 600, 500, 700));
        strip = AddPlainRoot(*picker, 7001, CIntRect(50, 20, 150, 50));
        pane = AddPlainRoot(Backdrop(), 900, CIntRect(900, 0, 1024, 200));
        // The null entry between the two panes checks that empty places are tolerated and still
        // take an index: picker at base, null at base + 1, pane at base + 2.
        Backdrop().dockedRoots.Add(picker);
        Backdrop().dockedRoots.Add(nullptr);
        Backdrop().dockedRoots.Add(pane);
    }
    // The message carries the address of a local array, so the point has to be read before Send
    // returns.
    void Sample(f32 x, f32 y)
    {
        f32 xy[2] = { x, y };
        Send(kStrokeSampleViewMessage, i64(reinterpret_cast<intptr_t>(xy)));
    }

    CWidget* picker { nullptr };
    CWidget* strip { nullptr };
    CWidget* pane { nullptr };
    i32 base { 0 };
};

}

TEST_F(StrokeHiding, CanvasPickerHidesOnlyNearItsStrip)
{
    Send(kStrokeBeginsViewMessage, 0);
    ASSERT_EQ(Backdrop().paneCanvasAreas.count, base + 3);
    // The strip lies at (150, 620)-(250, 650) in the window; 10 pixels round
    // it count.
    EXPECT_EQ(Backdrop().paneCanvasAreas[base], CIntRect(140, 610, 260, 660));
    // Four near misses: the first is inside the picker's root but far from the strip, 139.49
    // rounds to 139 and 261 lies past 260, and 660.6 rounds to 661, below 660.
    Sample(400.0f, 680.0f);
    Sample(139.49f, 630.0f);
    Sample(261.0f, 630.0f);
    Sample(200.0f, 660.6f);
    EXPECT_EQ(picker->IsVisible(), 1u) << "over the pane, but away from its strip";
    Sample(139.5f, 630.0f);
    EXPECT_EQ(picker->IsVisible(), 0u) << "139.5 rounds to 140, on the edge";
    EXPECT_EQ(pane->IsVisible(), 1u);
    Sample(950.0f, 100.0f);
    EXPECT_EQ(pane->IsVisible(), 0u) << "a plain pane hides anywhere over its rectangle";
    // The picker is still counted although the pen has moved on to the other pane: a hidden pane
    // stays hidden until the stroke ends.
    ASSERT_EQ(Backdrop().strokeHiddenRoots.count, 2);

    Send(kStrokeEndedViewMessage, -1);
    EXPECT_EQ(picker->IsVisible(), 1u);
    EXPECT_EQ(pane->IsVisible(), 1u);
    EXPECT_EQ(Backdrop().strokeHiddenRoots.count, 0);
}

TEST_F(StrokeHiding, AreasAreInCanvasCoordinatesAndClippedToIt)
{
    // Halves the canvas to the right part of the window, so canvas x is window x less 512: the
    // pane's 900 to 1024 becomes 388 to 512.
    Backdrop().canvasWidget->axisX.size = 0.5f;
    Backdrop().canvasWidget->SetPosition(512, 0, 0);
    ASSERT_EQ(Backdrop().canvasWidget->rect, CIntRect(512, 0, 1024, 768));
    Send(kStrokeBeginsViewMessage, 0);
    ASSERT_EQ(Backdrop().paneCanvasAreas.count, base + 3);
    EXPECT_TRUE(Backdrop().paneCanvasAreas[base].IsEmpty()) << "the picker lies beside the canvas";
    EXPECT_EQ(Backdrop().paneCanvasAreas[base + 2], CIntRect(388, 0, 512, 200));
    // An empty area must not match even the canvas origin. The next point would hit the picker's
    // strip if it were read as window coordinates, but here it is window x 712.
    Sample(0.0f, 0.0f);
    Sample(200.0f, 630.0f);
    EXPECT_EQ(picker->IsVisible(), 1u) << "a pane off the canvas is never under the pen";
    Sample(400.0f, 10.0f);
    EXPECT_EQ(pane->IsVisible(), 0u);
    Send(kStrokeEndedViewMessage, -1);
}

// A pane deleted mid-stroke leaves no pointer behind in the root's lists.
TEST_F(StrokeHiding, DeletedPaneIsForgotten)
{
    Send(kStrokeBeginsViewMessage, 0);
    Sample(200.0f, 630.0f);
    ASSERT_EQ(Backdrop().strokeHiddenRoots.count, 1);
    ASSERT_EQ(Backdrop().DeleteChild(picker, 0), eSuccess);
    // The deleted pane's entry becomes null instead of being removed, so later indices still match
    // paneCanvasAreas in the middle of a stroke.
    EXPECT_EQ(Backdrop().dockedRoots.count, base + 3) << "entries keep their places";
    EXPECT_EQ(Backdrop().dockedRoots[base], nullptr);
    EXPECT_EQ(Backdrop().strokeHiddenRoots.count, 0);
    // Same spot as before the deletion, where a stale pointer would be used. The picker member
    // dangles from here on and must not be touched.
    Sample(200.0f, 630.0f);
    Send(kStrokeEndedViewMessage, -1);
    Send(kStrokeBeginsViewMessage, 0);
    EXPECT_TRUE(Backdrop().paneCanvasAreas[base].IsEmpty());
    Send(kStrokeEndedViewMessage, -1);
    // Without a canvas, both starting a stroke and resizing the root have to cope with a null
    // canvasWidget.
    ASSERT_EQ(Backdrop().DeleteChild(Backdrop().canvasWidget, 0), eSuccess);
    EXPECT_EQ(Backdrop().canvasWidget, nullptr);
    Send(kStrokeBeginsViewMessage, 0);
    EXPECT_EQ(Backdrop().SetSize(800, 600, 0), eSuccess);
}

TEST_F(StrokeHiding, NothingHidesWhileAllPanesAreHidden)
{
    Send(kHideAllPanesMessage, 0);
    Send(kStrokeBeginsViewMessage, 0);
    // Both points hide a pane in an ordinary stroke. The panes still report visible here, so
    // hiding all panes leaves their own visibility flag alone.
    Sample(200.0f, 630.0f);
    Sample(950.0f, 100.0f);
    EXPECT_EQ(picker->IsVisible(), 1u);
    EXPECT_EQ(pane->IsVisible(), 1u);
    EXPECT_EQ(Backdrop().strokeHiddenRoots.count, 0);
    Send(kStrokeEndedViewMessage, -1);
}

// With interval 1 ms and step 1 the fade falls from 2255 by one a
// millisecond and the opacity follows it below 255.
TEST_F(StrokeHiding, HintShowsThenFadesOutOnItsHeartbeat)
{
    ManualClock clock;
    CWidget* hint = Backdrop().hintWidget;
    Send(kHideAllPanesMessage, 0);
    ASSERT_EQ(Backdrop().panesHidden, 1u);
    EXPECT_EQ(hint->IsVisible(), 1u);
    EXPECT_EQ(hint->GetOpacity(), 255u);

    struct Step {
        u64 at;
        u32 visible;
        u32 opacity;
    };
    // Times are absolute and must ascend, since the unsigned difference from now would wrap. One
    // heartbeat makes up for the whole gap: at 2127 the fade is 2255 - 2127 = 128. Opacity is not
    // compared in rows where the hint is invisible.
    const Step steps[] = {
        { 1, 1, 255 },
        { 2000, 1, 255 },
        { 2127, 1, 128 },
        { 2254, 1, 1 },
        { 2255, 0, 1 },
        { 3000, 0, 1 },
    };
    u64 now = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        clock.AdvanceMs(s.at - now);
        now = s.at;
        Backdrop().DoHeartbeat();
        EXPECT_EQ(hint->IsVisible(), s.visible);
        if (s.visible) {
            EXPECT_EQ(hint->GetOpacity(), s.opacity);
        }
    }

    Send(kHideAllPanesMessage, 0);
    EXPECT_EQ(hint->IsVisible(), 0u) << "hiding twice does nothing more";
    Send(kShowAllPanesMessage, 0);
    EXPECT_EQ(Backdrop().panesHidden, 0u);
    Send(kToggleAllPanesMessage, 0);
    EXPECT_EQ(hint->IsVisible(), 1u) << "the toggle hides again and the hint is back at full strength";
    EXPECT_EQ(hint->GetOpacity(), 255u);
    Send(kToggleAllPanesMessage, 0);
    EXPECT_EQ(hint->IsVisible(), 0u);
    // A heartbeat after the panes are back must not let the interrupted fade show the hint again.
    clock.AdvanceMs(100);
    Backdrop().DoHeartbeat();
    EXPECT_EQ(hint->IsVisible(), 0u);
}
