/*
 * Cuts one hooked allocation into equal slots and tracks them in a 64-bit mask, where Take sets
 * the lowest free bit and Give clears it. Make rounds each slot up to a stride and places the
 * first slot on an aligned address inside the block; the sizing functions and the destructor
 * repeat that arithmetic, so a change to stride or slack has to reach them all. Emptied slabs and
 * one scratch block wait in file-level state while a Reserve is open, and the end of the last
 * Reserve frees both.
 */
#include "Document/Cells/CPaintCellSlab.h"

#include <algorithm>
#include <cstdint>

#include "Vorlik/Core/MemHooks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SLAB_POISON(p, n) ((void)(p), (void)(n))
#define SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr u64 kHugePage = kHugePageBytes;
// Has to stay a power of two, because the stride is rounded by masking with kSlotAlign - 1.
constexpr i64 kSlotAlign = 64;
constexpr i64 kPage = 4096;
#if defined(__SANITIZE_ADDRESS__)
// Under the address checker a poisoned gap follows every slot, so a walk
// that runs off one tile is caught as it was when each tile had a block of
// its own.
constexpr i64 kGapBytes = 64;
#else
constexpr i64 kGapBytes = 0;
#endif

// The spares and how many Reserves are open. Maps live on the main thread
// only, so no lock is needed.
CPaintCellSlab* gSpares = nullptr;
// A count rather than a flag, so Reserves may overlap and only the end of the last one frees what
// is kept.
i32 gReserves = 0;
u8* gScratch = nullptr;
i64 gScratchBytes = 0;

}

i64 CPaintCellSlab::BlockBytesFor(i64 slotBytes, i32 slots)
{
    // These limits also keep stride * slots far below the 64-bit range.
    if (slotBytes < 1 || slotBytes > INT32_MAX || slots < 1 || slots > kMaxSlots)
        return 0;
    // Without a gap, 100 bytes become a stride of 128. 64 slots of 163840 bytes need no rounding
    // and make 10485760 bytes, to which the 2 MB of slack for alignment is added.
    i64 stride = (slotBytes + kGapBytes + kSlotAlign - 1) & ~(kSlotAlign - 1);
    u64 bytes = u64(stride) * u64(slots);
    return i64(bytes + (bytes >= kHugePage ? kHugePage : u64(kSlotAlign)));
}

i64 CPaintCellSlab::TouchedBytesFor(i64 slotBytes, i32 slots, i32 used)
{
    const i64 block = BlockBytesFor(slotBytes, slots);
    if (block == 0 || used < 1)
        return 0;
    auto roundUp = [](i64 bytes, i64 unit) { return (bytes + unit - 1) / unit * unit; };
    const i64 stride = (slotBytes + kGapBytes + kSlotAlign - 1) & ~(kSlotAlign - 1);
    // One used slot of 163840 bytes counts as a whole 2 MB in a slab of 64, but as 41 pages of 4
    // KB in a slab of 10, where the 64 bytes of slack spill into one more page.
    const i64 written = stride * std::min(used, slots);
    // A large block's slots start on a huge page, which the first write to
    // any of its bytes may bring in whole.
    i64 touched = stride * slots >= i64(kHugePage) ? roundUp(written, i64(kHugePage)) : roundUp(written + kSlotAlign, kPage);
    touched += kPage;
#if defined(__SANITIZE_ADDRESS__)
    // The checker keeps one shadow byte for every eight bytes of memory.
    touched += roundUp(block / 8, kPage);
#endif
    return touched;
}

MemoryAmount CPaintCellSlab::NeedFor(i64 slotBytes, i32 slots)
{
    const i64 block = BlockBytesFor(slotBytes, slots);
    if (block == 0)
        return MemoryAmount {};
    return MemoryAmount { i64(MemHookFootprint(size_t(block))), TouchedBytesFor(slotBytes, slots, slots) };
}

CPaintCellSlab* CPaintCellSlab::Make(i64 slotBytes, i32 slots)
{
    if (slotBytes < 1 || slotBytes > INT32_MAX || slots < 1 || slots > kMaxSlots)
        return nullptr;
    i64 stride = (slotBytes + kGapBytes + kSlotAlign - 1) & ~(kSlotAlign - 1);
    u64 bytes = u64(stride) * u64(slots);
    // A block worth backing with huge pages is placed on their boundary;
    // the slack before it is never touched.
    bool huge = bytes >= kHugePage;
    u64 slack = huge ? kHugePage : u64(kSlotAlign);
    CPaintCellSlab* slab = new CPaintCellSlab;
    if (!slab)
        return nullptr;
    slab->block = static_cast<u8*>(MemHookAlloc(size_t(bytes + slack)));
    if (!slab->block) {
        // block is still null here, so the destructor returns before it unpoisons or frees
        // anything.
        delete slab;
        return nullptr;
    }
    u64 align = huge ? kHugePage : u64(kSlotAlign);
    // Rounds up to the boundary: with 64, an address ending in 0x10 moves to 0x40. The slack
    // covers the bytes skipped, so the last slot still ends inside the block.
    slab->first = reinterpret_cast<u8*>((uintptr_t(slab->block) + align - 1) & ~uintptr_t(align - 1));
    slab->slotBytes = slotBytes;
    slab->stride = stride;
    slab->slots = slots;
    if (huge)
        AdviseHugePages(slab->first, size_t(bytes));
    SLAB_POISON(slab->block, bytes + slack);
    return slab;
}

CPaintCellSlab::~CPaintCellSlab()
{
    if (!block)
        return;
    u64 bytes = u64(stride) * u64(slots);
    // Must cover the same length that Make poisoned, and come before the free, so the memory goes
    // back unmarked.
    SLAB_UNPOISON(block, bytes + (bytes >= kHugePage ? kHugePage : u64(kSlotAlign)));
    MemHookFree(block);
}

i32 CPaintCellSlab::SlotIndex(const u8* p) const
{
    // Checked before the subtraction, which would wrap to a huge unsigned offset for a pointer
    // below first.
    if (!p || p < first)
        return -1;
    u64 offset = u64(p - first);
    if (offset % u64(stride) != 0 || offset / u64(stride) >= u64(slots))
        return -1;
    return i32(offset / u64(stride));
}

bool CPaintCellSlab::Owns(const u8* slot) const
{
    return SlotIndex(slot) >= 0;
}

u8* CPaintCellSlab::Take()
{
    // Shifting a 64-bit one by 64 is undefined, so a full-size slab gets its mask directly. With 3
    // slots and used = 101 in binary, the free mask is 010 and slot 1 is taken.
    u64 freeSlots = ~used & (slots == 64 ? ~u64(0) : (u64(1) << slots) - 1);
    if (freeSlots == 0)
        return nullptr;
    i32 index = __builtin_ctzll(freeSlots);
    used |= u64(1) << index;
    u8* slot = first + i64(index) * stride;
    SLAB_UNPOISON(slot, slotBytes);
    return slot;
}

void CPaintCellSlab::Give(u8* slot)
{
    i32 index = SlotIndex(slot);
    // A second Give of the same slot finds its bit clear and changes nothing.
    if (index < 0 || !(used & (u64(1) << index)))
        return;
    used &= ~(u64(1) << index);
    SLAB_POISON(slot, slotBytes);
}

CPaintCellSlab::Reserve::Reserve()
{
    ++gReserves;
}

CPaintCellSlab::Reserve::~Reserve()
{
    if (--gReserves > 0)
        return;
    while (gSpares) {
        CPaintCellSlab* slab = gSpares;
        gSpares = slab->next;
        delete slab;
    }
    if (gScratch)
        MemHookFree(gScratch);
    gScratch = nullptr;
    gScratchBytes = 0;
}

u8* CPaintCellSlab::TakeScratch(i64 bytes, i64* got)
{
    *got = 0;
    if (bytes < 1 || u64(bytes) > SIZE_MAX / 2)
        return nullptr;
    if (gScratch && gScratchBytes >= bytes) {
        u8* block = gScratch;
        *got = gScratchBytes;
        // The block now belongs to the caller, who learns its full size through got and needs that
        // size for GiveScratch.
        gScratch = nullptr;
        gScratchBytes = 0;
        return block;
    }
    u8* block = static_cast<u8*>(MemHookAlloc(size_t(bytes)));
    if (block)
        *got = bytes;
    return block;
}

void CPaintCellSlab::GiveScratch(u8* block, i64 bytes)
{
    if (!block)
        return;
    if (gReserves <= 0 || bytes <= gScratchBytes) {
        MemHookFree(block);
        return;
    }
    if (gScratch)
        MemHookFree(gScratch);
    gScratch = block;
    gScratchBytes = bytes;
}

i64 CPaintCellSlab::KeptScratch()
{
    return gScratchBytes;
}

void CPaintCellSlab::Recycle(CPaintCellSlab* slab)
{
    if (!slab)
        return;
    // A slab with slots still handed out is deleted even under a Reserve, so pointers into it end
    // here.
    if (gReserves <= 0 || !slab->IsEmpty()) {
        delete slab;
        return;
    }
    // Spares are chained through the same next as the owner's list, so the owner has to unlink the
    // slab before recycling it.
    slab->next = gSpares;
    gSpares = slab;
}

CPaintCellSlab* CPaintCellSlab::TakeSpare()
{
    CPaintCellSlab* slab = gSpares;
    if (slab) {
        gSpares = slab->next;
        slab->next = nullptr;
    }
    return slab;
}

i32 CPaintCellSlab::CountSpares()
{
    i32 n = 0;
    for (const CPaintCellSlab* s = gSpares; s; s = s->next)
        ++n;
    return n;
}
