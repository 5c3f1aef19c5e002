// Reading a record back for undo or redo: its headers checked against each
// other and the page, its blocks left on the page to be read a step at a
// time. A record that does not hold together marks the page damaged; one
// that only lacks buffer memory stays, for another try.
#include <cstring>

#include "Document/Undo/CDVXUndoManager.h"

void CDVXUndoManager::MarkDamaged()
{
    if (pageIndex >= 0 && pageIndex < pageEnds.count)
        pageEnds[pageIndex] = 0;
    position = 0;
}

eResult CDVXUndoManager::ReadHeaderAt(i64 where, CUndoRecordHeader& header)
{
    if (where < 0 || pageFile.Seek(where) != eSuccess)
        return eFileIOError;
    return pageFile.Read(&header, sizeof header);
}

eResult CDVXUndoManager::TakeRecord(CUndoRecord& record, const CUndoRecordHeader& header, i64 start, bool undo)
{
    record.header = header;
    record.start = start;
    if (header.kind != eUndoPaint) {
        if (pageFile.Seek(start + kHeaderBytes) != eSuccess)
            return eFileIOError;
        record.size = i64(header.count) + 2 * kHeaderBytes;
        record.stream = &pageFile;
        if (!undo)
            position = start + i64(header.count) + 2 * kHeaderBytes;
        else
            position = start;
        return eSuccess;
    }
    // The blocks are read as they are exchanged, a step at a time into the
    // buffer behind the opening header; the page must hold them all before
    // any is.
    i64 total = i64(header.count) * kBlockBytes + 2 * kHeaderBytes;
    // Short of memory the record is whole and stays: the painter may try
    // again once there is room.
    if (!ReserveBuffer(2 * kHeaderBytes + ExchangeStep(header.count) * kBlockBytes))
        return eOutOfMemory;
    if (start + total > pageFile.GetLength() || ReadAt(start, recordBuffer, kHeaderBytes) != eSuccess)
        return eFileIOError;
    record.bytes = recordBuffer;
    record.size = total;
    // What SwapRecordBlocks may exchange: this record and nothing else.
    // The record is longer than the buffer; every other use of the buffer
    // sets this again.
    bufferUsed = total;
    position = start;
    return eSuccess;
}

eResult CDVXUndoManager::FetchUndo(CUndoRecord& record)
{
    if (!CanUndo())
        return eHandled;
    while (position < 2 * kHeaderBytes) {
        const eResult opened = pageIndex < 1 ? eHandled : OpenPageFile(pageIndex - 1);
        // Short of memory the store stays where it stood, for another try.
        if (opened == eOutOfMemory)
            return opened;
        if (opened != eSuccess) {
            if (pageIndex < 0)
                pageIndex = 0;
            position = 0;
            return eHandled;
        }
    }
    CUndoRecordHeader header {};
    if (ReadHeaderAt(position - kHeaderBytes, header) != eSuccess) {
        position = 0;
        return eHandled;
    }
    i64 total = header.kind == eUndoPaint ? i64(header.count) * kBlockBytes + 2 * kHeaderBytes
                                          : i64(header.count) + 2 * kHeaderBytes;
    i64 start = position - total;
    bool fits = header.kind != eUndoPaint
        || (header.count > 0 && total <= BufferLimit());
    CUndoRecordHeader opening {};
    eResult taken = eFileIOError;
    if (start >= 0 && fits && ReadHeaderAt(start, opening) == eSuccess && memcmp(&opening, &header, sizeof header) == 0)
        taken = TakeRecord(record, header, start, true);
    if (taken == eOutOfMemory)
        return taken;
    if (taken != eSuccess) {
        MarkDamaged();
        return eHandled;
    }
    return eSuccess;
}

eResult CDVXUndoManager::FetchRedo(CUndoRecord& record)
{
    if (!CanRedo())
        return eHandled;
    while (pageEnds[pageIndex] - position < kHeaderBytes) {
        bool last = pageIndex >= pageNames.count - 1;
        const eResult opened = last ? eHandled : OpenPageFile(pageIndex + 1);
        if (opened == eOutOfMemory)
            return opened;
        if (opened != eSuccess) {
            if (!last)
                OpenPageFile(pageNames.count - 1);
            position = pageIndex >= 0 ? pageEnds[pageIndex] : 0;
            return eHandled;
        }
        position = 0;
    }
    i64 end = pageEnds[pageIndex];
    CUndoRecordHeader header {};
    if (ReadHeaderAt(position, header) != eSuccess) {
        position = end;
        return eHandled;
    }
    i64 total = header.kind == eUndoPaint ? i64(header.count) * kBlockBytes + 2 * kHeaderBytes
                                          : i64(header.count) + 2 * kHeaderBytes;
    bool fits = total <= end - position
        && (header.kind != eUndoPaint || (header.count > 0 && total <= BufferLimit()));
    eResult taken = fits ? TakeRecord(record, header, position, false) : eFileIOError;
    if (taken == eOutOfMemory)
        return taken;
    if (taken != eSuccess) {
        position = end;
        return eHandled;
    }
    return eSuccess;
}

void CDVXUndoManager::PutBack(const CUndoRecord& record, u32 undo)
{
    position = undo ? record.start + record.size : record.start;
    bufferUsed = 0;
    pageFile.Seek(position);
}

eResult CDVXUndoManager::FetchRecord(CUndoRecord& record, u32 undo)
{
    record = CUndoRecord {};
    // The record is read into the buffer an open paint record gathers in.
    AbandonPending();
    if (pageIndex < 0 || !pageFile.IsOpen()) {
        const eResult opened = pageIndex < 0 ? eHandled : OpenPageFile(pageIndex);
        if (opened != eSuccess)
            return opened == eOutOfMemory ? opened : eHandled;
    }
    return undo ? FetchUndo(record) : FetchRedo(record);
}
