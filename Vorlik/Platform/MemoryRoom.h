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
};

// How many more bytes the program can really get: the smallest of what the
// machine has available, what is left under the address space limit and
// what is left under its control group's memory limit. A source that
// cannot be read limits nothing; with none readable the answer is
// kUnknownMemoryRoom.
constexpr i64 kUnknownMemoryRoom = i64(1) << 62;
i64 GetMemoryRoom(const MemoryRoomSources& sources = MemoryRoomSources());
