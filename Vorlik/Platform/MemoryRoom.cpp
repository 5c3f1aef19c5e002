#include "Vorlik/Platform/MemoryRoom.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The start of a small system file (its first 4 KB).
bool ReadText(const std::string& path, std::string& text)
{
    FILE* file = fopen(path.c_str(), "r");
    if (!file)
        return false;
    char buffer[4096];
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
            consider(LeftUnder(ByteCount(folder + "/memory.max"), ByteCount(folder + "/memory.current")));
            if (at.empty() || at == "/")
                break;
            size_t slash = at.rfind('/');
            at = slash == 0 || slash == std::string::npos ? "/" : at.substr(0, slash);
        }
    }
    if (GroupPath(sources.cgroup, false, group)) {
        std::string folder = root + "/memory" + (group == "/" ? "" : group);
        consider(LeftUnder(ByteCount(folder + "/memory.limit_in_bytes"), ByteCount(folder + "/memory.usage_in_bytes")));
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

}

i64 GetMemoryRoom(const MemoryRoomSources& sources)
{
    i64 room = kUnknownMemoryRoom;
    for (i64 left : { KilobyteField(sources.memInfo, "MemAvailable:"),
             LeftUnder(AddressLimit(sources), KilobyteField(sources.status, "VmSize:")), GroupRoom(sources) }) {
        if (left >= 0)
            room = std::min(room, left);
    }
    return room;
}
