#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Platform/MemoryRoom.h"

// What new paint may still take of the memory the program can really get.
// A stroke makes tiles, and room in its undo record, as it goes; short of
// memory an allocation is refused, or, under a memory control group, none
// is: the kernel ends the program once a page is written past the group's
// limit. So before paint takes a large block (a slab of tiles, a larger
// undo record buffer) it asks here, and is refused where the block would
// leave less than a reserve of either kind of room: enough for the program
// to tell the painter, show the painting and save it.
//
// Reading the room takes tens of microseconds (several system files), so
// one look grants up to kGrantBytes of each kind, which later asks spend
// without looking again until it is used up or a second old. A look that
// refuses stands a tenth of a second: a layer short of a slab asks at every
// tile, and the look would cost more than the tile.
//
// A refusal here or by the allocator starts a spell of running short, which
// ends once a stroke is painted whole again: the painter is told once a
// spell, not at every stroke in a row that meets it.
class CPaintRoom {
public:
    // As much as the program keeps back from an open: what it takes to
    // put a stroke back, show the painting and save it.
    static constexpr i64 kReserveBytes = i64(64) << 20;
    static constexpr i64 kGrantBytes = i64(32) << 20;
    static constexpr u64 kGrantMicroseconds = 1000000;
    // How long a look that refused stands before the next.
    static constexpr u64 kShortLookMicroseconds = 100000;

    // How much the program can get of each kind now (see GetMemoryRooms).
    static MemoryAmount Room();
    // Where the room is read from; null: the running system. The grant is
    // forgotten.
    static void SetSources(const MemoryRoomSources* sources);

    // Whether a block needing `need` may be taken now; spent from the grant
    // when it may. A refusal starts a spell of running short.
    static bool MayTake(const MemoryAmount& need);

    // The allocator refused memory for paint that was granted here.
    static void NoteRefused();
    // A stroke was painted whole: a spell of running short is over.
    static void NoteMade();
    // True the first time it is asked in a spell of running short: the
    // asker tells the painter, and no one after it until the next spell.
    static bool TakeTelling();

private:
    // The next ask looks at the room again.
    static void ForgetGrant();
};
