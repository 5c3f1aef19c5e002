/*
 * Tests the two ways a message travels: straight to the view or application target, and by
 * broadcast through a hub to its receivers in the order they were added. Recorder objects stand at
 * the receiving end, note what arrives and give a set answer, and can run an action in the middle
 * of a broadcast. The targets are shared by the whole program, so the tests that set them use a
 * fixture that clears them. Much of the rest is about lifetime: receivers and hubs may go away in
 * either order, even while a broadcast or one nested inside it is running, and the lists must stay
 * right.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Vorlik/Core/CMessageHub.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "support/CountingHooks.h"

namespace {

// One call as it arrived. Notify has no isSet argument, so its entries carry 2, a value apart from
// the 1 of a send and the 0 of a query.
struct Delivery {
    vMessageID id;
    vCCmdTarget* sender;
    i64 param;
    u32 isSet;
};

// Records what reaches it and answers a set result; `onNotify` runs inside
// its broadcast call, to act on the hub while the broadcast is under way.
class Recorder : public vCCmdTarget {
public:
    explicit Recorder(u32 answer = 0, std::vector<int>* order = nullptr, int tag = 0)
        : answer(answer)
        , order(order)
        , tag(tag)
    {
    }

    u32 Notify(vMessageID id, vCCmdTarget* sender, i64 param) override
    {
        notified.push_back({ id, sender, param, 2 });
        if (order)
            order->push_back(tag);
        // The action may delete this object: nothing of it is touched after.
        u32 result = answer;
        if (onNotify)
            (*onNotify)();
        return result;
    }

    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        handled.push_back({ id, sender, param, isSet });
        // A query passes the address of the caller's variable as the parameter, and the answer is
        // written there. In a send the parameter is a plain number and must not be followed.
        if (isSet == 0)
            *reinterpret_cast<i32*>(param) = 42;
        return answer;
    }

    u32 answer;
    std::vector<int>* order;
    int tag;
    // Held outside the object, so that it may delete the object.
    const std::function<void()>* onNotify { nullptr };
    std::vector<Delivery> notified;
    std::vector<Delivery> handled;
};

class MessageTargets : public ::testing::Test {
protected:
    // The recorders live on the test's stack, so a target left set would point at a dead object in
    // the next test.
    void TearDown() override
    {
        vCCmdTarget::SetViewTarget(nullptr);
        vCCmdTarget::SetAppTarget(nullptr);
    }
};

TEST_F(MessageTargets, WithoutTargetsNothingIsDeliveredAndQueriesLeaveTheVariable)
{
    vCCmdTarget any;
    i32 answer = -5;
    EXPECT_EQ(any.SendToView(0xFF000001, &any, 7), 0u);
    EXPECT_EQ(any.SendToApp(0xFF000001, &any, 7), 0u);
    EXPECT_EQ(any.QueryApp(0xFF000002, &any, reinterpret_cast<i64>(&answer)), 0u);
    EXPECT_EQ(any.QueryView(0xFF000002, &any, reinterpret_cast<i64>(&answer)), 0u);
    // With nobody to answer, the call returns 0 and the variable keeps its old value, so callers
    // can set a default first.
    EXPECT_EQ(answer, -5);
}

TEST_F(MessageTargets, SendsAndQueriesReachTheirTargetWithTheFullParameter)
{
    Recorder view(eHandled);
    Recorder app(7);
    vCCmdTarget::SetViewTarget(&view);
    vCCmdTarget::SetAppTarget(&app);
    vCCmdTarget caller;
    Recorder sender;
    i32 answer = 0;
    // Uses the upper 32 bits too, so a parameter narrowed on its way would not compare equal.
    const i64 wide = i64(0x123456789ABCDEF0);

    // The object the call is made on plays no part: the sender is passed on.
    EXPECT_EQ(caller.SendToView(0xF1000001, &sender, wide), u32(eHandled));
    EXPECT_EQ(caller.SendToApp(0xFF000010, &sender, -1), 7u);
    EXPECT_EQ(caller.QueryApp(0xFF000011, &sender, reinterpret_cast<i64>(&answer)), 7u);
    EXPECT_EQ(answer, 42);

    ASSERT_EQ(view.handled.size(), 1u);
    EXPECT_EQ(view.handled[0].id, 0xF1000001u);
    EXPECT_EQ(view.handled[0].sender, &sender);
    EXPECT_EQ(view.handled[0].param, wide);
    EXPECT_EQ(view.handled[0].isSet, 1u);
    ASSERT_EQ(app.handled.size(), 2u);
    EXPECT_EQ(app.handled[0].param, -1);
    EXPECT_EQ(app.handled[0].isSet, 1u);
    // The second entry is the query, marked by 0.
    EXPECT_EQ(app.handled[1].isSet, 0u);
    EXPECT_TRUE(view.notified.empty());
}

TEST_F(MessageTargets, ATargetThatGoesAwayIsNoLongerATarget)
{
    {
        Recorder view;
        Recorder app;
        vCCmdTarget::SetViewTarget(&view);
        vCCmdTarget::SetAppTarget(&app);
    }
    // The block above destroyed both targets, and that alone must clear the shared pointers.
    // Otherwise the send below would call a dead object.
    EXPECT_EQ(vCCmdTarget::GetViewTarget(), nullptr);
    EXPECT_EQ(vCCmdTarget::GetAppTarget(), nullptr);
    vCCmdTarget caller;
    EXPECT_EQ(caller.SendToView(1, &caller, 0), 0u);
}

TEST(MessageHub, BroadcastStopsAtTheFirstNonZeroAnswer)
{
    // Each case lists the receivers' answers, the result of the broadcast and how many receivers
    // were called. With { 0, eHandled, 0 } the second one ends it, so the third is not called.
    struct Case {
        std::vector<u32> answers;
        u32 result;
        size_t called;
    } cases[] = {
        { {}, 0, 0 },
        { { 0, 0, 0 }, 0, 3 },
        { { 0, eHandled, 0 }, eHandled, 2 },
        { { eOutOfMemory, 0 }, eOutOfMemory, 1 },
    };
    for (const Case& c : cases) {
        CMessageHub hub;
        std::vector<int> order;
        std::vector<Recorder*> receivers;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            receivers.push_back(new Recorder(c.answers[i], &order, int(i)));
            ASSERT_EQ(hub.AddReceiver(receivers.back()), eSuccess);
        }
        vCCmdTarget sender;
        EXPECT_EQ(hub.Notify(0xF1000300, &sender, 99), c.result);
        ASSERT_EQ(order.size(), c.called);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i], int(i));
        // The first case has no receivers to look at.
        if (!receivers.empty()) {
            EXPECT_EQ(receivers[0]->notified[0].sender, &sender);
            EXPECT_EQ(receivers[0]->notified[0].param, 99);
        }
        for (Recorder* r : receivers)
            delete r;
        // Deleting the receivers took them off the hub, with no call to RemoveReceiver.
        EXPECT_EQ(hub.receivers.count, 0);
    }
}

TEST(MessageHub, DuplicatesAreOfferedTwiceAndRemovedOneAtATime)
{
    CMessageHub hub;
    std::vector<int> order;
    Recorder a(0, &order, 1);
    Recorder b(0, &order, 2);
    hub.AddReceiver(&a);
    hub.AddReceiver(&b);
    hub.AddReceiver(&a);
    hub.Notify(1, nullptr, 0);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 1 }));

    order.clear();
    // Takes out the first of the two entries: 1, 2, 1 becomes 2, 1.
    hub.RemoveReceiver(&a);
    Recorder stranger;
    // Removing one that was never added changes nothing.
    hub.RemoveReceiver(&stranger);
    hub.Notify(1, nullptr, 0);
    EXPECT_EQ(order, (std::vector<int> { 2, 1 }));
}

// A receiver that leaves, or makes another leave, during a broadcast does not
// make the broadcast skip anyone still registered; one added meanwhile is
// offered the rest of it.
TEST(MessageHub, ReceiversMayComeAndGoDuringABroadcast)
{
    // Expected holds the tags in the order they were called. When receiver 2 removes receiver 0,
    // receiver 3 moves from place 3 to place 2, and a loop that simply went on to place 3 would
    // miss it. A receiver removed before its turn is missing from the list, while one that removes
    // itself has already been called.
    struct Case {
        const char* what;
        int actor;                       // whose Notify acts
        std::function<void(CMessageHub&, std::vector<Recorder*>&)> act;
        std::vector<int> expected;
    } cases[] = {
        { "removes itself", 1, [](CMessageHub& hub, std::vector<Recorder*>& r) { hub.RemoveReceiver(r[1]); },
            { 0, 1, 2, 3 } },
        { "removes an earlier one", 2, [](CMessageHub& hub, std::vector<Recorder*>& r) { hub.RemoveReceiver(r[0]); },
            { 0, 1, 2, 3 } },
        { "removes a later one", 1, [](CMessageHub& hub, std::vector<Recorder*>& r) { hub.RemoveReceiver(r[2]); },
            { 0, 1, 3 } },
        { "deletes itself", 1, [](CMessageHub&, std::vector<Recorder*>& r) { delete r[1]; r[1] = nullptr; },
            { 0, 1, 2, 3 } },
        { "deletes a later one", 0, [](CMessageHub&, std::vector<Recorder*>& r) { delete r[3]; r[3] = nullptr; },
            { 0, 1, 2 } },
        { "adds one", 3, [](CMessageHub& hub, std::vector<Recorder*>& r) { hub.AddReceiver(r[4]); },
            { 0, 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        CMessageHub hub;
        std::vector<int> order;
        std::vector<Recorder*> r;
        for (int i = 0; i < 5; ++i)
            r.push_back(new Recorder(0, &order, i));
        // The fifth recorder is made but not registered, so that the last case has one to add.
        for (int i = 0; i < 4; ++i)
            hub.AddReceiver(r[size_t(i)]);
        Recorder* actor = r[size_t(c.actor)];
        bool done = false;
        // Acts once at most, so that no case can remove, delete or add a second time. It is kept
        // in this scope because the recorder that calls it may be deleted by it.
        std::function<void()> action = [&] {
            if (!done) {
                done = true;
                c.act(hub, r);
            }
        };
        actor->onNotify = &action;
        EXPECT_EQ(hub.Notify(5, nullptr, 0), 0u) << c.what;
        EXPECT_EQ(order, c.expected) << c.what;
        // A case that deleted a recorder set its entry to null, which makes this second delete
        // harmless.
        for (Recorder* p : r)
            delete p;
        EXPECT_EQ(hub.receivers.count, 0) << c.what;
    }
}

TEST(MessageHub, AReceiverThatIsDestroyedLeavesEveryHub)
{
    CMessageHub first;
    CMessageHub second;
    Recorder stays;
    auto* goes = new Recorder;
    first.AddReceiver(goes);
    first.AddReceiver(&stays);
    first.AddReceiver(goes);
    second.AddReceiver(goes);
    // One delete must clear three entries: two in the first hub and one in the second.
    delete goes;
    ASSERT_EQ(first.receivers.count, 1);
    EXPECT_EQ(first.receivers[0], &stays);
    EXPECT_EQ(second.receivers.count, 0);
    EXPECT_EQ(first.Notify(1, nullptr, 0), 0u);
    EXPECT_EQ(stays.notified.size(), 1u);
}

TEST(MessageHub, AHubThatGoesFirstLeavesItsReceiversWhole)
{
    Recorder receiver;
    {
        // The hub ends while the receiver is still registered. The receiver must forget it,
        // because both the later hub and the receiver's own destructor work with its list of hubs.
        CMessageHub hub;
        hub.AddReceiver(&receiver);
    }
    CMessageHub later;
    later.AddReceiver(&receiver);
    later.RemoveReceiver(&receiver);
    EXPECT_EQ(later.receivers.count, 0);
}

TEST(MessageHub, AddingWithoutMemoryAnswersFiveAndAddsNothing)
{
    CMessageHub hub;
    Recorder receiver;
    {
        // The hooks last for this block alone, so the checks below run with normal memory again.
        CountingHooks hooks;
        hooks.failAfter = 0;
        EXPECT_EQ(hub.AddReceiver(&receiver), eOutOfMemory);
    }
    EXPECT_EQ(hub.receivers.count, 0);
    // The broadcast finds no half-added entry left over from the failed call.
    EXPECT_EQ(hub.Notify(1, nullptr, 0), 0u);
    EXPECT_TRUE(receiver.notified.empty());
}

}

// A receiver's Notify starts a second broadcast on the same hub, in which
// another receiver removes one: each broadcast goes on from its own place,
// skipping no one still registered and offering no one a message twice.
TEST(MessageHub, ABroadcastInsideABroadcastKeepsBothInOrder)
{
    // Logs each message with its own tag, then runs its hook, if it has one. The shared log shows
    // how the two broadcasts interleave.
    class Nester : public vCCmdTarget {
    public:
        Nester(std::vector<std::pair<vMessageID, int>>* log, int tag)
            : log(log)
            , tag(tag)
        {
        }
        u32 Notify(vMessageID id, vCCmdTarget*, i64) override
        {
            log->push_back({ id, tag });
            if (hook)
                hook(id);
            return 0;
        }
        std::vector<std::pair<vMessageID, int>>* log;
        int tag;
        std::function<void(vMessageID)> hook;
    };
    using Log = std::vector<std::pair<vMessageID, int>>;
    // When receiver 2 removes receiver 0, the list becomes 1, 2, 3, 4 and everyone moves down a
    // place. Broadcast 6 stands at receiver 2 and must go on to 3, while broadcast 5 still stands
    // at receiver 1 and must go on to 2. Correcting the place of the inner one alone would make
    // the outer one skip receiver 2.
    struct Case {
        const char* what;
        int removed;
        Log expected;
    } cases[] = {
        // Receiver 1 starts broadcast 6 while 5 is at it; in 6, receiver 2
        // removes the receiver named.
        { "an earlier one", 0,
            { { 5, 0 }, { 5, 1 }, { 6, 0 }, { 6, 1 }, { 6, 2 }, { 6, 3 }, { 6, 4 }, { 5, 2 }, { 5, 3 }, { 5, 4 } } },
        { "the one that started it", 1,
            { { 5, 0 }, { 5, 1 }, { 6, 0 }, { 6, 1 }, { 6, 2 }, { 6, 3 }, { 6, 4 }, { 5, 2 }, { 5, 3 }, { 5, 4 } } },
        { "the one removing", 2,
            { { 5, 0 }, { 5, 1 }, { 6, 0 }, { 6, 1 }, { 6, 2 }, { 6, 3 }, { 6, 4 }, { 5, 3 }, { 5, 4 } } },
        { "a later one", 3, { { 5, 0 }, { 5, 1 }, { 6, 0 }, { 6, 1 }, { 6, 2 }, { 6, 4 }, { 5, 2 }, { 5, 4 } } },
        { "the last one", 4, { { 5, 0 }, { 5, 1 }, { 6, 0 }, { 6, 1 }, { 6, 2 }, { 6, 3 }, { 5, 2 }, { 5, 3 } } },
    };
    for (const Case& c : cases) {
        CMessageHub hub;
        Log log;
        // Declared after the hub and the log, so the receivers are destroyed first and leave a hub
        // that still exists.
        std::vector<std::unique_ptr<Nester>> r;
        for (int i = 0; i < 5; ++i) {
            r.push_back(std::make_unique<Nester>(&log, i));
            ASSERT_EQ(hub.AddReceiver(r.back().get()), eSuccess);
        }
        r[1]->hook = [&](vMessageID id) {
            // Receiver 1 is offered message 6 as well, and without this test it would start
            // another broadcast each time, without end.
            if (id == 5)
                hub.Notify(6, nullptr, 0);
        };
        r[2]->hook = [&](vMessageID id) {
            // Acts during the inner broadcast. Message 5 reaches this receiver later, when the
            // removal is already done.
            if (id == 6)
                hub.RemoveReceiver(r[size_t(c.removed)].get());
        };
        EXPECT_EQ(hub.Notify(5, nullptr, 0), 0u) << c.what;
        EXPECT_EQ(log, c.expected) << c.what;
        // Five were added and one was removed, whichever it was.
        EXPECT_EQ(hub.receivers.count, 4) << c.what;
    }
}
