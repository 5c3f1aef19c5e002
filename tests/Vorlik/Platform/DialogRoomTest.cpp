#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
