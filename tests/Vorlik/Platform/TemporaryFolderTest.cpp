#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "Vorlik/Platform/vDesktop.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

// The private temporary folder lives under the cache folder, on the disk,
// with a lock file its process keeps flock'ed; a start removes the folders
// whose process is gone, and nothing else. Locks are held and tested by real
// processes: this program, a second copy of it, and flock(1).

namespace {

// Child: sweeps the temporary folders' home and prints how many went.
int Sweep(const char*)
{
    printf("%d\n", vDesktop::SweepDeadTemporaryFolders());
    return 0;
}
ChildRole gSweepRole("sweep", Sweep);

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// True when another process cannot take the lock now.
bool LockIsHeld(const std::string& lock)
{
    int status = -1;
    RunCommand("flock -n " + Quote(lock) + " true 2>/dev/null", &status);
    return status == 1;
}

// A process that holds `lock` (taken by flock(1) on its descriptor) until
// it is killed; its pid.
pid_t HoldLock(const std::string& lock)
{
    std::string pid
        = RunCommand("(exec 9>>" + Quote(lock) + " && flock 9 && exec sleep 600) >/dev/null 2>&1 & echo $!");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!LockIsHeld(lock) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return pid_t(std::stol(pid));
}

// A folder as a process of the program leaves it: the lock file and a page.
std::string MakeInstanceFolder(const TempFolder& temp, const std::string& name, bool withLock = true)
{
    std::string folder = temp.MakeFolder(name);
    chmod(folder.c_str(), 0700);
    if (withLock)
        temp.Write(name + "/lock", "");
    temp.Write(name + "/VLUabcdefghijkl.tmp", "undo page");
    return folder;
}

void AgeBy(const std::string& path, int seconds)
{
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

class TemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(HaveTool("flock")) << "flock(1) (util-linux) is needed"; }
    void TearDown() override { vDesktop::RemovePrivateTemporaryFolder(); }

    TempFolder temp;
    std::string cache { temp.MakeFolder("cache") };
    std::string runtime { temp.MakeFolder("runtime") };
    std::string home { cache + "/velmora" };
    ScopedEnvironmentVariable cacheVariable { "XDG_CACHE_HOME", cache };
    ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime };
};

}

TEST_F(TemporaryFolder, LivesInTheCacheWithALockHeldUntilItGoes)
{
    std::string folder;
    ASSERT_TRUE(vDesktop::GetPrivateTemporaryFolder(folder));
    EXPECT_EQ(folder.rfind(home + "/tmp-", 0), 0u) << folder;
    EXPECT_EQ(folder.size(), home.size() + 11);
    struct stat info;
    ASSERT_EQ(stat(home.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((folder + "/lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(LockIsHeld(folder + "/lock"));
    // Another process's sweep leaves the folder of a running one alone.
    ChildOutcome swept = RunChild("sweep", "", {});
    ASSERT_TRUE(swept.started);
    EXPECT_EQ(swept.output, "0\n");
    EXPECT_TRUE(Exists(folder + "/lock"));
    // Nothing of the program is in the runtime folder.
    EXPECT_EQ(RunCommand("ls -A " + Quote(runtime)), "");

    vDesktop::RemovePrivateTemporaryFolder();
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Exists(home)) << "the home of every instance's folder stays";
    // A later call makes a fresh folder.
    std::string again;
    ASSERT_TRUE(vDesktop::GetPrivateTemporaryFolder(again));
    EXPECT_NE(again, folder);
    EXPECT_TRUE(LockIsHeld(again + "/lock"));
}

TEST_F(TemporaryFolder, TheSweepTakesOnlyFoldersWhoseProcessIsGone)
{
    std::string mine;
    ASSERT_TRUE(vDesktop::GetPrivateTemporaryFolder(mine));
    std::string live = MakeInstanceFolder(temp, "cache/velmora/tmp-live01");
    std::string killed = MakeInstanceFolder(temp, "cache/velmora/tmp-kill01");
    std::string ended = MakeInstanceFolder(temp, "cache/velmora/tmp-done01");
    std::string starting = MakeInstanceFolder(temp, "cache/velmora/tmp-new001", false);
    std::string abandoned = MakeInstanceFolder(temp, "cache/velmora/tmp-old001", false);
    AgeBy(abandoned, 3600);
    // A link to a folder whose lock is free is not followed, nor are links
    // inside a dead folder.
    std::string outside = MakeInstanceFolder(temp, "outside/tmp-out001");
    ASSERT_EQ(symlink(outside.c_str(), (home + "/tmp-link01").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (ended + "/outside").c_str()), 0);
    // Names of other shapes, and folders outside the home, stay.
    std::string otherName = MakeInstanceFolder(temp, "cache/velmora/kept-folder");
    std::string tooLong = MakeInstanceFolder(temp, "cache/velmora/tmp-1234567");
    std::string aside = MakeInstanceFolder(temp, "cache/tmp-aside1");
    temp.Write("cache/velmora/tmp-file01", "a file");

    pid_t holder = HoldLock(live + "/lock");
    pid_t victim = HoldLock(killed + "/lock");
    ASSERT_TRUE(LockIsHeld(live + "/lock"));
    ASSERT_TRUE(LockIsHeld(killed + "/lock"));
    kill(victim, SIGKILL);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LockIsHeld(killed + "/lock") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    ChildOutcome swept = RunChild("sweep", "", {});
    kill(holder, SIGKILL);
    ASSERT_TRUE(swept.started);
    EXPECT_EQ(swept.output, "3\n");
    for (const std::string& gone : { killed, ended, abandoned })
        EXPECT_FALSE(Exists(gone)) << gone;
    for (const std::string& kept : { mine, live, starting, outside, otherName, tooLong, aside })
        EXPECT_TRUE(Exists(kept + "/VLUabcdefghijkl.tmp") || Exists(kept + "/lock")) << kept;
    EXPECT_TRUE(Exists(outside + "/lock"));
    EXPECT_TRUE(Exists(home + "/tmp-link01"));
    EXPECT_TRUE(Exists(home + "/tmp-file01"));
    EXPECT_TRUE(LockIsHeld(mine + "/lock"));
}

// Without a cache folder of its own the home is made, private.
TEST_F(TemporaryFolder, TheCacheFolderFallsBackToTheHomeFolder)
{
    std::string user = temp.MakeFolder("user");
    ScopedEnvironmentVariable relative("XDG_CACHE_HOME", "not/absolute");
    ScopedEnvironmentVariable homeVariable("HOME", user);
    EXPECT_EQ(vDesktop::GetTemporaryFoldersHome(), user + "/.cache/velmora");
    std::string folder;
    ASSERT_TRUE(vDesktop::GetPrivateTemporaryFolder(folder));
    EXPECT_EQ(folder.rfind(user + "/.cache/velmora/tmp-", 0), 0u) << folder;
}
