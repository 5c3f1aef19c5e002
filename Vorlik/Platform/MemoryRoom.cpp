#include "Vorlik/Platform/MemoryRoom.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The start of a small system file (its first 8 KB: a group's statistics
// run to some 2 KB).
bool ReadText(const std::string& path, std::string& text)
{
    FILE* file = fopen(path.c_str(), "r");
    if (!file)
        return false;
    char buffer[8192];
    size_t got = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    buffer[got] = '\0';
    text = buffer;
    return got > 0;
}

// The number after "name" on its line, in kilobytes as the kernel writes
// these files; -1 when there is no such line.
i64 KilobyteField(const char* path, const char* name)
{
    std::string text;
    if (!ReadText(path, text))
        return -1;
    size_t at = text.find(name);
    if (at == std::string::npos || (at > 0 && text[at - 1] != '\n'))
        return -1;
    const char* digits = text.c_str() + at + strlen(name);
    char* end = nullptr;
    long long value = strtoll(digits, &end, 10);
    if (end == digits || value < 0)
        return -1;
    return i64(value) * 1024;
}

// A control group file holding one number of bytes; "max" and anything
// unreadable are -1 (no limit).
i64 ByteCount(const std::string& path)
{
    std::string text;
    if (!ReadText(path, text))
        return -1;
    char* end = nullptr;
    long long value = strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || value < 0)
        return -1;
    return i64(value);
}

// What is left under a limit, or -1 when there is none. A limit above the
// machine's whole address range (the kernel's "no limit" for the older
// hierarchy) limits nothing.
i64 LeftUnder(i64 limit, i64 used)
{
    if (limit < 0 || used < 0 || limit >= (i64(1) << 60))
        return -1;
    return std::max<i64>(0, limit - used);
}

// The number after "name " on a line of a group's statistics, which count
// in bytes; 0 when there is no such line.
i64 StatField(const std::string& text, const char* name)
{
    const std::string key = std::string(name) + " ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        if (at > 0 && text[at - 1] != '\n')
            continue;
        long long value = strtoll(text.c_str() + at + key.size(), nullptr, 10);
        return value > 0 ? i64(value) : 0;
    }
    return 0;
}

// The group's page cache the kernel takes back before it would end a
// program for want of memory: file pages not in use lately, less those it
// must first write out. The group's usage counts them, yet they are room.
i64 CleanCache(const std::string& statPath, bool unified)
{
    std::string text;
    if (!ReadText(statPath, text))
        return 0;
    const i64 inactive = StatField(text, unified ? "inactive_file" : "total_inactive_file");
    const i64 dirty = StatField(text, unified ? "file_dirty" : "total_dirty");
    const i64 writeback = StatField(text, unified ? "file_writeback" : "total_writeback");
    return std::max<i64>(0, inactive - dirty - writeback);
}

// What is left under a group's limit, its clean cache counted as left.
i64 LeftInGroup(const std::string& folder, const char* limit, const char* usage, bool unified)
{
    const i64 left = LeftUnder(ByteCount(folder + limit), ByteCount(folder + usage));
    return left < 0 ? left : left + CleanCache(folder + "/memory.stat", unified);
}

// The program's group in the unified hierarchy ("0::/path"), or in the
// older memory hierarchy ("N:...memory...:/path").
bool GroupPath(const char* cgroupFile, bool unified, std::string& group)
{
    std::string text;
    if (!ReadText(cgroupFile, text))
        return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        std::string controllers = line.substr(first + 1, second - first - 1);
        bool match = unified ? line.compare(0, first, "0") == 0 && controllers.empty()
                             : ("," + controllers + ",").find(",memory,") != std::string::npos;
        if (match) {
            group = line.substr(second + 1);
            return true;
        }
    }
    return false;
}

// What the control group lets the program still take: the group's own
// limit and those of the groups above it, each less what it holds.
i64 GroupRoom(const MemoryRoomSources& sources)
{
    i64 room = -1;
    auto consider = [&room](i64 left) {
        if (left >= 0)
            room = room < 0 ? left : std::min(room, left);
    };
    std::string root = sources.cgroupRoot;
    std::string group;
    if (GroupPath(sources.cgroup, true, group)) {
        for (std::string at = group;;) {
            std::string folder = root + (at == "/" ? "" : at);
            consider(LeftInGroup(folder, "/memory.max", "/memory.current", true));
            if (at.empty() || at == "/")
                break;
            size_t slash = at.rfind('/');
            at = slash == 0 || slash == std::string::npos ? "/" : at.substr(0, slash);
        }
    }
    if (GroupPath(sources.cgroup, false, group)) {
        std::string folder = root + "/memory" + (group == "/" ? "" : group);
        consider(LeftInGroup(folder, "/memory.limit_in_bytes", "/memory.usage_in_bytes", false));
    }
    return room;
}

i64 AddressLimit(const MemoryRoomSources& sources)
{
    if (sources.addressLimit >= 0)
        return sources.addressLimit;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return i64(std::min<rlim_t>(limit.rlim_cur, rlim_t(INT64_MAX)));
}

// What the machine has free and in buffers, as the kernel tells it
// without its files: less than MemAvailable (its page cache is not
// counted), so a measure on it refuses early rather than late.
i64 FreeMemory(const MemoryRoomSources& sources)
{
    if (sources.freeMemory != -1)
        return sources.freeMemory;
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return -1;
    const i64 unit = info.mem_unit ? i64(info.mem_unit) : 1;
    return (i64(info.freeram) + i64(info.bufferram)) * unit;
}

bool CanMap(i64 bytes)
{
    void* area = mmap(nullptr, size_t(bytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        return false;
    munmap(area, size_t(bytes));
    return true;
}

// The largest block that can still be mapped under the address space
// limit, to the megabyte; -1 without a limit. The limit counts the
// address space held whole, wherever it lies, so the largest block is
// what is left.
i64 MappableUnder(i64 limit)
{
    constexpr i64 kStep = i64(1) << 20;
    if (limit < 0)
        return -1;
    i64 low = 0;
    i64 high = limit / kStep + 1;
    while (high - low > 1) {
        const i64 middle = low + (high - low) / 2;
        (CanMap(middle * kStep) ? low : high) = middle;
    }
    return low * kStep;
}

i64 AddressRoom(const MemoryRoomSources& sources)
{
    const i64 limit = AddressLimit(sources);
    const i64 held = KilobyteField(sources.status, "VmSize:");
    if (held >= 0 || limit < 0 || limit >= (i64(1) << 60))
        return LeftUnder(limit, held);
    if (sources.freeAddressSpace != -1)
        return sources.freeAddressSpace < 0 ? -1 : std::min(sources.freeAddressSpace, limit);
    return MappableUnder(limit);
}

}

MemoryAmount GetMemoryRooms(const MemoryRoomSources& sources)
{
    MemoryAmount room { kUnknownMemoryRoom, kUnknownMemoryRoom };
    const i64 address = AddressRoom(sources);
    if (address >= 0)
        room.addressSpace = std::min(room.addressSpace, address);
    i64 available = KilobyteField(sources.memInfo, "MemAvailable:");
    if (available < 0)
        available = FreeMemory(sources);
    for (i64 left : { available, GroupRoom(sources) }) {
        if (left >= 0)
            room.memory = std::min(room.memory, left);
    }
    return room;
}

i64 GetMemoryRoom(const MemoryRoomSources& sources)
{
    const MemoryAmount room = GetMemoryRooms(sources);
    return std::min(room.addressSpace, room.memory);
}
