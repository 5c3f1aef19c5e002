#pragma once

#include <string>

#include "Document/Canvas/CCanvas.h"
#include "Vorlik/Platform/MemoryRoom.h"
#include "support/TempFolder.h"

// A machine that has `available` bytes to give, as its memory file says,
// and no limit of address space or control group the program could see:
// what the canvas measures new paint against while it lives.
class AvailableMemory {
public:
    AvailableMemory(const TempFolder& folder, i64 available)
        : path(folder.Write("meminfo", "MemTotal:       99999999 kB\nMemFree:        1 kB\nMemAvailable:   "
                    + std::to_string(available / 1024) + " kB\n"))
    {
        sources.memInfo = path.c_str();
        sources.status = "/nonexistent/status";
        sources.cgroup = "/nonexistent/cgroup";
        CCanvas::SetMemoryRoomSources(&sources);
    }
    ~AvailableMemory() { CCanvas::SetMemoryRoomSources(nullptr); }
    AvailableMemory(const AvailableMemory&) = delete;
    AvailableMemory& operator=(const AvailableMemory&) = delete;

private:
    std::string path;
    MemoryRoomSources sources;
};
