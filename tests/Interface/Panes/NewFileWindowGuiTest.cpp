// The new painting pane and the grain picker in a real window under the X
// server, with the real document controller: sizes typed with the keyboard
// make a painting of that size, the grain button opens the picker at the
// button and the grain clicked there becomes the paper's. What the window
// shows is the root's picture at every step.
#include <gtest/gtest.h>

#include <string>

#include "Document/Presets/CCanvasInfo.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/CNewFile.h"
#include "Interface/Panes/CVL2GrainPicker.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestText.h"

namespace {

class NewFileWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        data.Set(folder.Path("data"));
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        // As the program's application does, for the paper previews.
        SetToolBackbone(&backbone);
        pane = Root().newPainting;
        ASSERT_NE(pane, nullptr);
        MoveTo(outside());
        Pump(200);
    }
    void TearDown() override
    {
        SetToolBackbone(nullptr);
        PaneWindowRig::TearDown();
    }
    CIntPoint outside() { return CIntPoint(Root().GetWidth() + 100, Root().GetHeight() + 100); }
    void Keys(const std::string& keys)
    {
        RunCommand("xdotool windowfocus --sync " + windowID + " " + keys + " >/dev/null 2>&1");
    }
    CProjectInfo* Painting()
    {
        CProjectInfo* current = nullptr;
        backbone.HandleMessage(kProjectInfoMessage, nullptr, i64(reinterpret_cast<intptr_t>(&current)), 0);
        return current;
    }

    TempFolder folder;
    ScopedEnvironmentVariable data { "XDG_DATA_HOME" };
    CNewFile* pane { nullptr };
};

}

TEST_F(NewFileWindow, TypedSizesMakeAPaintingOfThatSize)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);

    // The width field has the focus, its text selected.
    ASSERT_TRUE(pane->widthField->GetTextWidget()->HasFocus());
    Keys("type --delay 60 640");
    Keys("key Tab");
    Keys("type --delay 60 480");
    ASSERT_TRUE(PumpUntil([&] { return Utf8Of(pane->heightField->GetTextWidget()->GetText()) == "480"; }, 30000));
    EXPECT_EQ(Utf8Of(pane->widthField->GetTextWidget()->GetText()), "640");
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    Keys("key Return");
    Pump(300);
    EXPECT_TRUE(pane->IsVisible()) << "the first Return leaves the field";
    Keys("key Return");
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsVisible(); }, 30000));
    CProjectInfo* painting = Painting();
    ASSERT_NE(painting, nullptr);
    EXPECT_EQ(painting->width, 640);
    EXPECT_EQ(painting->height, 480);
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
}

TEST_F(NewFileWindow, TheGrainButtonOpensThePickerWhoseChoiceIsThePapers)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    Pump(300);
    CVL2GrainPicker* picker = Root().grainPicker;
    ASSERT_NE(picker, nullptr);
    std::string before = Shot("before");
    ClickAt(Middle(pane->root->FindByID(CNewFile::kGrainButtonID)));
    ASSERT_TRUE(PumpUntil([&] { return picker->IsVisible(); }, 30000));
    Pump(600);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(before, Shot("picker")), 1000) << "the picker shows";

    CWidget* weave = picker->root->FindByID(100962)->FindByID(CVL2GrainPicker::kButtonID);
    ClickAt(Middle(weave));
    ASSERT_TRUE(PumpUntil([&] { return Utf8Of(pane->paper->paperName) == "PP_CanvasWeave"; }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return !picker->IsVisible(); }, 30000));
    MoveTo(outside());
    Pump(800);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_TRUE(pane->IsVisible());
    // The first Escape leaves the size field, the second cancels.
    Keys("key Escape");
    Pump(300);
    Keys("key Escape");
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsVisible(); }, 30000));
}
