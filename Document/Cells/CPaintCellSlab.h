#pragma once

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Platform/MemoryRoom.h"

// Room for up to 64 equal slots (the cells of paint cell tiles) in one block
// taken through the allocation hooks. A layer being filled makes its tiles
// with a few large allocations instead of one 160 KB allocation per tile;
// a block of 2 MB or more starts on a 2 MB boundary and is offered for huge
// pages, so filling it takes a page fault per 2 MB instead of one per 4 KB,
// and giving it back unmaps a few large pages instead of many small ones.
//
// Slots are handed out uncleared. A slot given back may be handed out again;
// the block goes back to the hooks when its owner deletes the slab.
//
// While a Reserve lives (an open replacing one painting with another),
// emptied slabs are kept as spares instead of being freed, and new tiles
// take their room first: the new painting reuses the old one's memory
// instead of giving it back to the kernel and having the kernel clear it
// again page by page. The spares are freed when the last Reserve ends.
class CPaintCellSlab {
public:
    VORLIK_HOOKED_ALLOCATION

    class Reserve {
    public:
        Reserve();
        ~Reserve();
        Reserve(const Reserve&) = delete;
        Reserve& operator=(const Reserve&) = delete;
    };

    static constexpr i32 kMaxSlots = 64;

    // A slab of `slots` (1 .. 64) slots of slotBytes each, or null when
    // memory runs out or the size is out of range.
    static CPaintCellSlab* Make(i64 slotBytes, i32 slots);
    ~CPaintCellSlab();
    CPaintCellSlab(const CPaintCellSlab&) = delete;
    CPaintCellSlab& operator=(const CPaintCellSlab&) = delete;

    // A free slot, or null when every slot is in use.
    u8* Take();
    // Gives back a slot this slab handed out; anything else is ignored.
    void Give(u8* slot);
    bool Owns(const u8* slot) const;

    // Deletes an empty slab, or keeps it as a spare while a Reserve lives.
    static void Recycle(CPaintCellSlab* slab);
    // A spare slab (empty), or null.
    static CPaintCellSlab* TakeSpare();
    // How many spares are kept (for tests).
    static i32 CountSpares();

    // Working memory of at least `bytes` for a reader filling tiles (null
    // when memory runs out), and its return. While a Reserve lives the
    // largest block given back is kept for the next reader, so the layers
    // of one open reuse it instead of the kernel clearing fresh pages for
    // each; it is freed with the spares.
    static u8* TakeScratch(i64 bytes, i64* got);
    static void GiveScratch(u8* block, i64 bytes);
    // How many bytes of scratch are kept (for tests).
    static i64 KeptScratch();

    // The bytes a slab of `slots` slots of slotBytes takes from the hooks
    // (0 for sizes Make refuses), and what this one took.
    static i64 BlockBytesFor(i64 slotBytes, i32 slots);
    i64 BlockBytes() const { return BlockBytesFor(slotBytes, slots); }
    // The memory such a slab takes once `used` of its slots have been
    // handed out and written: their pages (whole huge pages in a block
    // that huge pages back), the allocator's header, and under the address
    // checker the shadow of the whole block, which the slab poisons.
    static i64 TouchedBytesFor(i64 slotBytes, i32 slots, i32 used);
    // What making such a slab may take, once it is full: its block's
    // address space as the allocator maps it, and its memory.
    static MemoryAmount NeedFor(i64 slotBytes, i32 slots);

    i32 Slots() const { return slots; }
    i32 SlotsInUse() const { return __builtin_popcountll(used); }
    bool IsFull() const { return SlotsInUse() == slots; }
    bool IsEmpty() const { return used == 0; }

    // The owner's list of its slabs.
    CPaintCellSlab* next { nullptr };

private:
    CPaintCellSlab() = default;
    // The index of the slot that starts at p, or -1.
    i32 SlotIndex(const u8* p) const;

    u8* block { nullptr };
    u8* first { nullptr };
    i64 slotBytes { 0 };
    i64 stride { 0 };
    i32 slots { 0 };
    // Bit i set: slot i is handed out.
    u64 used { 0 };
};
