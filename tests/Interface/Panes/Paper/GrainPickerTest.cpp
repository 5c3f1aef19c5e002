#include <gtest/gtest.h>
#include <gdk/gdk.h>

#include <string>
#include <vector>

#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Paper/CVL2GrainPicker.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/PaneRig.h"
#include "support/TestText.h"

// The grain picker in the running interface: where it shows, what it
// reports for each grain, what closes it without a choice, and its close
// strip's highlight.

namespace {

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// An owner that copies the grain's name during the call, as it must: the
// text lives on the picker's stack.
class GrainOwner final : public vCCmdTarget {
public:
    struct Answer {
        vMessageID id;
        vCCmdTarget* sender;
        std::string name;
    };
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32) override
    {
        Answer answer { id, sender, "" };
        if (id == kGrainChosenMessage)
            answer.name = Utf8Of(*reinterpret_cast<const vCString*>(intptr_t(param)));
        answers.push_back(answer);
        return 0;
    }
    std::vector<Answer> answers;
};

class SoundRecorder final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32) override
    {
        if (id == kPlaySoundMessage)
            sounds.push_back(param);
        return 0;
    }
    std::vector<i64> sounds;
};

class GrainPicker : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        picker = Backdrop().grainPicker;
        ASSERT_NE(picker, nullptr);
    }
    void TearDown() override
    {
        vCCmdTarget::SetViewTarget(app ? app->backdrop : nullptr);
        PaneRig::TearDown();
    }
    // Shown at once at a point, so clicks reach it straight away.
    void ShowAt(CIntPoint at)
    {
        ASSERT_EQ(picker->Show(0, 1, Address(&at), &owner), eSuccess);
        ASSERT_TRUE(picker->IsVisible());
    }
    void PlayOut()
    {
        for (int i = 0; i < 40; ++i)
            Tick(10);
    }
    CWidget* ChoiceButton(u32 choice) const
    {
        CWidget* widget = picker->root->FindByID(choice);
        return widget ? widget->FindByID(CVL2GrainPicker::kButtonID) : nullptr;
    }

    CVL2GrainPicker* picker { nullptr };
    GrainOwner owner;
};

}

TEST_F(GrainPicker, TheRootMakesAHiddenModalPaneWithThreeGrains)
{
    ASSERT_NE(picker->root, nullptr);
    EXPECT_FALSE(picker->IsVisible());
    EXPECT_EQ(picker->modal, 1u);
    EXPECT_EQ(picker->resourceID, 100950u);
    EXPECT_EQ(picker->root->GetParent(), &Backdrop());
    for (vCCmdTarget* listener : Backdrop().listeners)
        EXPECT_NE(listener, static_cast<vCCmdTarget*>(picker));
    ASSERT_EQ(picker->controls.count, 3);
    // Each choice's label is its string, its tile the grain picture once
    // the pane shows.
    ASSERT_NO_FATAL_FAILURE(ShowAt(CIntPoint(100, 100)));
    const char* labels[] = { "Fine", "Rough", "Canvas" };
    for (u32 k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        CWidget* choice = picker->root->FindByID(100960 + k);
        ASSERT_NE(choice, nullptr);
        auto* label = static_cast<CTxWidget*>(choice->FindByID(CVL2GrainPicker::kLabelID));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Utf8Of(label->GetText()), labels[k]);
        auto* tile = static_cast<CImWidget*>(choice->FindByID(CVL2GrainPicker::kTileID));
        CImage* grain = CImage::GetPooledFromRes(80 + k);
        ASSERT_NE(grain, nullptr);
        ASSERT_TRUE(tile && tile->GetImage());
        CImage* picture = tile->GetImage();
        picture->Decompress();
        grain->Decompress();
        int differing = 0;
        for (i32 y = 0; y < picture->height; ++y) {
            for (i32 x = 0; x < picture->width; ++x)
                differing += picture->PixelRow(y)[x] != grain->PixelRow(y % grain->height)[x % grain->width];
        }
        EXPECT_EQ(differing, 0);
    }
}

// A click on a grain hides the picker and tells the owner the grain's
// record name; the fine grain is the default paper's.
TEST_F(GrainPicker, AChosenGrainReachesTheOwnerByItsRecordName)
{
    const char* names[] = { "PP_FinePaper", "PP_RoughPaper", "PP_CanvasWeave" };
    for (u32 k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        owner.answers.clear();
        ASSERT_NO_FATAL_FAILURE(ShowAt(CIntPoint(200, 150)));
        CWidget* button = ChoiceButton(100960 + k);
        ASSERT_NE(button, nullptr);
        Click(Middle(button));
        EXPECT_FALSE(picker->IsVisible());
        ASSERT_EQ(owner.answers.size(), 1u);
        EXPECT_EQ(owner.answers[0].id, kGrainChosenMessage);
        EXPECT_EQ(owner.answers[0].sender, picker);
        EXPECT_EQ(owner.answers[0].name, names[k]);
        PlayOut();
        EXPECT_EQ(Backdrop().modalPaneCount, 0);
    }
    EXPECT_EQ(CImage::GetPooledFromRes(80)->name, Utf8String("PP_FinePaper"));
}

// Return, Escape, the close strip, and a press on a grain let go elsewhere
// close it (or not) without a choice.
TEST_F(GrainPicker, ClosingWithoutAChoiceSendsNothing)
{
    SoundRecorder view;
    vCCmdTarget::SetViewTarget(&view);
    for (u32 key : { GDK_KEY_Return, GDK_KEY_Escape }) {
        ASSERT_NO_FATAL_FAILURE(ShowAt(CIntPoint(100, 100)));
        Host().InjectKey(key, true);
        EXPECT_FALSE(picker->IsVisible()) << key;
        PlayOut();
    }
    EXPECT_EQ(view.sounds, std::vector<i64>({ kSoundPromptOpens, kSoundPromptOpens }));

    view.sounds.clear();
    ASSERT_NO_FATAL_FAILURE(ShowAt(CIntPoint(100, 100)));
    CWidget* grain = ChoiceButton(100961);
    Click(Middle(grain), {}, CIntPoint(5, 5));
    EXPECT_TRUE(picker->IsVisible()) << "let go outside the grain";
    Click(Middle(picker->root->FindByID(CVL2GrainPicker::kCloseID)));
    EXPECT_FALSE(picker->IsVisible());
    EXPECT_EQ(view.sounds, std::vector<i64>({ kSoundPromptOpens, kSoundButton }));
    PlayOut();
    EXPECT_TRUE(owner.answers.empty());
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
}

// A point places the root there; none leaves it where it stands.
TEST_F(GrainPicker, ItShowsAtTheGivenPointOrWhereItStands)
{
    ASSERT_NO_FATAL_FAILURE(ShowAt(CIntPoint(321, 123)));
    EXPECT_EQ(picker->root->rect.left, 321);
    EXPECT_EQ(picker->root->rect.top, 123);
    Host().InjectKey(GDK_KEY_Escape, true);
    PlayOut();
    picker->root->SetPosition(40, 50, 0);
    ASSERT_EQ(picker->Show(0, 1, 0, &owner), eSuccess);
    EXPECT_EQ(picker->root->rect.left, 40);
    EXPECT_EQ(picker->root->rect.top, 50);
}

// The close strip lights up to 80 under the pointer and goes dark again
// away from it; the light is kept off everything above the strip.
TEST_F(GrainPicker, TheCloseStripLightsUpUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(ShowAt(CIntPoint(100, 100)));
    CWidgetEffectGradient* highlight = picker->Highlight();
    ASSERT_NE(highlight, nullptr);
    CWidget* close = picker->root->FindByID(CVL2GrainPicker::kCloseID);
    bool maskedAbove = false;
    for (const CIntRect& r : highlight->maskRegion.rects)
        maskedAbove = maskedAbove || (r.Contains(CIntPoint(5, close->rect.top - 1)) && !r.Contains(CIntPoint(5, close->rect.top + 1)));
    EXPECT_TRUE(maskedAbove);
    MoveTo(Middle(close));
    for (int i = 0; i < 40; ++i)
        Tick(10);
    EXPECT_EQ(highlight->GetOpacity(), 80u);
    MoveTo(CIntPoint(5, 5));
    for (int i = 0; i < 60; ++i)
        Tick(10);
    EXPECT_EQ(highlight->GetOpacity(), 0u);
}
