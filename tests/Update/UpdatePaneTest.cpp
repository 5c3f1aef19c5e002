// The update pane on the headless platform, made through the update
// library's maker by the main root widget's check-for-updates command, with
// a recording controller in the document controller's place: what it says
// while checking, after a failure and for each kind of result, how it sizes
// and places itself, its news links, its keys, its close button and glow,
// and the outcomes that come while it is hidden or hiding.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Interface/InterfaceMessages.h"
#include "Interface/UpdatePaneMaker.h"
#include "Update/CVL2Update.h"
#include "Update/UpdateMessages.h"
#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/BeatsUntilRest.h"
#include "support/PaneRig.h"
#include "support/TestText.h"

using namespace update_messages;

namespace {

using Entries = std::vector<std::string>;

constexpr vMessageID kUpdateFlag = 0xFF00105C;
constexpr i32 kWindowWidth = 1024;
constexpr i32 kWindowHeight = 768;

class UpdatePane : public PaneRig {
protected:
    void SetUp() override
    {
        SetUpdatePaneMaker([]() -> CVL2Pane* { return new CVL2Update; });
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        KeepTimeMoving();
    }
    void TearDown() override
    {
        PaneRig::TearDown();
        SetUpdatePaneMaker(nullptr);
    }
    // The pane's one-second wait runs heartbeats until the clock has moved
    // on: each moves the test clock 10 ms.
    void KeepTimeMoving()
    {
        app->onYield = [this] {
            if (during)
                during();
            clock.AdvanceMs(10);
        };
    }
    void ClickOn(CWidget* widget)
    {
        Click(Middle(widget));
        KeepTimeMoving();
    }
    // Long enough for a show or hide transition to end.
    void Settle()
    {
        for (int i = 0; i < 80; ++i)
            Tick(10);
    }
    void SetString(u32 id, const std::string& text)
    {
        ASSERT_EQ(app->stringTable.SetString(id, Utf8String(text)), eSuccess);
    }
    std::string String(u32 id, i32 field = -1)
    {
        return Utf8Of(field < 0 ? app->stringTable.GetString(id) : app->stringTable.GetString(id, field));
    }
    CVL2Update* Pane() { return static_cast<CVL2Update*>(Backdrop().update); }
    CVL2Update* ShowChecking()
    {
        EXPECT_EQ(Backdrop().CheckForUpdates(), eSuccess);
        Settle();
        return Pane();
    }
    CWidget* Widget(u32 id) { return Pane()->root->FindByID(id); }
    CTxWidget* TextWidget(u32 id) { return static_cast<CTxWidget*>(Widget(id)); }
    std::string TextOf(u32 id) { return Utf8Of(TextWidget(id)->GetText()); }
    CWidgetEffectGradient* Tint()
    {
        return static_cast<CWidgetEffectGradient*>(Widget(CVL2Update::kContentID)->GetEffect2(CVL2Update::kTintSlot));
    }
    CWidgetEffectBase* Glow() { return Widget(CVL2Update::kContentID)->GetEffect2(CVL2Update::kGlowSlot); }
    // What the update client announces, passed on by the controller.
    u32 Announce(const Entries& entries)
    {
        vCArray<vCString> list;
        for (const std::string& entry : entries)
            list.Add(Utf8String(entry));
        return Send(kResults, i64(reinterpret_cast<intptr_t>(&list)));
    }
    u32 AnnounceFailure() { return Send(kFailed, 1); }
    // The pane's size and place, and the content box's, for a pane w wide
    // whose content reaches contentBottom.
    void ExpectPlaced(i32 w, i32 contentBottom)
    {
        const i32 h = contentBottom + 153;
        CWidget* root = Pane()->root;
        EXPECT_EQ(root->GetWidth(), w);
        EXPECT_EQ(root->GetHeight(), h);
        EXPECT_EQ(root->rect.left, kWindowWidth / 2 - w / 2 + 31);
        EXPECT_EQ(root->rect.top, kWindowHeight / 2 - h / 2 - 25);
        EXPECT_EQ(Widget(CVL2Update::kContentID)->rect, CIntRect(10, 70, 10 + w - 82, 70 + h - 90));
    }
    void ExpectTint(u32 colour, u32 opacity)
    {
        CWidgetEffectGradient* tint = Tint();
        ASSERT_NE(tint, nullptr);
        EXPECT_EQ(tint->GetOpacity(), opacity);
        if (opacity == 0)
            return;
        ASSERT_GE(tint->gradient.points.count, 2);
        EXPECT_EQ(tint->gradient.points[0].colour, colour);
        EXPECT_EQ(tint->gradient.points[tint->gradient.points.count - 1].colour, colour);
    }
    std::vector<std::string> Launches() const { return platform.GetLaunches(); }
};

}

TEST_F(UpdatePane, CtrlUShowsTheCheckingPaneWhichThenAsksForACheck)
{
    vHandled handled = 0;
    app->commandDown = 0;
    EXPECT_EQ(Backdrop().OnKeyDown(&handled, 'u'), eSuccess);
    EXPECT_NE(handled, 0u) << "U is a shortcut key even without Ctrl";
    EXPECT_EQ(Backdrop().update, nullptr);

    app->commandDown = -1;
    Host().InjectKey(GDK_KEY_u, true, kModCommand);
    Host().InjectKey(GDK_KEY_u, false, kModCommand);
    ASSERT_NE(Pane(), nullptr);
    EXPECT_EQ(Backdrop().listeners[kListenerUpdate], Pane());
    EXPECT_EQ(Backdrop().modalPaneCount, 1);
    EXPECT_EQ(controller.Count(kStartCheck), 0) << "not before it has shown";
    Settle();
    EXPECT_TRUE(Pane()->IsVisible());
    EXPECT_EQ(controller.Count(kStartCheck), 1);

    EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000269u));
    EXPECT_EQ(Utf8Of(Pane()->message->GetText()), String(3000000271u));
    EXPECT_EQ(TextOf(CVL2Update::kCloseCaptionID), String(3000000008u));
    EXPECT_TRUE(Pane()->message->IsVisible());
    EXPECT_FALSE(Widget(CVL2Update::kLinkID)->IsVisible()) << "no address yet: no link";
    EXPECT_FALSE(Widget(CVL2Update::kNoticeID)->IsVisible());
    ExpectTint(0, 0);
    EXPECT_EQ(Pane()->message->GetWidth(), 380);
    ExpectPlaced(482, Pane()->message->rect.bottom);
}

// Made once and kept; each showing by hand starts a check.
TEST_F(UpdatePane, ThePaneIsMadeOnceAndKept)
{
    CVL2Update* first = ShowChecking();
    ASSERT_NE(first, nullptr);
    const i32 panes = Backdrop().panes.count;
    EXPECT_EQ(Backdrop().CheckForUpdates(), eSuccess) << "already up: nothing";
    EXPECT_EQ(controller.Count(kStartCheck), 1);
    Host().InjectKey(GDK_KEY_Escape, true);
    Settle();
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
    EXPECT_EQ(ShowChecking(), first);
    EXPECT_EQ(Backdrop().panes.count, panes);
    EXPECT_EQ(controller.Count(kStartCheck), 2);
    EXPECT_TRUE(app->errors.empty());
}

// Without the update library's maker the command says so and makes
// nothing; a pane whose tree cannot be built is deleted and forgotten.
TEST_F(UpdatePane, APaneThatCannotBeMadeIsReportedAndForgotten)
{
    SetUpdatePaneMaker(nullptr);
    const i32 panes = Backdrop().panes.count;
    EXPECT_EQ(Backdrop().CheckForUpdates(), eSuccess);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eCreateFailed);
    EXPECT_EQ(app->errors[0].detail, String(3000000265u));
    EXPECT_EQ(Backdrop().update, nullptr);

    SetUpdatePaneMaker([]() -> CVL2Pane* {
        auto* pane = new CVL2Update;
        pane->resourceID = 107999;
        return pane;
    });
    EXPECT_EQ(Backdrop().CreateUpdatePane(), eCreateFailed);
    ASSERT_EQ(app->errors.size(), 2u);
    EXPECT_EQ(app->errors[1].detail, String(3000000265u));
    EXPECT_EQ(Backdrop().update, nullptr);
    EXPECT_EQ(Backdrop().panes.count, panes);
    EXPECT_EQ(Backdrop().listeners[kListenerUpdate], nullptr);
    EXPECT_EQ(Backdrop().CheckForUpdates(), eSuccess);
    EXPECT_EQ(app->errors.size(), 3u);
}

// The up-to-date word in any case means this version is current; anything
// else that a newer one exists, named after the product and the version.
TEST_F(UpdatePane, TheTitleAndTintFollowTheStatus)
{
    struct Case {
        const char* product;
        const char* first;
        const char* title; // null: the current-version title
    };
    const Case cases[] = {
        { "Velmora", "2.5, YES", nullptr },
        { "Velmora", "2.5, yes", nullptr },
        { "Velmora", "2.5,\t Yes \r\n", nullptr },
        { "Velmora", "2.5, no", "A newer version, Velmora 2.5, is available." },
        { "Velmora", "2.5,", "A newer version, Velmora 2.5, is available." },
        { "Velmora", "2.5, YESS", "A newer version, Velmora 2.5, is available." },
        { "Velmora 2", "2.5, no", "A newer version, Velmora 2.5, is available." },
        { "Velmora 3", "2.5, no", "A newer version, Velmora 3 2.5, is available." },
        { "Velmora 2", "3.0, no", "A newer version, Velmora 2 3.0, is available." },
        { "Painter 2", " 2.5 , NO", "A newer version, Painter 2 2.5, is available." },
    };
    ShowChecking();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " / " + c.first);
        SetString(3000000000u, c.product);
        Announce({ c.first, "https://a.test/get" });
        if (c.title) {
            EXPECT_EQ(TextOf(CVL2Update::kTitleID), c.title);
            ExpectTint(0xFFD3E842, 120);
        } else {
            EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000268u));
            ExpectTint(0, 0);
        }
        EXPECT_EQ(TextOf(CVL2Update::kCloseCaptionID), String(3000000273u));
    }
}

TEST_F(UpdatePane, AFailureShowsWhyInTheRedTintedPane)
{
    SetString(3000000072u, "updates.example|/check?");
    ShowChecking();
    const i32 oneLine = Pane()->message->GetHeight();
    EXPECT_EQ(AnnounceFailure(), 0u);
    EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000270u));
    EXPECT_EQ(Utf8Of(Pane()->message->GetText()), String(3000000272u));
    EXPECT_EQ(TextOf(CVL2Update::kCloseCaptionID), String(3000000008u));
    ExpectTint(0xFFE85942, 120);
    CWidget* message = Pane()->message;
    EXPECT_EQ(message->GetWidth(), 380);
    EXPECT_GE(message->GetHeight(), 2 * oneLine - 2) << "wrapped into lines";
    ExpectPlaced(482, message->rect.bottom);
    // Then a check that brings results clears the tint's colour with them.
    Announce({ "2.5, YES", "" });
    ExpectTint(0, 0);
}

// The program comes with no update server: a check then fails at once, and
// the pane says that none is configured, in its plain colours rather than
// as a failure, and offers no download link, since there is no page to go
// to. A configured server that fails is a failure, still without a link.
TEST_F(UpdatePane, WithoutAServerThePaneSaysNoneIsConfiguredAndOffersNoLink)
{
    EXPECT_EQ(String(3000000072u), "");
    EXPECT_EQ(String(3000001210u), "No update server is configured");
    for (const char* service : { "", " |/check?", "updates.example" }) {
        SCOPED_TRACE(service);
        SetString(3000000072u, service);
        ShowChecking();
        EXPECT_EQ(AnnounceFailure(), 0u);
        EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000001210u));
        EXPECT_EQ(Utf8Of(Pane()->message->GetText()), String(3000000311u));
        EXPECT_EQ(TextOf(CVL2Update::kCloseCaptionID), String(3000000273u)) << "nothing to cancel";
        ExpectTint(0, 0);
        EXPECT_FALSE(Widget(CVL2Update::kLinkID)->IsVisible());
        ClickOn(Widget(CVL2Update::kLinkID));
        EXPECT_TRUE(Launches().empty());
        Host().InjectKey(GDK_KEY_Escape, true);
        Settle();
    }
    SetString(3000000072u, "updates.example|/check?");
    ShowChecking();
    EXPECT_EQ(AnnounceFailure(), 0u);
    EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000270u));
    ExpectTint(0xFFE85942, 120);
    EXPECT_FALSE(Widget(CVL2Update::kLinkID)->IsVisible());
}

// The download link shows only when it has an address: the server's, else
// the program's own download page when it names one.
TEST_F(UpdatePane, TheLinkShowsOnlyWithAnAddressToOpen)
{
    struct Case {
        const char* sent;        // the server's address; null: checking
        const char* defaultPage; // string 3000000028
        const char* opened;      // null: no link
    };
    const Case cases[] = {
        { nullptr, "https://dl.test/page", nullptr },
        { "https://a.test/get", "", "https://a.test/get" },
        { "https://a.test/get", "https://dl.test/page", "https://a.test/get" },
        { "", "https://dl.test/page", "https://dl.test/page" },
        { "", "", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sent ? c.sent : "(checking)") + " / " + c.defaultPage);
        SetString(3000000028u, c.defaultPage);
        const size_t before = Launches().size();
        ShowChecking();
        if (c.sent)
            Announce({ "2.5, no", c.sent });
        CWidget* link = Widget(CVL2Update::kLinkID);
        EXPECT_EQ(link->IsVisible(), c.opened != nullptr);
        ClickOn(link);
        const std::vector<std::string> all = Launches();
        const std::vector<std::string> launched(all.begin() + i64(before), all.end());
        EXPECT_EQ(launched, c.opened ? std::vector<std::string> { c.opened } : std::vector<std::string> {});
        Host().InjectKey(GDK_KEY_Escape, true);
        Settle();
    }
}

// A result that arrives while the pane is up replaces the checking texts
// only after a second; meanwhile the interface runs.
TEST_F(UpdatePane, AResultWaitsASecondBeforeItShows)
{
    ShowChecking();
    std::vector<std::string> titles;
    during = [&] { titles.push_back(TextOf(CVL2Update::kTitleID)); };
    const u64 before = clock.now;
    Announce({ "2.5, YES", "" });
    during = nullptr;
    EXPECT_GE(clock.now - before, 1000000u);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), String(3000000269u));
    EXPECT_EQ(titles.back(), String(3000000269u));
    EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000268u));
}

// "text {address}" items are links in their own colour showing only the
// text; the notice shows for the notice word; the news stack down from the
// message's place, which hides.
TEST_F(UpdatePane, NewsItemsStackAndTheirLinksOpenOnlyWebAddresses)
{
    ShowChecking();
    const CIntRect messagePlace = Pane()->message->rect;
    Announce({ "2.5, no", "https://dl.test/get", "Read {https://a.test/x}", "Plain news without an address",
        "This one is important: please update", "Open {file:///etc/passwd}" });
    CVL2Update* pane = Pane();
    ASSERT_EQ(pane->items.count, 4);
    EXPECT_FALSE(Pane()->message->IsVisible());
    EXPECT_TRUE(Widget(CVL2Update::kNoticeID)->IsVisible());
    EXPECT_TRUE(Widget(CVL2Update::kNoticeTextID)->IsVisible());

    auto* read = static_cast<CTxWidget*>(pane->items[0]);
    EXPECT_EQ(Utf8Of(read->GetText()), "Read ");
    EXPECT_EQ(read->colour, 0xFF394100u);
    EXPECT_EQ(Utf8Of(read->name), "https://a.test/x");
    EXPECT_TRUE(read->GetProc(eLButtonDownProc).IsSet());
    auto* plain = static_cast<CTxWidget*>(pane->items[1]);
    EXPECT_EQ(Utf8Of(plain->GetText()), "Plain news without an address");
    EXPECT_NE(plain->colour, 0xFF394100u);
    EXPECT_FALSE(plain->GetProc(eLButtonDownProc).IsSet());

    const i32 textWidth = std::max(380, Widget(CVL2Update::kTitleID)->GetWidth());
    i32 top = messagePlace.top;
    for (CWidget* item : pane->items) {
        EXPECT_EQ(item->rect.left, messagePlace.left);
        EXPECT_EQ(item->rect.top, top);
        EXPECT_EQ(item->GetWidth(), textWidth);
        top = item->rect.bottom + 10;
    }
    ExpectPlaced(textWidth + 102, std::max(92, pane->items[3]->rect.bottom));

    ClickOn(read);
    ClickOn(pane->items[3]);
    ClickOn(Widget(CVL2Update::kLinkID));
    EXPECT_EQ(Launches(), (std::vector<std::string> { "https://a.test/x", "https://dl.test/get" }))
        << "the file address is never opened";
    EXPECT_TRUE(pane->IsVisible());
}

// Each refresh starts again: the items of the last go, and without news
// the message says so under the link.
TEST_F(UpdatePane, WithoutNewsTheMessageSaysSoAndTheDefaultAddressServes)
{
    ShowChecking();
    Announce({ "2.5, no", "", "one", "two" });
    ASSERT_EQ(Pane()->items.count, 2);
    Announce({ "2.5, YES", "" });
    EXPECT_EQ(Pane()->items.count, 0);
    EXPECT_EQ(Widget(CVL2Update::kContentID)->GetChildCount(), 7) << "the tree's own widgets only";
    EXPECT_TRUE(Pane()->message->IsVisible());
    EXPECT_EQ(Utf8Of(Pane()->message->GetText()), String(107012u));
    EXPECT_FALSE(Widget(CVL2Update::kNoticeID)->IsVisible());
    ExpectPlaced(std::max(380, Widget(CVL2Update::kTitleID)->GetWidth()) + 102,
        Widget(CVL2Update::kLinkID)->rect.bottom);
    SetString(3000000028u, "https://dl.test/page");
    Announce({ "2.5, YES", "" });
    ClickOn(Widget(CVL2Update::kLinkID));
    EXPECT_EQ(Launches(), (std::vector<std::string> { "https://dl.test/page" }));
}

// A title wider than 380 widens the text and the pane with it.
TEST_F(UpdatePane, AWideTitleWidensThePane)
{
    ShowChecking();
    SetString(3000000000u, "Velmora Natural Media Painting Studio, Professional Edition");
    Announce({ "2.5, no", "", "A news item long enough to be wrapped over more than one line of the pane." });
    const i32 titleWidth = Widget(CVL2Update::kTitleID)->GetWidth();
    ASSERT_GT(titleWidth, 380);
    EXPECT_EQ(Pane()->items[0]->GetWidth(), titleWidth);
    ExpectPlaced(titleWidth + 102, std::max(92, Pane()->items[0]->rect.bottom));
}

// A result that finds the pane hidden shows it with the result, and
// showing it so starts no check.
TEST_F(UpdatePane, AResultWhileHiddenShowsItWithoutASecondCheck)
{
    ASSERT_EQ(Backdrop().CreateUpdatePane(), eSuccess);
    ASSERT_NE(Pane(), nullptr);
    EXPECT_FALSE(Pane()->IsVisible());
    const u64 before = clock.now;
    Announce({ "2.5, YES", "", "news" });
    EXPECT_LT(clock.now - before, 1000000u) << "no wait for a pane that was hidden";
    Settle();
    EXPECT_TRUE(Pane()->IsVisible());
    EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000268u));
    EXPECT_EQ(Pane()->items.count, 1);
    EXPECT_EQ(controller.Count(kStartCheck), 0);
    EXPECT_EQ(Pane()->hasResults, 1u);
}

// Hiding cancels the check, whose failure comes back at once: it is
// ignored, the pane does not wait for it and goes.
TEST_F(UpdatePane, AFailureWhileHidingIsIgnored)
{
    ShowChecking();
    u32 heard = 0xFFFFFFFF;
    controller.answer = [&](const RecordingController::Call& call) -> i64 {
        if (call.id == kStopCheck)
            heard = AnnounceFailure();
        return -1;
    };
    const u64 before = clock.now;
    Host().InjectKey(GDK_KEY_Escape, true);
    EXPECT_EQ(heard, 0u);
    EXPECT_EQ(controller.Count(kStopCheck), 1);
    EXPECT_LT(clock.now - before, 1000000u) << "no wait";
    EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000269u)) << "not refreshed";
    EXPECT_EQ(Pane()->hiding, 0u) << "over once the pane has closed";
    Settle();
    EXPECT_FALSE(Pane()->IsVisible());
    // Hidden, a late failure changes nothing either.
    EXPECT_EQ(AnnounceFailure(), 0u);
    EXPECT_LT(clock.now - before, 1000000u);
    EXPECT_FALSE(Pane()->IsVisible());
}

// A check that cannot start fails inside the request; the pane shows the
// failure (it used to say it was checking for ever).
TEST_F(UpdatePane, ACheckThatCannotStartShowsTheFailure)
{
    SetString(3000000072u, "updates.example|/check?");
    controller.answer = [&](const RecordingController::Call& call) -> i64 {
        if (call.id == kStartCheck) {
            AnnounceFailure();
            return eCreateFailed;
        }
        return -1;
    };
    ShowChecking();
    EXPECT_EQ(TextOf(CVL2Update::kTitleID), String(3000000270u));
    ExpectTint(0xFFE85942, 120);
}

TEST_F(UpdatePane, ReturnAndEscapeCloseOtherKeysDoNot)
{
    for (u32 key : { GDK_KEY_Return, GDK_KEY_Escape }) {
        SCOPED_TRACE(key);
        ShowChecking();
        Host().InjectKey(GDK_KEY_x, true);
        Host().InjectKey(GDK_KEY_x, false);
        EXPECT_TRUE(Pane()->IsVisible());
        Host().InjectKey(key, true);
        Host().InjectKey(key, false);
        Settle();
        EXPECT_FALSE(Pane()->IsVisible());
        EXPECT_EQ(Backdrop().modalPaneCount, 0);
    }
    EXPECT_EQ(controller.Count(kStopCheck), 2);
}

// The close button glows under the pointer, rising to 80 in about 2.6 ms a
// unit and falling back in 3.6; its click plays the button sound and hides
// the pane.
TEST_F(UpdatePane, TheCloseButtonGlowsAndCloses)
{
    ShowChecking();
    CWidget* close = Widget(CVL2Update::kCloseID);
    MoveTo(Middle(close));
    Tick(10);
    Tick(100);
    const u32 rising = Glow()->GetOpacity();
    EXPECT_GT(rising, 20u);
    EXPECT_LT(rising, 60u);
    Tick(200);
    Tick(10);
    EXPECT_EQ(Glow()->GetOpacity(), 80u);
    MoveTo(CIntPoint(5, 5));
    Tick(10);
    Tick(150);
    const u32 falling = Glow()->GetOpacity();
    EXPECT_GT(falling, 20u);
    EXPECT_LT(falling, 70u);
    Tick(300);
    Tick(10);
    EXPECT_EQ(Glow()->GetOpacity(), 0u);

    const i32 voices = app->soundPlayer.voices.count;
    ClickOn(close);
    ASSERT_EQ(app->soundPlayer.voices.count, voices + 1);
    EXPECT_EQ(app->soundPlayer.voices[voices]->sound, Backdrop().sounds.sounds[i32(kSoundButton)]);
    Settle();
    EXPECT_FALSE(Pane()->IsVisible());
    // A press let go away from the button is no click.
    ShowChecking();
    Click(Middle(Widget(CVL2Update::kCloseID)), {}, CIntPoint(5, 5));
    KeepTimeMoving();
    Settle();
    EXPECT_TRUE(Pane()->IsVisible());
    EXPECT_EQ(Glow()->GetOpacity(), 0u) << "shown again without the glow";
}

// With the results up, the close button's glow keeps the heartbeat only
// until it has arrived: then the beat rests, under the pointer or not.
TEST_F(UpdatePane, TheHeartbeatRestsOnceTheGlowHasArrived)
{
    ShowChecking();
    Announce({ "2.5, YES", "" });
    Settle();
    CWidget* close = Widget(CVL2Update::kCloseID);
    for (u32 lit : { 80u, 0u }) {
        SCOPED_TRACE(lit);
        MoveTo(lit ? Middle(close) : CIntPoint(5, 5));
        const int beats = BeatsUntilRest([&] { Tick(10); }, [&] { return Glow()->GetOpacity() == lit; });
        EXPECT_NE(beats, -1);
        EXPECT_EQ(Glow()->GetOpacity(), lit);
        EXPECT_GE(beats, 10) << "a glow of some 200 ms";
    }
}

// No tree of the program gives the pane a checkbox; one that is given shows
// and sets the controller's flag.
TEST_F(UpdatePane, AGivenCheckboxFollowsTheControllersFlag)
{
    CTestDockedPane* docked = AddDocked({ 20.0f, 100.0f }, { 20.0f, 100.0f });
    ASSERT_EQ(Backdrop().CreateUpdatePane(), eSuccess);
    CVL2Update* pane = Pane();
    pane->checkbox = new CVL2Checkbox;
    CWidget* box = docked->root->FindByID(test_panes::kCheckbox);
    ASSERT_EQ(pane->checkbox->Attach(box, pane, nullptr), eSuccess);
    std::vector<u32> set;
    u32 stored = 1;
    controller.answer = [&](const RecordingController::Call& call) -> i64 {
        if (call.id != kUpdateFlag)
            return -1;
        u32* value = reinterpret_cast<u32*>(intptr_t(call.param));
        if (call.isSet)
            set.push_back(stored = *value);
        else
            *value = stored;
        return 0;
    };
    ClickOn(box);
    EXPECT_EQ(set, (std::vector<u32> { 1 }));
    EXPECT_EQ(pane->checkbox->IsChecked(), 1u);
    stored = 0;
    EXPECT_EQ(pane->Show(0, 0, 0), eSuccess);
    EXPECT_EQ(pane->checkbox->IsChecked(), 0u) << "shown as the controller holds it";
}
