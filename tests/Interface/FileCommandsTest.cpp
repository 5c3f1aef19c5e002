#include <gtest/gtest.h>

#include "Interface/InterfaceMessages.h"
#include "support/InterfaceRig.h"
#include "support/TestText.h"

// Open, save and the window title, against the recording controller and
// the headless platform's scripted file dialogs.

namespace {

class FileCommands : public InterfaceRig {
protected:
    void SetUp() override
    {
        InterfaceRig::SetUp();
        fresh.name = Utf8String("Untitled");
        controller.current = &fresh;
        controller.calls.clear();
    }

    CProjectInfo fresh;
};

}

// A painting never saved asks where, proposing its name with the project
// extension; once saved, a save with no changes writes nothing.
TEST_F(FileCommands, SaveAsksOnceThenUsesThePaintingsFile)
{
    controller.modified = 1;
    vPlatformHeadless::DialogAnswer answer;
    answer.path = "/tmp/velmora-files";
    answer.typedName = "harbour.vlmr";
    platform.QueueDialogAnswer(answer);
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eSuccess);
    ASSERT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_EQ(platform.GetDialogs()[0].defaultName, "Untitled.vlmr");
    EXPECT_EQ(platform.GetDialogs()[0].typeNames.size(), 1u);
    EXPECT_FALSE(platform.GetDialogs()[0].allFilesItem);
    auto saves = controller.CallsOf(kSavePaintingMessage);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].path, "/tmp/velmora-files/harbour.vlmr");
    EXPECT_EQ(saves[0].name, "harbour");

    ASSERT_EQ(controller.current, &controller.painting);
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eSuccess);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 1) << "unchanged: nothing written";
    controller.modified = 1;
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eSuccess);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 2);
    EXPECT_EQ(controller.CallsOf(kSavePaintingMessage)[1].path, "/tmp/velmora-files/harbour.vlmr");
    EXPECT_EQ(platform.GetDialogs().size(), 1u) << "no dialog for a painting with a file";

    EXPECT_EQ(Backdrop().SavePainting(1, nullptr), eSuccess) << "save as always asks";
    EXPECT_EQ(platform.GetDialogs().size(), 2u);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 2) << "cancelled: nothing written";
}

TEST_F(FileCommands, SaveFailuresAreAnswered)
{
    controller.modified = 1;
    vPlatformHeadless::DialogAnswer failing;
    failing.fail = true;
    platform.QueueDialogAnswer(failing);
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eCreateFailed) << "a dialog that cannot show";
    controller.current = nullptr;
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eBadParameter) << "no painting";
    vCFRef given(Utf8String("/tmp/velmora-files/given.vlmr"));
    controller.current = &fresh;
    controller.saveResult = eFileIOError;
    EXPECT_EQ(Backdrop().SavePainting(0, &given), eFileIOError);
    EXPECT_EQ(controller.CallsOf(kSavePaintingMessage).back().name, "given");
}

// The open command shows the controller's failures itself, naming the
// file, and answers 0.
TEST_F(FileCommands, OpenFailuresAreShownWithTheirDetail)
{
    struct Case {
        u32 code;
        const char* detail; // null: nothing shown
    };
    const Case cases[] = {
        { 10, "\u201Cbad.vlmr\u201D\nThe document could not be opened." },
        { 17, "\u201Cbad.vlmr\u201D\nThe file is not a painting this program can read." },
        { 16, "\u201Cbad.vlmr\u201D\nThe painting could not be opened." },
        { 9, "\u201Cbad.vlmr\u201D\nThe painting could not be opened." },
        { 2, nullptr },
        { 0, nullptr },
    };
    vCFRef file(Utf8String("/tmp/velmora-files/bad.vlmr"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        app->errors.clear();
        controller.openResult = c.code;
        EXPECT_EQ(Backdrop().OpenPainting(&file, 0), eSuccess);
        if (!c.detail) {
            EXPECT_TRUE(app->errors.empty());
            continue;
        }
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].code, eResult(c.code));
        EXPECT_EQ(app->errors[0].detail, c.detail);
    }
    EXPECT_EQ(Backdrop().OpenPainting(Utf8String(""), 1), eSuccess) << "no dialog answer queued: cancelled";
    EXPECT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_TRUE(app->errors.empty());
}

TEST_F(FileCommands, WindowTitleIsThePaintingsNameOrTheProducts)
{
    fresh.name = Utf8String("Harbour at dusk");
    EXPECT_EQ(Send(kDocumentTitleMessage, 0), 0u);
    EXPECT_EQ(Utf8Of(Window().GetTitle()), "Harbour at dusk");
    controller.current = nullptr;
    EXPECT_EQ(Backdrop().UpdateWindowTitle(), eSuccess);
    EXPECT_EQ(Utf8Of(Window().GetTitle()), "Velmora");
}
