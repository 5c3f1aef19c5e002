/*
 * Sends messages of several sizes to a child echo program over loopback and checks that they come
 * back unchanged. The child prints the port it listens on, the test connects there, and a
 * heartbeat polls the list until as many messages have returned as were sent. Sent and returned
 * payloads are then written to files and hashed by Python, so the digests come from outside the
 * program.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "support/PipeTestSupport.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

constexpr u32 kQuitCode = 0xE0F;

std::string EchoProgram()
{
    return std::string(VELMORA_BINARY_DIR) + "/tests/apps/pipe_echo";
}

// SHA-256 of each file, by Python's hashlib.
std::vector<std::string> Digests(const std::vector<std::string>& paths)
{
    std::string output = RunPythonCode(
        "import hashlib, sys\n"
        "for p in sys.argv[1:]: print(hashlib.sha256(open(p, 'rb').read()).hexdigest())",
        paths);
    std::vector<std::string> digests;
    size_t at = 0;
    // A last line without a newline gives end == npos; substr then takes the rest, and at jumps to
    // the end to stop the loop.
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        digests.push_back(output.substr(at, end - at));
        at = end == std::string::npos ? output.size() : end + 1;
    }
    return digests;
}

}

TEST(PipeEcho, TwoProcessesExchangeMessagesOfEverySizeIntact)
{
    PeerProcess echo;
    ASSERT_TRUE(echo.Start("exec " + Quote(EchoProgram())));
    std::string line = echo.ReadLine(10000);
    // rfind from position 0 matches only at the start, so "port 4000" passes and substr(5) leaves
    // 4000.
    ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
    u16 port = u16(std::stoi(line.substr(5)));

    RecordingList list;
    TestHeartbeat beat([&] { list.PollSockets(); });
    u32 id = 0;
    ASSERT_EQ(list.ConnectPipeToAddress(&id, kLoopback, port), 0u);
    CTCPAppSocket* socket = list.Find(id);
    ASSERT_NE(socket, nullptr);

    const std::vector<size_t> sizes = { 0, 1, 64000, 150000, 16u << 20 };
    // The fixed seed gives the same payloads on every run.
    std::mt19937 random(99);
    std::vector<std::string> payloads;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string payload(sizes[i], '\0');
        for (char& c : payload)
            c = char(random());
        vCMemFile file;
        if (!payload.empty()) {
            ASSERT_EQ(file.Write(payload.data(), i32(payload.size())), 0);
        }
        ASSERT_EQ(socket->SendMessage(u32(100 + i), &file), 0u) << sizes[i];
        payloads.push_back(std::move(payload));
    }
    ASSERT_TRUE(PumpUntil([&] { return list.messages.size() == sizes.size(); }, 60000));
    EXPECT_EQ(list.failed + list.broken, 0u);

    TempFolder folder;
    std::vector<std::string> files;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Replies must arrive in sending order: index i ties code, size and payload together.
        ASSERT_EQ(list.messages[i].code, 100 + i);
        ASSERT_EQ(list.messages[i].payload.size(), sizes[i]);
        std::string sent = folder.Path("sent" + std::to_string(i));
        std::string back = folder.Path("back" + std::to_string(i));
        ASSERT_TRUE(WriteFileBytes(sent, payloads[i].data(), payloads[i].size()));
        ASSERT_TRUE(WriteFileBytes(back, list.messages[i].payload.data(), list.messages[i].payload.size()));
        files.push_back(sent);
        files.push_back(back);
    }
    std::vector<std::string> digests = Digests(files);
    ASSERT_EQ(digests.size(), files.size());
    // Files alternate sent and back, so digests 2 and 3 belong to sizes[1]. The length check keeps
    // two equal error lines from passing as a match.
    for (size_t i = 0; i < digests.size(); i += 2) {
        EXPECT_EQ(digests[i].size(), 64u);
        EXPECT_EQ(digests[i], digests[i + 1]) << "message of " << sizes[i / 2] << " bytes";
    }

    ASSERT_EQ(socket->SendMessage(kQuitCode, nullptr), 0u);
    PumpUntil([&] { return list.connections.count == 0; }, 10000);
    EXPECT_EQ(echo.Wait(10000), 0);
}
