#pragma once

#include <climits>

#include "Document/Undo/CUndoPageFile.h"
#include "Document/Undo/UndoRecords.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCString.h"

class CImage8;
class CPaintCellNav;
class CRegion;
class vCFolderRef;
class vCStream;

// What FetchRecord found: its header, and either a paint record's opening
// header in the store's buffer with the record's size (kind 0: the blocks
// are read as SwapRecordBlocks exchanges them) or the page stream standing
// at the payload.
struct CUndoRecord {
    CUndoRecordHeader header {};
    u8* bytes { nullptr };
    // Where the record begins on its page, and its bytes with both headers.
    i64 start { 0 };
    i64 size { 0 };
    vCStream* stream { nullptr };
};

// The painting's undo and redo history, kept on disk in a chain of page
// files so that long work never runs out of memory. Records are {kind,
// param, payload}; paint changes are gathered as 16 × 16-cell blocks, each
// at most once per record, and go to the page a chunk at a time while the
// record is still open (the opening header's count is settled on commit);
// other records are streamed straight into the page. A new page starts once
// the current one passes 50 MiB.
//
// Page files live in the program's private temporary folder, made
// exclusively under unpredictable names. Without that folder the store
// never asks the user for a place: Init answers 16 and painting goes on
// without undo (the user is told once). A record the disk refuses is dropped
// and the page cut back, so every record offered for undo is whole. A
// stroke goes ahead without its record, so the history before it goes too:
// undoing an older record would put its blocks back over the unrecorded
// paint. The user hears of that once, not at every stroke while the disk
// stays full. A whole-layer command's paint record, and every other kind of
// record, is written before its change, whose maker must then not make it:
// the history stays, and each such refusal is told.
class CDVXUndoManager : public vCCmdTarget {
public:
    static constexpr i64 kPageLimit = 52428800;
    static constexpr i64 kHeaderBytes = i64(sizeof(CUndoRecordHeader));
    static constexpr i64 kBlockBytes = i64(sizeof(CUndoBlock));
    // A paint record's blocks are written once this many bytes are
    // gathered: small enough to stay in the processor's cache between the
    // copy out of the cells and the copy into the page.
    static constexpr i64 kStreamChunk = 1 << 20;
    // Undo and redo read, exchange and write back a record this many bytes
    // at a time, through the same memory each time: three passes over each
    // chunk, so it is kept smaller than the processor's cache.
    static constexpr i64 kExchangeChunk = 1 << 18;

    CDVXUndoManager();
    ~CDVXUndoManager() override;
    CDVXUndoManager(const CDVXUndoManager&) = delete;
    CDVXUndoManager& operator=(const CDVXUndoManager&) = delete;

    // Forgets all history and sizes the grid; 16 when there is no
    // temporary folder (the store then records nothing).
    virtual eResult Init(i32 width, i32 height);
    // A new block grid for a changed canvas; the history stays. Short of
    // memory (5) the grid in use stays.
    virtual eResult SetCanvasSize(i32 width, i32 height);
    // The same in two steps, for a change of size that must have all it
    // needs before it changes anything: the zeroed grid of a canvas of that
    // size (null when memory is short), then the store takes it over.
    CImage8* MakeGrid(i32 width, i32 height) const;
    void TakeGrid(CImage8* grid);
    // Forgets all history and deletes the page files.
    virtual void Clear();
    virtual u32 CanUndo() const;
    virtual u32 CanRedo() const;

    // A paint record: SetPendingHeader, SaveRect for each changed area
    // (cells: the layer being changed), then Commit. `change` says what a
    // refusal of the record means (see eUndoChange).
    virtual void SetPendingHeader(u32 kind, u32 param, eUndoChange change = kMadeAnyway);
    // 5 when a block cannot be kept in memory: the record is dropped and
    // the whole history with it (reported); for a change made only once
    // kept, the record alone, unreported; for a change taken back when
    // short, nothing: the record stays open with the blocks saved before,
    // for its maker to take back. A chunk the disk refuses drops the record
    // and the history at once and answers 0, so the painting goes on;
    // Commit then reports it.
    virtual eResult SaveRect(const CIntRect& rect, CPaintCellNav* cells);
    virtual eResult RecordLayerAdded(u32 param);
    // An empty paint record writes nothing. A record the disk refuses is
    // dropped (16): a paint record of a change made anyway with the whole
    // history (the paint is on the layer already) and reported; one of a
    // change made only once kept, and a record of another kind, with redo
    // alone, the store put back where the record began (the other kinds are
    // reported here, the paint record by its maker, see RefusalReason).
    virtual eResult Commit();

    // A streamed record: the page stream at the payload, or null; the
    // caller writes the payload, then EndRecord, or DropRecord when its
    // own writing failed. Its change is made only once EndRecord answers 0:
    // the history before a refused record is kept, and the refusal told
    // (when the disk refused it, not the caller's own writing).
    virtual vCStream* BeginRecord(u32 kind, u32 param);
    virtual eResult EndRecord();
    virtual void DropRecord();
    // Nothing after the position is offered for redo any more: the record
    // just undone belonged to an edit that failed. Later pages go.
    void ForgetRedo();

    // The record to undo (the one ending at the position) or redo (the
    // one starting there); an open paint record is dropped. 0 when found, 2
    // when there is none or the page is damaged (undo then stops there), 5
    // when the memory to exchange it cannot be had (nothing moved).
    virtual eResult FetchRecord(CUndoRecord& record, u32 undo);
    // The record just fetched was not carried out: the position goes back
    // to where it stood before the fetch, so the same step is offered
    // again.
    void PutBack(const CUndoRecord& record, u32 undo);
    // Exchanges the paint record just fetched with the layer's cells and
    // writes the record back, so it holds what the exchange replaced; 6
    // when the last fetch found no paint record (a stale one in the buffer
    // must never be written over the page). When the write-back fails the
    // cells are exchanged back: 16, the system's reason in
    // pageFile.lastError. When a tile for paint coming back cannot be made,
    // the cells exchanged so far are exchanged back: 5, the page as it was
    // and the position unmoved (tiles made on the way stay, blank).
    virtual eResult SwapRecordBlocks(CRegion& changed, CPaintCellNav* cells, u32 undo);
    // Puts every block of the open paint record back into the cells it was
    // saved from and drops the record, the page cut back where it began:
    // the change made meanwhile is gone, and the history is as it was.
    // `changed` receives the cells put back. 6 when no record is open or
    // the disk refused it part way (it no longer holds the change); 16 when
    // its blocks on the page cannot be read back, and then the cells keep
    // what those held and, as for a refused record, the history goes.
    virtual eResult TakeBackPending(CRegion& changed, CPaintCellNav* cells);

    virtual eResult SaveBlock(i32 bx, i32 by, CPaintCellNav* cells);
    // Exchanges one stored block with the layer; rect receives the cells
    // it covers (empty when none). False, with nothing exchanged, when the
    // block holds paint for a tile that cannot be made.
    virtual bool SwapBlock(u8* block, CIntRect& rect, CPaintCellNav* cells);
    virtual eResult OpenPageFile(i32 index);
    virtual eResult PrepareWrite();

    i32 BlocksAcross() const { return blocksAcross; }
    i32 BlocksDown() const { return blocksDown; }
    // Bytes of the paint record buffer, and the most it may grow to.
    i64 BufferSize() const { return bufferSize; }
    i64 BufferLimit() const;
    bool HasFolder() const { return folder != nullptr; }
    // The system's reason (errno) the last record was refused for; 0 when
    // it gave none.
    int RefusalReason() const { return lastRefusal; }
    // The full path of page `index`.
    vCString PagePath(i32 index) const;

    CImage8* savedBlocks { nullptr };
    u8* recordBuffer { nullptr };
    i64 bufferUsed { 0 };
    i32 pageIndex { -1 };
    i64 position { 0 };
    vCFolderRef* folder { nullptr };
    // The folder's path in the kernel's form, ending in "/".
    char* folderPath { nullptr };
    CUndoPageFile pageFile;
    vCArray<vCString> pageNames;
    vCArray<i64> pageEnds;
    // The gathered bytes that send an open paint record's blocks to the
    // page; 0 keeps the whole record in memory until Commit.
    i64 streamChunk { kStreamChunk };
    // The bytes of a paint record exchanged at a time on undo and redo; 0
    // takes the whole record at once.
    i64 exchangeChunk { kExchangeChunk };
    // A new page starts once the current one passes this many bytes.
    i64 pageLimit { kPageLimit };
    // The user was told that the disk refused a paint record, and none has
    // been kept since: the paint refusals that follow are not told again
    // until a record is kept (there was room again) and one is refused once
    // more.
    bool refusalSaid { false };
    // The user was told that the undo folder could not be made: a store
    // tells it once, however many paintings are made without it.
    bool folderRefusalSaid { false };

private:
    bool ReserveBuffer(i64 bytes);
    void ClearGrid();
    void NotifyHistoryChanged();
    void DeletePagesAfter(i32 index);
    // Notes where the record about to be written begins, then readies the
    // page (a new one past the limit); on failure the store is back there.
    eResult BeginWriting();
    // Drops the record being written: back to the page and position where
    // it began, the page cut there and nothing after it offered for redo.
    void CutBack();
    void ReturnToPage(i32 index, i64 at);
    // The full path of page `index` in the caller's buffer, taking no
    // memory; false when there is no such page.
    bool PagePathInto(i32 index, char (&path)[PATH_MAX]) const;
    // An open paint record's bytes can go to the page before Commit only
    // where nothing follows them that a dropped record would have cost:
    // the last page, at its end.
    bool CanStream() const;
    // Writes the gathered bytes of the open paint record after those
    // already on the page; a refusal drops the record (Commit reports it).
    void StreamPending();
    // An open paint record that will not be committed: its bytes on the
    // page go and its blocks may be saved again.
    void AbandonPending();
    eResult ReadAt(i64 at, u8* bytes, i64 size);
    eResult WriteAt(i64 at, const u8* bytes, i64 size);
    // Tells the user that the disk refused a record of `kind`, with the
    // system's reason: a paint record once a spell (see refusalSaid).
    void ReportRefusal(u32 kind);
    // The open paint record refused: it and the history go.
    void RefusePaint();
    // Every record and page goes; the grid and an open record stay.
    void ForgetHistory();
    // A record of `kind` refused as Commit wrote it: 16.
    eResult Refuse(u32 kind);
    // A block that cannot be kept: the record and the history go, and the
    // text `detail` is shown.
    eResult DropEverything(eResult code, u32 detail);
    eResult ReadHeaderAt(i64 where, CUndoRecordHeader& header);
    eResult FetchUndo(CUndoRecord& record);
    eResult FetchRedo(CUndoRecord& record);
    eResult TakeRecord(CUndoRecord& record, const CUndoRecordHeader& header, i64 start, bool undo);
    void MarkDamaged();

    // The exchange of a fetched paint record (CDVXUndoManagerExchange.cpp).
    // The area it changed: neighbouring blocks of a row joined before they
    // reach the region, and their bounds, which stand for the region
    // should memory not hold it whole.
    struct CExchangeArea {
        CRegion& region;
        CIntRect run {};
        CIntRect bounds {};
        bool incomplete { false };
        void Add(const CIntRect& rect);
        void Finish();
    };
    static CIntRect BlockRect(i64 bx, i64 by);
    // Blocks of a record of `count` read, exchanged and written at a time.
    i64 ExchangeStep(u32 count) const;
    // Where block `index` of the record at the position lies in the page.
    i64 BlockOffset(i64 index) const { return position + kHeaderBytes + index * kBlockBytes; }
    // Reads blocks [from, to) into the buffer behind the opening header,
    // exchanges them with the cells (their rectangles into the area) and
    // writes them back; `swapped` tells whether the cells changed before a
    // failure (a block that cannot be had whole exchanges the step's
    // earlier ones back: 5, unswapped).
    eResult ExchangeBlocks(i64 from, i64 to, CPaintCellNav* cells, CExchangeArea& changed, bool& swapped);
    // Bytes of blocks [from, to) on the page, with the closing header after
    // the last block.
    i64 StepBytes(i64 from, i64 to) const;
    // Writes the blocks in the buffer back, with the opening header when
    // they are the first.
    eResult WriteBlocks(i64 from, i64 to);
    // Exchanges the blocks in the buffer once more, last first: the exact
    // inverse of an exchange, even of a record that names a block twice.
    void SwapBack(i64 from, i64 to, CPaintCellNav* cells);
    // An exchange that failed at blocks [from, to): every step already
    // done is done again in reverse, cells and page back as they were.
    void TakeBackExchange(i64 from, i64 to, bool swapped, i64 step, CPaintCellNav* cells);

    i64 bufferSize { 0 };
    i32 blocksAcross { 0 };
    i32 blocksDown { 0 };
    CUndoRecordHeader pendingHeader {};
    // Bytes of the open paint record already on the page.
    i64 streamed { 0 };
    // The page and position where the record being written begins.
    i32 recordPage { -1 };
    i64 recordPosition { 0 };
    bool pendingOpen { false };
    // The open paint record was refused by the disk and dropped.
    bool pendingFailed { false };
    // The open paint record waits for Commit whole (redo follows it).
    bool gatherWhole { false };
    bool streamOpen { false };
    // The kind of the streamed record being written.
    u32 streamKind { 0 };
    // What a refusal of the open paint record means.
    eUndoChange pendingChange { kMadeAnyway };
    // The last paint record refused took a history with it.
    bool historyLost { false };
    int lastRefusal { 0 };
};
