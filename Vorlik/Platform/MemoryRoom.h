#pragma once

#include "Vorlik/Core/Types.h"

// Where the memory the program may still take is read from. The defaults
// are the running system's files; tests point them at files of their own.
struct MemoryRoomSources {
    // Whose "MemAvailable:" line says what the machine can give.
    const char* memInfo { "/proc/meminfo" };
    // Whose "VmSize:" line says how much address space the program holds.
    const char* status { "/proc/self/status" };
    // Whose lines say which control group the program is in.
    const char* cgroup { "/proc/self/cgroup" };
    // Where the control group hierarchies are mounted.
    const char* cgroupRoot { "/sys/fs/cgroup" };
    // The address space limit in bytes; -1 reads the process's own.
    i64 addressLimit { -1 };
    // Where the files above cannot be read (a container or sandbox without
    // them), what is still known another way. What the machine has free
    // when its memory file is unreadable: -1 asks the kernel (sysinfo),
    // below -1 knows nothing.
    i64 freeMemory { -1 };
    // What address space can still be mapped under the limit when the
    // status file is unreadable: -1 finds out by mapping (without access,
    // so it costs nothing), below -1 knows nothing.
    i64 freeAddressSpace { -1 };
};

// A program runs short of two things, counted apart: address space, which
// every block takes whole as it is mapped, touched or not (what an address
// space limit such as `prlimit --as` holds), and memory, which only the
// pages written take (what the machine has available, what a control
// group's limit leaves). A block of 12 MB whose first megabyte alone is
// written takes 12 MB of the one and 1 MB of the other: a task measured
// against both compares each of its needs with the room of its own kind.
struct MemoryAmount {
    i64 addressSpace { 0 };
    i64 memory { 0 };

    MemoryAmount& operator+=(const MemoryAmount& other)
    {
        addressSpace += other.addressSpace;
        memory += other.memory;
        return *this;
    }
    MemoryAmount& operator-=(const MemoryAmount& other)
    {
        addressSpace -= other.addressSpace;
        memory -= other.memory;
        return *this;
    }
    friend MemoryAmount operator+(MemoryAmount a, const MemoryAmount& b) { return a += b; }
    friend MemoryAmount operator-(MemoryAmount a, const MemoryAmount& b) { return a -= b; }
    // A need fits a room when each kind fits the room of its own kind.
    bool FitsIn(const MemoryAmount& room) const { return addressSpace <= room.addressSpace && memory <= room.memory; }
};

// How many more bytes the program can really get of each kind: address
// space, what is left under its limit; memory, the smaller of what the
// machine has available and what is left under the control group's memory
// limit (and those of the groups above it), its clean page cache that the
// kernel would give back first counted as left. A file that cannot be read
// gives way to what the kernel still tells without it: the free memory and
// buffers sysinfo() counts, and what the address space limit lets be
// mapped; a kind with nothing known at all is kUnknownMemoryRoom.
constexpr i64 kUnknownMemoryRoom = i64(1) << 62;
MemoryAmount GetMemoryRooms(const MemoryRoomSources& sources = MemoryRoomSources());
// The smaller of the two: what any block can still have, touched or not.
i64 GetMemoryRoom(const MemoryRoomSources& sources = MemoryRoomSources());
