#include "Vorlik/Platform/Backends/vDialogRoom.h"

#include <sys/mman.h>

namespace {

// A reserve smaller than this is not worth holding.
constexpr size_t kSmallestPart = size_t(1) << 20;

void* g_reserve = nullptr;
size_t g_held = 0;
// What Take asked for; the reserve grows back to it after each dialog.
size_t g_wanted = 0;
int g_lends = 0;

// Address space only: no access, no swap counted, so it costs the machine
// nothing, but it counts against an address space limit like any mapping.
void* MapUnused(size_t bytes)
{
    void* area = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return area == MAP_FAILED ? nullptr : area;
}

void GiveBack()
{
    if (g_reserve)
        munmap(g_reserve, g_held);
    g_reserve = nullptr;
    g_held = 0;
}

void TakeWanted()
{
    GiveBack();
    for (size_t bytes = g_wanted; bytes >= kSmallestPart; bytes /= 2) {
        if (void* area = MapUnused(bytes)) {
            g_reserve = area;
            g_held = bytes;
            return;
        }
    }
}

}

void vDialogRoom::Take(size_t bytes)
{
    g_wanted = bytes;
    TakeWanted();
}

size_t vDialogRoom::Held()
{
    return g_held;
}

void vDialogRoom::Drop()
{
    g_wanted = 0;
    GiveBack();
}

bool vDialogRoom::IsFree(size_t bytes)
{
    void* area = MapUnused(bytes);
    if (!area)
        return false;
    munmap(area, bytes);
    return true;
}

vDialogRoom::Lend::Lend(size_t needed)
{
    if (g_lends++ == 0)
        GiveBack();
    m_room = IsFree(needed);
}

vDialogRoom::Lend::~Lend()
{
    if (--g_lends == 0)
        TakeWanted();
}
