/*
 * Weighs the bytes a print of a given size takes against the room read at that moment, and reads
 * the room again after the allocator has given back what it can.
 */
#include "Vorlik/Platform/vPrintRoom.h"

#include "Vorlik/Core/MemHooks.h"

namespace {

const MemoryRoomSources* gSources = nullptr;

MemoryAmount Room()
{
    return gSources ? GetMemoryRooms(*gSources) : GetMemoryRooms();
}

bool KindFits(i64 room, i64 need)
{
    // A room at or above the unknown mark passes any need; a known one must hold the need on top
    // of the reserve.
    return room >= kUnknownMemoryRoom || room - vPrintRoom::kReserveBytes >= need;
}

bool RoomFits(const MemoryAmount& room, const MemoryAmount& need)
{
    return KindFits(room.addressSpace, need.addressSpace) && KindFits(room.memory, need.memory);
}

}

MemoryAmount vPrintRoom::Need(i32 width, i32 height)
{
    if (width <= 0 || height <= 0)
        return MemoryAmount { kJobBytes, kJobBytes };
    // 1000 × 1000 pixels take 14,000,000 bytes plus 16,777,216 for the job.
    const i64 bytes = i64(width) * i64(height) * (kPictureBytesPerPixel + kSurfaceBytesPerPixel) + kJobBytes;
    return MemoryAmount { bytes, bytes };
}

bool vPrintRoom::Fits(i32 width, i32 height)
{
    const MemoryAmount need = Need(width, height);
    if (RoomFits(Room(), need))
        return true;
    // What the allocator holds freed counts as taken until it goes back.
    MemHookGiveBack();
    return RoomFits(Room(), need);
}

void vPrintRoom::SetSources(const MemoryRoomSources* sources)
{
    gSources = sources;
}
