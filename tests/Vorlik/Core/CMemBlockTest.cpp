/*
 * Tests how a memory block allocates, resizes, clears, copies and frees. CountingHooks stands
 * between the block and the allocator in several tests, where it counts calls or makes them fail.
 * The common rule is that a refused or failed request leaves a consistent block: an empty one
 * after construction, the old one after SetSize.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "support/CountingHooks.h"

TEST(CMemBlock, ConstructionClearsOnlyWhenAsked)
{
    CMemBlockT<u32> cleared(64, true);
    ASSERT_NE(cleared.data, nullptr);
    EXPECT_EQ(cleared.count, 64);
    for (i32 i = 0; i < cleared.count; ++i)
        EXPECT_EQ(cleared.data[i], 0u) << i;

    CountingHooks hooks;
    CMemBlock empty(0, true);
    EXPECT_EQ(empty.count, 0);
    // Zero elements still make an allocation, of size 0, so the pointer is not null although
    // nothing may be written through it.
    ASSERT_NE(empty.data, nullptr);
    EXPECT_EQ(hooks.lastSize, 0u);
    u8 source[4] = { 1, 2, 3, 4 };
    empty.CopyFrom(source, 4); // must touch nothing: the block holds no element
    empty.Clear();
}

TEST(CMemBlock, FailedAllocationLeavesAnEmptyBlockThatIgnoresCopies)
{
    CountingHooks hooks;
    // With 0 the very first allocation fails, which is the one the constructor makes.
    hooks.failAfter = 0;
    CMemBlock block(32, true);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.count, 0);
    u8 source[32] = {};
    block.CopyFrom(source, 32);
    block.Clear();
}

TEST(CMemBlock, SizesThatCannotBeAllocatedAreRefused)
{
    CountingHooks hooks;
    CMemBlockT<u32> negative(-1, false);
    EXPECT_EQ(negative.data, nullptr);
    EXPECT_EQ(negative.count, 0);
    // The negative count is turned down before the allocator is asked.
    EXPECT_EQ(hooks.allocations, 0);

    CMemBlockT<u32> block(4, true);
    ASSERT_NE(block.data, nullptr);
    EXPECT_FALSE(block.SetSize(-5, true));
    EXPECT_EQ(block.count, 4);
}

TEST(CMemBlock, SetSizeKeepsContentsUnlessCleared)
{
    CMemBlock block(4, false);
    ASSERT_NE(block.data, nullptr);
    const u8 bytes[4] = { 9, 8, 7, 6 };
    block.CopyFrom(bytes, 4);

    ASSERT_TRUE(block.SetSize(8, false));
    EXPECT_EQ(block.count, 8);
    EXPECT_EQ(memcmp(block.data, bytes, 4), 0);

    // The size is already 8, so this checks that clearing does not depend on growth.
    ASSERT_TRUE(block.SetSize(8, true));
    for (i32 i = 0; i < 8; ++i)
        EXPECT_EQ(block.data[i], 0) << i;

    ASSERT_TRUE(block.SetSize(0, false));
    // Shrinking to 0 drops the pointer, unlike construction with 0 above, and the block can still
    // grow again afterwards.
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.count, 0);
    ASSERT_TRUE(block.SetSize(3, true));
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(block.count, 3);
}

TEST(CMemBlock, FailedResizeLeavesTheBlockUntouched)
{
    CMemBlock block(4, false);
    const u8 bytes[4] = { 1, 2, 3, 4 };
    block.CopyFrom(bytes, 4);
    u8* before = block.data;
    {
        // The inner scope confines the failing allocator to the resize; the block got its memory
        // before it.
        CountingHooks hooks;
        hooks.failAfter = 0;
        EXPECT_FALSE(block.SetSize(1 << 20, true));
    }
    EXPECT_EQ(block.data, before);
    EXPECT_EQ(block.count, 4);
    EXPECT_EQ(memcmp(block.data, bytes, 4), 0);
}

TEST(CMemBlock, CopyFromNeverOverrunsAndKeepsTheRest)
{
    struct Case {
        i32 bytes;
        u8 expected[4];
    };
    const u8 source[8] = { 10, 11, 12, 13, 14, 15, 16, 17 };
    const Case cases[] = {
        { 8, { 10, 11, 12, 13 } },
        { 2, { 10, 11, 0xEE, 0xEE } },
        { 0, { 0xEE, 0xEE, 0xEE, 0xEE } },
        { -1, { 0xEE, 0xEE, 0xEE, 0xEE } },
    };
    for (const Case& c : cases) {
        CMemBlock block(4, false);
        // The filler shows which bytes were written: a copy of 2 gives 10, 11 and leaves two 0xEE,
        // while a copy of 8 stops after the block's 4.
        memset(block.data, 0xEE, 4);
        block.CopyFrom(source, c.bytes);
        EXPECT_EQ(memcmp(block.data, c.expected, 4), 0) << c.bytes;
    }
}

TEST(CMemBlock, DestructionFreesThroughTheHooks)
{
    CountingHooks hooks;
    CMemBlock* block = new CMemBlock(16, false);
    ASSERT_NE(block, nullptr);
    // The memory is given up before the delete, so the counts match only if the destructor copes
    // with an already empty block.
    ASSERT_TRUE(block->SetSize(0, false));
    delete block;
    EXPECT_EQ(hooks.frees, hooks.allocations);
}
