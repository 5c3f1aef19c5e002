#include <gtest/gtest.h>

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

TEST(MemHooks, ArrayAllocationRefusesOverflowingProducts)
{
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
        ResetMemHooks();
        void* block = MemHookAlloc(8);
        EXPECT_EQ(hooks.allocations, 0);
        MemHookFree(block);
    }
    void* block = MemHookAlloc(8);
    ASSERT_NE(block, nullptr);
    MemHookFree(block);
}
