/*
 * Exercises the replaceable memory functions, first directly and then through new and delete on
 * classes that use them. The direct tests cover zero sizes, null blocks, alignment and overflow.
 * The class tests put a CountingHooks object in place, which counts the calls and can make them
 * fail, and whose lifetime bounds the replacement.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "support/CountingHooks.h"

TEST(MemHooks, ZeroByteRequestsAreServedAsOneByte)
{
    void* block = MemHookAlloc(0);
    ASSERT_NE(block, nullptr);
    static_cast<char*>(block)[0] = 'x';
    void* shrunk = MemHookRealloc(block, 0);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(static_cast<char*>(shrunk)[0], 'x');
    MemHookFree(shrunk);
    MemHookFree(nullptr);
}

TEST(MemHooks, ReallocOfNullAllocates)
{
    void* block = MemHookRealloc(nullptr, 32);
    ASSERT_NE(block, nullptr);
    memset(block, 0xAB, 32);
    MemHookFree(block);
}

// Large blocks start on a huge-page boundary, whether asked for at once or
// grown into from a small one, and a block grown keeps what it held.
TEST(MemHooks, LargeBlocksAreAlignedForHugePages)
{
    // The mask keeps the low bits of the address, which works because a huge page is a power of
    // two in size.
    auto aligned = [](void* block) { return (uintptr_t(block) & (kHugePageBytes - 1)) == 0; };
    void* large = MemHookAlloc(kHugePageBytes + 12345);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(aligned(large));
    memset(large, 0x5A, kHugePageBytes + 12345);
    MemHookFree(large);

    auto* small = static_cast<u8*>(MemHookAlloc(4000));
    ASSERT_NE(small, nullptr);
    // The values change from byte to byte and repeat after 256, so a copy that is shifted or cut
    // short shows up.
    for (int i = 0; i < 4000; ++i)
        small[i] = u8(i * 7);
    auto* grown = static_cast<u8*>(MemHookRealloc(small, 3 * kHugePageBytes));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(aligned(grown));
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(grown[i], u8(i * 7)) << i;
    // Touches the last byte, to show that the whole length can be written.
    grown[3 * kHugePageBytes - 1] = 1;
    // Shrinking keeps the front.
    auto* shrunk = static_cast<u8*>(MemHookRealloc(grown, 100));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(shrunk[99], u8(99 * 7));
    MemHookFree(shrunk);

    void* fresh = MemHookRealloc(nullptr, kHugePageBytes);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(aligned(fresh));
    MemHookFree(fresh);
}

TEST(MemHooks, ArrayAllocationRefusesOverflowingProducts)
{
    // The product is 2^80, which wraps to 0 in 64 bits, and a request for 0 bytes would be served.
    // Null shows that the overflow was noticed.
    EXPECT_EQ(MemHookAllocArray(u64(1) << 40, u64(1) << 40), nullptr);
    void* block = MemHookAllocArray(4, 8);
    ASSERT_NE(block, nullptr);
    MemHookFree(block);
}

namespace {

int gConstructed = 0;

struct Probe : vCBaseObject {
    Probe() { ++gConstructed; }
    char payload[48] {};
};

// Gets its hooked new and delete from the macro, without the base class that Probe has.
struct Record {
    VORLIK_HOOKED_ALLOCATION
    int value { 7 };
};

}

TEST(MemHooks, ObjectsAreCreatedAndDeletedThroughTheHooks)
{
    CountingHooks hooks;
    Probe* probe = new Probe;
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(hooks.allocations, 1);
    EXPECT_EQ(hooks.lastSize, sizeof(Probe));
    delete probe;
    EXPECT_EQ(hooks.frees, 1);

    Record* record = new Record;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->value, 7);
    delete record;
    EXPECT_EQ(hooks.allocations, 2);
    EXPECT_EQ(hooks.frees, 2);
}

TEST(MemHooks, FailedCreationYieldsNullWithoutConstructing)
{
    CountingHooks hooks;
    // Makes the very first allocation fail. The new expression must then give null and skip the
    // constructor, which the counter in Probe shows.
    hooks.failAfter = 0;
    gConstructed = 0;
    Probe* probe = new Probe;
    EXPECT_EQ(probe, nullptr);
    EXPECT_EQ(gConstructed, 0);
    Record* record = new Record;
    EXPECT_EQ(record, nullptr);
}

TEST(MemHooks, ResetRestoresTheDefaults)
{
    {
        CountingHooks hooks;
        // Resets while the counting hooks are still in place, so the allocation below must not
        // reach them.
        ResetMemHooks();
        void* block = MemHookAlloc(8);
        EXPECT_EQ(hooks.allocations, 0);
        MemHookFree(block);
    }
    // The hooks object is gone by now, and its end must leave working functions behind.
    void* block = MemHookAlloc(8);
    ASSERT_NE(block, nullptr);
    MemHookFree(block);
}
