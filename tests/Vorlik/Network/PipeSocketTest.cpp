#include <gtest/gtest.h>

#include <glib.h>
#include <linux/sockios.h>
#include <string>
#include <sys/ioctl.h>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "support/CountingHooks.h"
#include "support/FakeResolver.h"
#include "support/PipeTestSupport.h"

namespace {

// A connection from a fresh list to a Python peer in `mode`, observed, with
// the heartbeat running.
class PipeSocket : public ::testing::Test {
protected:
    bool ConnectTo(const std::vector<std::string>& mode)
    {
        if (!peer.Start(mode))
            return false;
        u32 id = 0;
        if (list.ConnectPipeToAddress(&id, kLoopback, peer.port) != 0)
            return false;
        socket = list.Find(id);
        if (!socket)
            return false;
        list.Observe(socket);
        return true;
    }

    // The peer's capture of what we sent: one line per frame, then "done".
    std::vector<std::string> Capture()
    {
        std::vector<std::string> lines;
        for (std::string line = peer.ReadLine(20000); !line.empty() && line != "done"; line = peer.ReadLine(20000))
            lines.push_back(line);
        return lines;
    }

    RecordingList list;
    TestHeartbeat beat { [this] { list.PollSockets(); } };
    PythonPipePeer peer;
    CTCPAppSocket* socket { nullptr };
};

std::string Sha256(const std::string& bytes)
{
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
        bytes.size());
    std::string text = digest;
    g_free(digest);
    return text;
}

// What the kernel still holds of what the socket sent (the peer has not
// taken it yet).
int UnsentBytes(const CTCPAppSocket& socket)
{
    int unsent = -1;
    if (ioctl(socket.Descriptor(), SIOCOUTQ, &unsent) != 0)
        return -1;
    return unsent;
}

vCMemFile* NewPayload(const std::string& bytes)
{
    vCMemFile* file = new vCMemFile;
    if (!bytes.empty())
        file->Write(bytes.data(), i32(bytes.size()));
    return file;
}

}

TEST_F(PipeSocket, DeliversTwoFramesOfOnePieceInOrderInThatPoll)
{
    ASSERT_TRUE(ConnectTo({ "two_frames" }));
    ASSERT_TRUE(PumpUntil([&] { return list.messages.size() == 2; }, 10000));
    EXPECT_EQ(list.messages[0].code, 7u);
    EXPECT_EQ(list.messages[0].payload, "first");
    EXPECT_EQ(list.messages[1].code, 8u);
    EXPECT_EQ(list.messages[1].payload, "second");
    EXPECT_EQ(list.messages[0].piece, list.messages[1].piece);
    EXPECT_EQ(list.messages[0].id, u32(socket->id));
    EXPECT_EQ(list.failed + list.broken, 0u);
}

TEST_F(PipeSocket, WaitsForAHeaderSplitOverTwoPieces)
{
    ASSERT_TRUE(ConnectTo({ "split_header" }));
    ASSERT_TRUE(PumpUntil([&] { return list.messages.size() == 1; }, 10000));
    ASSERT_EQ(list.pieceSizes, std::vector<u32>({ 12, 15 }));
    EXPECT_EQ(list.messagesAtPiece, std::vector<size_t>({ 0, 0 })) << "nothing came of the first 12 bytes";
    EXPECT_EQ(list.messages[0].code, 9u);
    EXPECT_EQ(list.messages[0].payload, "payload");
    EXPECT_EQ(list.messages[0].piece, 2u);
}

TEST_F(PipeSocket, DeliversAnEmptyPayloadAlsoAsTheLastFrameOfAPiece)
{
    ASSERT_TRUE(ConnectTo({ "zero_last" }));
    ASSERT_TRUE(PumpUntil([&] { return list.messages.size() == 2; }, 10000));
    EXPECT_EQ(list.messages[0].payload, "abc");
    EXPECT_EQ(list.messages[1].code, 4u);
    EXPECT_EQ(list.messages[1].payload, "");
    EXPECT_EQ(list.messages[1].piece, list.messages[0].piece);
}

TEST_F(PipeSocket, AConnectionThatEndsInsideAMessageAbortsWithoutDeliveringIt)
{
    ASSERT_TRUE(ConnectTo({ "cut" }));
    static std::vector<eSocketState> states;
    states.clear();
    socket->stateCallback = [](CTCPAppSocket* s) -> u32 {
        states.push_back(s->state);
        return 0;
    };
    // The socket is deleted by the poll after it closed.
    ASSERT_TRUE(PumpUntil([&] { return list.connections.count == 0; }, 10000));
    // The end of data is recorded as a clean close first; the pipe then
    // finds its message cut short.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front(), eSocketConnected);
    EXPECT_EQ(states.back(), eSocketAborted);
    EXPECT_EQ(list.broken, 1u);
    EXPECT_EQ(list.failed, 0u);
    EXPECT_TRUE(list.messages.empty());
}

TEST_F(PipeSocket, ABrokenHeaderClosesTheConnectionAndAllocatesNothingForIt)
{
    for (const char* mode : { "bad_marker", "huge" }) {
        RecordingList local;
        TestHeartbeat localBeat([&] { local.PollSockets(); });
        PythonPipePeer localPeer;
        ASSERT_TRUE(localPeer.Start({ mode }));
        u32 id = 0;
        ASSERT_EQ(local.ConnectPipeToAddress(&id, kLoopback, localPeer.port), 0u);
        local.Observe(local.Find(id));
        size_t largest = 0;
        {
            CountingHooks hooks;
            ASSERT_TRUE(PumpUntil([&] { return local.connections.count == 0; }, 10000)) << mode;
            largest = hooks.largestSize;
        }
        EXPECT_EQ(local.failed, 1u) << mode;
        ASSERT_EQ(local.messages.size(), 1u) << mode;
        EXPECT_EQ(local.messages[0].payload, "ok") << mode;
        EXPECT_LT(largest, size_t(1) << 20) << mode;
    }
}

TEST_F(PipeSocket, RejectedMessagesCloseTheConnectionOnBothDeliveryPaths)
{
    // Whole in one piece, and completed by a later piece.
    for (const char* mode : { "two_frames", "split_payload" }) {
        RecordingList local;
        local.messageAnswer = 1;
        TestHeartbeat localBeat([&] { local.PollSockets(); });
        PythonPipePeer localPeer;
        ASSERT_TRUE(localPeer.Start({ mode }));
        u32 id = 0;
        ASSERT_EQ(local.ConnectPipeToAddress(&id, kLoopback, localPeer.port), 0u);
        local.Observe(local.Find(id));
        ASSERT_TRUE(PumpUntil([&] { return local.connections.count == 0; }, 10000)) << mode;
        EXPECT_EQ(local.failed, 1u) << mode;
        EXPECT_EQ(local.messages.size(), 1u) << mode << ": nothing after the rejected message";
    }
}

TEST_F(PipeSocket, SendsALargeMessageInPiecesThePeerReassembles)
{
    ASSERT_TRUE(ConnectTo({ "capture" }));
    std::vector<u32> sent;
    socket->SetCallback(eCallbackSent, [](u32 bytes, void* sizes) -> u32 {
        static_cast<std::vector<u32>*>(sizes)->push_back(bytes);
        return 0;
    }, &sent);
    std::string payload;
    for (int i = 0; i < 150000; ++i)
        payload += char((i * 7919) >> 3);
    vCMemFile* file = NewPayload(payload);
    ASSERT_EQ(socket->SendMessage(42, file), 0u);
    delete file;
    ASSERT_TRUE(PumpUntil([&] { return socket->QueuedBytes() == 0 && socket->state == eSocketConnected; }, 10000));
    list.CloseAllSockets();
    // The frame (20 header bytes and the payload) leaves in pieces of at
    // most 64000 bytes.
    EXPECT_EQ(sent, std::vector<u32>({ 64000, 64000, 22020 }));
    EXPECT_EQ(Capture(), std::vector<std::string>({ "frame 42 150000 " + Sha256(payload) }));
}

TEST_F(PipeSocket, PacksSmallMessagesIntoSharedPieces)
{
    ASSERT_TRUE(ConnectTo({ "capture" }));
    std::vector<std::string> expected;
    for (u32 i = 0; i < 5000; ++i) {
        std::string payload(i % 5, char('a' + i % 26));
        vCMemFile* file = NewPayload(payload);
        ASSERT_EQ(socket->SendMessage(i, file), 0u);
        delete file;
        expected.push_back("frame " + std::to_string(i) + " " + std::to_string(payload.size()) + " " + Sha256(payload));
    }
    ASSERT_TRUE(PumpUntil([&] { return socket->QueuedBytes() == 0 && socket->state == eSocketConnected; }, 10000));
    u32 sentBytes = socket->bytesSent;
    list.CloseAllSockets();
    EXPECT_EQ(Capture(), expected);
    EXPECT_EQ(sentBytes, 5000u * 20 + 4 * 1000 + 3 * 1000 + 2 * 1000 + 1000);
}

TEST_F(PipeSocket, TakesThousandsOfFramesFromOnePiece)
{
    ASSERT_TRUE(ConnectTo({ "many", "10000" }));
    ASSERT_TRUE(PumpUntil([&] { return list.messages.size() == 10000; }, 10000));
    for (u32 i = 0; i < 10000; ++i) {
        ASSERT_EQ(list.messages[i].code, i);
        ASSERT_TRUE(list.messages[i].payload.empty());
    }
    // Pieces hold up to 64000 bytes: 3200 empty frames each.
    EXPECT_EQ(*std::max_element(list.pieceSizes.begin(), list.pieceSizes.end()) % 20, 0u);
}

TEST_F(PipeSocket, RefusesMessagesBeyondItsBounds)
{
    CTCPAppSocket lone;
    lone.reader.maxPayload = 100;
    lone.maxQueued = 300;
    vCMemFile* big = NewPayload(std::string(101, 'x'));
    vCMemFile* fits = NewPayload(std::string(100, 'x'));
    EXPECT_EQ(lone.SendMessage(1, big), u32(eBadParameter));
    EXPECT_EQ(lone.SendMessage(1, fits), 0u);
    EXPECT_EQ(lone.SendMessage(2, fits), 0u);
    EXPECT_EQ(lone.QueuedBytes(), 240u);
    EXPECT_EQ(lone.SendMessage(3, fits), u32(eOutOfMemory));
    EXPECT_EQ(lone.SendMessage(3, nullptr), 0u);
    EXPECT_EQ(lone.QueuedBytes(), 260u);
    delete big;
    delete fits;
}

TEST_F(PipeSocket, ANameWithoutAnAddressClosesWithTheFailedCallback)
{
    FakeResolver fake;
    fake.answers["six.test"] = { "::1" };
    for (const char* name : { "six.test:4000", "missing.test" }) {
        u32 failedBefore = list.failed;
        u32 id = 0;
        ASSERT_EQ(list.ConnectPipeToHost(&id, vCString(name)), 0u) << name;
        CTCPAppSocket* lone = list.Find(id);
        ASSERT_NE(lone, nullptr);
        list.Observe(lone);
        ASSERT_TRUE(PumpUntil([&] { return list.connections.count == 0; }, 5000)) << name;
        EXPECT_EQ(list.failed, failedBefore + 1) << name;
    }
}

TEST_F(PipeSocket, AFailedConnectClosesWithTheFailedCallback)
{
    u16 port = FreeLoopbackPort();
    u32 id = 0;
    ASSERT_EQ(list.ConnectPipeToAddress(&id, kLoopback, port), 0u);
    CTCPAppSocket* lone = list.Find(id);
    ASSERT_NE(lone, nullptr);
    list.Observe(lone);
    ASSERT_TRUE(PumpUntil([&] { return list.connections.count == 0; }, 5000));
    EXPECT_EQ(list.failed, 1u);
    EXPECT_EQ(list.broken, 0u);
}

// With nothing queued a frame leaves straight from the caller's payload; a
// payload larger than the call sends leaves its rest in the queue,
// where later frames wait behind it, and the peer gets every byte in order.
TEST_F(PipeSocket, SendsFromTheCallersPayloadAndQueuesWhatTheKernelLeaves)
{
    ASSERT_TRUE(ConnectTo({ "capture" }));
    ASSERT_TRUE(PumpUntil([&] { return socket->state == eSocketConnected && socket->canSend; }, 10000));
    std::string large(12u << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char((i * 2654435761u) >> 13);
    std::vector<std::string> expected;
    vCMemFile* file = NewPayload(large);
    u32 before = socket->bytesSent;
    ASSERT_EQ(socket->SendMessage(7, file), 0u);
    // The caller's payload may change now: the queue holds its own copy.
    file->block->data[large.size() - 1] ^= 0xFF;
    delete file;
    u32 taken = socket->bytesSent - before;
    EXPECT_GT(taken, 0u) << "an empty queue sends at once";
    EXPECT_LE(u64(taken), CTCPAppSocket::kPollBytes + 20) << "one call moves no more than a poll";
    EXPECT_EQ(socket->QueuedBytes(), 20u + large.size() - taken);
    expected.push_back("frame 7 " + std::to_string(large.size()) + " " + Sha256(large));
    for (u32 i = 0; i < 3; ++i) {
        std::string small(i * 10, char('k' + i));
        vCMemFile* next = NewPayload(small);
        ASSERT_EQ(socket->SendMessage(100 + i, next), 0u);
        delete next;
        expected.push_back("frame " + std::to_string(100 + i) + " " + std::to_string(small.size()) + " " + Sha256(small));
    }
    EXPECT_EQ(socket->QueuedBytes(), 20u + large.size() - taken + 3 * 20 + 30);
    ASSERT_TRUE(PumpUntil([&] { return socket->QueuedBytes() == 0; }, 20000));
    // Drained: a small frame waits for the poll, to share a piece with the
    // frames after it; one of a piece's size goes whole in the call.
    std::string small = "last";
    vCMemFile* tail = NewPayload(small);
    before = socket->bytesSent;
    ASSERT_EQ(socket->SendMessage(9, tail), 0u);
    delete tail;
    EXPECT_EQ(socket->bytesSent - before, 0u);
    EXPECT_EQ(socket->QueuedBytes(), 24u);
    expected.push_back("frame 9 4 " + Sha256(small));
    ASSERT_TRUE(PumpUntil([&] { return socket->QueuedBytes() == 0; }, 20000));
    // The peer reads at its own pace: once the kernel has handed it every
    // byte sent so far, there is room for the next call to send at once.
    ASSERT_TRUE(PumpUntil([&] { return UnsentBytes(*socket) == 0; }, 20000));
    std::string piece(CTCPAppSocket::kPieceBytes - 20, 'z');
    vCMemFile* whole = NewPayload(piece);
    before = socket->bytesSent;
    ASSERT_EQ(socket->SendMessage(10, whole), 0u);
    delete whole;
    // The call hands the kernel what it takes at once (all of it unless the
    // peer is still reading earlier frames) and queues only the rest.
    u64 direct = socket->bytesSent - before;
    EXPECT_GT(direct, 0u);
    EXPECT_EQ(direct + socket->QueuedBytes(), u64(CTCPAppSocket::kPieceBytes));
    expected.push_back("frame 10 " + std::to_string(piece.size()) + " " + Sha256(piece));
    ASSERT_TRUE(PumpUntil([&] { return socket->QueuedBytes() == 0; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return socket->state == eSocketConnected; }, 1000));
    list.CloseAllSockets();
    EXPECT_EQ(Capture(), expected);
}
