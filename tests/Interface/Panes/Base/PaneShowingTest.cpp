#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Base/PaneTable.h"
#include "Interface/Panes/Colour/CVL2FloatingColour.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Interface/Panes/Paper/CVL2GrainPicker.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Interface/Panes/Prompts/CVL2About.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"
#include "support/BeatsUntilRest.h"
#include "support/CountingHooks.h"
#include "support/PaneRig.h"

// Showing and hiding panes: at once, or through a transition widget that
// plays over a picture of the pane (a dissolve in over 400 ms, a fade out
// over 250 ms); a modal pane counts among the modal panes and holds the
// input while it is up.

namespace {

class PaneShowing : public PaneRig {
protected:
    // The transition widget in front, if one runs.
    CTransitionWidget* Transition()
    {
        CWidget* front = Backdrop().GetChildCount() > 0 ? Backdrop().GetChild(0) : nullptr;
        return front && front->GetWidgetType() == kTransitionWidgetType ? static_cast<CTransitionWidget*>(front)
                                                                         : nullptr;
    }
    // Heartbeats until the transition is over (at most a second).
    void PlayOut()
    {
        for (int i = 0; i < 100 && Transition(); ++i)
            Tick(10);
        Tick(10);
    }
    i32 Modal() const { return app->backdrop->modalPaneCount; }
};

std::vector<std::string> Hooks(std::initializer_list<const char*> names)
{
    return std::vector<std::string>(names.begin(), names.end());
}

}

TEST_F(PaneShowing, WithoutTransitionsAShowIsDoneBeforeItReturns)
{
    CTestModalPane* pane = AddModal();
    Backdrop().transitionsOn = 0;
    pane->hooks.clear();
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    EXPECT_EQ(pane->hooks, Hooks({ "OnShowing", "OnShown" }));
    EXPECT_EQ(pane->visibleWhenShown, std::vector<u32>({ 1 }));
    EXPECT_EQ(Transition(), nullptr);
    EXPECT_EQ(Backdrop().GetModalTop(), pane->root);
    EXPECT_EQ(Modal(), 1);
    EXPECT_EQ(pane->Show(1, 1, 0), eSuccess) << "already up: nothing";
    EXPECT_EQ(Modal(), 1);
}

// Two modal panes up count 2; the count falls as each goes.
TEST_F(PaneShowing, EachModalPaneCountsWhileItIsUp)
{
    Backdrop().transitionsOn = 0;
    CTestModalPane* first = AddModal();
    CTestModalPane* second = AddModal();
    ASSERT_EQ(first->Show(1, 0, 0), eSuccess);
    ASSERT_EQ(second->Show(1, 0, 0), eSuccess);
    EXPECT_EQ(Modal(), 2);
    EXPECT_EQ(Backdrop().GetModalTop(), second->root);
    ASSERT_EQ(first->Hide(1, 0, 0), eSuccess);
    EXPECT_EQ(Modal(), 1);
    ASSERT_EQ(second->Hide(1, 0, 0), eSuccess);
    EXPECT_EQ(Modal(), 0);
    EXPECT_EQ(Backdrop().modalStack.count, 0);
    EXPECT_EQ(first->Hide(1, 0, 0), eSuccess) << "hidden already: nothing";
    EXPECT_EQ(Modal(), 0);
}

// A failing OnShowing shows nothing and leaves the count as it was; a
// failing OnHiding leaves the pane up and counted; OnClose answering 3 ends
// the hide without OnHidden.
TEST_F(PaneShowing, FailingHooksLeaveTheCountAsItWas)
{
    Backdrop().transitionsOn = 0;
    CTestModalPane* pane = AddModal();
    pane->hooks.clear();
    pane->showingAnswer = eCreateFailed;
    EXPECT_EQ(pane->Show(1, 1, 0), eCreateFailed);
    EXPECT_EQ(Modal(), 0);
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(Backdrop().modalStack.count, 0);

    pane->showingAnswer = eSuccess;
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    pane->hidingAnswer = eCreateFailed;
    EXPECT_EQ(pane->Hide(1, 1, 0), eCreateFailed);
    EXPECT_EQ(Modal(), 1) << "still up";
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_EQ(Backdrop().GetModalTop(), pane->root);

    pane->hidingAnswer = eSuccess;
    pane->closeAnswer = eCompleted;
    pane->hooks.clear();
    EXPECT_EQ(pane->Hide(0, 1, 7), eSuccess);
    EXPECT_EQ(pane->hooks, Hooks({ "OnHiding", "OnClose" }));
    EXPECT_EQ(Modal(), 0);

    // Any other answer of OnClose is the hide's.
    ASSERT_EQ(pane->Show(0, 1, 0), eSuccess);
    pane->closeAnswer = eBadParameter;
    EXPECT_EQ(pane->Hide(0, 1, 0), eBadParameter);
    EXPECT_FALSE(pane->IsVisible());
}

// 2 from OnShowing: the pane showed itself and stays counted until its
// hide.
TEST_F(PaneShowing, APaneThatShowsItselfStaysCounted)
{
    CTestModalPane* pane = AddModal();
    pane->showingAnswer = eHandled;
    EXPECT_EQ(pane->Show(1, 1, 0), eSuccess);
    EXPECT_EQ(Modal(), 1);
    EXPECT_EQ(Transition(), nullptr);
    pane->root->SetVisible(1, 0);
    pane->hidingAnswer = eHandled;
    EXPECT_EQ(pane->Hide(1, 1, 0), eSuccess);
    EXPECT_EQ(Modal(), 0);
    EXPECT_EQ(pane->Count("OnClose"), 0);
}

// The dissolve plays 400 ms over the root's picture, the root hidden; then
// the root shows and holds the input, and OnShown follows. The fade out
// plays 250 ms with the root already hidden; OnClose comes at the start,
// OnHidden at the end.
TEST_F(PaneShowing, TransitionsPlayTheirTimeThenHandOver)
{
    CTestModalPane* pane = AddModal();
    pane->hooks.clear();
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    CTransitionWidget* transition = Transition();
    ASSERT_NE(transition, nullptr);
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(Backdrop().GetModalTop(), transition);
    EXPECT_EQ(pane->hooks, Hooks({ "OnShowing" }));
    Tick(200);
    EXPECT_GT(transition->progress, 0.0f);
    EXPECT_LT(transition->progress, 1.0f);
    Tick(199);
    EXPECT_EQ(Transition(), transition) << "399 ms";
    Tick(1);
    EXPECT_EQ(Transition(), nullptr);
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_EQ(Backdrop().GetModalTop(), pane->root);
    EXPECT_EQ(pane->hooks, Hooks({ "OnShowing", "OnShown" }));
    EXPECT_EQ(pane->visibleWhenShown, std::vector<u32>({ 1 }));

    ASSERT_EQ(pane->Hide(1, 1, 5), eSuccess);
    transition = Transition();
    ASSERT_NE(transition, nullptr);
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(pane->hooks, Hooks({ "OnShowing", "OnShown", "OnHiding", "OnClose" }));
    EXPECT_EQ(Modal(), 0);
    Tick(249);
    EXPECT_EQ(Transition(), transition);
    Tick(1);
    EXPECT_EQ(Transition(), nullptr);
    EXPECT_EQ(pane->Count("OnHidden"), 1);
    EXPECT_EQ(Backdrop().modalStack.count, 0);
    Tick(10);
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0) << "the transition widgets are freed";
}

// The transition widget covers what the root draws (its shadow included)
// and 30 pixels more on every side, in root coordinates.
TEST_F(PaneShowing, TheTransitionCoversTheDrawnAreaAndAMargin)
{
    CTestModalPane* pane = AddModal();
    CIntRect drawn = pane->root->effectArea;
    ASSERT_NE(drawn, pane->root->rect) << "the test pane casts a shadow";
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    CTransitionWidget* transition = Transition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->rect, CIntRect(drawn.left - 30, drawn.top - 30, drawn.right + 30, drawn.bottom + 30));
    PlayOut();
    ASSERT_EQ(pane->Hide(1, 1, 0), eSuccess);
    ASSERT_NE(Transition(), nullptr);
    EXPECT_EQ(Transition()->rect, CIntRect(drawn.left - 30, drawn.top - 30, drawn.right + 30, drawn.bottom + 30));
}

// While a modal pane dissolves in, every key goes to the transition
// widget, which takes it: no shortcut runs.
TEST_F(PaneShowing, AKeyDuringAModalShowIsTakenByTheTransition)
{
    CTestModalPane* pane = AddModal();
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    ASSERT_NE(Transition(), nullptr);
    controller.calls.clear();
    EXPECT_EQ(Window().OnKeyDown('z'), eHandled);
    EXPECT_EQ(controller.Count(kSelectToolMessage), 0);
    PlayOut();
    EXPECT_EQ(Window().OnKeyDown('z'), eSuccess) << "the pane itself takes no keys";
    EXPECT_EQ(controller.Count(kSelectToolMessage), 0) << "and the root's shortcuts wait behind it";

    // A hide's transition takes no keys.
    ASSERT_EQ(pane->Hide(1, 1, 0), eSuccess);
    ASSERT_NE(Transition(), nullptr);
    EXPECT_EQ(Window().OnKeyDown('z'), eSuccess);
}

// Every hide of a visible pane tells the document controller once, before
// the pane's own hooks.
TEST_F(PaneShowing, AHideOfAVisiblePaneSendsOneNotice)
{
    CTestModalPane* pane = AddModal();
    Backdrop().transitionsOn = 0;
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    int hidingAtHook = -1;
    pane->onMessage = nullptr;
    controller.calls.clear();
    controller.answer = [&](const RecordingController::Call& call) -> i64 {
        if (call.id == kPaneHidingMessage)
            hidingAtHook = pane->Count("OnHiding");
        return -1;
    };
    ASSERT_EQ(pane->Hide(1, 1, 0), eSuccess);
    ASSERT_EQ(controller.Count(kPaneHidingMessage), 1);
    EXPECT_EQ(controller.CallsOf(kPaneHidingMessage)[0].param, 0);
    EXPECT_EQ(hidingAtHook, 0) << "before OnHiding";
    ASSERT_EQ(pane->Hide(1, 1, 0), eSuccess);
    EXPECT_EQ(controller.Count(kPaneHidingMessage), 1) << "a hidden pane hides nothing";
    controller.answer = nullptr;
}

// A hide whose transition cannot be made hides at once and still closes:
// OnClose (with the hide's parameter), then OnHidden. A show shows at once.
TEST_F(PaneShowing, WithoutMemoryForTheTransitionTheHideStillCloses)
{
    CTestModalPane* pane = AddModal();
    Backdrop().transitionsOn = 0;
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    Backdrop().transitionsOn = 1;
    pane->hooks.clear();
    eResult hidden = eGenericFailure;
    {
        CountingHooks hooks;
        hooks.failAfter = 0;
        hidden = pane->Hide(1, 0, 42);
    }
    EXPECT_EQ(hidden, eSuccess);
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(Transition(), nullptr);
    EXPECT_EQ(pane->hooks, Hooks({ "OnHiding", "OnClose", "OnHidden" }));
    EXPECT_EQ(Modal(), 0);
    EXPECT_EQ(Backdrop().modalStack.count, 0);

    pane->hooks.clear();
    eResult shown = eGenericFailure;
    {
        CountingHooks hooks;
        hooks.failAfter = 0;
        shown = pane->Show(1, 0, 0);
    }
    EXPECT_EQ(shown, eSuccess);
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_EQ(pane->hooks, Hooks({ "OnShowing", "OnShown" }));
    EXPECT_EQ(Backdrop().GetModalTop(), pane->root);
    EXPECT_EQ(Modal(), 1);
}

// Show and hide without a root answer 2.
TEST_F(PaneShowing, APaneWithoutATreeShowsNothing)
{
    CTestModalPane unbuilt;
    EXPECT_EQ(unbuilt.Show(1, 1, 0), eHandled);
    EXPECT_EQ(unbuilt.Hide(1, 1, 0), eHandled);
    EXPECT_EQ(Modal(), 0);
}

// The heartbeat rests while a pane stands still: each pane's heartbeat
// procedures keep the beat only while a highlight fades or a transition
// plays, so a pane left up costs no wake-ups once the pointer is still.

namespace {

constexpr u32 kTestPopupList = 990600;

// Takes every answer a pane sends and answers nothing.
class CQuietOwner final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID, vCCmdTarget*, i64, u32) override { return eSuccess; }
};

i64 AddressOf(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

class PaneResting : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        Backdrop().transitionsOn = 0;
        // A sound keeps the beat while it plays, and the test's output
        // plays none to its end.
        Backdrop().soundsOn = 0;
        ASSERT_EQ(Backdrop().AddPane(AboutPaneRow()), eSuccess);
    }
    // The shown widgets under root with a heartbeat procedure of their own.
    static void Beating(CWidget* root, std::vector<CWidget*>& out)
    {
        if (!root->IsVisible())
            return;
        if (root->GetProc(eHeartbeatProc).IsSet())
            out.push_back(root);
        for (i32 i = 0; i < root->GetChildCount(); ++i)
            Beating(root->GetChild(i), out);
    }
    // Beats until the heartbeat may rest; it must, and nothing may be left
    // to draw then: a second later the window is as it was.
    void ExpectRest(const std::string& where)
    {
        SCOPED_TRACE(where);
        const int beats = BeatsUntilRest([&] { Tick(10); }, [] { return true; });
        EXPECT_NE(beats, -1) << "the beat never rested";
        const u32 drawn = Backdrop().GetRenderCount();
        Tick(1000);
        EXPECT_EQ(Backdrop().GetRenderCount(), drawn) << "the beat rested before the pane stood still";
    }
    // The pointer over each beating widget of the pane, then away: the
    // beat rests each time once the highlight has arrived.
    void ExpectRestsOverEveryBeatingWidget(CWidget* root, const char* pane)
    {
        SCOPED_TRACE(pane);
        ASSERT_NE(root, nullptr);
        std::vector<CWidget*> beating;
        Beating(root, beating);
        ASSERT_FALSE(beating.empty()) << "no widget of the pane beats";
        // Nothing in the window may hold the focus, whose caret blinks.
        Backdrop().SetFocus(nullptr, nullptr, 0);
        ExpectRest("shown");
        for (CWidget* widget : beating) {
            MoveTo(Middle(widget));
            ExpectRest("over " + std::to_string(widget->resourceID));
            MoveTo(CIntPoint(2, 2));
            ExpectRest("away from " + std::to_string(widget->resourceID));
        }
    }

    CQuietOwner owner;
};

}

TEST_F(PaneResting, EveryPaneLetsTheHeartbeatRestOnceItStandsStill)
{
    struct Case {
        const char* pane;
        std::function<CWidget*()> show;
    } cases[] = {
        { "save prompt",
            [&] {
                EXPECT_EQ(Backdrop().savePrompt->Show(0, 1, kPendingQuit), eSuccess);
                return Backdrop().savePrompt->root;
            } },
        { "about",
            [&] {
                EXPECT_EQ(Backdrop().about->Show(0, 1, 0), eSuccess);
                return Backdrop().about->root;
            } },
        { "new painting",
            [&] {
                EXPECT_EQ(Backdrop().newPainting->Show(0, 1, 0), eSuccess);
                return Backdrop().newPainting->root;
            } },
        { "grain picker",
            [&] {
                CIntPoint at(300, 200);
                EXPECT_EQ(Backdrop().grainPicker->Show(0, 1, AddressOf(&at), &owner), eSuccess);
                return Backdrop().grainPicker->root;
            } },
        { "tracing controls",
            [&] {
                EXPECT_EQ(Backdrop().tracingControls->Show(0, 1, 0, nullptr), eSuccess);
                return Backdrop().tracingControls->root;
            } },
        { "floating colour",
            [&] {
                u32 colour = 0xFF336699;
                EXPECT_EQ(Backdrop().ShowFloatingColour(nullptr, &colour, &owner), eSuccess);
                return Backdrop().floatingColour->root;
            } },
        { "popup menu",
            [&] {
                CIntPoint at(120, 80);
                EXPECT_EQ(Backdrop().popupManager->Open(&owner, kTestPopupList, 7, &at, 0, nullptr, nullptr),
                    eSuccess);
                return Backdrop().popupManager->container;
            } },
    };
    for (const Case& c : cases) {
        CWidget* root = c.show();
        ExpectRestsOverEveryBeatingWidget(root, c.pane);
        Host().InjectKey(GDK_KEY_Escape, true);
        Host().InjectKey(GDK_KEY_Escape, false);
        Tick();
    }
}

// A transition keeps every beat until it has played, and then lets the
// heartbeat rest.
TEST_F(PaneResting, ATransitionKeepsTheBeatUntilItHasPlayed)
{
    Backdrop().transitionsOn = 1;
    CTestModalPane* pane = AddModal();
    for (u32 showing : { 1u, 0u }) {
        SCOPED_TRACE(showing);
        auto playedOut = [&] {
            CWidget* front = Backdrop().GetChildCount() > 0 ? Backdrop().GetChild(0) : nullptr;
            return !front || front->GetWidgetType() != kTransitionWidgetType;
        };
        ASSERT_EQ(showing ? pane->Show(1, 1, 0) : pane->Hide(1, 1, 0), eSuccess);
        ASSERT_FALSE(playedOut());
        const int beats = BeatsUntilRest([&] { Tick(10); }, playedOut);
        EXPECT_NE(beats, -1);
        EXPECT_TRUE(playedOut());
        EXPECT_GE(beats, 20) << "a transition of 250 ms or more";
    }
}
