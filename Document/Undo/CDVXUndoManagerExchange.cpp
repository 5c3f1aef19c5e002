// Undo and redo of a paint record: its blocks exchanged with the layer's
// cells and written back, a step at a time through one small stretch of
// the record buffer. That stretch stays mapped and in the processor's cache
// from one step and one undo to the next, so even the first undo of a
// whole-layer change touches no fresh memory; a record of 120 MB read whole
// into fresh memory cost more in page faults than its exchange did.
#include <algorithm>
#include <cstring>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Vorlik/Core/CRegion.h"

namespace {

constexpr i64 kCellBytes = 10;

// Every byte zero: a stored cell, or a block of them, that needs no tile.
bool BytesAreZero(const u8* bytes, size_t count)
{
    return count == 0 || (bytes[0] == 0 && memcmp(bytes, bytes + 1, count - 1) == 0);
}

// Exchanges two stretches in one pass, a vector's width at a time: half the
// memory traffic of three copies through a held row.
void SwapBytes(u8* a, u8* b, size_t bytes)
{
    constexpr size_t kStep = 32;
    size_t i = 0;
    for (; i + kStep <= bytes; i += kStep) {
        u8 x[kStep], y[kStep];
        memcpy(x, a + i, kStep);
        memcpy(y, b + i, kStep);
        memcpy(a + i, y, kStep);
        memcpy(b + i, x, kStep);
    }
    for (; i < bytes; ++i) {
        u8 x = a[i];
        a[i] = b[i];
        b[i] = x;
    }
}

// A block's rows lie a tile row apart, too short a stretch each for the
// processor to foresee: it is asked for them all at once, and for the same
// rows' next stretch, the block to the right, which a record of a large
// change most often swaps next.
void AskForCells(const u8* row, size_t bytes, i32 rows)
{
    constexpr size_t kLine = 64;
    for (i32 y = 0; y < rows; ++y, row += CPaintCellMap::kTileRowBytes)
        for (size_t at = 0; at < 2 * bytes; at += kLine)
            __builtin_prefetch(row + at, 1);
}

// Whether every cell of the row that a stored cell with paint goes to can
// be had: a tile is made for it now, so the swap that follows cannot stop
// half way.
bool ReachCellsOneByOne(CPaintCellNav* cells, i32 left, i32 y, i32 width, const u8* stored)
{
    cells->MoveTo(left - cells->rect.left, y - cells->rect.top);
    for (i32 x = 0; x < width; ++x, stored += kCellBytes) {
        const bool empty = BytesAreZero(stored, kCellBytes);
        if (!cells->NextCell(empty) && !empty)
            return false;
    }
    return true;
}

void SwapCellsOneByOne(CPaintCellNav* cells, i32 left, i32 y, i32 width, u8* stored)
{
    cells->MoveTo(left - cells->rect.left, y - cells->rect.top);
    for (i32 x = 0; x < width; ++x, stored += kCellBytes) {
        u8* c = reinterpret_cast<u8*>(cells->NextCell(BytesAreZero(stored, kCellBytes)));
        if (!c)
            continue;
        SwapBytes(c, stored, kCellBytes);
    }
}

}

// Neighbouring blocks of a row are joined before they reach the region,
// which merges each rectangle it is given.
void CDVXUndoManager::CExchangeArea::Add(const CIntRect& rect)
{
    if (rect.IsEmpty())
        return;
    if (bounds.IsEmpty())
        bounds = rect;
    else
        bounds.Union(rect);
    if (!run.IsEmpty() && rect.top == run.top && rect.bottom == run.bottom && rect.left == run.right) {
        run.right = rect.right;
        return;
    }
    if (!run.IsEmpty() && region.AddRect(run) != eSuccess)
        incomplete = true;
    run = rect;
}

void CDVXUndoManager::CExchangeArea::Finish()
{
    if (!run.IsEmpty() && region.AddRect(run) != eSuccess)
        incomplete = true;
    run = CIntRect();
    // A region that memory could not hold whole is shown whole by its
    // bounds: the window must not keep a stale part.
    if (incomplete) {
        region.Clear();
        region.AddRect(bounds);
    }
}

bool CDVXUndoManager::SwapBlock(u8* block, CIntRect& rect, CPaintCellNav* cells)
{
    u32 coordinates[2];
    memcpy(coordinates, block, sizeof coordinates);
    rect = CIntRect();
    if (!cells || coordinates[0] >= u32(blocksAcross) || coordinates[1] >= u32(blocksDown))
        return true;
    CIntRect area = BlockRect(coordinates[0], coordinates[1]);
    if (!area.Intersect(cells->rect))
        return true;
    u8* stored = block + 8;
    i32 width = area.Width();
    size_t bytes = size_t(width) * kCellBytes;
    // An empty stored block needs no tile; a missing tile already reads as
    // those empty cells. The block lies in one tile, its rows a tile row
    // apart, so the tile is looked up once.
    bool empty = BytesAreZero(stored, bytes * size_t(area.Height()));
    cells->MoveTo(area.left - cells->rect.left, area.top - cells->rect.top);
    i32 got = 0;
    u8* row = reinterpret_cast<u8*>(cells->NextRun(width, &got, empty));
    bool whole = true;
    if (got != width) {
        for (i32 y = area.top; y < area.bottom && whole; ++y)
            whole = ReachCellsOneByOne(cells, area.left, y, width, stored + size_t(y - area.top) * bytes);
        for (i32 y = area.top; y < area.bottom && whole; ++y, stored += bytes)
            SwapCellsOneByOne(cells, area.left, y, width, stored);
    } else if (row) {
        AskForCells(row, bytes, area.Height());
        for (i32 y = area.top; y < area.bottom; ++y, stored += bytes, row += CPaintCellMap::kTileRowBytes)
            SwapBytes(row, stored, bytes);
    } else {
        // Paint to put back and no tile to put it in.
        whole = empty;
    }
    cells->Unlock();
    if (whole)
        rect = area;
    return whole;
}

i64 CDVXUndoManager::ExchangeStep(u32 count) const
{
    i64 step = exchangeChunk > 0 ? exchangeChunk / kBlockBytes + 1 : i64(count);
    return std::clamp<i64>(step, 1, std::max<i64>(i64(count), 1));
}

i64 CDVXUndoManager::StepBytes(i64 from, i64 to) const
{
    CUndoRecordHeader header;
    memcpy(&header, recordBuffer, sizeof header);
    // The last step carries the closing header, so the whole record goes
    // back to the page.
    return (to - from) * kBlockBytes + (to == i64(header.count) ? kHeaderBytes : 0);
}

eResult CDVXUndoManager::WriteBlocks(i64 from, i64 to)
{
    i64 bytes = StepBytes(from, to);
    // The opening header goes with the first blocks: the caller may have
    // changed it.
    if (from == 0)
        return WriteAt(position, recordBuffer, kHeaderBytes + bytes);
    return WriteAt(BlockOffset(from), recordBuffer + kHeaderBytes, bytes);
}

eResult CDVXUndoManager::ExchangeBlocks(i64 from, i64 to, CPaintCellNav* cells, CExchangeArea& changed,
    bool& swapped)
{
    swapped = false;
    u8* blocks = recordBuffer + kHeaderBytes;
    eResult result = ReadAt(BlockOffset(from), blocks, StepBytes(from, to));
    if (result != eSuccess)
        return result;
    for (i64 i = 0; i < to - from; ++i) {
        CIntRect rect;
        if (!SwapBlock(blocks + i * kBlockBytes, rect, cells)) {
            // No tile for the paint to come back to: the blocks of this
            // step already swapped go back, and the page, not yet written,
            // still holds the step as it was.
            SwapBack(from, from + i, cells);
            return eOutOfMemory;
        }
        changed.Add(rect);
    }
    swapped = true;
    return WriteBlocks(from, to);
}

void CDVXUndoManager::SwapBack(i64 from, i64 to, CPaintCellNav* cells)
{
    u8* blocks = recordBuffer + kHeaderBytes;
    // Every cell a block swapped holds its tile: swapping back makes none.
    for (i64 i = to - from; i-- > 0;) {
        CIntRect rect;
        SwapBlock(blocks + i * kBlockBytes, rect, cells);
    }
}

void CDVXUndoManager::TakeBackExchange(i64 from, i64 to, bool swapped, i64 step, CPaintCellNav* cells)
{
    // The step that failed holds the record's own blocks again once they
    // are swapped back; a write that went part way is undone by the same
    // write, which the disk takes as far as it took the first.
    if (swapped) {
        SwapBack(from, to, cells);
        WriteBlocks(from, to);
    }
    // The steps before it are on the page exchanged: exchanging them once
    // more, last first, gives the cells and the page what they held. A
    // step that cannot be read back (the disk failing) stays exchanged:
    // both its states are still kept, one in the cells, one on the page.
    for (i64 start = from - step; start >= 0; start -= step) {
        i64 end = start + step;
        if (ReadAt(BlockOffset(start), recordBuffer + kHeaderBytes, StepBytes(start, end)) != eSuccess)
            continue;
        SwapBack(start, end, cells);
        WriteBlocks(start, end);
    }
}

eResult CDVXUndoManager::SwapRecordBlocks(CRegion& changed, CPaintCellNav* cells, u32 undo)
{
    changed.Clear();
    // A failure below leaves its own reason, not an older one.
    pageFile.lastError = 0;
    if (!recordBuffer || pendingOpen || bufferUsed < 2 * kHeaderBytes)
        return eBadParameter;
    CUndoRecordHeader header;
    memcpy(&header, recordBuffer, sizeof header);
    if (header.kind != eUndoPaint)
        return eBadParameter;
    i64 total = i64(header.count) * kBlockBytes + 2 * kHeaderBytes;
    i64 step = ExchangeStep(header.count);
    if (total != bufferUsed || 2 * kHeaderBytes + step * kBlockBytes > bufferSize)
        return eBadParameter;
    CExchangeArea area { changed };
    eResult result = eSuccess;
    for (i64 from = 0; from < i64(header.count); from += step) {
        i64 to = std::min<i64>(i64(header.count), from + step);
        bool swapped = false;
        result = ExchangeBlocks(from, to, cells, area, swapped);
        if (result != eSuccess) {
            TakeBackExchange(from, to, swapped, step, cells);
            break;
        }
    }
    bufferUsed = 0;
    if (result != eSuccess) {
        changed.Clear();
        return result == eOutOfMemory ? result : eFileIOError;
    }
    area.Finish();
    pageFile.Seek(position + total);
    if (!undo)
        position = pageFile.GetPosition();
    return eSuccess;
}
