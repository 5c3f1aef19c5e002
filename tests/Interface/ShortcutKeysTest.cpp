#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/CSavePrompt.h"
#include "support/InterfaceRig.h"
#include "support/TestText.h"

// The shortcut keys of the main window that drive undo, redo, save, open
// and quit. With Ctrl held a letter arrives as its control character.

namespace {

class ShortcutKeys : public InterfaceRig {
protected:
    void SetUp() override
    {
        InterfaceRig::SetUp();
        ShowChangedPainting(saved, "/tmp/velmora-keys/sky.vlmr");
    }

    CProjectInfo saved;
};

}

TEST_F(ShortcutKeys, TableOfKeys)
{
    struct Case {
        i32 key;
        u32 command;
        u32 shift;
        vMessageID sent; // 0: nothing reaches the controller
        i64 param;
        int quits;
        bool handled;
    };
    const Case cases[] = {
        { 26, 1, 0, kUndoMessage, 0, 0, true },
        { 'z', 1, 0, kUndoMessage, 0, 0, true },
        { 26, 1, 1, kRedoMessage, 0, 0, true },
        { 'Z', 1, 1, kRedoMessage, 0, 0, true },
        { 'z', 0, 0, kSelectToolMessage, 4912, 0, true },
        { 'Z', 0, 1, kSelectToolMessage, 4912, 0, true },
        { 25, 1, 0, kRedoMessage, 0, 0, true },
        { 'y', 0, 0, kRedoMessage, 0, 0, true },
        { 'Y', 0, 0, kRedoMessage, 0, 0, true },
        { 19, 1, 0, kSavePaintingMessage, -1, 0, true },
        { 's', 0, 0, kSavePaintingMessage, -1, 0, true },
        { 'S', 0, 0, kSavePaintingMessage, -1, 0, true },
        { 'o', 0, 0, 0, 0, 0, true },
        { 17, 1, 0, 0, 0, 1, true },
        { 'q', 1, 0, 0, 0, 0, false },
        { 'x', 0, 0, 0, 0, 0, false },
        { -245, 0, 0, 0, 0, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.command ? " cmd" : "") + (c.shift ? " shift" : ""));
        controller.calls.clear();
        controller.modified = 1;
        app->quits = 0;
        app->commandDown = i32(c.command);
        app->shiftDown = i32(c.shift);
        vHandled handled = 0;
        EXPECT_EQ(Backdrop().OnKeyDown(&handled, c.key), eSuccess);
        EXPECT_EQ(handled != 0, c.handled);
        EXPECT_EQ(app->quits, c.quits);
        if (!c.sent) {
            EXPECT_TRUE(controller.calls.empty()) << std::hex << controller.calls[0].id;
            continue;
        }
        auto calls = controller.CallsOf(c.sent);
        ASSERT_EQ(calls.size(), 1u);
        if (c.param >= 0) {
            EXPECT_EQ(calls[0].param, c.param);
        }
    }
}

// Ctrl+O with a painting that has changes asks first; unchanged, the open
// dialog offers the painting type and its choice is opened.
TEST_F(ShortcutKeys, OpenAsksWhenModifiedThenRunsTheDialog)
{
    app->commandDown = 1;
    vHandled handled = 0;
    Backdrop().transitionsOn = 0;
    EXPECT_EQ(Backdrop().OnKeyDown(&handled, 15), eSuccess);
    ASSERT_TRUE(Backdrop().savePrompt->IsVisible());
    EXPECT_EQ(Backdrop().savePrompt->replyParam, i32(kPendingOpen));
    Backdrop().savePrompt->Hide(0, 0, CSavePrompt::kCancelID);
    EXPECT_EQ(controller.Count(kOpenPaintingMessage), 0);
    EXPECT_TRUE(platform.GetDialogs().empty());

    controller.modified = 0;
    vPlatformHeadless::DialogAnswer answer;
    answer.path = "/tmp/velmora-keys/night.vlmr";
    platform.QueueDialogAnswer(answer);
    platform.SetFilterProbe(
        { { "/tmp/velmora-keys/a.vlmr", false, "" }, { "/tmp/velmora-keys/b.png", false, "image/png" } });
    EXPECT_EQ(Backdrop().OnKeyDown(&handled, 'o'), eSuccess);
    ASSERT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_EQ(platform.GetDialogs()[0].shown, std::vector<bool>({ true, false })) << "paintings only";
    auto opens = controller.CallsOf(kOpenPaintingMessage);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].path, "/tmp/velmora-keys/night.vlmr");
    EXPECT_EQ(opens[0].name, "night");
}

// From the window: the platform turns Ctrl+Z into 26 and Ctrl+Shift+Z too,
// and the held modifiers are those the key events carried.
TEST_F(ShortcutKeys, ControlLettersArriveFromTheWindow)
{
    Host().InjectKey(GDK_KEY_z, true, kModCommand);
    Host().InjectKey(GDK_KEY_z, false, kModCommand);
    Host().InjectKey(GDK_KEY_Z, true, kModCommand | kModShift, GDK_KEY_z);
    Host().InjectKey(GDK_KEY_Z, false, kModCommand | kModShift, GDK_KEY_z);
    Host().InjectKey(GDK_KEY_z, true, 0);
    ASSERT_EQ(controller.calls.size(), 3u);
    EXPECT_EQ(controller.calls[0].id, kUndoMessage);
    EXPECT_EQ(controller.calls[1].id, kRedoMessage);
    EXPECT_EQ(controller.calls[2].id, kSelectToolMessage) << "z alone";
    EXPECT_EQ(controller.calls[2].param, 4912);
}
