/*
 * Checks how host names turn into IPv4 addresses and how sockets take the result. A dotted quad is
 * answered inside the Resolve call, other text later from the main loop, and an address of zero
 * means that none was found. Record appends each answer to one shared list, which the fixture
 * empties around every test after waiting for pending requests to end. The last tests go through
 * the sockets' own connect operations and through the system's resolver.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/Sockets/CResolver.h"
#include "Vorlik/Network/Sockets/CTCPSocket.h"
#include "support/FakeResolver.h"
#include "support/NetTestSupport.h"

namespace {

// One call of Record. The host is copied as text, while the two pointers are kept only for
// comparing and are not followed.
struct Answer {
    std::string host;
    u32 address;
    void* user;
    CTCPSocket* socket;
};

std::vector<Answer> g_answers;

std::string Utf8(const vCString& text)
{
    char out[256];
    text.ToUtf8(out, sizeof out);
    return out;
}

u32 Record(const vCString& hostText, u32 address, void* user, CTCPSocket* socket)
{
    g_answers.push_back({ Utf8(hostText), address, user, socket });
    return 0;
}

class Resolver : public ::testing::Test {
protected:
    void SetUp() override { g_answers.clear(); }
    void TearDown() override
    {
        // Nothing may be left waiting for a test that is over.
        PumpUntil([] { return CResolver::Get().pending.count == 0; }, 5000);
        // The pump above can itself bring in answers, so the list is emptied after it.
        g_answers.clear();
    }
};

}

TEST_F(Resolver, AnswersADottedQuadAtOnceWithoutALookUp)
{
    FakeResolver fake;
    CTCPSocket socket;
    int user = 0;
    EXPECT_EQ(CResolver::Get().Resolve(&socket, vCString("127.0.0.1"), &Record, &user), 0u);
    ASSERT_EQ(g_answers.size(), 1u);
    // The first number sits in the top byte: 127, 0, 0, 1 gives 0x7F000001.
    EXPECT_EQ(g_answers[0].address, 0x7F000001u);
    EXPECT_EQ(g_answers[0].host, "127.0.0.1");
    EXPECT_EQ(g_answers[0].user, &user);
    EXPECT_EQ(g_answers[0].socket, &socket);
    EXPECT_EQ(CResolver::Get().pending.count, 0);
    EXPECT_TRUE(fake.asked.empty());
}

TEST_F(Resolver, AnswersNamesLaterFromTheMainLoopWithTheirFirstIPv4Address)
{
    FakeResolver fake;
    fake.answers["two.test"] = { "127.0.0.5", "127.0.0.6" };
    fake.answers["six.test"] = { "::1", "fe80::1" };
    fake.answers["mixed.test"] = { "::1", "127.0.0.9" };
    fake.answers["empty.test"] = {};
    CTCPSocket socket;
    for (const char* name : { "two.test", "six.test", "mixed.test", "empty.test", "missing.test", "10.0.0.256" })
        EXPECT_EQ(CResolver::Get().Resolve(&socket, vCString(name), &Record, nullptr), 0u) << name;
    EXPECT_TRUE(g_answers.empty()) << "answers come from the main loop, not from inside Resolve";
    EXPECT_EQ(CResolver::Get().pending.count, 6);
    EXPECT_EQ(fake.lastFlags, int(G_RESOLVER_NAME_LOOKUP_FLAGS_IPV4_ONLY));
    ASSERT_TRUE(PumpUntil([] { return g_answers.size() == 6; }, 5000));
    // Keyed by host, so that the checks do not depend on the order in which the look-ups finish.
    std::map<std::string, u32> byName;
    for (const Answer& answer : g_answers)
        byName[answer.host] = answer.address;
    EXPECT_EQ(byName["two.test"], 0x7F000005u);
    EXPECT_EQ(byName["six.test"], 0u);
    EXPECT_EQ(byName["mixed.test"], 0x7F000009u);
    EXPECT_EQ(byName["empty.test"], 0u);
    EXPECT_EQ(byName["missing.test"], 0u);
    EXPECT_EQ(byName["10.0.0.256"], 0u);
    EXPECT_EQ(CResolver::Get().pending.count, 0);
}

TEST_F(Resolver, ASocketDeletedDuringALookUpHearsNothing)
{
    FakeResolver fake;
    fake.answers["slow.test"] = { "127.0.0.7" };
    CTCPSocket* socket = new CTCPSocket;
    CTCPSocket other;
    CResolver::Get().Resolve(socket, vCString("slow.test"), &Record, nullptr);
    CResolver::Get().Resolve(&other, vCString("slow.test"), &Record, nullptr);
    delete socket;
    // Deleting the socket withdraws its request at once, from two pending to one, before the loop
    // has run.
    EXPECT_EQ(CResolver::Get().pending.count, 1);
    ASSERT_TRUE(PumpUntil([] { return !g_answers.empty(); }, 5000));
    // Leaves time for a second answer, which would be wrong, to turn up.
    PumpFor(50);
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].socket, &other);
    EXPECT_EQ(g_answers[0].address, 0x7F000007u);
}

TEST_F(Resolver, ResolvingSocketsConnectOrFailThroughTheirOwnOperations)
{
    FakeResolver fake;
    fake.answers["six.test"] = { "::1" };
    CTCPSocket socket;
    u32 noAddress = 0;
    socket.SetCallback(eCallbackNoAddress, [](u32, void* count) -> u32 { ++*static_cast<u32*>(count); return 0; },
        &noAddress);
    ASSERT_EQ(socket.Open(0), 0u);
    EXPECT_EQ(socket.ResolveAndConnect(vCString("six.test"), 0), 0u);
    // Until the answer comes the socket stays idle; the look-up that finds no IPv4 address then
    // moves it to failed.
    EXPECT_EQ(socket.state, eSocketIdle);
    ASSERT_TRUE(PumpUntil([&] { return noAddress == 1; }, 5000));
    EXPECT_EQ(socket.state, eSocketFailed);
}

TEST_F(Resolver, ALookUpThatOutlastsTheConnectTimeoutFailsTheSocket)
{
    FakeResolver fake;
    fake.answers["late.test"] = { "127.0.0.1" };
    CTCPSocket socket;
    u32 connects = 0;
    socket.SetHandler(eHandlerConnect, [](i32, CTCPSocket* s, void* count) -> u32 {
        EXPECT_EQ(s->state, eSocketFailed);
        ++*static_cast<u32*>(count);
        return 0;
    }, &connects);
    socket.connectTimeoutMs = 0;
    ASSERT_EQ(socket.Open(0), 0u);
    socket.ResolveAndConnect(vCString("late.test"), 9);
    // The deadline has passed before the answer can come: the poll fails the
    // connect and the late answer finds no request.
    socket.ProcessEvents();
    EXPECT_EQ(connects, 1u);
    EXPECT_EQ(socket.lastResult, -ETIMEDOUT);
    PumpFor(50);
    // The count staying at one shows that the late answer does not report the same connect twice.
    EXPECT_EQ(connects, 1u);
    EXPECT_EQ(socket.state, eSocketFailed);
}

TEST_F(Resolver, FindsLocalhostThroughTheSystemWhileHeartbeatsRun)
{
    CTCPSocket socket;
    // The empty heartbeat only counts ticks; two of them beside the answer show that the loop was
    // free to run.
    TestHeartbeat beat([] {});
    EXPECT_EQ(CResolver::Get().Resolve(&socket, vCString("localhost"), &Record, nullptr), 0u);
    // Resolve did not wait for the system: the answer comes from the loop
    // that also runs the heartbeat.
    EXPECT_TRUE(g_answers.empty());
    ASSERT_TRUE(PumpUntil([&] { return !g_answers.empty() && beat.ticks >= 2; }, 10000));
    EXPECT_EQ(g_answers[0].address, 0x7F000001u);
    EXPECT_EQ(g_answers[0].host, "localhost");
}
