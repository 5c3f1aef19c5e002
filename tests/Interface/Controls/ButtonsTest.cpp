#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/BeatsUntilRest.h"
#include "support/PaneRig.h"
#include "support/TestText.h"

// The control base and the buttons: a press is held until the button comes
// up and counts as a click only over the same widget; the free button
// cross-fades its two pictures under the pointer and fits its caption; the
// push button fades its opacity.

namespace {

using namespace test_panes;

// A control that only counts its set-ups.
class CountingControl final : public CVL2Control {
public:
    CountingControl()
        : CVL2Control(kButtonKind)
    {
    }
    eResult Setup(void*) override
    {
        ++setups;
        return eSuccess;
    }
    int setups { 0 };
};

class Buttons : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        pane = AddDocked({ 0.0f, 0.0f }, { 0.0f, 0.0f });
        Tick();
        pane->messages.clear();
    }
    CWidget* Widget(u32 id) { return pane->root->FindByID(id); }
    int CountOf(vMessageID id) const { return int(pane->MessagesOf(id).size()); }
    // Somewhere on the pane away from every control.
    CIntPoint Away() { return CIntPoint(InRoot(pane->root).left + 200, InRoot(pane->root).top + 150); }
    CVL2FreeButton* Drawer() { return pane->ControlOf<CVL2FreeButton>(kDrawerButton); }
    u32 Drawn(u32 id) { return u32(Widget(id)->GetUserData(CVL2Control::kDrawnWord)); }

    CTestDockedPane* pane { nullptr };
};

f32 Smoothstep(f32 t) { return t * t * (3.0f - 2.0f * t); }

}

TEST_F(Buttons, AttachTakesTheWidgetsIDAndRefusesWhatIsMissing)
{
    CWidget* widget = Widget(kOpaqueButton);
    CountingControl control;
    EXPECT_EQ(control.Attach(widget, pane, nullptr), eSuccess);
    EXPECT_EQ(control.controlID, kOpaqueButton);
    EXPECT_EQ(control.Attach(widget, pane, nullptr, 77), eSuccess);
    EXPECT_EQ(control.controlID, 77u);
    EXPECT_EQ(control.setups, 2);
    EXPECT_EQ(control.Attach(nullptr, pane, nullptr), eResNotFound);
    EXPECT_EQ(control.Attach(widget, nullptr, nullptr), eResNotFound);
    EXPECT_EQ(control.setups, 2) << "no set-up without a widget or an owner";
}

// Released off the button: the press was heard, no click. Released over
// it: the click, with the release point in the button's coordinates.
TEST_F(Buttons, APressCountsAsAClickOnlyWhenReleasedOverTheButton)
{
    CWidget* button = Widget(kDrawerButton);
    CIntPoint middle = Middle(button);
    CIntRect r = InRoot(button);
    Click(middle, { middle, Away() }, Away());
    ASSERT_EQ(CountOf(kButtonPressedMessage), 1);
    EXPECT_EQ(pane->MessagesOf(kButtonPressedMessage)[0].point, middle - CIntPoint(r.left, r.top));
    EXPECT_EQ(CountOf(kButtonClickedMessage), 0);

    CIntPoint inside(r.left + 3, r.top + 4);
    Click(middle, { Away(), inside }, inside);
    ASSERT_EQ(CountOf(kButtonClickedMessage), 1);
    auto click = pane->MessagesOf(kButtonClickedMessage)[0];
    EXPECT_EQ(click.point, CIntPoint(3, 4));
    EXPECT_EQ(click.sender, Drawer());
    EXPECT_EQ(click.isSet, 1u);
    EXPECT_EQ(Backdrop().GetModalTop(), nullptr);
}

// An owner answering 2 to the press ends it: no tracking (so no turn of
// the loop) and no click. The pane passes 2 through for presses only.
TEST_F(Buttons, AnOwnerThatTakesThePressEndsIt)
{
    pane->answers[kButtonPressedMessage] = eHandled;
    int yields = app->yields;
    Click(Middle(Widget(kDrawerButton)));
    EXPECT_EQ(CountOf(kButtonPressedMessage), 1);
    EXPECT_EQ(CountOf(kButtonClickedMessage), 0);
    EXPECT_EQ(app->yields, yields) << "no tracking loop";
    EXPECT_EQ(pane->HandleMessage(kButtonPressedMessage, nullptr, 0, 1), u32(eHandled));
    EXPECT_EQ(pane->HandleMessage(kButtonRightPressedMessage, nullptr, 0, 1), 0u) << "not answered 2 here";
    pane->answers[kButtonClickedMessage] = eHandled;
    EXPECT_EQ(pane->HandleMessage(kButtonClickedMessage, nullptr, 0, 1), 0u);
}

// A caption pressed and released on is the button's: captions take no
// pointer.
TEST_F(Buttons, ReleasedOverItsCaptionTheButtonIsClicked)
{
    CWidget* caption = Widget(kDrawerButton)->FindByID(CVL2FreeButton::kCaptionID);
    ASSERT_NE(caption, nullptr);
    MoveTo(Middle(caption));
    Tick();
    EXPECT_EQ(Backdrop().GetRollover(), Widget(kDrawerButton));
    Click(Middle(caption));
    EXPECT_EQ(CountOf(kButtonClickedMessage), 1);
}

TEST_F(Buttons, TheCaptionWidensTheButton)
{
    CTxWidget* drawer = Drawer()->Caption();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(Utf8Of(drawer->GetText()), "Open the drawer");
    EXPECT_EQ(Widget(kDrawerButton)->GetWidth(), std::max(50, drawer->GetWidth() + 20));
    EXPECT_GT(drawer->GetWidth() + 20, 50);

    CTxWidget* sixty = pane->ControlOf<CVL2FreeButton>(kSixtyButton)->Caption();
    EXPECT_EQ(sixty->GetWidth(), 60);
    EXPECT_EQ(Widget(kSixtyButton)->GetWidth(), 80) << "60 + 20 over 50";

    CTxWidget* kept = pane->ControlOf<CVL2FreeButton>(kKeptCaptionButton)->Caption();
    EXPECT_EQ(Utf8Of(kept->GetText()), "Kept") << "no string: the resource's text stays";
    EXPECT_EQ(Widget(kKeptCaptionButton)->GetWidth(), 120) << "never narrower than the resource";

    // A longer caption widens it again; a shorter one does not narrow it.
    CVL2FreeButton* button = pane->ControlOf<CVL2FreeButton>(kKeptCaptionButton);
    ASSERT_EQ(button->SetLabel(Utf8String("A caption much longer than the button"), 0), eSuccess);
    i32 wide = Widget(kKeptCaptionButton)->GetWidth();
    EXPECT_EQ(wide, kept->GetWidth() + 20);
    ASSERT_EQ(button->SetLabel(Utf8String("Hi"), 0), eSuccess);
    EXPECT_EQ(Widget(kKeptCaptionButton)->GetWidth(), wide);
    // Both pictures are redrawn at the new width.
    auto* surface = static_cast<CImWidget*>(Widget(kKeptCaptionButton));
    ASSERT_NE(surface->GetImageList(), nullptr);
    EXPECT_EQ(surface->GetImageList()->images[1]->width, wide);
}

// The fade turns towards the highlight the heartbeat after the pointer
// arrives, telling the owner once; it runs 10 steps of 0.1, one per 25 ms,
// smoothstep-shaped; user word 7 keeps what was drawn.
TEST_F(Buttons, TheFreeButtonFadesInTenStepsAndSaysSoOnce)
{
    CWidget* widget = Widget(kDrawerButton);
    MoveTo(Middle(widget));
    Tick(10);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 1);
    EXPECT_EQ(Drawn(kDrawerButton), 0u);
    for (int step = 1; step <= 10; ++step) {
        Tick(24);
        EXPECT_NEAR(f32(Drawn(kDrawerButton)), Smoothstep(f32(step - 1) / 10.0f) * 65000.0f, 1.0f) << step;
        Tick(1);
        EXPECT_NEAR(f32(Drawn(kDrawerButton)), Smoothstep(f32(step) / 10.0f) * 65000.0f, 1.0f) << step;
    }
    EXPECT_EQ(Drawn(kDrawerButton), 65000u);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 1) << "once per arrival";
    // The highlighted picture is what shows.
    auto* surface = static_cast<CImWidget*>(widget);
    CImage* lit = surface->GetImageList()->images[1];
    EXPECT_EQ(surface->GetImage()->PixelRow(12)[20], lit->PixelRow(12)[20]);

    MoveTo(Away());
    for (int i = 0; i < 30; ++i)
        Tick(10);
    EXPECT_EQ(Drawn(kDrawerButton), 0u);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 1) << "leaving says nothing";
    MoveTo(Middle(widget));
    Tick(10);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 2);
}

// A held highlight stays whatever the pointer does, and nothing is said.
TEST_F(Buttons, AHeldHighlightIgnoresThePointer)
{
    CVL2FreeButton* button = Drawer();
    ASSERT_EQ(button->SetHighlight(1, 1, 0), eSuccess);
    EXPECT_EQ(Drawn(kDrawerButton), 65000u);
    MoveTo(Middle(Widget(kDrawerButton)));
    Tick(10);
    MoveTo(Away());
    Tick(300);
    EXPECT_EQ(Drawn(kDrawerButton), 65000u);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 0);

    ASSERT_EQ(button->ResetHighlight(), eSuccess);
    EXPECT_EQ(Drawn(kDrawerButton), 0u);
    EXPECT_EQ(button->highlightMode, u32(CVL2Control::kFollowPointer));
    ASSERT_EQ(button->SetHighlight(0, 1, 0), eSuccess);
    MoveTo(Middle(Widget(kDrawerButton)));
    Tick(300);
    EXPECT_EQ(Drawn(kDrawerButton), 0u) << "held normal";
    ASSERT_EQ(button->ClearHighlight(), eSuccess);
    Tick(10);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 1) << "following the pointer again";
}

TEST_F(Buttons, ADisabledFreeButtonIsHalfSeenAndHeldNormal)
{
    CVL2FreeButton* button = Drawer();
    CWidget* widget = Widget(kDrawerButton);
    ASSERT_EQ(button->SetEnabled(0, 1, 0), eSuccess);
    EXPECT_EQ(button->IsEnabled(), 0u);
    EXPECT_EQ(widget->GetOpacity(), 128u);
    EXPECT_EQ(button->highlightMode, u32(CVL2Control::kHeldNormal));
    Click(Middle(widget));
    EXPECT_EQ(CountOf(kButtonPressedMessage), 0) << "an inactive widget takes no press";
    ASSERT_EQ(button->SetEnabled(1, 1, 0), eSuccess);
    EXPECT_EQ(widget->GetOpacity(), 255u);
    EXPECT_EQ(button->highlightMode, u32(CVL2Control::kFollowPointer));
}

// A missing picture keeps the old look and says 22.
TEST_F(Buttons, AMissingPictureKeepsTheLook)
{
    CVL2FreeButton* button = Drawer();
    auto* surface = static_cast<CImWidget*>(Widget(kDrawerButton));
    vCImageList* before = surface->GetImageList();
    button->highlightImageID = 1;
    EXPECT_EQ(button->UpdateLook(0), eResNotFound);
    EXPECT_EQ(surface->GetImageList(), before);
}

// The push button from 200 fades to 240 one unit a millisecond (shaped),
// and back; it says the pointer came and went, once each.
TEST_F(Buttons, APushButtonFadesItsOpacityAndReportsComingAndGoing)
{
    CWidget* widget = Widget(kFadingButton);
    EXPECT_EQ(widget->GetOpacity(), 200u);
    MoveTo(Middle(widget));
    Tick(10);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 1);
    EXPECT_EQ(CountOf(kButtonLeftMessage), 0);
    Tick(20);
    EXPECT_EQ(widget->GetOpacity(), u32(std::lround(200.0f + 40.0f * Smoothstep(20.0f / 40.0f))));
    Tick(19);
    EXPECT_EQ(widget->GetOpacity(), u32(std::lround(200.0f + 40.0f * Smoothstep(39.0f / 40.0f))));
    EXPECT_TRUE(static_cast<CTimeStep*>(widget->GetUserObject(0))->active) << "39 of 40 units";
    Tick(1);
    EXPECT_EQ(widget->GetOpacity(), 240u);
    EXPECT_FALSE(static_cast<CTimeStep*>(widget->GetUserObject(0))->active);
    Tick(100);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 1);
    MoveTo(Away());
    Tick(10);
    Tick(40);
    EXPECT_EQ(widget->GetOpacity(), 200u);
    EXPECT_EQ(CountOf(kButtonLeftMessage), 1);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 1);
}

TEST_F(Buttons, AnOpaquePushButtonNeverFades)
{
    CWidget* widget = Widget(kOpaqueButton);
    EXPECT_EQ(widget->GetUserObject(0), nullptr) << "no track";
    MoveTo(Middle(widget));
    Tick(10);
    Tick(100);
    MoveTo(Away());
    Tick(100);
    EXPECT_EQ(widget->GetOpacity(), 255u);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 0);
    EXPECT_EQ(CountOf(kButtonLeftMessage), 0);
    Click(Middle(widget));
    EXPECT_EQ(CountOf(kButtonClickedMessage), 1) << "it still clicks";
}

// A push button whose widget takes the right button reports right presses
// and clicks too.
TEST_F(Buttons, APushButtonTakesRightClicks)
{
    CWidget* widget = Widget(kFadingButton);
    CIntPoint middle = Middle(widget);
    Click(middle, 3);
    EXPECT_EQ(CountOf(kButtonRightPressedMessage), 1);
    EXPECT_EQ(CountOf(kButtonRightClickedMessage), 1);
    EXPECT_EQ(CountOf(kButtonClickedMessage), 0);
}

// Held highlighted or normal, the push button shows the held opacity.
TEST_F(Buttons, APushButtonsHeldHighlight)
{
    auto* button = pane->ControlOf<CVL2Button>(kFadingButton);
    CWidget* widget = Widget(kFadingButton);
    ASSERT_EQ(button->SetHighlight(1, 1, 0), eSuccess);
    EXPECT_EQ(widget->GetOpacity(), 240u);
    Tick(100);
    EXPECT_EQ(CountOf(kButtonLeftMessage), 0) << "held: the pointer is not followed";
    ASSERT_EQ(button->ResetHighlight(), eSuccess);
    EXPECT_EQ(widget->GetOpacity(), 200u);
    ASSERT_EQ(button->SetEnabled(0, 1, 0), eSuccess);
    EXPECT_EQ(widget->GetOpacity(), 200u) << "disabling keeps the opacity";
    EXPECT_EQ(button->IsEnabled(), 0u);
}

// The round button copies its pictures unscaled into its corner; it fades
// and clicks as the free button does.
TEST_F(Buttons, TheRoundButtonCopiesItsPicturesUnscaled)
{
    auto* surface = static_cast<CImWidget*>(Widget(kRoundButton));
    CImage* normal = CImage::GetPooledFromRes(CVL2FreeRound::kNormalRoundPicture);
    CImage* lit = CImage::GetPooledFromRes(CVL2FreeRound::kHighlightRoundPicture);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(lit, nullptr);
    ASSERT_LT(normal->width, surface->GetWidth());
    ASSERT_LT(normal->height, surface->GetHeight());
    ASSERT_NE(surface->GetImageList(), nullptr);
    for (int entry = 0; entry < 2; ++entry) {
        CImage* drawn = surface->GetImageList()->images[entry];
        CImage* picture = entry ? lit : normal;
        ASSERT_EQ(drawn->width, surface->GetWidth());
        for (i32 y = 0; y < drawn->height; ++y) {
            for (i32 x = 0; x < drawn->width; ++x) {
                CPixel expected = x < picture->width && y < picture->height ? picture->PixelRow(y)[x] : CPixel(0);
                ASSERT_EQ(drawn->PixelRow(y)[x], expected) << entry << " at " << x << "," << y;
            }
        }
    }
    MoveTo(Middle(surface));
    Tick(10);
    Tick(300);
    EXPECT_EQ(Drawn(kRoundButton), 65000u);
    EXPECT_EQ(CountOf(kButtonHoverMessage), 1);
    Click(Middle(surface));
    EXPECT_EQ(CountOf(kButtonClickedMessage), 1);
    auto* round = pane->ControlOf<CVL2FreeRound>(kRoundButton);
    ASSERT_EQ(round->SetEnabled(0, 1, 0), eSuccess);
    EXPECT_EQ(surface->GetOpacity(), 128u);
}

// A click whose owner deletes the pane (its controls and its tree) from
// inside the click: nothing of them is touched afterwards.
TEST_F(Buttons, AClickMayDeleteThePaneItCameFrom)
{
    Backdrop().transitionsOn = 0;
    auto* modal = new CTestModalPane;
    ASSERT_EQ(modal->Create(nullptr), eSuccess);
    ASSERT_EQ(modal->Show(0, 1, 0), eSuccess);
    bool deleted = false;
    modal->onDelete = [&](CTestModalPane& doomed) {
        CWidget* root = doomed.root;
        // Hidden first so the modal stack lets go; the tree waits until
        // the click is over to be freed.
        doomed.root->SetVisible(0, 0);
        Backdrop().PopModalWidget();
        Backdrop().modalPaneCount = 0;
        EXPECT_EQ(Backdrop().DeleteChild(root, 0), eSuccess);
        deleted = true;
        // Last: this function belongs to the pane.
        delete &doomed;
    };
    CWidget* button = modal->root->FindByID(kDeleteButton);
    Click(Middle(button));
    EXPECT_TRUE(deleted);
    Tick();
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
    EXPECT_EQ(Backdrop().FindByID(kModalPane), nullptr);
}

// The heartbeat may rest only once a fade has arrived: until then every
// beat is kept, and the button shows its end state when the beats stop.
TEST_F(Buttons, TheHeartbeatRestsOnlyOnceAFadeHasArrived)
{
    struct Case {
        u32 id;
        bool into;
        std::function<bool(CWidget*)> arrived;
    } cases[] = {
        { kDrawerButton, true, [&](CWidget*) { return Drawn(kDrawerButton) == 65000u; } },
        { kDrawerButton, false, [&](CWidget*) { return Drawn(kDrawerButton) == 0u; } },
        { kFadingButton, true, [](CWidget* w) { return w->GetOpacity() == 240u; } },
        { kFadingButton, false, [](CWidget* w) { return w->GetOpacity() == 200u; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.into ? " in" : " out"));
        CWidget* widget = Widget(c.id);
        MoveTo(c.into ? Middle(widget) : Away());
        const int beats = BeatsUntilRest([&] { Tick(10); }, [&] { return c.arrived(widget); });
        EXPECT_NE(beats, -1);
        EXPECT_TRUE(c.arrived(widget));
        EXPECT_GE(beats, 4) << "a fade of 40 ms or more";
    }
}
