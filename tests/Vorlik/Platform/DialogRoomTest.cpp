#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <glib.h>

#include "Vorlik/Platform/Backends/vDialogRoom.h"
#include "support/MemoryCaps.h"

// The reserve a dialog is given, in a forked child whose address space is
// capped at what it holds: nothing can be mapped there but what the
// reserve gives back. The child answers with the number of the first check
// that failed (only mappings are made there: under the address checker a
// heap allocation could need one too).

namespace {

constexpr size_t kMB = size_t(1) << 20;

int ReserveUnderCap()
{
    vDialogRoom::Take(16 * kMB);
    if (vDialogRoom::Held() != 16 * kMB)
        return 1;
    const long held = long(AddressSpaceBytes());
    struct rlimit cap { rlim_t(held), RLIM_INFINITY };
    if (held < 0 || setrlimit(RLIMIT_AS, &cap) != 0)
        return 2;
    if (vDialogRoom::IsFree(kMB))
        return 3;
    {
        vDialogRoom::Lend room(8 * kMB);
        if (!room.HasRoom())
            return 4;
        {
            // A dialog inside a dialog: the reserve stays given back.
            vDialogRoom::Lend inner(8 * kMB);
            if (!inner.HasRoom())
                return 5;
        }
        if (!vDialogRoom::IsFree(8 * kMB))
            return 6;
    }
    if (vDialogRoom::IsFree(kMB) || vDialogRoom::Held() != 16 * kMB)
        return 7;
    {
        vDialogRoom::Lend room(32 * kMB);
        if (room.HasRoom())
            return 8;
    }
    // Something else takes 10 MB while a dialog runs: of the 6 MB left the
    // reserve takes what it can, in halves.
    void* taken = nullptr;
    {
        vDialogRoom::Lend room(8 * kMB);
        taken = mmap(nullptr, 10 * kMB, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (taken == MAP_FAILED)
            return 9;
    }
    if (vDialogRoom::Held() != 4 * kMB)
        return 10;
    // With the room back, the next dialog's end takes the whole reserve.
    munmap(taken, 10 * kMB);
    {
        vDialogRoom::Lend room(8 * kMB);
        if (!room.HasRoom())
            return 11;
    }
    if (vDialogRoom::Held() != 16 * kMB || vDialogRoom::IsFree(kMB))
        return 12;
    vDialogRoom::Drop();
    if (vDialogRoom::Held() != 0 || !vDialogRoom::IsFree(8 * kMB))
        return 13;
    return 0;
}


// Runs the main loop for up to three seconds until the reserve is whole.
bool GrowsBackInTheLoop(size_t whole)
{
    for (int pass = 0; pass < 300 && vDialogRoom::Held() < whole; ++pass) {
        while (g_main_context_iteration(nullptr, FALSE)) { }
        g_usleep(10000);
    }
    return vDialogRoom::Held() == whole;
}

int ReserveGrowsBack()
{
    constexpr size_t margin = vDialogRoom::kGrowBackMargin;
    vDialogRoom::Take(64 * kMB);
    const long held = long(AddressSpaceBytes());
    struct rlimit cap { rlim_t(held) + margin, RLIM_INFINITY };
    if (held < 0 || setrlimit(RLIMIT_AS, &cap) != 0)
        return 1;
    // Something else takes the margin and 40 MB while a dialog runs: the
    // reserve is left with 16 MB, and waits for room to grow back.
    void* taken = nullptr;
    {
        vDialogRoom::Lend room(8 * kMB);
        taken = mmap(nullptr, 40 * kMB + margin, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (taken == MAP_FAILED)
            return 2;
    }
    if (vDialogRoom::Held() != 16 * kMB || !vDialogRoom::IsGrowingBack())
        return 3;
    // Without room, growing back keeps what it holds.
    void* rest = mmap(nullptr, 8 * kMB, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (rest == MAP_FAILED || vDialogRoom::TakeBack() || vDialogRoom::Held() != 16 * kMB)
        return 4;
    munmap(rest, 8 * kMB);
    // Room for the reserve's rest but not the margin beside it (a command
    // is using what was freed): nothing is taken from under it.
    munmap(taken, 40 * kMB);
    taken = static_cast<char*>(taken) + 40 * kMB;
    if (vDialogRoom::TakeBack() || vDialogRoom::Held() != 16 * kMB)
        return 7;
    // The room comes back with no dialog in between: the main loop alone
    // grows the reserve whole again, leaves the margin, and stops looking.
    munmap(taken, margin);
    if (!GrowsBackInTheLoop(64 * kMB) || vDialogRoom::IsGrowingBack() || !vDialogRoom::IsFree(margin)
        || vDialogRoom::IsFree(margin + kMB))
        return 5;
    // So the next spell of short memory finds the whole reserve for a
    // dialog that needs more than the 16 MB it had been left with.
    {
        vDialogRoom::Lend room(48 * kMB);
        if (!room.HasRoom())
            return 6;
    }
    vDialogRoom::Drop();
    return 0;
}

}

// A reserve that a spell of short memory left small grows back as soon as
// there is room again, without waiting for the next dialog, which would
// otherwise find too little of it and not be shown.
TEST(DialogRoom, AReserveLeftShortGrowsBackWhenThereIsRoom)
{
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(ReserveGrowsBack());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first check that failed";
}

TEST(DialogRoom, GivesItsReserveToDialogsAndTakesItBackAsFarAsThereIsRoom)
{
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(ReserveUnderCap());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first check that failed";
}
