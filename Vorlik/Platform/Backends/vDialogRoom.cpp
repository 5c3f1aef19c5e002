#include "Vorlik/Platform/Backends/vDialogRoom.h"

#include <glib.h>
#include <sys/mman.h>

namespace {

// A reserve smaller than this is not worth holding.
constexpr size_t kSmallestPart = size_t(1) << 20;

// The reserve: one block, and those it grew back by.
struct Block {
    void* area;
    size_t bytes;
};
constexpr int kMostBlocks = 8;
Block g_blocks[kMostBlocks] {};
int g_blockCount = 0;
size_t g_held = 0;
// What Take asked for; the reserve grows back to it after each dialog.
size_t g_wanted = 0;
int g_lends = 0;
// The main loop's source that grows a short reserve back (0: none).
guint g_growing = 0;

// Address space only: no access, no swap counted, so it costs the machine
// nothing, but it counts against an address space limit like any mapping.
void* MapUnused(size_t bytes)
{
    void* area = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return area == MAP_FAILED ? nullptr : area;
}

void GiveBack()
{
    for (int i = 0; i < g_blockCount; ++i)
        munmap(g_blocks[i].area, g_blocks[i].bytes);
    g_blockCount = 0;
    g_held = 0;
}

// Adds the largest block of `bytes` or a half, quarter… of it that is free
// to the reserve; false when none is.
bool AddBlock(size_t bytes)
{
    if (g_blockCount == kMostBlocks)
        return false;
    for (; bytes >= kSmallestPart; bytes /= 2) {
        if (void* area = MapUnused(bytes)) {
            g_blocks[g_blockCount++] = Block { area, bytes };
            g_held += bytes;
            return true;
        }
    }
    return false;
}

// Looked at once a second: cheap (a few mappings tried), and only while
// the reserve is short.
constexpr guint kGrowBackSeconds = 1;

gboolean GrowBackTick(gpointer)
{
    if (vDialogRoom::TakeBack()) {
        g_growing = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void GrowBackLater()
{
    if (g_held < g_wanted && !g_growing)
        g_growing = g_timeout_add_seconds(kGrowBackSeconds, GrowBackTick, nullptr);
}

void TakeWanted()
{
    GiveBack();
    AddBlock(g_wanted);
    GrowBackLater();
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
    if (g_growing)
        g_source_remove(g_growing);
    g_growing = 0;
}

bool vDialogRoom::TakeBack()
{
    if (g_lends > 0)
        return g_held >= g_wanted;
    // Grown by a block beside what it holds, never given up and taken
    // again: another thread could take the room in between. Only the whole
    // rest is taken, and only with the margin free: scraps taken as they
    // are freed would starve the command that freed them.
    const size_t rest = g_held < g_wanted ? g_wanted - g_held : 0;
    if (rest > 0 && IsFree(rest + kGrowBackMargin)) {
        if (void* area = MapUnused(rest)) {
            if (g_blockCount < kMostBlocks) {
                g_blocks[g_blockCount++] = Block { area, rest };
                g_held += rest;
            } else {
                munmap(area, rest);
            }
        }
    }
    return g_held >= g_wanted;
}

bool vDialogRoom::IsGrowingBack()
{
    return g_growing != 0;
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
