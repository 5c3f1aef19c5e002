// Feeds arbitrary bytes to the undo store as the contents of a page file and
// walks undo and redo over it in an order the input picks. A damaged page
// must end the walk, never move the position outside the page or read past
// its end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"

namespace {

struct Desktop {
    Desktop()
    {
        char folder[] = "/tmp/velmora-undo-fuzz-XXXXXX";
        if (mkdtemp(folder))
            setenv("XDG_CACHE_HOME", folder, 1);
        vPlatform::Install(&platform);
    }
    vPlatformHeadless platform;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Desktop desktop;
    if (size < 2 || size > (1 << 20))
        return 0;
    uint8_t plan = data[0];
    data += 1;
    size -= 1;
    CDVXUndoManager store;
    if (store.Init(64, 64) != eSuccess || store.RecordLayerAdded(0) != eSuccess)
        return 0;
    store.pageFile.Truncate(0);
    store.pageFile.Seek(0);
    store.pageFile.Write(data, i32(size));
    store.pageEnds[0] = i64(size);
    store.position = (plan & 1) ? i64(size) : 0;
    CPaintCellMap map(64, 64);
    for (int step = 0; step < 32; ++step) {
        u32 undo = (plan >> (step % 8)) & 1;
        CUndoRecord record;
        if (store.FetchRecord(record, undo) != eSuccess)
            continue;
        if (record.header.kind == eUndoPaint) {
            CRegion changed;
            CPaintCellNav nav(&map);
            store.SwapRecordBlocks(changed, &nav, undo);
        } else if (record.stream) {
            u8 payload[16];
            i32 got = 0;
            record.stream->Read(payload, sizeof payload, &got);
        }
        if (store.position < 0 || store.position > store.pageEnds[store.pageIndex])
            __builtin_trap();
    }
    store.Clear();
    return 0;
}
