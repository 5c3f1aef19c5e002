#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cmath>

#include "support/RealControllerRig.h"

// The main root widget and its cursor overlay with the real document
// controller: the canvas reaches the overlay through the controller's
// messages, the overlay's own messages pass through the root, and the
// heartbeat and the keys choose the pointer for the widget under it.

namespace {

class PointerOverlay : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        // The largest size: the oil brush's outline is well over the
        // smallest one drawn.
        SetToolSize(1.0f);
        // The heartbeat runs once start-up is over.
        app->Enable();
    }
    void Heartbeat() { app->Heartbeat(0); }
    void Key(u32 keyval) { Host().InjectKey(keyval, true, 0); }
    // The outline is over the canvas, at the pointer (view coordinates are
    // the root's, the display filling it).
    void ExpectOutlineAt(CIntPoint at)
    {
        EXPECT_EQ(Overlay().lastID, kPointerOutline);
        EXPECT_EQ(Overlay().state.force, 0u) << "an outline is stored for drawing";
        EXPECT_NEAR(Overlay().state.point.position.x, f32(at.x), 1.0f);
        EXPECT_NEAR(Overlay().state.point.position.y, f32(at.y), 1.0f);
        EXPECT_GE(Overlay().state.radius, 8.0f);
        EXPECT_EQ(app->GetSystemCursorVisible(), 0u) << "the outline stands for the pointer";
        EXPECT_EQ(Root().IsCursorVisible(), 0u);
    }
};

}

// The controller announces its canvas to the application target; it passes
// the announcement on to the root, whose overlay keeps it. The overlay is
// the one the canvas view draws, until the root goes.
TEST_F(PointerOverlay, TheControllersCanvasReachesTheInstalledOverlay)
{
    EXPECT_EQ(Overlay().canvas, backbone.canvas);
    EXPECT_EQ(GetCursorOverlay(), &Overlay());
    Close();
    EXPECT_EQ(GetCursorOverlay(), nullptr) << "the root takes its overlay out as it goes";
}

TEST_F(PointerOverlay, TheRootPassesTheOverlaysMessagesOn)
{
    for (vMessageID id : { kPointerModeMessage, kPointerShapeMessage }) {
        SCOPED_TRACE(id);
        u32 value = 1;
        EXPECT_EQ(Root().HandleMessage(id, nullptr, i64(reinterpret_cast<intptr_t>(&value)), 1), 0u);
        u32 read = 7;
        EXPECT_EQ(Root().HandleMessage(id, nullptr, i64(reinterpret_cast<intptr_t>(&read)), 0), 0u);
        EXPECT_EQ(read, 1u);
        value = 0;
        Root().HandleMessage(id, nullptr, i64(reinterpret_cast<intptr_t>(&value)), 1);
    }
    EXPECT_EQ(Overlay().pointerMode, 0u);
    EXPECT_EQ(Overlay().pointerShape, 0u);

    // Only the canvas view's own question is answered.
    struct Case {
        vCCmdTarget* sender;
        i32 expected;
    };
    const Case cases[] = {
        { Root().canvasWidget, kPointerOutline },
        { nullptr, 999 },
        { &Root(), 999 },
        { Root().hintWidget, 999 },
    };
    for (const Case& c : cases) {
        i32 id = 999;
        Root().HandleMessage(kPointerIDQueryMessage, c.sender, i64(reinterpret_cast<intptr_t>(&id)), 0);
        EXPECT_EQ(id, c.expected) << "sender " << c.sender;
    }

    // A painting replaced by another canvas: the overlay follows.
    Root().HandleMessage(kCanvasCreatedMessage, &backbone, 0, 1);
    EXPECT_EQ(Overlay().canvas, nullptr);
}

// Each heartbeat tells the overlay the widget under the pointer: the
// outline follows the pointer over the canvas, and goes with the system
// pointer back once the pointer leaves.
TEST_F(PointerOverlay, TheHeartbeatFollowsThePointerOnAndOffTheCanvas)
{
    for (CIntPoint at : { CIntPoint(500, 380), CIntPoint(530, 400) }) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        Host().InjectMotion(at.x, at.y);
        Heartbeat();
        EXPECT_EQ(Root().GetRollover(), Root().canvasWidget);
        ExpectOutlineAt(at);
    }

    Host().InjectMotion(-40, -30);
    Heartbeat();
    EXPECT_EQ(Root().GetRollover(), nullptr);
    EXPECT_EQ(Overlay().lastID, kPointerNone);
    EXPECT_EQ(Overlay().state.force, 1u) << "the outline is taken off";
    EXPECT_EQ(app->GetSystemCursorVisible(), 1u);

    Host().InjectMotion(510, 390);
    Heartbeat();
    ExpectOutlineAt(CIntPoint(510, 390));
}

// Over the canvas before any sample of the pointer (at the start, the
// pointer still where the window came up): no outline at the tool's head,
// and the system pointer stays; the first sample brings the outline to it.
TEST_F(PointerOverlay, TheOutlineWaitsForASampleOfThePointer)
{
    ASSERT_EQ(Overlay().lastID, kPointerNone);
    for (int beat = 0; beat < 3; ++beat)
        Overlay().UpdateCursor(Root().canvasWidget, nullptr, 1);
    EXPECT_EQ(Overlay().lastID, kPointerNone);
    EXPECT_EQ(app->GetSystemCursorVisible(), 1u);
    CImage view(Root().canvasWidget->GetWidth(), Root().canvasWidget->GetHeight());
    Overlay().DrawBrushOutline(CIntRect(0, 0, view.width, view.height), &view);
    EXPECT_EQ(Overlay().drawn, 0u) << "nothing drawn at the top-left corner";

    Host().InjectMotion(500, 380);
    Heartbeat();
    ExpectOutlineAt(CIntPoint(500, 380));
    // Once there, a heartbeat without a sample keeps it.
    Overlay().UpdateCursor(Root().canvasWidget, nullptr, 1);
    EXPECT_EQ(Overlay().lastID, kPointerOutline);
    // Left and come back without a sample: none again.
    Overlay().UpdateCursor(nullptr, nullptr, 1);
    Overlay().UpdateCursor(Root().canvasWidget, nullptr, 1);
    EXPECT_EQ(Overlay().lastID, kPointerNone);
}

// C flips the pointer mode, and the pointer is chosen again at once: the
// cross instead of the outline, then the outline back.
TEST_F(PointerOverlay, TheCKeyTogglesThePointerMode)
{
    Host().InjectMotion(500, 380);
    Heartbeat();
    ExpectOutlineAt(CIntPoint(500, 380));

    Key(GDK_KEY_c);
    EXPECT_EQ(Overlay().pointerMode, 1u);
    EXPECT_EQ(Overlay().lastID, kPointerCross);
    EXPECT_EQ(Overlay().state.force, 1u) << "the outline is taken off";
    ASSERT_NE(Root().GetCursorWidget(), nullptr);
    EXPECT_EQ(Root().GetCursorWidget()->resourceID, u32(kPointerCross));
    EXPECT_EQ(Root().IsCursorVisible(), 1u);

    Key(GDK_KEY_C);
    EXPECT_EQ(Overlay().pointerMode, 0u);
    ExpectOutlineAt(CIntPoint(500, 380));
}

// Every pointer the overlay asks the root for is in the root's list.
TEST_F(PointerOverlay, TheRootHasEveryPointerTheOverlayShows)
{
    for (i32 id : { kPointerCross, kPointerMove, kPointerRotate, kPointerZoom, kPointerCrossAlt }) {
        SCOPED_TRACE(id);
        ASSERT_EQ(Root().SetCursorByID(u32(id)), eSuccess);
        ASSERT_NE(Root().GetCursorWidget(), nullptr);
        EXPECT_EQ(Root().GetCursorWidget()->resourceID, u32(id));
    }
}
