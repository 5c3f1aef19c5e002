#include "Document/Undo/CDVXUndoManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintRoom.h"
#include "Document/Undo/UndoAlert.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vSpecialFolders.h"
#include "Vorlik/Imaging/Images/CImage8.h"

namespace {

constexpr i64 kCellBytes = 10;
// The record buffer is never smaller: every record's headers fit, and
// a stroke's first blocks.
constexpr i64 kMinBufferBytes = 64 * 1024;

// The cells of a block row read one at a time: for a navigator whose walk
// does not start at a tile column boundary.
void CopyCellsOneByOne(CPaintCellNav* cells, i32 left, i32 y, i32 width, u8* out)
{
    cells->MoveTo(left - cells->rect.left, y - cells->rect.top);
    for (i32 x = 0; x < width; ++x, out += kCellBytes) {
        const CPaintCell* c = cells->NextCell(true);
        if (c)
            memcpy(out, c, kCellBytes);
        else
            memset(out, 0, kCellBytes);
    }
}

}

CIntRect CDVXUndoManager::BlockRect(i64 bx, i64 by)
{
    i32 left = i32(bx * kUndoBlockSide), top = i32(by * kUndoBlockSide);
    return CIntRect(left, top, left + kUndoBlockSide, top + kUndoBlockSide);
}

CDVXUndoManager::CDVXUndoManager() = default;

CDVXUndoManager::~CDVXUndoManager()
{
    Clear();
    delete folder;
    if (folderPath)
        MemHookFree(folderPath);
    if (recordBuffer)
        MemHookFree(recordBuffer);
}

i64 CDVXUndoManager::BufferLimit() const
{
    return i64(blocksAcross) * blocksDown * kBlockBytes + 2 * kHeaderBytes;
}

bool CDVXUndoManager::ReserveBuffer(i64 bytes)
{
    if (bytes <= bufferSize)
        return true;
    // Grows by half again each time, so a stroke that saves block after
    // block copies its buffer only a few dozen times.
    i64 size = bufferSize + bufferSize / 2;
    if (size < bytes)
        size = bytes;
    if (size < kMinBufferBytes)
        size = kMinBufferBytes;
    // Never past what a record of every block of the canvas needs, unless
    // a damaged page asks for more (it is refused before reading).
    if (size > BufferLimit() && bytes <= BufferLimit())
        size = BufferLimit();
    if (u64(size) > SIZE_MAX)
        return false;
    // A large record's room is paint's room: it is asked for as a slab of
    // tiles is, and refused where it would leave the program too little.
    if (size > kMinBufferBytes
        && !CPaintRoom::MayTake({ i64(MemHookFootprint(size_t(size))), i64(MemHookTouched(size_t(size))) }))
        return false;
    u8* grown = static_cast<u8*>(MemHookRealloc(recordBuffer, size_t(size)));
    if (!grown) {
        CPaintRoom::NoteRefused();
        return false;
    }
    recordBuffer = grown;
    bufferSize = size;
    return true;
}

void CDVXUndoManager::NotifyHistoryChanged()
{
    SendToView(kUndoStateMessage, this, 0);
}

void CDVXUndoManager::ClearGrid()
{
    if (savedBlocks && savedBlocks->pixels)
        memset(savedBlocks->pixels, 0, size_t(savedBlocks->width) * size_t(savedBlocks->height));
}

eResult CDVXUndoManager::Init(i32 width, i32 height)
{
    Clear();
    eResult result = SetCanvasSize(width, height);
    if (result != eSuccess)
        return result;
    if (folder)
        return eSuccess;
    vCFolderRef* found = new vCFolderRef;
    if (!found)
        return eOutOfMemory;
    vCString refused;
    int reason = 0;
    if (GetTemporaryItemsFolder(*found, &refused, &reason) != eSuccess || found->GetPath().IsEmpty()) {
        delete found;
        // Nothing will be recorded: the painter hears it now, once, not
        // at the first Ctrl+Z that does nothing.
        if (!folderRefusalSaid) {
            folderRefusalSaid = true;
            ReportUndoAlert(eFileIOError, kUndoOffThisSessionText, reason, refused);
        }
        return eFileIOError;
    }
    folderPath = found->GetPath().NewUtf8();
    if (!folderPath) {
        delete found;
        return eOutOfMemory;
    }
    folder = found;
    return eSuccess;
}

CImage8* CDVXUndoManager::MakeGrid(i32 width, i32 height) const
{
    if (width < 0 || height < 0)
        return nullptr;
    i32 across = i32((i64(width) + kUndoBlockSide - 1) / kUndoBlockSide);
    i32 down = i32((i64(height) + kUndoBlockSide - 1) / kUndoBlockSide);
    CImage8* grid = new CImage8(across, down);
    if (!grid || (across > 0 && down > 0 && !grid->hasPixels)) {
        delete grid;
        return nullptr;
    }
    if (grid->pixels)
        memset(grid->pixels, 0, size_t(across) * size_t(down));
    return grid;
}

void CDVXUndoManager::TakeGrid(CImage8* grid)
{
    AbandonPending();
    delete savedBlocks;
    savedBlocks = grid;
    blocksAcross = grid ? grid->width : 0;
    blocksDown = grid ? grid->height : 0;
}

eResult CDVXUndoManager::SetCanvasSize(i32 width, i32 height)
{
    if (width < 0 || height < 0)
        return eBadParameter;
    // The grid in use stays until the new one is had.
    CImage8* grid = MakeGrid(width, height);
    if (!grid)
        return eOutOfMemory;
    TakeGrid(grid);
    // The buffer grows with the blocks a record saves; it starts with room
    // for the headers of any record.
    return ReserveBuffer(2 * kHeaderBytes) ? eSuccess : eOutOfMemory;
}

void CDVXUndoManager::Clear()
{
    delete savedBlocks;
    savedBlocks = nullptr;
    blocksAcross = blocksDown = 0;
    pageFile.Close();
    if (folder)
        DeletePagesAfter(-1);
    pageNames.SetSize(0);
    pageEnds.SetSize(0);
    bufferUsed = 0;
    streamed = 0;
    position = 0;
    pageIndex = -1;
    recordPage = -1;
    recordPosition = 0;
    pendingOpen = false;
    pendingFailed = false;
    gatherWhole = false;
    streamOpen = false;
    NotifyHistoryChanged();
}

u32 CDVXUndoManager::CanUndo() const
{
    return position > 0 || pageIndex > 0 ? 1 : 0;
}

u32 CDVXUndoManager::CanRedo() const
{
    if (pageIndex < 0 || pageIndex >= pageEnds.count)
        return 0;
    return pageIndex < pageNames.count - 1 || position < pageEnds[pageIndex] ? 1 : 0;
}

void CDVXUndoManager::StreamPending()
{
    if (streamed == 0) {
        if (!CanStream()) {
            gatherWhole = true;
            return;
        }
        if (BeginWriting() != eSuccess) {
            RefusePaint();
            return;
        }
        memcpy(recordBuffer, &pendingHeader, sizeof pendingHeader);
    }
    if (WriteAt(position + streamed, recordBuffer, bufferUsed) != eSuccess) {
        RefusePaint();
        return;
    }
    streamed += bufferUsed;
    bufferUsed = 0;
}

void CDVXUndoManager::RefusePaint()
{
    pendingFailed = true;
    lastRefusal = pageFile.lastError;
    CutBack();
    // A change made only once kept is not made: the history before it
    // stays whole, and its maker tells the painter.
    if (pendingChange == kMadeOnceKept)
        return;
    // The paint goes on without its record. Undoing any older record would
    // put its blocks back over this paint, and redoing a newer one would
    // too: from here on the history starts afresh.
    historyLost = CanUndo() != 0;
    ForgetHistory();
}

void CDVXUndoManager::ForgetHistory()
{
    pageFile.Close();
    if (folder)
        DeletePagesAfter(-1);
    pageNames.SetSize(0);
    pageEnds.SetSize(0);
    position = 0;
    pageIndex = -1;
    recordPage = -1;
    recordPosition = 0;
    streamed = 0;
    NotifyHistoryChanged();
}

void CDVXUndoManager::AbandonPending()
{
    bool refused = pendingFailed;
    if (streamed > 0)
        CutBack();
    else if (pendingOpen || pendingFailed)
        ClearGrid();
    bufferUsed = 0;
    pendingOpen = false;
    pendingFailed = false;
    gatherWhole = false;
    // A record refused part way is told of when it ends, however it ends;
    // a change made only once kept is told by its maker.
    if (refused && pendingChange != kMadeOnceKept)
        ReportRefusal(eUndoPaint);
    pendingChange = kMadeAnyway;
}

void CDVXUndoManager::SetPendingHeader(u32 kind, u32 param, eUndoChange change)
{
    AbandonPending();
    if (!recordBuffer && !ReserveBuffer(2 * kHeaderBytes))
        return;
    pendingHeader = CUndoRecordHeader { kind, param, 0 };
    pendingChange = change;
    pageFile.lastError = 0;
    lastRefusal = 0;
    // Room for the opening header until the first bytes reach the page.
    bufferUsed = kHeaderBytes;
    pendingOpen = true;
}

void CDVXUndoManager::ReportRefusal(u32 kind)
{
    if (kind != eUndoPaint) {
        // Each change refused was a command not carried out: each is told.
        ReportUndoAlert(eFileIOError, kUndoChangeNotMadeText, pageFile.lastError);
        return;
    }
    // A full disk refuses every stroke after the first; one alert a stroke
    // would stop the painter at each, while the painting goes on whole and
    // there is no history left to lose until a record is kept again.
    if (refusalSaid)
        return;
    refusalSaid = true;
    // With nothing before it, only the change itself is beyond undo.
    ReportUndoAlert(eFileIOError, historyLost ? kUndoPaintNotKeptText : kUndoFirstNotKeptText, pageFile.lastError);
}

eResult CDVXUndoManager::DropEverything(eResult code, u32 detail)
{
    // The record holds the change so far: its maker takes it back.
    if (pendingChange == kTakenBackWhenShort) {
        lastRefusal = ENOMEM;
        return code;
    }
    if (pendingChange == kMadeOnceKept) {
        // The change will not be made: only its record goes, and its maker
        // tells why.
        lastRefusal = ENOMEM;
        AbandonPending();
        return code;
    }
    // The history goes; the grid stays, so the next record is kept again.
    const bool hadHistory = CanUndo() != 0;
    CImage8* grid = savedBlocks;
    i32 across = blocksAcross, down = blocksDown;
    savedBlocks = nullptr;
    Clear();
    savedBlocks = grid;
    blocksAcross = across;
    blocksDown = down;
    ClearGrid();
    // With nothing before it, only the change itself is beyond undo.
    if (!hadHistory && code == eOutOfMemory)
        ReportShortOfMemory(kFirstNotKeptShortText);
    else
        ReportUndoAlert(code, detail, 0);
    return code;
}

eResult CDVXUndoManager::SaveRect(const CIntRect& rect, CPaintCellNav* cells)
{
    if (!pendingOpen || !savedBlocks || !cells)
        return eSuccess;
    i32 left = rect.left >> 4, top = rect.top >> 4;
    i64 right = (i64(rect.right) + 15) >> 4, bottom = (i64(rect.bottom) + 15) >> 4;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (right > blocksAcross)
        right = blocksAcross;
    if (bottom > blocksDown)
        bottom = blocksDown;
    for (i32 by = top; by < bottom && pendingOpen; ++by) {
        u8* grid = savedBlocks->pixels + i64(by) * blocksAcross;
        for (i32 bx = left; bx < right && pendingOpen; ++bx) {
            if (grid[bx])
                continue;
            eResult result = SaveBlock(bx, by, cells);
            if (result != eSuccess)
                return result;
            grid[bx] = 1;
        }
    }
    return eSuccess;
}

eResult CDVXUndoManager::SaveBlock(i32 bx, i32 by, CPaintCellNav* cells)
{
    if (!pendingOpen)
        return eSuccess;
    if (!ReserveBuffer(bufferUsed + kBlockBytes + kHeaderBytes))
        return DropEverything(eOutOfMemory, kUndoMemoryRanOutText);
    u8* block = recordBuffer + bufferUsed;
    u32 coordinates[2] = { u32(bx), u32(by) };
    memcpy(block, coordinates, sizeof coordinates);
    CIntRect area = BlockRect(bx, by);
    u8* out = block + 8;
    if (cells && area.Intersect(cells->rect)) {
        // A block never straddles a tile (128 is a multiple of 16), so each
        // of its rows is one stretch of cells, a tile row below the one
        // above: the tile is looked up once for the whole block.
        i32 width = area.Width();
        size_t bytes = size_t(width) * kCellBytes;
        cells->MoveTo(area.left - cells->rect.left, area.top - cells->rect.top);
        i32 got = 0;
        const u8* row = reinterpret_cast<const u8*>(cells->NextRun(width, &got, true));
        if (row && got == width) {
            for (i32 y = area.top; y < area.bottom; ++y, out += bytes, row += CPaintCellMap::kTileRowBytes)
                memcpy(out, row, bytes);
        } else {
            for (i32 y = area.top; y < area.bottom; ++y, out += bytes)
                CopyCellsOneByOne(cells, area.left, y, width, out);
        }
        cells->Unlock();
    }
    // The rest of the block carries no cells; zeros keep the page free of
    // stray memory.
    memset(out, 0, size_t(block + kBlockBytes - out));
    pendingHeader.count += 1;
    bufferUsed += kBlockBytes;
    if (streamChunk > 0 && bufferUsed >= streamChunk && !gatherWhole)
        StreamPending();
    return eSuccess;
}

eResult CDVXUndoManager::RecordLayerAdded(u32 param)
{
    SetPendingHeader(eUndoLayerAdded, param);
    return Commit();
}

eResult CDVXUndoManager::Refuse(u32 kind)
{
    lastRefusal = pageFile.lastError;
    if (kind == eUndoPaint) {
        RefusePaint();
        // Reported as the record is let go.
        AbandonPending();
    } else {
        CutBack();
        ReportRefusal(kind);
    }
    NotifyHistoryChanged();
    return eFileIOError;
}

eResult CDVXUndoManager::Commit()
{
    if (pendingFailed) {
        AbandonPending();
        NotifyHistoryChanged();
        return eFileIOError;
    }
    if (!pendingOpen)
        return eSuccess;
    CUndoRecordHeader header = pendingHeader;
    if (header.kind == eUndoPaint && header.count == 0) {
        AbandonPending();
        return eSuccess;
    }
    if (streamed == 0) {
        eResult result = BeginWriting();
        if (result != eSuccess) {
            // Without the folder nothing was ever kept, and painting goes on
            // without undo as Init told; a page the disk would not give is a
            // refusal like any other.
            if (folder)
                return Refuse(header.kind);
            AbandonPending();
            return result;
        }
        memcpy(recordBuffer, &header, sizeof header);
    }
    memcpy(recordBuffer + bufferUsed, &header, sizeof header);
    i64 tail = bufferUsed + kHeaderBytes;
    eResult result = WriteAt(position + streamed, recordBuffer, tail);
    // The opening header went out with the first chunk, before the count
    // was known.
    if (result == eSuccess && streamed > 0)
        result = WriteAt(position, reinterpret_cast<const u8*>(&header), sizeof header);
    if (result != eSuccess)
        return Refuse(header.kind);
    position += streamed + tail;
    pageFile.Seek(position);
    pageEnds[pageIndex] = position;
    bufferUsed = 0;
    streamed = 0;
    pendingOpen = false;
    gatherWhole = false;
    refusalSaid = false;
    ClearGrid();
    NotifyHistoryChanged();
    return eSuccess;
}

vCStream* CDVXUndoManager::BeginRecord(u32 kind, u32 param)
{
    AbandonPending();
    pageFile.lastError = 0;
    if (!folder)
        return nullptr;
    if (BeginWriting() != eSuccess || !pageFile.IsOpen()) {
        ReportRefusal(kind);
        return nullptr;
    }
    CUndoRecordHeader header { kind, param, 0 };
    if (pageFile.Seek(position) != eSuccess || pageFile.Write(&header, sizeof header) != eSuccess) {
        CutBack();
        ReportRefusal(kind);
        NotifyHistoryChanged();
        return nullptr;
    }
    streamKind = kind;
    bufferUsed = 0;
    streamOpen = true;
    return &pageFile;
}

eResult CDVXUndoManager::EndRecord()
{
    if (!streamOpen || !pageFile.IsOpen())
        return eBadParameter;
    i64 end = pageFile.GetPosition();
    i64 count = end - position - kHeaderBytes;
    CUndoRecordHeader header {};
    eResult result = count < 0 || count > i64(UINT32_MAX) ? eFileIOError : pageFile.Seek(position);
    if (result == eSuccess)
        result = pageFile.Read(&header, sizeof header);
    header.count = u32(count);
    if (result == eSuccess)
        result = pageFile.Seek(position);
    if (result == eSuccess)
        result = pageFile.Write(&header, sizeof header);
    if (result == eSuccess)
        result = pageFile.Seek(end);
    if (result == eSuccess)
        result = pageFile.Write(&header, sizeof header);
    if (result != eSuccess) {
        CutBack();
        ReportRefusal(streamKind);
        NotifyHistoryChanged();
        return eFileIOError;
    }
    position = pageFile.GetPosition();
    pageEnds[pageIndex] = position;
    bufferUsed = 0;
    streamOpen = false;
    refusalSaid = false;
    NotifyHistoryChanged();
    return eSuccess;
}

void CDVXUndoManager::DropRecord()
{
    if (!streamOpen)
        return;
    CutBack();
    // Dropped because the disk refused part of the payload, not for the
    // writer's own reasons: the user hears why the change was not made.
    if (pageFile.lastError != 0)
        ReportRefusal(streamKind);
}
