#include "Document/Cells/CPaintRoom.h"

#include <algorithm>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCClock.h"

namespace {

// Paint is made on the main thread only, so no lock is needed.
const MemoryRoomSources* gSources = nullptr;
MemoryAmount gGrant {};
u64 gLookedAt = 0;
// When the last look refused (0: it granted).
u64 gRefusedAt = 0;
bool gShort = false;
bool gTold = false;

u64 Now()
{
    return GetClock()->GetMicroseconds();
}

// What a look at the room grants of one kind: what lies above the reserve,
// at most the grant (or the block asked for, when that is larger).
i64 Granted(i64 room, i64 need)
{
    if (room >= kUnknownMemoryRoom)
        return std::max(CPaintRoom::kGrantBytes, need);
    return std::clamp<i64>(room - CPaintRoom::kReserveBytes, 0, std::max(CPaintRoom::kGrantBytes, need));
}

bool Fits(const MemoryAmount& need)
{
    return need.FitsIn(gGrant);
}

void Spend(const MemoryAmount& need)
{
    gGrant -= need;
}

}

MemoryAmount CPaintRoom::Room()
{
    return gSources ? GetMemoryRooms(*gSources) : GetMemoryRooms();
}

void CPaintRoom::SetSources(const MemoryRoomSources* sources)
{
    gSources = sources;
    ForgetGrant();
}

bool CPaintRoom::MayTake(const MemoryAmount& need)
{
    const u64 now = Now();
    if (Fits(need) && now - gLookedAt <= kGrantMicroseconds) {
        Spend(need);
        return true;
    }
    // Short of room, a layer asks again at every tile it makes: the room
    // is looked at again only a while after a look refused.
    if (gRefusedAt != 0 && now - gRefusedAt < kShortLookMicroseconds) {
        NoteRefused();
        return false;
    }
    MemoryAmount room = Room();
    gGrant = MemoryAmount { Granted(room.addressSpace, need.addressSpace), Granted(room.memory, need.memory) };
    // What the allocator holds freed counts as taken until it goes back.
    if (!Fits(need)) {
        MemHookGiveBack();
        room = Room();
        gGrant = MemoryAmount { Granted(room.addressSpace, need.addressSpace), Granted(room.memory, need.memory) };
    }
    gLookedAt = now;
    gRefusedAt = 0;
    if (!Fits(need)) {
        gRefusedAt = std::max<u64>(now, 1);
        NoteRefused();
        return false;
    }
    Spend(need);
    return true;
}

void CPaintRoom::ForgetGrant()
{
    gGrant = MemoryAmount {};
    gRefusedAt = 0;
}

void CPaintRoom::NoteRefused()
{
    gShort = true;
}

void CPaintRoom::NoteMade()
{
    gShort = false;
    gTold = false;
}

bool CPaintRoom::TakeTelling()
{
    if (!gShort || gTold)
        return false;
    gTold = true;
    return true;
}
