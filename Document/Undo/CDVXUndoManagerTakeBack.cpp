// A change taken back from its own open record: a stroke that runs out of
// memory part way is not left half painted. Its record holds every block
// as it was before the stroke first touched it, the latest in the buffer,
// the earlier ones on the page; each goes back into the cells, and the
// record goes.
#include <algorithm>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Vorlik/Core/CRegion.h"

eResult CDVXUndoManager::TakeBackPending(CRegion& changed, CPaintCellNav* cells)
{
    changed.Clear();
    if (!pendingOpen || pendingFailed || !recordBuffer || !cells)
        return eBadParameter;
    CExchangeArea area { changed };
    // Each block is in the record once, and every tile that held paint
    // before the stroke still does: putting a block back makes no tile,
    // whatever the order.
    auto putBack = [&](u8* block) {
        CIntRect rect;
        SwapBlock(block, rect, cells);
        area.Add(rect);
    };
    // The opening header stands before the first blocks until they go to
    // the page.
    for (i64 at = streamed == 0 ? kHeaderBytes : 0; at + kBlockBytes <= bufferUsed; at += kBlockBytes)
        putBack(recordBuffer + at);
    // The blocks on the page are read back through the same buffer, which
    // is at least a chunk long once any went there.
    const i64 onPage = streamed > 0 ? (streamed - kHeaderBytes) / kBlockBytes : 0;
    const i64 step = std::max<i64>(1, bufferSize / kBlockBytes);
    eResult result = eSuccess;
    for (i64 from = 0; from < onPage && result == eSuccess; from += step) {
        const i64 count = std::min(step, onPage - from);
        result = ReadAt(position + kHeaderBytes + from * kBlockBytes, recordBuffer, count * kBlockBytes);
        for (i64 i = 0; result == eSuccess && i < count; ++i)
            putBack(recordBuffer + i * kBlockBytes);
    }
    bufferUsed = 0;
    area.Finish();
    if (result != eSuccess) {
        // What could not be read back stays painted, unrecorded: as for a
        // record the disk refused, the history before it goes, and the
        // painter hears it.
        RefusePaint();
        AbandonPending();
        NotifyHistoryChanged();
        return eFileIOError;
    }
    AbandonPending();
    return eSuccess;
}
