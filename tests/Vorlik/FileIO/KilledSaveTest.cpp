#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Vorlik/Core/vCStream.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

// Saves killed at random moments, by a real SIGKILL to a process of their
// own: the file at the path is always the old version or the new one,
// whole, and nothing else is ever left in its folder.

namespace {

constexpr i32 kChunkBytes = 16 * 1024;
// Two hundred rounds in the optimised build; under the sanitizers, where a
// process's start and end cost many times more, a sample.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 60;
#else
constexpr int kRounds = 200;
#endif
constexpr i32 kChunks = 16;

// Version v of the file: a header naming the version, then chunks that each
// begin with the version and their index and are filled with a byte of the
// version: a file put together from two versions shows.
std::vector<u8> Chunk(u32 version, i32 index)
{
    std::vector<u8> bytes(static_cast<size_t>(kChunkBytes), u8(version * 37u + 11u));
    for (size_t b = 0; b < 4; ++b) {
        bytes[b] = u8(version >> (8 * b));
        bytes[4 + b] = u8(u32(index) >> (8 * b));
    }
    return bytes;
}

std::string Header(u32 version) { return "version " + std::to_string(version) + "\n"; }

std::vector<u8> WholeVersion(u32 version)
{
    std::string header = Header(version);
    std::vector<u8> bytes(header.begin(), header.end());
    for (i32 i = 0; i < kChunks; ++i) {
        std::vector<u8> chunk = Chunk(version, i);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

eResult WriteVersion(vCStream* stream, void* context)
{
    u32 version = *static_cast<u32*>(context);
    std::string header = Header(version);
    eResult result = stream->Write(header.data(), i32(header.size()));
    for (i32 i = 0; i < kChunks && result == eSuccess; ++i) {
        std::vector<u8> chunk = Chunk(version, i);
        result = stream->Write(chunk.data(), i32(chunk.size()));
    }
    return result;
}

// A process of its own that saves that version and ends.
pid_t StartSave(u32 version, const std::string& path)
{
    pid_t child = fork();
    if (child == 0) {
        vCFRef target(Utf8String(path));
        _exit(SaveThroughStream(&target, WriteVersion, &version) == eSuccess ? 0 : 3);
    }
    return child;
}

void SleepMicroseconds(i64 microseconds)
{
    timespec pause { time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000 };
    while (nanosleep(&pause, &pause) != 0) {
    }
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

std::vector<u8> ReadWhole(const std::string& path)
{
    std::vector<u8> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    u8 buffer[65536];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(file);
    return bytes;
}

// Which version the file holds whole; -1 for anything else.
i64 VersionOf(const std::string& path, u32 older, u32 newer)
{
    std::vector<u8> bytes = ReadWhole(path);
    for (u32 version : { older, newer }) {
        std::vector<u8> expected = WholeVersion(version);
        if (bytes.size() == expected.size() && memcmp(bytes.data(), expected.data(), bytes.size()) == 0)
            return version;
    }
    return -1;
}
}

TEST(KilledSave, LeavesTheOldOrTheNewFileAndNothingElse)
{
    // On a memory file system where there is one: a killed process cannot
    // die while it waits for the disk, and two hundred rounds of that on a
    // busy machine would take minutes. What is tested is the names left,
    // which do not depend on the disk.
    ScopedEnvironmentVariable memoryFolder("TMPDIR");
    if (access("/dev/shm", W_OK | X_OK) == 0)
        memoryFolder.Set("/dev/shm");
    TempFolder temp;
    memoryFolder.Restore();
    const std::string path = temp.Path("painting.vlm");
    // A save left alone, to learn how long one takes here.
    auto began = std::chrono::steady_clock::now();
    pid_t first = StartSave(0, path);
    ASSERT_GT(first, 0);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    i64 saveMicroseconds
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
    ASSERT_EQ(VersionOf(path, 0, 0), 0);

    std::mt19937 random(41);
    u32 current = 0;
    int killed = 0;
    int caughtBetween = 0;
    // Names left by killed saves that no save since has cleared.
    std::vector<std::string> leftovers;
    for (int round = 0; round < kRounds; ++round) {
        pid_t child = StartSave(current + 1, path);
        ASSERT_GT(child, 0);
        // From the process's start to a little past a whole save's time.
        SleepMicroseconds(i64(random() % u32(saveMicroseconds * 5 / 4 + 1)));
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        bool completed = WIFEXITED(status);
        // The first save's time is only a guess on a busy machine: the
        // window follows what the kills meet, so that about half of them
        // land inside a save whatever the machine's load does meanwhile.
        if (completed) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            saveMicroseconds = std::max<i64>(saveMicroseconds * 17 / 20, 1);
        } else {
            ++killed;
            saveMicroseconds = std::min<i64>(saveMicroseconds * 20 / 17 + 1, 2'000'000);
        }
        // A save killed between the two system calls that put a name on the
        // new file and move it over the old one leaves that name, which the
        // next save that goes through removes (a save killed before it got
        // that far leaves it too); nothing else is ever left.
        std::vector<std::string> names = Names(temp.Path());
        if (completed) {
            leftovers.clear();
        } else {
            std::string ownSibling = "painting.vlm." + std::to_string(child) + "-0.tmp";
            if (std::find(names.begin(), names.end(), ownSibling) != names.end()) {
                ++caughtBetween;
                leftovers.push_back(ownSibling);
            }
            std::vector<std::string> stillLeft;
            for (const std::string& leftover : leftovers) {
                auto found = std::find(names.begin(), names.end(), leftover);
                if (found != names.end()) {
                    names.erase(found);
                    stillLeft.push_back(leftover);
                }
            }
            leftovers = stillLeft;
        }
        EXPECT_EQ(names, std::vector<std::string> { "painting.vlm" }) << "round " << round;
        i64 found = VersionOf(path, current, current + 1);
        ASSERT_NE(found, -1) << "round " << round << ": neither version " << current << " nor the next, whole";
        if (completed) {
            ASSERT_EQ(found, i64(current + 1)) << "round " << round;
        }
        current = u32(found);
    }
    // Both ends were seen: saves that were killed and saves that went through.
    EXPECT_GT(killed, kRounds / 10);
    EXPECT_GT(current, 3u);
    // That narrow moment is rare.
    EXPECT_LT(caughtBetween, 5);
    pid_t last = StartSave(current + 1, path);
    ASSERT_EQ(waitpid(last, &status, 0), last);
    EXPECT_EQ(VersionOf(path, current + 1, current + 1), i64(current + 1));
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string> { "painting.vlm" });
}
