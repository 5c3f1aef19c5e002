// The room for paint: what a block of new paint may take of the memory the
// machine says it has, the reserve the program keeps to show and save the
// painting left alone, and the telling of the painter once a spell of
// running short.
#include <gtest/gtest.h>

#include <string>

#include "Document/Cells/CPaintRoom.h"
#include "support/TempFolder.h"
#include "support/document/AvailableMemory.h"

// Named, not anonymous: the test files of a directory are built together.
namespace paint_room {

constexpr i64 kMegabyte = i64(1) << 20;

// A block of paint as the asker counts it: memory once written, and the
// address space it maps (which these machines do not limit).
MemoryAmount Block(i64 bytes)
{
    return MemoryAmount { bytes, bytes };
}

// Each block, small and larger than one look grants, on a machine with
// just that much above the reserve, is granted; on one with a little less
// than that, refused: a reserve counted at half or at twice, or not at
// all, fails one of the two.
TEST(PaintRoom, ABlockMayTakeAllButTheReserve)
{
    TempFolder folder;
    const i64 blocks[] = { kMegabyte, 24 * kMegabyte, 2 * CPaintRoom::kGrantBytes + 3 * kMegabyte };
    for (i64 block : blocks) {
        for (const bool inside : { true, false }) {
            SCOPED_TRACE(std::to_string(block) + (inside ? " just inside" : " just outside"));
            const i64 available = CPaintRoom::kReserveBytes + block - (inside ? 0 : 64 * 1024);
            AvailableMemory machine(folder, available);
            EXPECT_EQ(CPaintRoom::MayTake(Block(block)), inside);
        }
    }
    // With the reserve alone left, not even a small block.
    AvailableMemory machine(folder, CPaintRoom::kReserveBytes);
    EXPECT_FALSE(CPaintRoom::MayTake(Block(64 * 1024)));
}

// The painter is told once a spell of running short: the first refusal is
// told, the ones after it in the same spell are not; a stroke painted whole
// ends the spell, and the next refusal is told again, however many spells
// came before. Without a refusal there is nothing to tell.
TEST(PaintRoom, EachSpellOfRunningShortIsToldOnce)
{
    TempFolder folder;
    CPaintRoom::NoteMade();
    EXPECT_FALSE(CPaintRoom::TakeTelling()) << "nothing ran short";
    for (int spell = 0; spell < 3; ++spell) {
        SCOPED_TRACE("spell " + std::to_string(spell));
        {
            AvailableMemory machine(folder, CPaintRoom::kReserveBytes);
            EXPECT_FALSE(CPaintRoom::MayTake(Block(kMegabyte)));
            EXPECT_TRUE(CPaintRoom::TakeTelling());
            EXPECT_FALSE(CPaintRoom::TakeTelling());
            EXPECT_FALSE(CPaintRoom::MayTake(Block(kMegabyte)));
            EXPECT_FALSE(CPaintRoom::TakeTelling()) << "told twice in one spell";
        }
        // The allocator's refusal starts a spell as the room's does.
        CPaintRoom::NoteMade();
        EXPECT_FALSE(CPaintRoom::TakeTelling());
        CPaintRoom::NoteRefused();
        EXPECT_TRUE(CPaintRoom::TakeTelling());
        CPaintRoom::NoteMade();
    }
}

}
