/*
 * Checks how a widget tree hands clicks, keys, heartbeats and messages to the procedures set on
 * its widgets, and that such a procedure may delete widgets while the event is still on its way.
 * The tests build a small tree under a root, give its widgets procedures whose context pointer
 * leads to a record on the test's stack, route an event from the root and compare what was
 * recorded. Order matters throughout: AddChild puts the new widget in front, clicks and messages
 * try the front first, heartbeats start at the back. Deleted widgets stay allocated until a later
 * RouteHeartbeat, so the deletion tests route one before they expect none left.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/FakeAppServices.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

// Makes a widget on the heap that belongs to the caller until AddChild gives it to a parent. With
// the default mask the tests get clicks, keys, heartbeats and messages delivered; a test about one
// event bit passes a narrower mask. The opaqueThreshold stays at its initial value, under which a
// click passes through, so a test that wants hits sets it to 1.
CWidget* Box(i32 x, i32 y, i32 w, i32 h, u32 mask = 0x1FF)
{
    CWidget* widget = new CWidget;
    widget->visible = 1;
    widget->eventMask = mask;
    widget->axisX.position = f32(x);
    widget->axisY.position = f32(y);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    return widget;
}

// Records which widgets' left-button procs ran, in order.
struct Log {
    std::vector<CWidget*> widgets;
    // Returned by LogClick as its result. Click expects eSuccess, so a test that sets another
    // answer has to call RouteLButtonDown itself.
    eResult answer { eSuccess };
    // When true, LogClick marks the click as handled, which keeps it from widgets further back.
    bool take { false };
};

// The context must be the Log given to SetLButtonDownProc, and that Log has to outlive the clicks.
// The widget is recorded before the answer is chosen, so a click that is passed on still shows up
// in the list.
eResult LogClick(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
{
    Log* log = static_cast<Log*>(context);
    log->widgets.push_back(widget);
    if (log->take)
        *handled = 1;
    return log->answer;
}

// Starts from an unhandled mark on each call, so the returned value tells who took this click: 0
// for nobody, 1 when a procedure marked it, or a widget's address when the routing took it on that
// widget's behalf.
vHandled Click(CWidget& root, i32 x, i32 y)
{
    vHandled handled = 0;
    EXPECT_EQ(root.RouteLButtonDown(&handled, CIntPoint(x, y)), eSuccess);
    return handled;
}

}

TEST(WidgetRouting, EdgesHitAndPointsBeyondDoNot)
{
    TestRootWidget root(200, 200);
    CWidget* target = Box(10, 20, 30, 40);
    target->opaqueThreshold = 1;
    // Without this the click would also be taken to give the target focus, and the test is about
    // hits alone.
    target->canGetFocus = 0;
    Log log;
    target->SetLButtonDownProc(LogClick, &log);
    ASSERT_EQ(root.AddChild(target, 0), eSuccess);
    // Both edges belong to the widget: x runs from 10 to 10 + 30 = 40 and y from 20 to 20 + 40 =
    // 60, so these four corners hit. The points in the next loop lie one pixel outside on one axis
    // and leave the count at 4.
    for (CIntPoint p : { CIntPoint(10, 20), CIntPoint(40, 60), CIntPoint(40, 20), CIntPoint(10, 60) })
        Click(root, p.x, p.y);
    EXPECT_EQ(log.widgets.size(), 4u);
    for (CIntPoint p : { CIntPoint(9, 20), CIntPoint(41, 60), CIntPoint(40, 61), CIntPoint(10, 19) })
        Click(root, p.x, p.y);
    EXPECT_EQ(log.widgets.size(), 4u);

    CWidget* found = nullptr;
    root.FindWidgetAt(found, CIntPoint(40, 60));
    EXPECT_EQ(found, target);
    EXPECT_EQ(root.GetWidgetAt(CIntPoint(40, 61)), &root);
    // Called on the target itself, GetWidgetAt takes points relative to the target: (30, 40) is
    // its far corner and (31, 0) is one pixel too far right. A miss gives null here, whereas the
    // root above answers with itself.
    EXPECT_EQ(target->GetWidgetAt(CIntPoint(30, 40)), target);
    EXPECT_EQ(target->GetWidgetAt(CIntPoint(31, 0)), nullptr);
}

TEST(WidgetRouting, ThresholdZeroLetsTheClickThroughToTheWidgetBehind)
{
    TestRootWidget root(200, 200);
    Log log;
    CWidget* behind = Box(0, 0, 100, 100);
    behind->opaqueThreshold = 1;
    behind->canGetFocus = 0;
    behind->SetLButtonDownProc(LogClick, &log);
    CWidget* glass = Box(0, 0, 100, 100);
    glass->canGetFocus = 0;
    glass->SetLButtonDownProc(LogClick, &log);
    ASSERT_EQ(root.AddChild(behind, 0), eSuccess);
    // Added last, the glass lies in front and covers the other widget completely, so only its
    // threshold decides whether the click gets past it.
    ASSERT_EQ(root.AddChild(glass, 0), eSuccess);
    Click(root, 50, 50);
    EXPECT_EQ(log.widgets, std::vector<CWidget*>({ behind }));
    // Hit, and taking it, the glass keeps it from the widget behind.
    glass->opaqueThreshold = 1;
    // Without the mark the click could go on to the widget behind after the glass had logged it.
    // The log is not cleared, so its first entry is still from the first click.
    log.take = true;
    Click(root, 50, 50);
    EXPECT_EQ(log.widgets, std::vector<CWidget*>({ behind, glass }));
}

TEST(WidgetRouting, AContainerWithoutTheBitKeepsClicksFromItsChildren)
{
    TestRootWidget root(200, 200);
    Log log;
    // The mask lacks the left-button bit, so the container is passed over together with its
    // subtree, although the button inside has the bit and lies under the point.
    CWidget* container = Box(0, 0, 100, 100, eMessageEvent);
    CWidget* button = Box(10, 10, 20, 20);
    button->opaqueThreshold = 1;
    button->SetLButtonDownProc(LogClick, &log);
    ASSERT_EQ(root.AddChild(container, 0), eSuccess);
    ASSERT_EQ(container->AddChild(button, 0), eSuccess);
    // Only the root, which takes every point, sees it.
    EXPECT_EQ(Click(root, 15, 15), reinterpret_cast<vHandled>(&root));
    EXPECT_TRUE(log.widgets.empty());
    // The same click now reaches the button, which shows that the container's mask alone had
    // blocked it.
    container->EnableEvents(eLButtonEvent, 0);
    Click(root, 15, 15);
    EXPECT_EQ(log.widgets, std::vector<CWidget*>({ button }));
}

TEST(WidgetRouting, AClickOnAFocusableWidgetIsTakenAndFocusesIt)
{
    TestRootWidget root(200, 200);
    CWidget* field = Box(10, 10, 50, 20);
    field->opaqueThreshold = 1;
    ASSERT_EQ(root.AddChild(field, 0), eSuccess);
    // The field has no procedure yet; the routing itself takes the click and leaves the field's
    // address as the mark.
    EXPECT_EQ(Click(root, 20, 20), reinterpret_cast<vHandled>(field));
    EXPECT_EQ(root.focused, field);
    // The last widget of a focus chain names itself as its focus child, which is how the end of
    // the chain can be told.
    EXPECT_EQ(field->GetFocusChild(), field);

    // A handler's own answer or mark wins.
    Log log;
    log.take = true;
    field->SetLButtonDownProc(LogClick, &log);
    // The mark is the 1 written by LogClick, not the field's address, so the routing does not
    // overwrite a mark that a procedure has set.
    EXPECT_EQ(Click(root, 20, 20), 1u);
    log.take = false;
    log.answer = eHandled;
    vHandled handled = 0;
    // An eHandled result comes back from the root unchanged and the mark stays 0, so a caller has
    // to look at both the result and the mark. Click is not used because it expects eSuccess.
    EXPECT_EQ(root.RouteLButtonDown(&handled, CIntPoint(20, 20)), eHandled);
    EXPECT_EQ(handled, 0u);
}

namespace {

struct KeyLog {
    std::vector<CWidget*> widgets;
    // The widget at which LogKey marks the key as handled; null matches no widget, so the key then
    // travels the whole way.
    CWidget* taker { nullptr };
};

eResult LogKey(void* context, CWidget* widget, vHandled* handled, i32)
{
    KeyLog* log = static_cast<KeyLog*>(context);
    log->widgets.push_back(widget);
    if (widget == log->taker)
        *handled = 1;
    return eSuccess;
}

}

TEST(WidgetRouting, KeysGoDownTheFocusChainAndBackUp)
{
    TestRootWidget root(200, 200);
    CWidget* pane = Box(0, 0, 100, 100);
    CWidget* field = Box(0, 0, 10, 10);
    CWidget* sibling = Box(20, 0, 10, 10);
    ASSERT_EQ(root.AddChild(pane, 0), eSuccess);
    ASSERT_EQ(pane->AddChild(field, 0), eSuccess);
    ASSERT_EQ(pane->AddChild(sibling, 0), eSuccess);
    KeyLog log;
    for (CWidget* w : { static_cast<CWidget*>(&root), pane, field, sibling })
        w->SetKeyDownProc(LogKey, &log);

    vHandled handled = 0;
    // Nothing has focus yet, so the key goes to the root alone.
    ASSERT_EQ(root.RouteKeyDown(&handled, 'a'), eSuccess);
    EXPECT_EQ(log.widgets, std::vector<CWidget*>({ &root }));

    field->RequestFocus(0);
    log.widgets.clear();
    ASSERT_EQ(root.RouteKeyDown(&handled, 'a'), eSuccess);
    // The focused widget gets the key first, then each parent up to the root. The sibling has the
    // same procedure but is not on the chain, so it is missing from the list.
    EXPECT_EQ(log.widgets, std::vector<CWidget*>({ field, pane, &root }));

    log.widgets.clear();
    log.taker = pane;
    handled = 0;
    ASSERT_EQ(root.RouteKeyDown(&handled, 'a'), eSuccess);
    // The pane's mark ends the climb, and the root no longer sees the key.
    EXPECT_EQ(log.widgets, std::vector<CWidget*>({ field, pane }));
}

namespace {

struct Beats {
    std::vector<CWidget*> order;
    FakeAppServices* app { nullptr };
    // The widget whose beat makes the main window disappear; while it is null no beat does.
    CWidget* closer { nullptr };
};

// Clears hasMainWindow from inside the beat, so the routing has to notice the change between one
// widget and the next, not just at the start.
eResult CountBeat(void* context, CWidget* widget)
{
    Beats* beats = static_cast<Beats*>(context);
    beats->order.push_back(widget);
    if (widget == beats->closer)
        beats->app->hasMainWindow = false;
    return eSuccess;
}

}

TEST(WidgetRouting, HeartbeatsGoBackToFrontAndStopWhenTheMainWindowGoes)
{
    FakeAppServices app;
    TestRootWidget root(100, 100);
    Beats beats;
    beats.app = &app;
    std::vector<CWidget*> made;
    for (int i = 0; i < 3; ++i) {
        CWidget* w = Box(0, 0, 10, 10);
        w->SetHeartbeatProc(CountBeat, &beats);
        ASSERT_EQ(root.AddChild(w, 0), eSuccess);
        made.push_back(w);
    }
    root.SetHeartbeatProc(CountBeat, &beats);
    ASSERT_EQ(root.RouteHeartbeat(), eSuccess);
    // The children were added in the order 0, 1, 2, so made[0] is at the back and beats first. The
    // root beats after all its children.
    EXPECT_EQ(beats.order, std::vector<CWidget*>({ made[0], made[1], made[2], &root }));

    beats.order.clear();
    beats.closer = made[1];
    ASSERT_EQ(root.RouteHeartbeat(), eSuccess);
    // The window goes during the beat of made[1], so neither made[2] nor the root itself gets one.
    EXPECT_EQ(beats.order, std::vector<CWidget*>({ made[0], made[1] }));
}

namespace {

eResult Quiet(void*, CWidget*) { return eSuccess; }
// Asks for another beat as long as the counter stays above zero after being lowered. Starting from
// 5 it reads 4, 3, 2, 1 and then 0, which makes four calls of Keep.
eResult BusyWhileCounting(void* context, CWidget*)
{
    if (--*static_cast<int*>(context) > 0)
        vHeartbeatDemand::Keep();
    return eSuccess;
}

// The beats a tree's heartbeat routes until the demand lets the timer rest.
int BeatsUntilRest(CWidget& root)
{
    // A Keep left over from earlier work counts for nothing here.
    vHeartbeatDemand::EndBeat();
    vHeartbeatDemand::Restart();
    // The limit ends the loop for a tree that never rests. It has to stay above the largest count
    // a test expects, 4 + kQuietBeats.
    for (int beat = 1; beat <= 50; ++beat) {
        EXPECT_EQ(root.RouteHeartbeat(), eSuccess);
        if (vHeartbeatDemand::EndBeat())
            return beat;
    }
    // No rest came within 50 beats; 0 cannot be mistaken for a count, since beats are counted from
    // 1.
    return 0;
}

}

// A heartbeat procedure keeps the beat unless it is listed as one that says
// when it needs beats; a listed one keeps it only while it says so. Hidden
// widgets and widgets without the heartbeat flag get no beat, so keep
// nothing.
TEST(WidgetRouting, OnlyProceduresThatAskKeepTheHeartbeatFromResting)
{
    FakeAppServices app;
    const int quiet = int(vHeartbeatDemand::kQuietBeats);
    {
        TestRootWidget root(100, 100);
        EXPECT_EQ(BeatsUntilRest(root), quiet) << "no procedure at all";
    }
    {
        TestRootWidget root(100, 100);
        CWidget* w = Box(0, 0, 10, 10);
        w->SetHeartbeatProc(Quiet, nullptr);
        ASSERT_EQ(root.AddChild(w, 0), eSuccess);
        EXPECT_EQ(BeatsUntilRest(root), 0) << "an unlisted procedure keeps every beat";
        w->SetVisible(0, 0);
        EXPECT_EQ(BeatsUntilRest(root), quiet) << "hidden";
        w->SetVisible(1, 0);
        // The procedure stays set and the widget is visible again, so the missing flag is the only
        // reason for the beat to rest.
        w->eventMask &= ~u32(eHeartbeatEvent);
        EXPECT_EQ(BeatsUntilRest(root), quiet) << "without the heartbeat flag";
    }
    {
        TestRootWidget root(100, 100);
        int left = 5;
        // Listing the function makes its own calls of Keep decide. Left unlisted, it would keep
        // every beat, as Quiet does above, and the count would come out as 0.
        vHeartbeatDemand::AddResting(BusyWhileCounting);
        CWidget* w = Box(0, 0, 10, 10);
        w->SetHeartbeatProc(BusyWhileCounting, &left);
        ASSERT_EQ(root.AddChild(w, 0), eSuccess);
        // Beats 1 to 4 call Keep; the fifth brings the counter to 0 and is the first quiet one, so
        // the rest comes kQuietBeats beats after the fourth.
        EXPECT_EQ(BeatsUntilRest(root), 4 + quiet) << "kept for its 4 busy beats, then rests";
    }
}

namespace {

// The eHandled result is what ends the dispatch; PassMessage differs from it only in returning
// eSuccess, which lets the message go on to the children.
eResult StopMessage(void* context, CWidget* widget, vMessageID, vCCmdTarget*, i64)
{
    static_cast<std::vector<CWidget*>*>(context)->push_back(widget);
    return eHandled;
}

eResult PassMessage(void* context, CWidget* widget, vMessageID, vCCmdTarget*, i64)
{
    static_cast<std::vector<CWidget*>*>(context)->push_back(widget);
    return eSuccess;
}

eResult NoClick(void*, CWidget*, vHandled*, CIntPoint*)
{
    return eSuccess;
}

}

TEST(WidgetRouting, MessagesStopAtAWidgetThatAnswers)
{
    TestRootWidget root(100, 100);
    CWidget* pane = Box(0, 0, 10, 10);
    CWidget* inner = Box(0, 0, 10, 10);
    ASSERT_EQ(root.AddChild(pane, 0), eSuccess);
    ASSERT_EQ(pane->AddChild(inner, 0), eSuccess);
    std::vector<CWidget*> seen;
    inner->SetMessageProc(PassMessage, &seen);
    pane->SetMessageProc(StopMessage, &seen);
    // The pane is asked before its child, so its answer hides the message from the inner widget
    // and also becomes the result of the whole dispatch.
    EXPECT_EQ(root.DispatchMessage(0xF0000100, nullptr, 0), eHandled);
    EXPECT_EQ(seen, std::vector<CWidget*>({ pane }));
    pane->SetMessageProc(PassMessage, &seen);
    seen.clear();
    EXPECT_EQ(root.DispatchMessage(0xF0000100, nullptr, 0), eSuccess);
    EXPECT_EQ(seen, std::vector<CWidget*>({ pane, inner }));
}

TEST(WidgetRouting, ProcTreesStopBelowAWidgetWithoutTheBit)
{
    CWidget top;
    top.eventMask = eLButtonEvent;
    CWidget* open = Box(0, 0, 1, 1, eLButtonEvent);
    CWidget* closed = Box(0, 0, 1, 1, 0);
    CWidget* belowClosed = Box(0, 0, 1, 1, eLButtonEvent);
    ASSERT_EQ(top.AddChild(open, 0), eSuccess);
    ASSERT_EQ(top.AddChild(closed, 0), eSuccess);
    ASSERT_EQ(closed->AddChild(belowClosed, 0), eSuccess);
    // With 1 as the last argument the top widget is left without the procedure although its mask
    // has the bit. The walk also ends at the closed widget, so the one below it gets nothing
    // despite its own mask.
    top.SetLButtonDownProcTree(NoClick, nullptr, 1);
    EXPECT_FALSE(top.GetProc(eLButtonDownProc).IsSet());
    EXPECT_TRUE(open->GetProc(eLButtonDownProc).IsSet());
    EXPECT_FALSE(closed->GetProc(eLButtonDownProc).IsSet());
    EXPECT_FALSE(belowClosed->GetProc(eLButtonDownProc).IsSet());
    CWidget none;
    none.eventMask = 0;
    // With 0 the widget itself is included, but its empty mask still keeps the procedure off.
    none.SetLButtonDownProcTree(NoClick, nullptr, 0);
    EXPECT_FALSE(none.GetProc(eLButtonDownProc).IsSet());
}

// ---- deletion while in use (run under AddressSanitizer) ----

namespace {

// Removes the parent of the widget whose procedure is running, so the routing is still inside both
// when they leave the tree. After the deletion it touches only the caller's mark, not the widgets.
eResult DeleteOwnPane(void*, CWidget* widget, vHandled* handled, CIntPoint*)
{
    CWidget* pane = widget->GetParent();
    pane->GetParent()->DeleteChild(pane, 0);
    *handled = 1;
    return eSuccess;
}

}

TEST(WidgetDeletion, AProcThatDeletesItsOwnPane)
{
    FakeAppServices app;
    TestRootWidget root(100, 100);
    CWidget* pane = Box(0, 0, 50, 50);
    CWidget* button = Box(0, 0, 10, 10);
    button->opaqueThreshold = 1;
    button->SetLButtonDownProc(DeleteOwnPane, nullptr);
    ASSERT_EQ(root.AddChild(pane, 0), eSuccess);
    ASSERT_EQ(pane->AddChild(button, 0), eSuccess);
    EXPECT_EQ(Click(root, 5, 5), 1u);
    EXPECT_EQ(root.GetChildCount(), 0);
    // One entry stands for two widgets: the pane is waiting, and the button goes with it as its
    // child.
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 1);
    // Freed at the next heartbeat of a tree, outside every event.
    root.RouteHeartbeat();
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
}

namespace {

eResult DeleteSiblings(void*, CWidget* widget)
{
    CWidget* parent = widget->GetParent();
    // Counting down keeps the indexes still to come valid, since removing a child moves only those
    // after it. From index 2 of six it removes 5, 4 and 3, skips itself, then removes 1 and 0.
    for (i32 i = parent->GetChildCount() - 1; i >= 0; --i) {
        if (parent->GetChild(i) != widget)
            parent->DeleteChildAt(i, 0);
    }
    return eSuccess;
}

eResult CountBeats(void* context, CWidget*)
{
    ++*static_cast<int*>(context);
    return eSuccess;
}

}

TEST(WidgetDeletion, AHeartbeatProcThatDeletesItsSiblings)
{
    FakeAppServices app;
    TestRootWidget root(100, 100);
    int beats = 0;
    for (int i = 0; i < 6; ++i) {
        CWidget* w = Box(0, 0, 10, 10);
        w->SetHeartbeatProc(i == 3 ? DeleteSiblings : CountBeats, &beats);
        ASSERT_EQ(root.AddChild(w, 0), eSuccess);
    }
    // Back to front: indexes 5, 4 and 3 beat, then 2 deletes the other five
    // and is not visited twice.
    ASSERT_EQ(root.RouteHeartbeat(), eSuccess);
    EXPECT_EQ(beats, 3);
    EXPECT_EQ(root.GetChildCount(), 1);
    ASSERT_EQ(root.RouteHeartbeat(), eSuccess);
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
}

namespace {

eResult DeleteFocused(void* context, CWidget*, vMessageID, vCCmdTarget*, i64)
{
    TestRootWidget* root = static_cast<TestRootWidget*>(context);
    // The check lets the procedure run again once nothing has focus.
    if (root->focused)
        root->focused->GetParent()->DeleteChild(root->focused, 0);
    return eSuccess;
}

}

TEST(WidgetDeletion, AMessageProcThatDeletesTheFocusedWidget)
{
    FakeAppServices app;
    TestRootWidget root(100, 100);
    CWidget* pane = Box(0, 0, 50, 50);
    CWidget* field = Box(0, 0, 10, 10);
    CWidget* listener = Box(0, 0, 10, 10);
    ASSERT_EQ(root.AddChild(pane, 0), eSuccess);
    ASSERT_EQ(pane->AddChild(listener, 0), eSuccess);
    ASSERT_EQ(pane->AddChild(field, 0), eSuccess);
    std::vector<CWidget*> seen;
    field->SetMessageProc(PassMessage, &seen);
    listener->SetMessageProc(DeleteFocused, &root);
    field->RequestFocus(0);
    // The field is in front (index 0): it has the message before the
    // listener deletes it; nothing reaches it afterwards.
    EXPECT_EQ(root.DispatchMessage(0xF0000100, nullptr, 0), eSuccess);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(root.focused, nullptr);
    EXPECT_EQ(pane->GetFocusChild(), nullptr);
    vHandled handled = 0;
    // A key sent now would follow the focus chain, so this shows that no link to the deleted field
    // is left in it.
    EXPECT_EQ(root.RouteKeyDown(&handled, 'x'), eSuccess);
    root.RouteHeartbeat();
    EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
}

namespace {

struct Chaos {
    std::mt19937* random;
    TestRootWidget* root;
};

// Deletes some widget of the tree, often one the event is inside.
eResult DeleteSomething(void* context, CWidget* widget, vHandled*, CIntPoint*)
{
    Chaos* chaos = static_cast<Chaos*>(context);
    // Collected afresh on each call, because earlier calls may have deleted widgets that an older
    // list would still name. The root is left out, since it lives on the test's stack.
    std::vector<CWidget*> all;
    std::vector<CWidget*> stack { chaos->root };
    while (!stack.empty()) {
        CWidget* w = stack.back();
        stack.pop_back();
        if (w != chaos->root)
            all.push_back(w);
        for (i32 i = 0; i < w->GetChildCount(); ++i)
            stack.push_back(w->GetChild(i));
    }
    // Also keeps the remainder below from dividing by zero.
    if (all.empty())
        return eSuccess;
    // An odd number picks the widget whose procedure is running, an even one any widget in the
    // tree, which may be one of its ancestors.
    CWidget* victim = (*chaos->random)() % 2 ? widget : all[(*chaos->random)() % all.size()];
    if (victim->GetParent())
        victim->GetParent()->DeleteChild(victim, 0);
    return eSuccess;
}

// Gives each widget 0 to 3 children down to four levels below the root, so at most 3 + 9 + 27 + 81
// = 120 widgets. The procedures keep the address of chaos, which therefore has to outlive the
// events.
void Grow(CWidget* parent, std::mt19937& random, Chaos& chaos, int depth)
{
    int n = int(random() % 4);
    for (int i = 0; i < n && depth < 4; ++i) {
        CWidget* w = Box(int(random() % 20), int(random() % 20), 40, 40);
        // Some widgets let clicks through and others stop them, so the events take different paths
        // through overlapping boxes.
        w->opaqueThreshold = random() % 2;
        w->SetLButtonDownProc(DeleteSomething, &chaos);
        w->SetMouseMoveProc(DeleteSomething, &chaos);
        parent->AddChild(w, 0);
        Grow(w, random, chaos, depth + 1);
    }
}

}

TEST(WidgetDeletion, RandomDeletesDuringRouting)
{
    FakeAppServices app;
    // The fixed seed lets a failing round be reproduced by running the test again.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        TestRootWidget root(100, 100);
        Chaos chaos { &random, &root };
        Grow(&root, random, chaos, 0);
        for (int event = 0; event < 10; ++event) {
            CIntPoint p(int(random() % 80), int(random() % 80));
            vHandled handled = 0;
            if (event % 2)
                root.RouteLButtonDown(&handled, p);
            else
                root.RouteMouseMove(&handled, p);
        }
        // The ten events may have deleted widgets at any depth; this one heartbeat has to free
        // them all before the root goes out of scope.
        root.RouteHeartbeat();
        EXPECT_EQ(CWidget::DeferredWidgetCount(), 0);
    }
}
