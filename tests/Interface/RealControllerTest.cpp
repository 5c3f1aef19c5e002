#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "Document/Canvas/CCanvas.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Interface/InterfaceMessages.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "support/InterfaceRig.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

// The main root widget with the real document controller: a new painting
// saved through the dialog, changed, discarded by an open, and saved by the
// quit's question, with real project files on disk.

namespace {

class RealController : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTools();
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
        SetAppFolders(vCString(VELMORA_BINARY_DIR "/Velmora 2.app/Contents/"), vCString(VELMORA_BINARY_DIR "/"));
        app = new InterfaceTestApp(&output, backbone);
        ASSERT_EQ(app->Start(vCString("")), eSuccess);
        ASSERT_NE(backbone.canvas, nullptr);
        // The display the painting is shown in: the root's widget 5.
        ASSERT_EQ(backbone.canvas->AttachView(app->backdrop->canvasWidget), eSuccess);
        CProjectInfo painting(320, 240, Utf8String("Untitled"), vCString(), nullptr);
        ASSERT_EQ(backbone.HandleMessage(kNewPaintingMessage, app, i64(reinterpret_cast<intptr_t>(&painting)), 1), 0u);
    }
    void TearDown() override
    {
        if (CAppBase::GetMainWindow())
            app->CApp::Quit();
        delete app;
        vCCmdTarget::SetViewTarget(nullptr);
        vCCmdTarget::SetAppTarget(nullptr);
        DoneFontLibrary();
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }
    vQuestionAlertHeadless& Questions() { return platform.GetHeadlessQuestions(); }
    std::string Title() { return Utf8Of(CAppBase::GetMainWindow()->GetTitle()); }
    void Key(u32 keyval, u32 modifiers)
    {
        static_cast<vWindowHeadless*>(static_cast<CMacWindow*>(CAppBase::GetMainWindow())->GetHost())
            ->InjectKey(keyval, true, modifiers);
    }
    void Change() { backbone.HandleMessage(0xFF00000D, nullptr, 0, 1); }

    vPlatformHeadless platform;
    RecordingOutput output;
    CDVXBackbone backbone;
    InterfaceTestApp* app { nullptr };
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

    // Changed, then Ctrl+O: the question, Don't Save, the open dialog, and
    // the saved file back without its change.
    Change();
    Questions().answers.push_back(eQuestionAnswer::kSecond);
    vPlatformHeadless::DialogAnswer open;
    open.path = file;
    platform.QueueDialogAnswer(open);
    Key(GDK_KEY_o, kModCommand);
    EXPECT_EQ(Questions().asked.size(), 1u);
    EXPECT_EQ(platform.GetDialogs().size(), 2u);
    EXPECT_EQ(backbone.IsModified(), 0u);
    EXPECT_EQ(Title(), "harbour");
    EXPECT_TRUE(app->errors.empty());

    // Changed, then Ctrl+Q: Save writes the painting's own file without a
    // dialog, then the window goes.
    Change();
    std::filesystem::remove(file);
    Questions().answers.push_back(eQuestionAnswer::kFirst);
    app->quitForReal = true;
    Key(GDK_KEY_q, kModCommand);
    EXPECT_EQ(Questions().asked.size(), 2u);
    EXPECT_EQ(platform.GetDialogs().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(CAppBase::GetMainWindow(), nullptr);
}
