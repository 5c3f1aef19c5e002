#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "Interface/Panes/CSavePrompt.h"
#include "support/RealControllerRig.h"
#include "support/TempFolder.h"

// The main root widget with the real document controller: a new painting
// saved through the dialog, changed, discarded by an open, and saved at the
// quit's save prompt, with real project files on disk.

namespace {

class RealController : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        // The save prompt comes and goes at once: no heartbeat runs here.
        Root().transitionsOn = 0;
    }
    vQuestionAlertHeadless& Questions() { return platform.GetHeadlessQuestions(); }
    bool PromptUp() { return Root().savePrompt && Root().savePrompt->IsVisible(); }
    std::string Title() { return Utf8Of(CAppBase::GetMainWindow()->GetTitle()); }
    void Key(u32 keyval, u32 modifiers) { Host().InjectKey(keyval, true, modifiers); }
    void Change() { backbone.HandleMessage(0xFF00000D, nullptr, 0, 1); }

    TempFolder folder;
};

}

TEST_F(RealController, SaveOpenAndQuitWithProjectFiles)
{
    EXPECT_EQ(Title(), "Untitled");
    Change();
    vPlatformHeadless::DialogAnswer saveAs;
    saveAs.path = folder.Path();
    saveAs.typedName = "harbour.vlmr";
    platform.QueueDialogAnswer(saveAs);
    Key(GDK_KEY_s, 0);
    const std::string file = folder.Path("harbour.vlmr");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    EXPECT_EQ(backbone.IsModified(), 0u);
    EXPECT_EQ(Title(), "harbour");

    // Changed, then Ctrl+O: the save prompt, N (don't save), the open
    // dialog, and the saved file back without its change.
    Change();
    vPlatformHeadless::DialogAnswer open;
    open.path = file;
    platform.QueueDialogAnswer(open);
    Key(GDK_KEY_o, kModCommand);
    ASSERT_TRUE(PromptUp());
    EXPECT_EQ(platform.GetDialogs().size(), 1u) << "no dialog before the answer";
    Key(GDK_KEY_n, 0);
    EXPECT_FALSE(PromptUp());
    EXPECT_EQ(platform.GetDialogs().size(), 2u);
    EXPECT_EQ(backbone.IsModified(), 0u);
    EXPECT_EQ(Title(), "harbour");
    EXPECT_TRUE(app->errors.empty());

    // Changed, then Ctrl+Q: the prompt's Y writes the painting's own file
    // without a dialog, then the window goes.
    Change();
    std::filesystem::remove(file);
    app->quitForReal = true;
    Key(GDK_KEY_q, kModCommand);
    ASSERT_TRUE(PromptUp());
    EXPECT_FALSE(std::filesystem::exists(file));
    Key(GDK_KEY_y, 0);
    EXPECT_TRUE(Questions().asked.empty()) << "the platform's alert stays unasked";
    EXPECT_EQ(platform.GetDialogs().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(CAppBase::GetMainWindow(), nullptr);
}
