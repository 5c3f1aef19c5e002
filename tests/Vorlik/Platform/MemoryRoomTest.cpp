#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Vorlik/Platform/MemoryRoom.h"
#include "support/MemoryCaps.h"
#include "support/TempFolder.h"

namespace {

constexpr i64 kKB = 1024;

// A system made of files: the machine's memory file, the program's status
// and control group files, and the group hierarchy, each written only when
// the case gives it.
struct SystemCase {
    const char* name;
    const char* memInfo;
    const char* status;
    i64 addressLimit;
    const char* cgroup;
    // Files under the hierarchy's root: "path=contents" pairs.
    std::vector<std::pair<std::string, std::string>> groupFiles;
    i64 room;
    // What the kernel tells without the files (below -1: nothing).
    i64 freeMemory = -2;
    i64 freeAddressSpace = -2;
};

MemoryAmount RoomsOf(const SystemCase& c, const TempFolder& folder)
{
    std::string memInfo = c.memInfo ? folder.Write("meminfo", c.memInfo) : folder.Path("no-meminfo");
    std::string status = c.status ? folder.Write("status", c.status) : folder.Path("no-status");
    std::string cgroup = c.cgroup ? folder.Write("cgroup", c.cgroup) : folder.Path("no-cgroup");
    std::string root = folder.MakeFolder("groups");
    for (const auto& [path, contents] : c.groupFiles)
        folder.Write("groups/" + path, contents);
    MemoryRoomSources sources;
    sources.memInfo = memInfo.c_str();
    sources.status = status.c_str();
    sources.cgroup = cgroup.c_str();
    sources.cgroupRoot = root.c_str();
    sources.addressLimit = c.addressLimit;
    sources.freeMemory = c.freeMemory;
    sources.freeAddressSpace = c.freeAddressSpace;
    return GetMemoryRooms(sources);
}

i64 RoomOf(const SystemCase& c, const TempFolder& folder)
{
    const MemoryAmount rooms = RoomsOf(c, folder);
    return std::min(rooms.addressSpace, rooms.memory);
}

}

// What the program can still get is the smallest of what the machine has
// available, what the address space limit leaves over the address space
// held, and what the control group (and each group above it) leaves over
// what it holds. The machine's whole memory (MemTotal) never counts, and a
// source that is missing or says "max" limits nothing.
TEST(MemoryRoom, TheSmallestOfAvailableMemoryAddressSpaceAndGroupLimitWins)
{
    const char* meminfo = "MemTotal:       25000000 kB\nMemFree:         100000 kB\nMemAvailable:   20000000 kB\n";
    const char* status = "Name:\tvelmora\nVmPeak:\t  900000 kB\nVmSize:\t  800000 kB\nVmRSS:\t 300000 kB\n";
    const i64 available = 20000000 * kKB;
    const SystemCase cases[] = {
        { "available memory alone", meminfo, status, -2, nullptr, {}, available },
        { "address space under its limit", meminfo, status, 3000000000, nullptr, {},
            3000000000 - 800000 * kKB },
        { "address space already over its limit", meminfo, status, 700000 * kKB, nullptr, {}, 0 },
        { "an address limit above available memory", meminfo, status, available + 900000 * kKB, nullptr, {},
            available },
        { "a unified group's limit", meminfo, status, -2, "0::/user/app.scope\n",
            { { "user/app.scope/memory.max", "2000000000\n" }, { "user/app.scope/memory.current", "500000000\n" },
                { "user/memory.max", "max\n" }, { "user/memory.current", "900000000\n" } },
            1500000000 },
        { "a group above with less left", meminfo, status, -2, "0::/user/app.scope\n",
            { { "user/app.scope/memory.max", "max\n" }, { "user/app.scope/memory.current", "500000000\n" },
                { "user/memory.max", "1000000000\n" }, { "user/memory.current", "900000000\n" } },
            100000000 },
        { "an older memory hierarchy", meminfo, status, -2, "5:cpu,cpuacct:/x\n4:memory:/box\n",
            { { "memory/box/memory.limit_in_bytes", "1200000000\n" },
                { "memory/box/memory.usage_in_bytes", "200000000\n" } },
            1000000000 },
        { "the older hierarchy without a limit", meminfo, status, -2, "4:memory:/box\n",
            { { "memory/box/memory.limit_in_bytes", "9223372036854771712\n" },
                { "memory/box/memory.usage_in_bytes", "200000000\n" } },
            available },
        { "nothing readable", nullptr, nullptr, -2, nullptr, {}, kUnknownMemoryRoom },
        { "only the address space", nullptr, status, 1000000 * kKB, nullptr, {}, 200000 * kKB },
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // -2: no address space limit (the process's own limit is not read).
        SystemCase shown = c;
        if (shown.addressLimit == -2)
            shown.addressLimit = i64(1) << 62;
        EXPECT_EQ(RoomOf(shown, folder), c.room);
    }
}

// Address space and memory are counted apart: a block takes address space
// whole as it is mapped, memory only as its pages are written, so a limit
// on the one leaves the other's room as it was. A group's clean file cache,
// which the kernel takes back before it would end the program, counts as
// room in it; its dirty and written-back pages do not.
TEST(MemoryRoom, AddressSpaceAndMemoryAreEachTheirOwnRoom)
{
    const char* meminfo = "MemTotal:       25000000 kB\nMemAvailable:   20000000 kB\n";
    const char* status = "Name:\tvelmora\nVmSize:\t  800000 kB\n";
    const i64 available = 20000000 * kKB;
    const std::pair<std::string, std::string> limit { "memory/box/memory.limit_in_bytes", "1200000000\n" };
    const std::pair<std::string, std::string> usage { "memory/box/memory.usage_in_bytes", "1000000000\n" };
    struct Case {
        SystemCase system;
        i64 addressSpace;
    };
    const Case cases[] = {
        { { "an address limit and a group", meminfo, status, 3000000000, "4:memory:/box\n", { limit, usage },
              200000000 },
            3000000000 - 800000 * kKB },
        { { "an address limit below available memory", meminfo, status, 900000 * kKB, nullptr, {}, available },
            100000 * kKB },
        { { "an older group's clean cache", meminfo, status, -2, "4:memory:/box\n",
              { limit, usage,
                  { "memory/box/memory.stat",
                      "cache 500000000\nrss 500000000\ninactive_file 1\ntotal_cache 500000000\n"
                      "total_dirty 50000000\ntotal_writeback 10000000\ntotal_inactive_file 360000000\n" } },
              500000000 },
            kUnknownMemoryRoom },
        { { "a unified group's clean cache", meminfo, status, -2, "0::/app\n",
              { { "app/memory.max", "1200000000\n" }, { "app/memory.current", "1000000000\n" },
                  { "app/memory.stat", "anon 600000000\nfile 400000000\ninactive_file 300000000\n"
                                       "file_dirty 20000000\nfile_writeback 30000000\n" } },
              450000000 },
            kUnknownMemoryRoom },
        { { "a cache all dirty", meminfo, status, -2, "4:memory:/box\n",
              { limit, usage,
                  { "memory/box/memory.stat", "total_dirty 90000000\ntotal_inactive_file 80000000\n" } },
              200000000 },
            kUnknownMemoryRoom },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system.name);
        TempFolder folder;
        SystemCase shown = c.system;
        if (shown.addressLimit == -2)
            shown.addressLimit = i64(1) << 62;
        const MemoryAmount rooms = RoomsOf(shown, folder);
        EXPECT_EQ(rooms.addressSpace, c.addressSpace);
        EXPECT_EQ(rooms.memory, c.system.room);
    }
}

// Without the system's files (a container or a sandbox without them) the
// room is still measured: the memory the kernel counts free, and the
// address space the limit still lets be mapped. Where the files can be
// read they win, and where nothing at all is known nothing is limited.
TEST(MemoryRoom, UnreadableFilesGiveWayToWhatTheKernelStillTells)
{
    const char* meminfo = "MemTotal:       25000000 kB\nMemAvailable:   20000000 kB\n";
    const char* status = "Name:\tvelmora\nVmSize:\t  800000 kB\n";
    struct Case {
        SystemCase system;
        i64 addressSpace;
    };
    const Case cases[] = {
        { { "no memory file", nullptr, status, -2, nullptr, {}, 5000000000, 5000000000, -2 }, kUnknownMemoryRoom },
        { { "no memory file, a group's files", nullptr, status, -2, "4:memory:/box\n",
              { { "memory/box/memory.limit_in_bytes", "1200000000\n" },
                  { "memory/box/memory.usage_in_bytes", "1000000000\n" } },
              200000000, 5000000000, -2 },
            kUnknownMemoryRoom },
        { { "a memory file wins over the kernel's free memory", meminfo, status, -2, nullptr, {}, 20000000 * kKB,
              1000, -2 },
            kUnknownMemoryRoom },
        { { "no status file under a limit", meminfo, nullptr, 3000000000, nullptr, {}, 20000000 * kKB, -2,
              700000000 },
            700000000 },
        { { "no status file, the mappable past the limit", meminfo, nullptr, 600000000, nullptr, {},
              20000000 * kKB, -2, 700000000 },
            600000000 },
        { { "a status file wins over mapping", meminfo, status, 3000000000, nullptr, {}, 20000000 * kKB, -2, 1000 },
            3000000000 - 800000 * kKB },
        { { "no status file and no limit", meminfo, nullptr, -2, nullptr, {}, 20000000 * kKB, -2, 700000000 },
            kUnknownMemoryRoom },
        { { "nothing known at all", nullptr, nullptr, 3000000000, nullptr, {}, kUnknownMemoryRoom, -2, -2 },
            kUnknownMemoryRoom },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system.name);
        TempFolder folder;
        SystemCase shown = c.system;
        if (shown.addressLimit == -2)
            shown.addressLimit = i64(1) << 62;
        const MemoryAmount rooms = RoomsOf(shown, folder);
        EXPECT_EQ(rooms.addressSpace, c.addressSpace);
        EXPECT_EQ(rooms.memory, c.system.room);
    }
}

// The kernel's own answers, asked for real: sysinfo's free memory is some
// memory and no more than the machine has, and under a real address space
// limit of 300 MB over what a copy of the test holds, mapping finds about
// those 300 MB, which the status file, read the usual way, agrees with.
TEST(MemoryRoom, WithoutTheFilesTheKernelIsAsked)
{
    TempFolder folder;
    const std::string none = folder.Path("none");
    MemoryRoomSources sources;
    sources.memInfo = none.c_str();
    sources.status = none.c_str();
    sources.cgroup = none.c_str();
    sources.cgroupRoot = none.c_str();
    const MemoryAmount rooms = GetMemoryRooms(sources);
    MemoryRoomSources system;
    system.cgroup = none.c_str();
    EXPECT_GT(rooms.memory, i64(1) << 20);
    EXPECT_LT(rooms.memory, kUnknownMemoryRoom);

    constexpr i64 kLeft = i64(300) << 20;
    const CappedOutcome outcome = RunCapped(eMemoryCap::kAddressSpace, kLeft, [&] {
        const i64 mapped = GetMemoryRooms(sources).addressSpace;
        const i64 read = GetMemoryRooms(system).addressSpace;
        // What the copy itself took since the cap was set is some megabytes.
        const i64 margin = i64(24) << 20;
        return mapped <= kLeft && mapped > kLeft - margin && std::llabs(mapped - read) < margin ? 0 : 1;
    });
    if (!outcome.capped)
        GTEST_SKIP() << outcome.why;
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 0);
}
