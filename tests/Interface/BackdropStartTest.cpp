/*
 * Checks what start-up leaves behind, before any command is given. The tests only read state the
 * rig has already set up: the first the root widget's parts and the values taken from their
 * records, the second the order of the calls the controller recorded.
 */
#include <gtest/gtest.h>

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CTimeStep.h"
#include "support/InterfaceRig.h"
#include "support/TestText.h"

// The main root widget as the application's start-up builds it from the
// built resource file.
using BackdropStart = InterfaceRig;

TEST_F(BackdropStart, BuildsTheWindowFromTheVelmoraTree)
{
    CDVXBackdrop& root = Backdrop();
    EXPECT_EQ(Utf8Of(Window().GetTitle()), "Velmora") << "the record's name is the first title";
    EXPECT_EQ(root.GetWidth(), 1024);
    EXPECT_EQ(root.GetHeight(), 768);

    // Asserted rather than expected, since the lines below dereference the pointer: a missing
    // widget ends the test here instead of crashing it.
    ASSERT_NE(root.canvasWidget, nullptr);
    EXPECT_EQ(root.canvasWidget->resourceID, 5u);
    EXPECT_EQ(root.canvasWidget->rect, CIntRect(0, 0, 1024, 768)) << "the canvas display fills the root";
    EXPECT_EQ(root.canvasWidget->GetOpaqueBlit(), 1u);

    ASSERT_NE(root.hintWidget, nullptr);
    EXPECT_EQ(root.hintWidget->resourceID, 3u);
    EXPECT_EQ(root.hintWidget->IsVisible(), 0u) << "the hint shows only while the panes are hidden";
    ASSERT_NE(root.hintWidget->GetUserObject(0), nullptr);

    ASSERT_EQ(root.sounds.sounds.count, 5);
    for (i32 n = 0; n < 5; ++n)
        EXPECT_NE(root.sounds.sounds[n], nullptr) << "sound " << n;

    // Twelve software cursors; a cursor's stored position is its hot spot.
    ASSERT_EQ(root.cursorList.count, 12);
    // The list follows the resource ids without a gap, from 30 at index 0 to 41 at index 11.
    for (i32 i = 0; i < root.cursorList.count; ++i) {
        const CBackdrop::CCursorEntry& entry = root.cursorList[i];
        EXPECT_EQ(entry.widget->resourceID, 30u + u32(i));
        EXPECT_EQ(entry.widget->GetWidth(), 24) << "sized to its picture";
        EXPECT_EQ(entry.hotSpot, CIntPoint(i32(entry.widget->axisX.position), i32(entry.widget->axisY.position)));
    }
    // The loop only compares two stored values with each other; this pins one to a known number,
    // half of 24 on both axes.
    EXPECT_EQ(root.cursorList[4].hotSpot, CIntPoint(12, 12)) << "the cross's centre";

    EXPECT_EQ(root.projectFileType.id, 25u);
    EXPECT_EQ(Utf8Of(root.projectFileType.extensions), ".vlmr");
    EXPECT_EQ(root.projectFileType.macType, 0x4456504Au);
}

// The controller is set up first and the start tool chosen last.
TEST_F(BackdropStart, InitialisesTheControllerThenSelectsTheStartTool)
{
    // With two calls or more, front and back exist and are different calls; those between them are
    // left unchecked.
    ASSERT_GE(controller.calls.size(), 2u);
    EXPECT_EQ(controller.calls.front().id, kInitControllerMessage);
    EXPECT_EQ(controller.calls.back().id, kSelectToolMessage);
    EXPECT_EQ(controller.calls.back().param, 4900);
}
