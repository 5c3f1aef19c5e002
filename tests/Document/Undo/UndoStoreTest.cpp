#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintRoom.h"
#include "Document/Cells/CellTransfer.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/vDesktop.h"
#include "support/BuiltStringTable.h"
#include "support/CellFixtures.h"
#include "support/CountingHooks.h"
#include "support/FakeSystemHost.h"
#include "support/FileSizeLimit.h"
#include "support/CacheFolderVariable.h"
#include "support/CappedHooks.h"
#include "support/document/AvailableMemory.h"
#include "support/ShellCommands.h"
#include "support/ResourceFiles.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

using namespace cell_fixtures;
using Bytes = std::vector<u8>;

namespace {

// Counts the history notices that reach the view target.
class ViewTarget : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64, u32) override
    {
        if (id == kUndoStateMessage)
            ++notices;
        return 0;
    }
    int notices = 0;
};

// Every cell of `area` takes `value`, as a tool paints after saving.
void FillRect(CPaintCellMap& map, const CIntRect& area, const CPaintCell& value)
{
    CPaintCellNav painter(&map, &area);
    for (i32 y = 0; y < painter.height; ++y) {
        painter.MoveTo(0, y);
        for (i32 x = 0; x < painter.width; ++x)
            painter.SetCell(&value);
    }
}

class UndoStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(texts.loaded);
        cache = temp.MakeFolder("cache");
        cacheVariable.Set(cache);
        vPlatform::Install(&platform);
        alerts = new FakeSystemHost;
        vCCmdTarget::SetViewTarget(&view);
    }
    void TearDown() override
    {
        vCCmdTarget::SetViewTarget(nullptr);
        delete alerts;
        vPlatform::Install(nullptr);
        cacheVariable.Restore();
    }

    // A paint record of one rectangle of the map, then the change itself:
    // every cell of the rectangle takes `value`.
    eResult Paint(CDVXUndoManager& store, CPaintCellMap& map, const CIntRect& area, const CPaintCell& value)
    {
        store.SetPendingHeader(eUndoPaint, 3);
        CPaintCellNav nav(&map);
        eResult result = store.SaveRect(area, &nav);
        if (result != eSuccess)
            return result;
        FillRect(map, area, value);
        return store.Commit();
    }
    eResult UndoRedo(CDVXUndoManager& store, CPaintCellMap& map, u32 undo)
    {
        CUndoRecord record;
        eResult result = store.FetchRecord(record, undo);
        if (result != eSuccess)
            return result;
        CRegion changed;
        CPaintCellNav nav(&map);
        return store.SwapRecordBlocks(changed, &nav, undo);
    }
    std::string PageDump(const CDVXUndoManager& store, i32 page)
    {
        return RunPythonScript(SupportScript("undo_page.py"), { Utf8Of(store.PagePath(page)) });
    }

    BuiltStringTable texts;
    TempFolder temp;
    std::string cache;
    CacheFolderVariable cacheVariable;
    vPlatformHeadless platform;
    FakeSystemHost* alerts = nullptr;
    ViewTarget view;
};

constexpr i64 kBlock = CDVXUndoManager::kBlockBytes;

CPaintCell Cell(u32 colour, u16 thickness = 0)
{
    return CPaintCell { colour, thickness, 0, 0, 0 };
}

}

TEST_F(UndoStoreTest, GridAndBufferFollowTheCanvas)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(800, 600), eSuccess);
    EXPECT_EQ(store.BlocksAcross(), 50);
    EXPECT_EQ(store.BlocksDown(), 38);
    EXPECT_EQ(store.BufferLimit(), 4879224);
    EXPECT_EQ(store.CanUndo(), 0u);
    EXPECT_EQ(store.CanRedo(), 0u);
    // Every block saved, the record kept whole until Commit: the buffer
    // holds them all, and no more than that.
    CPaintCellMap map(800, 600);
    store.streamChunk = 0;
    store.SetPendingHeader(eUndoPaint, 0);
    CPaintCellNav nav(&map);
    ASSERT_EQ(store.SaveRect(CIntRect(-5, -5, 900, 700), &nav), eSuccess);
    EXPECT_EQ(store.bufferUsed, 12 + 1900 * 2568);
    EXPECT_LE(store.BufferSize(), 4879224);
    EXPECT_GE(store.BufferSize(), 12 + 1900 * 2568 + 12);
    ASSERT_EQ(store.Commit(), eSuccess);
    std::string dump = PageDump(store, 0);
    EXPECT_EQ(dump.rfind("record 0 0 1900 1\n", 0), 0u);
    EXPECT_NE(dump.find("end " + std::to_string(1900 * 2568 + 24)), std::string::npos);

    // Sent to the page a chunk at a time, the same record needs about a
    // chunk of buffer in a fresh store, and writes the same page.
    CDVXUndoManager chunked;
    ASSERT_EQ(chunked.Init(800, 600), eSuccess);
    chunked.SetPendingHeader(eUndoPaint, 0);
    ASSERT_EQ(chunked.SaveRect(CIntRect(-5, -5, 900, 700), &nav), eSuccess);
    EXPECT_LT(chunked.bufferUsed, CDVXUndoManager::kStreamChunk);
    EXPECT_LT(chunked.BufferSize(), 2 * CDVXUndoManager::kStreamChunk);
    ASSERT_EQ(chunked.Commit(), eSuccess);
    EXPECT_EQ(ReadFileBytes(Utf8Of(chunked.PagePath(0))), ReadFileBytes(Utf8Of(store.PagePath(0))));
}

TEST_F(UndoStoreTest, BlocksAreSavedOncePerRecordAndPackedAtTheEdge)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(20, 20), eSuccess);
    CPaintCellMap map(20, 20);
    {
        CPaintCellNav nav(&map);
        for (i32 y = 0; y < 20; ++y) {
            nav.MoveTo(0, y);
            for (i32 x = 0; x < 20; ++x) {
                CPaintCell c = Cell(0xFF000000u | u32(x) << 8 | u32(y), u16(x * 100 + y));
                nav.SetCell(&c);
            }
        }
    }
    store.SetPendingHeader(eUndoPaint, 7);
    CPaintCellNav nav(&map);
    ASSERT_EQ(store.SaveRect(CIntRect(0, 0, 17, 1), &nav), eSuccess);
    ASSERT_EQ(store.SaveRect(CIntRect(0, 0, 17, 1), &nav), eSuccess);
    ASSERT_EQ(store.SaveRect(CIntRect(3, 2, 5, 9), &nav), eSuccess);
    ASSERT_EQ(store.Commit(), eSuccess);
    std::istringstream lines(PageDump(store, 0));
    std::string word;
    u32 kind, param, count, ok;
    lines >> word >> kind >> param >> count >> ok;
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(param, 7u);
    ASSERT_EQ(count, 2u) << "blocks (0, 0) and (1, 0), each once";
    EXPECT_EQ(ok, 1u);
    for (u32 expectX : { 0u, 1u }) {
        u32 x, y;
        std::string hex;
        lines >> word >> x >> y >> hex;
        EXPECT_EQ(x, expectX);
        EXPECT_EQ(y, 0u);
        // Block x 1 covers columns 16..19: four cells a row, rows packed.
        i32 width = expectX == 0 ? 16 : 4;
        for (i32 row = 0; row < 16; ++row)
            for (i32 col = 0; col < width; ++col) {
                CPaintCell want = Cell(0xFF000000u | u32(expectX * 16 + col) << 8 | u32(row),
                    u16((expectX * 16 + col) * 100 + row));
                std::string wantHex;
                char two[3];
                for (size_t b = 0; b < 10; ++b) {
                    snprintf(two, sizeof two, "%02x", reinterpret_cast<const u8*>(&want)[b]);
                    wantHex += two;
                }
                ASSERT_EQ(hex.substr(size_t(row * width + col) * 20, 20), wantHex) << expectX << " " << row << "," << col;
            }
        // The rest of the block carries no cell data.
        EXPECT_EQ(hex.substr(size_t(16 * width) * 20), std::string(size_t(2560 - 16 * width * 10) * 2, '0'));
    }
}

TEST_F(UndoStoreTest, EmptyAndBareRecords)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(64, 64), eSuccess);
    int before = view.notices;
    store.SetPendingHeader(eUndoPaint, 0);
    ASSERT_EQ(store.Commit(), eSuccess);
    EXPECT_EQ(view.notices, before) << "an empty paint record sends nothing";
    EXPECT_EQ(store.pageNames.count, 0) << "and writes nothing";
    ASSERT_EQ(store.RecordLayerAdded(4), eSuccess);
    EXPECT_EQ(view.notices, before + 1);
    Bytes page = ReadFileBytes(Utf8Of(store.PagePath(0)));
    EXPECT_EQ(page.size(), 24u);
    EXPECT_EQ(PageDump(store, 0), "record 1 4 0 1\nend 24\n");
    EXPECT_EQ(store.CanUndo(), 1u);
    EXPECT_EQ(store.CanRedo(), 0u);
}

TEST_F(UndoStoreTest, PageFilesAreExclusiveAndPrivate)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(64, 64), eSuccess);
    ASSERT_EQ(store.RecordLayerAdded(1), eSuccess);
    std::string path = Utf8Of(store.PagePath(0));
    std::string name = Utf8Of(store.pageNames[0]);
    EXPECT_EQ(path.rfind(cache + "/velmora/", 0), 0u) << path;
    EXPECT_EQ(name.size(), 3u + 12u + 4u) << name;
    EXPECT_EQ(name.rfind("VLU", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    CDVXUndoManager other;
    ASSERT_EQ(other.Init(64, 64), eSuccess);
    ASSERT_EQ(other.RecordLayerAdded(1), eSuccess);
    EXPECT_NE(Utf8Of(other.pageNames[0]), name);
    store.Clear();
    EXPECT_FALSE(PathExists(path)) << "clearing deletes the pages";
}

TEST_F(UndoStoreTest, NoTemporaryFolderMeansNoUndoAndNoDialog)
{
    vPlatform::Install(nullptr);
    CDVXUndoManager store;
    EXPECT_EQ(store.Init(64, 64), eFileIOError);
    CPaintCellMap map(64, 64);
    EXPECT_NE(Paint(store, map, CIntRect(0, 0, 10, 10), Cell(0xFF0000FF)), eSuccess);
    EXPECT_EQ(store.CanUndo(), 0u);
    EXPECT_EQ(store.BeginRecord(eUndoLayerMoved, 0), nullptr);
    EXPECT_EQ(platform.GetDialogs().size(), 0u);
    vPlatform::Install(&platform);
}

TEST_F(UndoStoreTest, PaintUndoAndRedoAreExact)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(300, 200), eSuccess);
    CPaintCellMap map(300, 200);
    PaintPatches(map, 17, 0.4);
    Bytes original = DumpCells(map);
    ASSERT_EQ(Paint(store, map, CIntRect(10, 20, 150, 90), Cell(0xFF00FF00, 9)), eSuccess);
    Bytes first = DumpCells(map);
    ASSERT_EQ(Paint(store, map, CIntRect(100, 50, 299, 199), Cell(0x00000000)), eSuccess);
    Bytes second = DumpCells(map);
    ASSERT_NE(first, second);

    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    EXPECT_EQ(DumpCells(map), first);
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    EXPECT_EQ(DumpCells(map), original);
    EXPECT_EQ(store.CanUndo(), 0u);
    EXPECT_EQ(UndoRedo(store, map, 1), eHandled);
    ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
    EXPECT_EQ(DumpCells(map), first);
    ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
    EXPECT_EQ(DumpCells(map), second);
    EXPECT_EQ(UndoRedo(store, map, 0), eHandled);

    // Two back, then a new record: the undone one is gone.
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    EXPECT_EQ(store.CanRedo(), 1u);
    ASSERT_EQ(store.RecordLayerAdded(2), eSuccess);
    EXPECT_EQ(store.CanRedo(), 0u);
    EXPECT_EQ(store.CanUndo(), 1u);
}

TEST_F(UndoStoreTest, StreamedRecordsAndPageSwitch)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(64, 64), eSuccess);
    // One record whose payload takes the page just past its limit.
    vCStream* stream = store.BeginRecord(eUndoLayersFlattened, 0);
    ASSERT_NE(stream, nullptr);
    std::vector<u8> chunk(1 << 20, 0x5A);
    i64 payload = 52428801 - 24;
    for (i64 done = 0; done < payload;) {
        i32 n = i32(std::min<i64>(i64(chunk.size()), payload - done));
        ASSERT_EQ(stream->Write(chunk.data(), n), eSuccess);
        done += n;
    }
    ASSERT_EQ(store.EndRecord(), eSuccess);
    EXPECT_EQ(store.position, 52428801);
    // The next record starts page 1.
    stream = store.BeginRecord(eUndoLayerMoved, 5);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->WriteLong(5), eSuccess);
    ASSERT_EQ(stream->WriteLong(1), eSuccess);
    ASSERT_EQ(store.EndRecord(), eSuccess);
    EXPECT_EQ(store.pageIndex, 1);
    EXPECT_EQ(store.position, 32);

    CUndoRecord record;
    ASSERT_EQ(store.FetchRecord(record, 1), eSuccess);
    EXPECT_EQ(record.header.kind, u32(eUndoLayerMoved));
    EXPECT_EQ(record.header.count, 8u);
    i32 from = 0, to = 0;
    ASSERT_EQ(record.stream->ReadLong(from), eSuccess);
    ASSERT_EQ(record.stream->ReadLong(to), eSuccess);
    EXPECT_EQ(from, 5);
    EXPECT_EQ(to, 1);
    // Undo walks back into the first page.
    ASSERT_EQ(store.FetchRecord(record, 1), eSuccess);
    EXPECT_EQ(store.pageIndex, 0);
    EXPECT_EQ(record.header.kind, u32(eUndoLayersFlattened));
    EXPECT_EQ(i64(record.header.count), payload);
    EXPECT_EQ(store.position, 0);
    EXPECT_EQ(store.FetchRecord(record, 1), eHandled);
    // Redo walks forward again, over the page boundary.
    ASSERT_EQ(store.FetchRecord(record, 0), eSuccess);
    EXPECT_EQ(record.header.kind, u32(eUndoLayersFlattened));
    ASSERT_EQ(store.FetchRecord(record, 0), eSuccess);
    EXPECT_EQ(record.header.kind, u32(eUndoLayerMoved));
    EXPECT_EQ(store.pageIndex, 1);
    EXPECT_EQ(store.FetchRecord(record, 0), eHandled);
}

TEST_F(UndoStoreTest, RecordsPastTwoGigabytesUndoExactly)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(64, 64), eSuccess);
    ASSERT_EQ(store.RecordLayerAdded(1), eSuccess);
    vCStream* stream = store.BeginRecord(eUndoLayersFlattened, 0);
    ASSERT_NE(stream, nullptr);
    // A sparse payload of 3 GiB: the record's end lies past 2^31.
    const i64 payload = i64(3) << 30;
    ASSERT_EQ(store.pageFile.Truncate(24 + 12 + payload), eSuccess);
    ASSERT_EQ(stream->SeekToEnd(), eSuccess);
    ASSERT_EQ(store.EndRecord(), eSuccess);
    EXPECT_EQ(store.position, 24 + payload + 24);
    CUndoRecord record;
    ASSERT_EQ(store.FetchRecord(record, 1), eSuccess);
    EXPECT_EQ(record.header.kind, u32(eUndoLayersFlattened));
    EXPECT_EQ(i64(record.header.count), payload);
    EXPECT_EQ(store.position, 24);
    EXPECT_EQ(record.stream->GetPosition(), 24 + 12);
    ASSERT_EQ(store.FetchRecord(record, 1), eSuccess);
    EXPECT_EQ(record.header.kind, u32(eUndoLayerAdded));
    ASSERT_EQ(store.FetchRecord(record, 0), eSuccess);
    ASSERT_EQ(store.FetchRecord(record, 0), eSuccess);
    EXPECT_EQ(store.position, 24 + payload + 24);
}

// A paint record the disk refuses: the stroke is on the layer already, so
// the record goes and the history before it too (the page with it): no undo
// may put older blocks back over the unrecorded paint.
TEST_F(UndoStoreTest, AFullDiskDropsAStrokesRecordAndTheHistoryBeforeIt)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(200, 200), eSuccess);
    CPaintCellMap map(200, 200);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF112233)), eSuccess);
    ASSERT_EQ(Paint(store, map, CIntRect(20, 20, 60, 60), Cell(0xFF223344)), eSuccess);
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    ASSERT_EQ(store.CanRedo(), 1u);
    const std::string page = Utf8Of(store.PagePath(0));
    size_t alertsBefore = alerts->alerts.size();
    {
        FileSizeLimit limit(rlim_t(store.position + 1000));
        ASSERT_TRUE(limit.set);
        EXPECT_EQ(Paint(store, map, CIntRect(0, 0, 200, 200), Cell(0xFF445566)), eFileIOError);
    }
    ASSERT_EQ(alerts->alerts.size(), alertsBefore + 1) << "the failure is reported";
    EXPECT_EQ(alerts->alerts.back().mainText.rfind("The change could not be kept for undo", 0), 0u)
        << alerts->alerts.back().mainText;
    EXPECT_EQ(store.CanUndo(), 0u);
    EXPECT_EQ(store.CanRedo(), 0u);
    EXPECT_EQ(store.pageNames.count, 0);
    EXPECT_FALSE(PathExists(page)) << "the dropped history's page is deleted";
    const Bytes painted = DumpCells(map);
    EXPECT_EQ(UndoRedo(store, map, 1), eHandled);
    EXPECT_EQ(UndoRedo(store, map, 0), eHandled);
    EXPECT_EQ(DumpCells(map), painted);
    // The next record starts the history again, and undoes to the paint.
    ASSERT_EQ(Paint(store, map, CIntRect(100, 100, 130, 130), Cell(0xFF667788)), eSuccess);
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    EXPECT_EQ(DumpCells(map), painted);
    EXPECT_EQ(store.CanUndo(), 0u);
}

// A streamed record the disk refuses part way: its change is not made, so
// the history before it stays whole and still undoes exactly; the user is
// told why, with the system's reason.
TEST_F(UndoStoreTest, AFullDiskDropsAStreamedRecordAndKeepsTheHistory)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(200, 200), eSuccess);
    CPaintCellMap map(200, 200);
    Bytes original = DumpCells(map);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF112233)), eSuccess);
    i64 kept = store.position;
    size_t alertsBefore = alerts->alerts.size();
    {
        FileSizeLimit limit(rlim_t(kept + 1000));
        ASSERT_TRUE(limit.set);
        vCStream* stream = store.BeginRecord(eUndoLayerDeleted, 0);
        ASSERT_NE(stream, nullptr);
        std::vector<u8> big(4000, 1);
        EXPECT_NE(stream->Write(big.data(), i32(big.size())), eSuccess);
        store.DropRecord();
    }
    ASSERT_EQ(alerts->alerts.size(), alertsBefore + 1) << "the failure is reported";
    const std::string opening = "The change could not be kept for undo (" + std::string(strerror(EFBIG)) + ")";
    EXPECT_EQ(alerts->alerts.back().mainText.rfind(opening, 0), 0u) << alerts->alerts.back().mainText;
    EXPECT_EQ(store.position, kept);
    EXPECT_EQ(i64(ReadFileBytes(Utf8Of(store.PagePath(0))).size()), kept) << "the page is cut back";
    EXPECT_EQ(store.CanRedo(), 0u);
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    EXPECT_EQ(DumpCells(map), original);
    EXPECT_EQ(store.CanUndo(), 0u);
    // A writer that drops its record for its own reasons tells nothing.
    ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
    ASSERT_NE(store.BeginRecord(eUndoLayerMoved, 0), nullptr);
    store.DropRecord();
    EXPECT_EQ(alerts->alerts.size(), alertsBefore + 1);
    EXPECT_EQ(store.position, kept);
}

// The record goes back to the page a chunk of blocks at a time; wherever the
// disk refuses it (before the record, part way, at its last byte), the
// cells and the page are as they were, and the undo can be asked again.
TEST_F(UndoStoreTest, AFailedWriteBackLeavesCellsAndRecordAsTheyWere)
{
    const i64 record = 16 * 2568 + 24;
    for (i64 chunk : { i64(0), CDVXUndoManager::kExchangeChunk, i64(2568) }) {
        for (i64 past : { i64(-50000), 3 * i64(2568) + 100, record - 1 }) {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << " limit " << past << " past the record");
            CDVXUndoManager store;
            ASSERT_EQ(store.Init(200, 200), eSuccess);
            store.exchangeChunk = chunk;
            CPaintCellMap map(200, 200);
            ASSERT_EQ(store.RecordLayerAdded(0), eSuccess);
            // Push the paint record past what the limit below allows.
            vCStream* stream = store.BeginRecord(eUndoLayerDeleted, 0);
            ASSERT_NE(stream, nullptr);
            std::vector<u8> pad(100000, 2);
            ASSERT_EQ(stream->Write(pad.data(), i32(pad.size())), eSuccess);
            ASSERT_EQ(store.EndRecord(), eSuccess);
            i64 start = store.position;
            ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 64, 64), Cell(0xFF998877, 3)), eSuccess);
            ASSERT_EQ(store.position, start + record);
            Bytes painted = DumpCells(map);
            Bytes page = ReadFileBytes(Utf8Of(store.PagePath(0)));
            {
                FileSizeLimit limit(rlim_t(start + past));
                ASSERT_TRUE(limit.set);
                EXPECT_EQ(UndoRedo(store, map, 1), eFileIOError);
            }
            EXPECT_EQ(DumpCells(map), painted);
            EXPECT_EQ(ReadFileBytes(Utf8Of(store.PagePath(0))), page);
            // The caller puts the position back (the record was fetched).
            store.position = start + record;
            ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
            EXPECT_EQ(DumpCells(map), DumpCells(CPaintCellMap(200, 200)));
            ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
            EXPECT_EQ(DumpCells(map), painted);
            EXPECT_EQ(ReadFileBytes(Utf8Of(store.PagePath(0))), page);
        }
    }
}

// The blocks are read as they are exchanged: a page that ends part way
// (cut after the record was fetched) leaves the cells as they were and the
// blocks already exchanged written back as they stood.
TEST_F(UndoStoreTest, APageCutDuringAnExchangeLeavesTheCells)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(200, 200), eSuccess);
    store.exchangeChunk = 2 * 2568;
    CPaintCellMap map(200, 200);
    PaintPatches(map, 5, 0.9);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 200, 200), Cell(0xFF445566)), eSuccess);
    Bytes painted = DumpCells(map);
    std::string path = Utf8Of(store.PagePath(0));
    Bytes page = ReadFileBytes(path);
    CUndoRecord record;
    ASSERT_EQ(store.FetchRecord(record, 1), eSuccess);
    const i64 cut = 12 + 7 * 2568 + 100;
    ASSERT_EQ(store.pageFile.Truncate(cut), eSuccess);
    CRegion changed;
    CPaintCellNav nav(&map);
    EXPECT_EQ(store.SwapRecordBlocks(changed, &nav, 1), eFileIOError);
    EXPECT_EQ(changed.rects.count, 0);
    EXPECT_EQ(DumpCells(map), painted);
    EXPECT_EQ(ReadFileBytes(path), Bytes(page.begin(), page.begin() + cut));
}

// Undo and redo of a record many times the exchange step go through the
// same stretch of the buffer: a whole-canvas record does not make the store
// take (and fault in) memory for all of it, however often it is exchanged.
TEST_F(UndoStoreTest, ExchangingALargeRecordKeepsTheBufferToAStep)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(800, 600), eSuccess);
    CPaintCellMap map(800, 600);
    PaintPatches(map, 3, 0.8);
    Bytes original = DumpCells(map);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 800, 600), Cell(0xFF102030, 4)), eSuccess);
    Bytes painted = DumpCells(map);
    const i64 step = 2 * CDVXUndoManager::kHeaderBytes + (CDVXUndoManager::kExchangeChunk / kBlock + 1) * kBlock;
    const i64 heldBefore = std::max(store.BufferSize(), step);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
        EXPECT_EQ(DumpCells(map), original);
        ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
        EXPECT_EQ(DumpCells(map), painted);
        EXPECT_LE(store.BufferSize(), heldBefore) << "a 4.9 MB record went through " << store.BufferSize() << " bytes";
    }
}

// An undo whose exchange step needs more buffer than the store holds (the
// record was streamed out a few blocks at a time), refused that memory by
// the allocator or by the room for paint, is not taken and leaves the
// record, its page and the history whole: the painter may undo it once
// there is room, and then redo it.
TEST_F(UndoStoreTest, AnUndoShortOfBufferMemoryKeepsTheRecordForLater)
{
    struct Case {
        const char* name;
        bool capped;
    };
    for (const Case& c : { Case { "the allocator refuses", true }, Case { "the room for paint refuses", false } }) {
        SCOPED_TRACE(c.name);
        CDVXUndoManager store;
        ASSERT_EQ(store.Init(800, 600), eSuccess);
        store.streamChunk = 4 * kBlock;
        CPaintCellMap map(800, 600);
        PaintPatches(map, 3, 0.8);
        const Bytes original = DumpCells(map);
        ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 800, 600), Cell(0xFF102030, 4)), eSuccess);
        const Bytes painted = DumpCells(map);
        const std::string path = Utf8Of(store.PagePath(0));
        const Bytes page = ReadFileBytes(path);
        const i64 step = 2 * CDVXUndoManager::kHeaderBytes + (CDVXUndoManager::kExchangeChunk / kBlock + 1) * kBlock;
        ASSERT_LT(store.BufferSize(), step) << "the undo would need no more buffer";
        const int notices = view.notices;
        {
            std::unique_ptr<CappedHooks> hooks(c.capped ? new CappedHooks(0) : nullptr);
            std::unique_ptr<AvailableMemory> machine(c.capped ? nullptr : new AvailableMemory(temp, CPaintRoom::kReserveBytes));
            CUndoRecord record;
            EXPECT_EQ(store.FetchRecord(record, 1), eOutOfMemory);
        }
        EXPECT_EQ(store.CanUndo(), 1u) << "the history was lost";
        EXPECT_EQ(store.CanRedo(), 0u);
        EXPECT_EQ(view.notices, notices);
        EXPECT_EQ(DumpCells(map), painted);
        EXPECT_EQ(ReadFileBytes(path), page);
        ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
        EXPECT_EQ(DumpCells(map), original);
        ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
        EXPECT_EQ(DumpCells(map), painted);
    }
}

// A record that names one block twice (only a damaged page holds one) and
// whose write-back the disk refuses part way: the exchange is taken back
// last block first, so the cells and the page are exactly as they were.
TEST_F(UndoStoreTest, ATakenBackExchangeIsItsExactInverse)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(64, 16), eSuccess);
    store.exchangeChunk = kBlock; // two blocks a step
    CPaintCellMap map(64, 16);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 48, 16), Cell(0xFF203040, 2)), eSuccess);
    FillRect(map, CIntRect(0, 0, 64, 16), Cell(0xFF506070, 7));
    // The third block (x 2) becomes a second copy of block 0 holding other
    // cells.
    std::string path = Utf8Of(store.PagePath(0));
    Bytes page = ReadFileBytes(path);
    const size_t third = 12 + 2 * size_t(kBlock);
    u32 zero = 0;
    memcpy(&page[third], &zero, sizeof zero);
    for (size_t i = 8; i < size_t(kBlock); ++i)
        page[third + i] = u8(i * 7 + 1);
    ASSERT_TRUE(WriteFileBytes(path, page));
    Bytes cells = DumpCells(map);
    {
        // The first step goes back whole, the second is refused.
        FileSizeLimit limit(rlim_t(third + 100));
        ASSERT_TRUE(limit.set);
        EXPECT_EQ(UndoRedo(store, map, 1), eFileIOError);
    }
    EXPECT_EQ(DumpCells(map), cells);
    EXPECT_EQ(ReadFileBytes(path), page);
}

// A full disk refuses every stroke: the first refusal is told, the ones
// after it are not, streamed records included, while each stroke's paint
// stays. Once a record is kept again (there was room), the next refusal is
// told again.
TEST_F(UndoStoreTest, AFullDiskIsToldOnceUntilThereIsRoomAgain)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(200, 200), eSuccess);
    CPaintCellMap map(200, 200);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF112233)), eSuccess);
    const rlim_t full = rlim_t(store.position + 1000);
    auto refusedStrokes = [&](int strokes, u32 colour) {
        FileSizeLimit limit(full);
        EXPECT_TRUE(limit.set);
        size_t before = alerts->alerts.size();
        for (int i = 0; i < strokes; ++i) {
            CPaintCell value = Cell(colour + u32(i), 3);
            EXPECT_EQ(Paint(store, map, CIntRect(0, 0, 200, 200), value), eFileIOError);
            CPaintCellNav nav(&map);
            nav.MoveTo(199, 199);
            const CPaintCell* cell = nav.CurrentCell(true);
            EXPECT_TRUE(cell && cell->colour == value.colour) << "stroke " << i << " is painted";
            nav.Unlock();
        }
        return alerts->alerts.size() - before;
    };
    EXPECT_EQ(refusedStrokes(18, 0xFF400000), 1u) << "18 refused strokes, one alert";
    ASSERT_FALSE(alerts->alerts.empty());
    EXPECT_NE(alerts->alerts.back().mainText.find("could not be kept for undo"), std::string::npos);
    EXPECT_EQ(refusedStrokes(3, 0xFF500000), 0u) << "still the same full disk";
    // Room again: a stroke is kept, and says nothing.
    size_t before = alerts->alerts.size();
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 16, 16), Cell(0xFF600000)), eSuccess);
    EXPECT_EQ(alerts->alerts.size(), before);
    EXPECT_EQ(refusedStrokes(4, 0xFF700000), 1u) << "the disk filled again";
    // A change not made because its record was refused is told each time,
    // full disk or not: a record whose payload fits and whose closing
    // header does not.
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 16, 16), Cell(0xFF800000)), eSuccess);
    before = alerts->alerts.size();
    for (int i = 0; i < 2; ++i) {
        FileSizeLimit limit(rlim_t(store.position + 1000));
        ASSERT_TRUE(limit.set);
        vCStream* stream = store.BeginRecord(eUndoLayerMoved, 0);
        std::vector<u8> pad(983, 4);
        EXPECT_TRUE(stream && stream->Write(pad.data(), i32(pad.size())) == eSuccess);
        EXPECT_EQ(store.EndRecord(), eFileIOError);
    }
    EXPECT_EQ(alerts->alerts.size(), before + 2);
    EXPECT_EQ(store.CanUndo(), 1u) << "the stroke before them is still there to undo";
}

namespace {

// Refuses every request for a block of a megabyte or more, as a machine
// whose memory is short does while small ones still succeed.
MemReallocFunc gRealloc = nullptr;
void* RefuseLarge(void* block, size_t bytes)
{
    return bytes >= (size_t(1) << 20) ? nullptr : gRealloc(block, bytes);
}

}

// What the store tells comes from the string table, with the system's
// reason where the text asks for it: a table of other words shows them.
TEST_F(UndoStoreTest, TheStoresAlertsTakeTheirTextsFromTheStringTable)
{
    const std::string folder = temp.MakeFolder("table");
    std::string errors;
    ASSERT_TRUE(resource_files::CompileResources(folder, R"(
string 3000000320 PaintRefused "Paint refused: ^0."
string 3000000321 ChangeRefused "Change refused (^0) and not made."
string 3000000322 NoReason "no reason"
string 3000000323 MemoryGone "Memory gone."
string 3000000363 FirstShort "First change not kept."
)",
        errors))
        << errors;
    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, std::filesystem::path(folder) / "test.vsf"), eSuccess);
    std::unique_ptr<vCStringTable> table(vCStringTable::Create(false));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Load(&file, false), eSuccess);
    texts.app.stringTable = table.get();
    const std::string reason = strerror(EFBIG);

    CDVXUndoManager store;
    ASSERT_EQ(store.Init(800, 600), eSuccess);
    CPaintCellMap map(800, 600);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF112233)), eSuccess);
    {
        FileSizeLimit limit(rlim_t(store.position + 1000));
        ASSERT_TRUE(limit.set);
        vCStream* stream = store.BeginRecord(eUndoLayerMoved, 0);
        std::vector<u8> pad(983, 4);
        ASSERT_TRUE(stream && stream->Write(pad.data(), i32(pad.size())) == eSuccess);
        EXPECT_EQ(store.EndRecord(), eFileIOError);
        ASSERT_FALSE(alerts->alerts.empty());
        EXPECT_EQ(alerts->alerts.back().mainText, "Change refused (" + reason + ") and not made.");
        EXPECT_EQ(Paint(store, map, CIntRect(0, 0, 200, 200), Cell(0xFF223344)), eFileIOError);
        EXPECT_EQ(alerts->alerts.back().mainText, "Paint refused: " + reason + ".");
    }
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF334455)), eSuccess);
    size_t before = alerts->alerts.size();
    store.SetPendingHeader(eUndoPaint, 0);
    CPaintCellNav nav(&map);
    gRealloc = MemHookRealloc;
    MemHookRealloc = RefuseLarge;
    eResult result = store.SaveRect(CIntRect(0, 0, 800, 600), &nav);
    MemHookRealloc = gRealloc;
    EXPECT_EQ(result, eOutOfMemory);
    ASSERT_EQ(alerts->alerts.size(), before + 1);
    EXPECT_EQ(alerts->alerts.back().mainText, "Memory gone.");
    // With nothing to undo no history was dropped: the change alone is
    // beyond undo, told under the memory's own message.
    ASSERT_EQ(store.CanUndo(), 0u);
    store.SetPendingHeader(eUndoPaint, 0);
    MemHookRealloc = RefuseLarge;
    result = store.SaveRect(CIntRect(0, 0, 800, 600), &nav);
    MemHookRealloc = gRealloc;
    EXPECT_EQ(result, eOutOfMemory);
    ASSERT_EQ(alerts->alerts.size(), before + 2);
    EXPECT_EQ(alerts->alerts.back().informativeText,
        std::string(GetResultMessage(eOutOfMemory)) + "\nFirst change not kept.");
    texts.app.stringTable = nullptr;
}

TEST_F(UndoStoreTest, DamagedPagesEndUndoWithoutReadingPastThem)
{
    struct Case {
        const char* name;
        u32 kind;
        u32 count;
    } cases[] = { { "paint count past the page", 0, 1000 }, { "payload past the page", 3, 1u << 30 },
        { "paint count past the buffer", 0, 0xFFFFFFFF }, { "no blocks", 0, 0 } };
    for (const Case& c : cases) {
        CDVXUndoManager store;
        ASSERT_EQ(store.Init(64, 64), eSuccess);
        ASSERT_EQ(store.RecordLayerAdded(1), eSuccess);
        ASSERT_EQ(store.RecordLayerAdded(2), eSuccess);
        // Rewrite the second record's header copy.
        std::string path = Utf8Of(store.PagePath(0));
        Bytes page = ReadFileBytes(path);
        u32 header[3] = { c.kind, 2, c.count };
        memcpy(&page[36], header, 12);
        ASSERT_TRUE(WriteFileBytes(path, page));
        CUndoRecord record;
        EXPECT_EQ(store.FetchRecord(record, 1), eHandled) << c.name;
        EXPECT_EQ(store.CanUndo(), 0u) << c.name;
        EXPECT_EQ(store.FetchRecord(record, 1), eHandled) << c.name;
    }
}

TEST_F(UndoStoreTest, ABlockThatCannotBeKeptDropsTheHistory)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(800, 600), eSuccess);
    CPaintCellMap map(800, 600);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 10, 10), Cell(0xFF010203)), eSuccess);
    ASSERT_EQ(store.CanUndo(), 1u);
    std::string page = Utf8Of(store.PagePath(0));
    store.SetPendingHeader(eUndoPaint, 0);
    CPaintCellNav nav(&map);
    eResult result;
    {
        CountingHooks hooks;
        hooks.failAfter = 0;
        result = store.SaveRect(CIntRect(0, 0, 800, 600), &nav);
    }
    EXPECT_EQ(result, eOutOfMemory);
    EXPECT_EQ(store.CanUndo(), 0u);
    EXPECT_FALSE(PathExists(page));
    // Nothing of the dropped record is written later.
    EXPECT_EQ(store.SaveRect(CIntRect(0, 0, 10, 10), &nav), eSuccess);
    EXPECT_EQ(store.Commit(), eSuccess);
    EXPECT_EQ(store.CanUndo(), 0u);
    EXPECT_EQ(store.pageNames.count, 0);
    // The next record is kept again.
    ASSERT_EQ(Paint(store, map, CIntRect(100, 100, 120, 120), Cell(0xFF0000FF)), eSuccess);
    EXPECT_EQ(store.CanUndo(), 1u);
}

// Records over random rectangles of a canvas whose edge blocks are clipped
// to 13 and 5 cells, so the block exchange meets every row width: each undo
// gives back the cells before its record, each redo those after, and a full
// round trip leaves the page byte for byte as it was written.
TEST_F(UndoStoreTest, RandomRecordsRoundTripCellsAndPage)
{
    const i32 width = 157, height = 133;
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(width, height), eSuccess);
    CPaintCellMap map(width, height);
    PaintPatches(map, 29, 0.5);
    std::vector<Bytes> states { DumpCells(map) };
    u32 seed = 12345;
    auto next = [&seed](i32 range) {
        seed = seed * 1103515245u + 12345u;
        return i32((seed >> 8) % u32(range));
    };
    for (i32 i = 0; i < 12; ++i) {
        i32 left = next(width), top = next(height);
        // Every other rectangle reaches the right edge, so clipped rows
        // are exchanged to their last byte.
        i32 right = i % 2 ? width : left + 1 + next(width - left);
        CIntRect area(left, top, right, top + 1 + next(height - top));
        CPaintCell value { 0xFF000000u | u32(next(0xFFFFFF)), u16(next(60000)), u16(next(60000)), u8(1 + next(250)), u8(1 + next(250)) };
        if (i % 3 == 0)
            value = CPaintCell {};
        ASSERT_EQ(Paint(store, map, area, value), eSuccess);
        states.push_back(DumpCells(map));
    }
    Bytes page = ReadFileBytes(Utf8Of(store.PagePath(0)));
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
        EXPECT_EQ(DumpCells(map), states[i - 1]) << "undo to state " << i - 1;
    }
    EXPECT_EQ(store.CanUndo(), 0u);
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
        EXPECT_EQ(DumpCells(map), states[i]) << "redo to state " << i;
    }
    EXPECT_EQ(ReadFileBytes(Utf8Of(store.PagePath(0))), page);
}

// A record undone into a layer without tiles makes the tiles its cells
// need: the blocks of the record take the saved cells, the rest stays empty.
TEST_F(UndoStoreTest, UndoIntoMissingTilesMakesThem)
{
    const i32 width = 300, height = 200;
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(width, height), eSuccess);
    CPaintCellMap painted(width, height);
    PaintPatches(painted, 41, 0.9);
    Bytes original = DumpCells(painted);
    const CIntRect area(120, 5, 290, 150);
    ASSERT_EQ(Paint(store, painted, area, CPaintCell { 0xFF102030, 1, 2, 3, 4 }), eSuccess);

    CPaintCellMap bare(width, height);
    ASSERT_EQ(UndoRedo(store, bare, 1), eSuccess);
    Bytes expected(original.size(), 0);
    for (i32 y = area.top & ~15; y < std::min(height, (area.bottom + 15) & ~15); ++y) {
        for (i32 x = area.left & ~15; x < std::min(width, (area.right + 15) & ~15); ++x) {
            size_t at = (size_t(y) * width + size_t(x)) * 10;
            memcpy(&expected[at], &original[at], 10);
        }
    }
    EXPECT_EQ(DumpCells(bare), expected);
}

namespace {

// A streamed record of `payload` zero bytes, made sparse by cutting the
// page out to its end: moves a store's position far on cheaply.
void SkipAhead(CDVXUndoManager& store, i64 payload)
{
    vCStream* stream = store.BeginRecord(eUndoLayersFlattened, 0);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(store.pageFile.Truncate(store.position + 12 + payload), eSuccess);
    ASSERT_EQ(stream->SeekToEnd(), eSuccess);
    ASSERT_EQ(store.EndRecord(), eSuccess);
}

std::vector<Bytes> Pages(const CDVXUndoManager& store)
{
    std::vector<Bytes> pages;
    for (i32 i = 0; i < store.pageNames.count; ++i)
        pages.push_back(ReadFileBytes(Utf8Of(store.PagePath(i))));
    return pages;
}

i64 FileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? i64(info.st_size) : -1;
}

// The page files in a folder, whichever store made them.
i32 PageFilesIn(const std::string& folder)
{
    i32 count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().rfind("VLU", 0) == 0 ? 1 : 0;
    return count;
}

std::vector<i64> PageEnds(const CDVXUndoManager& store)
{
    return std::vector<i64>(store.pageEnds.data, store.pageEnds.data + store.pageEnds.count);
}

// A stroke: the rectangle saved and painted in bands of 16 rows, each band
// saved before it is painted, as a tool saves each dab's area.
eResult PaintInBands(CDVXUndoManager& store, CPaintCellMap& map, const CIntRect& area, const CPaintCell& value)
{
    store.SetPendingHeader(eUndoPaint, 3);
    for (i32 top = area.top; top < area.bottom; top += 16) {
        CIntRect band(area.left, top, area.right, std::min(area.bottom, top + 16));
        CPaintCellNav nav(&map);
        eResult result = store.SaveRect(band, &nav);
        if (result != eSuccess)
            return result;
        FillRect(map, band, value);
    }
    return store.Commit();
}

}

// The same edits through a store that keeps each paint record whole until
// Commit and through stores that send it to the page, and exchange it on
// undo and redo, in chunks of several sizes (one block, a few blocks and an
// odd byte count, most of a record):
// after every edit the positions, pages and cells agree, and at the end the
// pages agree byte for byte. Undo leaves redo behind, so records are also
// written where a chunk may not go early; one edit takes the page close to
// its limit, so later records start pages of their own.
TEST_F(UndoStoreTest, ChunkedPaintRecordsWriteTheSamePagesAsWholeOnes)
{
    const i32 width = 157, height = 133;
    const i64 chunks[] = { 0, 1, 3 * kBlock + 5, 80 * kBlock };
    struct Lane {
        CDVXUndoManager store;
        CPaintCellMap map { width, height };
    };
    std::vector<std::unique_ptr<Lane>> lanes;
    for (i64 chunk : chunks) {
        lanes.push_back(std::make_unique<Lane>());
        ASSERT_EQ(lanes.back()->store.Init(width, height), eSuccess);
        lanes.back()->store.streamChunk = chunk;
        lanes.back()->store.exchangeChunk = chunk;
        PaintPatches(lanes.back()->map, 31, 0.5);
    }
    u32 seed = 777;
    auto next = [&seed](i32 range) {
        seed = seed * 1103515245u + 12345u;
        return i32((seed >> 8) % u32(range));
    };
    for (i32 step = 0; step < 70; ++step) {
        i32 op = next(12);
        i32 left = next(width), top = next(height);
        CIntRect area(left, top, left + 1 + next(width - left), top + 1 + next(height - top));
        if (op == 6)
            area = CIntRect(0, 0, width, height);
        CPaintCell value { 0xFF000000u | u32(next(0xFFFFFF)), u16(next(60000)), 0, u8(1 + next(250)), 0 };
        u32 payload = u32(next(3000));
        for (auto& lane : lanes) {
            CDVXUndoManager& store = lane->store;
            SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " chunk " << store.streamChunk);
            if (step == 35) {
                SkipAhead(store, CDVXUndoManager::kPageLimit - 40 * kBlock - store.position);
            } else if (op <= 5) {
                ASSERT_EQ(Paint(store, lane->map, area, value), eSuccess);
            } else if (op == 6) {
                ASSERT_EQ(PaintInBands(store, lane->map, area, value), eSuccess);
            } else if (op <= 9) {
                // Undo, or redo; other records than paint are only passed.
                u32 undo = op <= 8 ? 1 : 0;
                bool possible = undo ? store.CanUndo() : store.CanRedo();
                CUndoRecord record;
                eResult result = store.FetchRecord(record, undo);
                ASSERT_EQ(result, possible ? eSuccess : eHandled);
                if (result == eSuccess && record.header.kind == eUndoPaint) {
                    CRegion changed;
                    CPaintCellNav nav(&lane->map);
                    ASSERT_EQ(store.SwapRecordBlocks(changed, &nav, undo), eSuccess);
                }
            } else if (op == 10) {
                ASSERT_EQ(store.RecordLayerAdded(payload), eSuccess);
            } else {
                vCStream* stream = store.BeginRecord(eUndoLayerMoved, payload);
                ASSERT_NE(stream, nullptr);
                Bytes bytes(payload, u8(payload));
                ASSERT_EQ(stream->Write(bytes.data(), i32(bytes.size())), eSuccess);
                ASSERT_EQ(store.EndRecord(), eSuccess);
            }
        }
        const CDVXUndoManager& whole = lanes[0]->store;
        Bytes cells = DumpCells(lanes[0]->map);
        for (size_t i = 1; i < lanes.size(); ++i) {
            const CDVXUndoManager& store = lanes[i]->store;
            ASSERT_EQ(store.position, whole.position) << "step " << step << " lane " << i;
            ASSERT_EQ(store.pageIndex, whole.pageIndex) << "step " << step << " lane " << i;
            ASSERT_EQ(PageEnds(store), PageEnds(whole)) << "step " << step << " lane " << i;
            ASSERT_EQ(store.CanRedo(), whole.CanRedo()) << "step " << step << " lane " << i;
            ASSERT_EQ(DumpCells(lanes[i]->map), cells) << "step " << step << " lane " << i;
        }
    }
    ASSERT_GE(lanes[0]->store.pageNames.count, 2) << "the records went past a page's end";
    std::vector<Bytes> pages = Pages(lanes[0]->store);
    for (size_t i = 1; i < lanes.size(); ++i)
        EXPECT_TRUE(Pages(lanes[i]->store) == pages) << "lane " << i;
}

// A full disk met at any chunk of a long stroke, or at its closing write:
// the stroke is painted all the same, the record is dropped and reported,
// and so is the history before it, page and all: nothing is left that undo
// or redo could put over the stroke. The next record starts afresh.
TEST_F(UndoStoreTest, AFullDiskAtAnyChunkDropsTheRecordAndTheHistory)
{
    const i32 width = 200, height = 200; // 13 × 13 blocks
    const i64 chunk = 20 * kBlock;
    // The record goes out in eight chunks of 20 blocks (the first with the
    // opening header) and a closing write of nine blocks and the header.
    const i64 record = 169 * kBlock + 24;
    i64 kept = 0;
    std::vector<i64> limits;
    u32 colour = 0xFF400000;
    for (i32 row = 0; row < 19; ++row) {
        CDVXUndoManager store;
        ASSERT_EQ(store.Init(width, height), eSuccess);
        store.streamChunk = chunk;
        CPaintCellMap map(width, height);
        PaintPatches(map, 7, 0.6);
        ASSERT_EQ(Paint(store, map, CIntRect(10, 10, 60, 60), Cell(0xFF112233)), eSuccess);
        if (row == 0) {
            kept = store.position;
            for (i64 write = 0; write < 9; ++write) {
                i64 start = write == 0 ? kept : kept + 12 + write * chunk;
                limits.push_back(start);        // refused at its first byte
                limits.push_back(start + 1000); // refused part way
            }
            limits.push_back(kept + record - 1);
        }
        ASSERT_EQ(store.position, kept);
        const i64 limitBytes = limits[size_t(row)];
        SCOPED_TRACE(testing::Message() << "limit " << limitBytes - kept << " past the record's start");
        const std::string page = Utf8Of(store.PagePath(0));
        size_t alertsBefore = alerts->alerts.size();
        CPaintCell value = Cell(++colour, 5);
        eResult result;
        {
            FileSizeLimit limit { rlim_t(limitBytes) };
            ASSERT_TRUE(limit.set);
            result = PaintInBands(store, map, CIntRect(0, 0, width, height), value);
        }
        EXPECT_EQ(result, eFileIOError);
        EXPECT_EQ(alerts->alerts.size(), alertsBefore + 1) << "reported once";
        EXPECT_EQ(store.position, 0);
        EXPECT_EQ(store.pageIndex, -1);
        EXPECT_EQ(store.pageNames.count, 0);
        EXPECT_EQ(store.CanUndo(), 0u);
        EXPECT_EQ(store.CanRedo(), 0u);
        EXPECT_FALSE(PathExists(page));
        CPaintCellMap painted(width, height);
        {
            CPaintCellNav nav(&painted);
            FillCells(nav, value);
        }
        ASSERT_EQ(DumpCells(map), DumpCells(painted)) << "the stroke was painted whole";
        EXPECT_EQ(UndoRedo(store, map, 1), eHandled);
        EXPECT_EQ(DumpCells(map), DumpCells(painted));
        // Nothing of the dropped record stays behind: the next record is
        // whole, and undoes to the unrecorded stroke exactly.
        ASSERT_EQ(PaintInBands(store, map, CIntRect(0, 0, width, height), Cell(0xFF0000FF)), eSuccess);
        EXPECT_EQ(store.position, record);
        ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
        EXPECT_EQ(DumpCells(map), DumpCells(painted));
        EXPECT_EQ(store.CanUndo(), 0u);
    }
}

// A record whose start lies past a page's limit opens the next page with
// its first chunk. When the disk refuses any of its chunks, that page goes
// with the history before it; a record that starts just below the limit
// stays on its page, running past the limit.
TEST_F(UndoStoreTest, ChunkedRecordsAtThePageLimit)
{
    const i32 width = 200, height = 200;
    const i64 chunk = 20 * kBlock;
    const i64 record = 169 * kBlock + 24;
    CPaintCellMap map(width, height);
    PaintPatches(map, 11, 0.7);
    Bytes original = DumpCells(map);

    // Starting 52,428,801 bytes in: the record belongs on a new page. The
    // first rectangle (91 blocks) sends four chunks; the limits refuse the
    // first chunk at once or part way, or a later one.
    for (i64 limitBytes : { i64(0), i64(1000), 12 + 5 * chunk + 1000, 12 + 8 * chunk + 1000 }) {
        SCOPED_TRACE(testing::Message() << "limit " << limitBytes);
        CPaintCellMap cells(width, height);
        PaintPatches(cells, 11, 0.7);
        CDVXUndoManager store;
        ASSERT_EQ(store.Init(width, height), eSuccess);
        store.streamChunk = chunk;
        SkipAhead(store, CDVXUndoManager::kPageLimit + 1 - 24);
        ASSERT_EQ(store.position, CDVXUndoManager::kPageLimit + 1);
        std::string first = Utf8Of(store.PagePath(0));
        eResult result;
        std::string opened;
        {
            FileSizeLimit limit { rlim_t(limitBytes) };
            ASSERT_TRUE(limit.set);
            store.SetPendingHeader(eUndoPaint, 0);
            CPaintCellNav nav(&cells);
            ASSERT_EQ(store.SaveRect(CIntRect(0, 0, width, 100), &nav), eSuccess);
            if (limitBytes > 12 + 4 * chunk) {
                EXPECT_EQ(store.pageIndex, 1) << "the first chunk opened the next page";
                opened = Utf8Of(store.PagePath(1));
                EXPECT_TRUE(PathExists(opened));
            } else {
                EXPECT_EQ(store.pageIndex, -1) << "the refused record took the history with it at once";
            }
            ASSERT_EQ(store.SaveRect(CIntRect(0, 0, width, height), &nav), eSuccess);
            result = store.Commit();
        }
        EXPECT_EQ(result, eFileIOError);
        EXPECT_EQ(store.pageIndex, -1);
        EXPECT_EQ(store.pageNames.count, 0);
        EXPECT_EQ(store.position, 0);
        EXPECT_FALSE(PathExists(first));
        EXPECT_EQ(PageFilesIn(first.substr(0, first.rfind('/'))), 0) << "every page is gone";
        EXPECT_TRUE(opened.empty() || !PathExists(opened));
        EXPECT_EQ(store.CanRedo(), 0u);
        EXPECT_EQ(store.CanUndo(), 0u);
        Bytes painted = DumpCells(cells);
        ASSERT_EQ(Paint(store, cells, CIntRect(0, 0, width, height), Cell(0xFF00FF00)), eSuccess);
        EXPECT_EQ(store.pageIndex, 0);
        EXPECT_EQ(store.position, record);
        ASSERT_EQ(UndoRedo(store, cells, 1), eSuccess);
        EXPECT_EQ(DumpCells(cells), painted);
        EXPECT_EQ(store.CanUndo(), 0u);
    }

    // Starting three blocks below the limit: the record runs past it on the
    // same page, written as the whole record would be, and the next record
    // starts page 1.
    CDVXUndoManager below, whole;
    for (CDVXUndoManager* s : { &below, &whole }) {
        ASSERT_EQ(s->Init(width, height), eSuccess);
        SkipAhead(*s, CDVXUndoManager::kPageLimit - 3 * kBlock - 24);
    }
    below.streamChunk = chunk;
    whole.streamChunk = 0;
    CPaintCellMap other(width, height);
    PaintPatches(other, 11, 0.7);
    ASSERT_EQ(Paint(below, map, CIntRect(0, 0, width, height), Cell(0xFF0000FF)), eSuccess);
    ASSERT_EQ(Paint(whole, other, CIntRect(0, 0, width, height), Cell(0xFF0000FF)), eSuccess);
    EXPECT_EQ(below.pageIndex, 0);
    EXPECT_EQ(below.position, CDVXUndoManager::kPageLimit - 3 * kBlock + record);
    EXPECT_TRUE(Pages(below) == Pages(whole));
    ASSERT_EQ(Paint(below, map, CIntRect(5, 5, 30, 30), Cell(0xFF0F0F0F)), eSuccess);
    EXPECT_EQ(below.pageIndex, 1);
    ASSERT_EQ(UndoRedo(below, map, 1), eSuccess);
    ASSERT_EQ(UndoRedo(below, map, 1), eSuccess);
    EXPECT_EQ(below.pageIndex, 0);
    EXPECT_EQ(DumpCells(map), original);
    ASSERT_EQ(UndoRedo(below, map, 0), eSuccess);
    ASSERT_EQ(UndoRedo(below, map, 0), eSuccess);
    EXPECT_EQ(below.pageIndex, 1);
}

// A record refused while redo waits after the position: the edit happened,
// so redo is forgotten whole with the history before it, and a redo asked
// for later finds nothing.
TEST_F(UndoStoreTest, ARefusedRecordForgetsRedoCleanly)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(200, 200), eSuccess);
    store.streamChunk = kBlock;
    CPaintCellMap map(200, 200);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF111111)), eSuccess);
    i64 kept = store.position;
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 200, 200), Cell(0xFF222222)), eSuccess);
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    ASSERT_EQ(store.CanRedo(), 1u);
    {
        FileSizeLimit limit { rlim_t(kept + 5000) };
        ASSERT_TRUE(limit.set);
        EXPECT_EQ(Paint(store, map, CIntRect(0, 0, 200, 200), Cell(0xFF333333)), eFileIOError);
    }
    Bytes painted = DumpCells(map);
    EXPECT_EQ(store.CanRedo(), 0u);
    EXPECT_EQ(store.CanUndo(), 0u);
    EXPECT_EQ(UndoRedo(store, map, 0), eHandled);
    EXPECT_EQ(UndoRedo(store, map, 1), eHandled);
    EXPECT_EQ(DumpCells(map), painted);
    ASSERT_EQ(Paint(store, map, CIntRect(100, 100, 150, 150), Cell(0xFF444444)), eSuccess);
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    EXPECT_EQ(DumpCells(map), painted);
    EXPECT_EQ(store.CanUndo(), 0u);
}

// A paint record given up before Commit (a new record begun, or an undo
// asked for) takes its chunks off the page, and its blocks are saved again
// by the next record.
TEST_F(UndoStoreTest, AnAbandonedChunkedRecordLeavesNothing)
{
    const i32 width = 200, height = 200;
    CPaintCellMap map(width, height), other(width, height);
    PaintPatches(map, 3, 0.8);
    PaintPatches(other, 3, 0.8);
    CDVXUndoManager store, whole;
    ASSERT_EQ(store.Init(width, height), eSuccess);
    ASSERT_EQ(whole.Init(width, height), eSuccess);
    store.streamChunk = 2 * kBlock;
    whole.streamChunk = 0;
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 30, 30), Cell(0xFF123456)), eSuccess);
    ASSERT_EQ(Paint(whole, other, CIntRect(0, 0, 30, 30), Cell(0xFF123456)), eSuccess);
    i64 kept = store.position;
    store.SetPendingHeader(eUndoPaint, 9);
    {
        CPaintCellNav nav(&map);
        ASSERT_EQ(store.SaveRect(CIntRect(0, 0, width, height), &nav), eSuccess);
    }
    EXPECT_GT(FileSize(Utf8Of(store.PagePath(0))), kept) << "chunks went out";
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, width, 50), Cell(0xFF654321)), eSuccess);
    ASSERT_EQ(Paint(whole, other, CIntRect(0, 0, width, 50), Cell(0xFF654321)), eSuccess);
    EXPECT_TRUE(Pages(store) == Pages(whole));

    store.SetPendingHeader(eUndoPaint, 9);
    {
        CPaintCellNav nav(&map);
        ASSERT_EQ(store.SaveRect(CIntRect(0, 0, width, height), &nav), eSuccess);
    }
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    ASSERT_EQ(UndoRedo(whole, other, 1), eSuccess);
    EXPECT_EQ(store.Commit(), eSuccess) << "nothing is left to commit";
    EXPECT_TRUE(Pages(store) == Pages(whole));
    EXPECT_EQ(DumpCells(map), DumpCells(other));
    ASSERT_EQ(store.CanRedo(), 1u);

    // With redo waiting, a record stays in memory until Commit, so one
    // given up for a redo costs the redo nothing.
    store.SetPendingHeader(eUndoPaint, 9);
    {
        CPaintCellNav nav(&map);
        ASSERT_EQ(store.SaveRect(CIntRect(0, 0, width, height), &nav), eSuccess);
    }
    ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
    ASSERT_EQ(UndoRedo(whole, other, 0), eSuccess);
    EXPECT_TRUE(Pages(store) == Pages(whole));
    EXPECT_EQ(DumpCells(map), DumpCells(other));
}

// The buffer still holds the last paint record fetched; an exchange asked
// for after any other fetch must not write that record over the page.
TEST_F(UndoStoreTest, OnlyTheRecordJustFetchedIsExchanged)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(64, 64), eSuccess);
    CPaintCellMap map(64, 64);
    ASSERT_EQ(store.RecordLayerAdded(1), eSuccess);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF00AA00)), eSuccess);
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    Bytes page = ReadFileBytes(Utf8Of(store.PagePath(0)));
    Bytes cells = DumpCells(map);
    CUndoRecord record;
    ASSERT_EQ(store.FetchRecord(record, 1), eSuccess);
    ASSERT_EQ(record.header.kind, u32(eUndoLayerAdded));
    CRegion changed;
    CPaintCellNav nav(&map);
    EXPECT_EQ(store.SwapRecordBlocks(changed, &nav, 1), eBadParameter);
    EXPECT_EQ(ReadFileBytes(Utf8Of(store.PagePath(0))), page);
    EXPECT_EQ(DumpCells(map), cells);
    // Nor twice the same paint record.
    ASSERT_EQ(store.FetchRecord(record, 0), eSuccess);
    ASSERT_EQ(store.FetchRecord(record, 0), eSuccess);
    ASSERT_EQ(record.header.kind, u32(eUndoPaint));
    ASSERT_EQ(store.SwapRecordBlocks(changed, &nav, 0), eSuccess);
    EXPECT_EQ(store.SwapRecordBlocks(changed, &nav, 0), eBadParameter);
    EXPECT_EQ(store.position, 24 + 9 * 2568 + 24);
}

// The tiles a record's blocks lie in were compacted away after the record
// was made, and their room in the map's slabs taken by other tiles: undo
// makes them again, and redo gives back exactly the cells undo replaced.
TEST_F(UndoStoreTest, UndoIntoCompactedTilesMakesThemAgain)
{
    const i32 width = 700, height = 400;
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(width, height), eSuccess);
    CPaintCellMap map(width, height);
    PaintPatches(map, 17, 0.95);
    Bytes original = DumpCells(map);
    const CIntRect area(100, 20, 420, 230);
    ASSERT_EQ(Paint(store, map, area, CPaintCell { 0xFF405060, 9, 8, 7, 6 }), eSuccess);

    // Everything loses its paint but stray colour; compacting drops every
    // tile, then paint far from the area takes room again.
    CPaintCellNav eraser(&map);
    CPaintCell stray { 0x00123456, 0, 0, 0, 0 };
    for (i32 y = 0; y < height; ++y) {
        eraser.MoveTo(0, y);
        for (i32 x = 0; x < width; ++x)
            eraser.SetCell(&stray);
    }
    eraser.Unlock();
    map.Compact();
    ASSERT_EQ(map.CountTiles(), 0);
    CPaintCell far { 0xFF0000FF, 1, 0, 0, 0 };
    CPaintCellNav painter(&map);
    painter.MoveTo(650, 380);
    painter.SetCell(&far);
    painter.Unlock();
    Bytes bare = DumpCells(map);

    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    Bytes expected = bare;
    for (i32 y = area.top & ~15; y < std::min(height, (area.bottom + 15) & ~15); ++y) {
        for (i32 x = area.left & ~15; x < std::min(width, (area.right + 15) & ~15); ++x) {
            size_t at = (size_t(y) * width + size_t(x)) * 10;
            memcpy(&expected[at], &original[at], 10);
        }
    }
    EXPECT_EQ(DumpCells(map), expected);
    // Redo swaps back what undo took out: the map before the undo.
    ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
    EXPECT_EQ(DumpCells(map), bare);
}

// A change made only once its record is kept (a whole-layer command) and
// refused, however the refusal comes: the record goes, the history before it
// stays whole and still undoes, and the store tells nothing itself (the
// command does, with the reason the store keeps).
TEST_F(UndoStoreTest, ARefusedChangeMadeOnceKeptKeepsTheHistory)
{
    struct Refusal {
        const char* name;
        i64 chunk;       // bytes gathered before they go to the page
        i64 room;        // bytes past the kept records the disk still takes
        bool memoryOut;  // the buffer cannot grow instead
        int reason;
    };
    const Refusal rows[] = {
        { "AtCommit", 0, 100, false, EFBIG },
        { "WhileStreaming", 4 * kBlock, 2 * kBlock, false, EFBIG },
        { "MemoryRanOut", 0, 0, true, ENOMEM },
    };
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.name);
        CDVXUndoManager store;
        ASSERT_EQ(store.Init(800, 600), eSuccess);
        store.streamChunk = row.chunk;
        CPaintCellMap map(800, 600);
        const Bytes blank = DumpCells(map);
        ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF112233)), eSuccess);
        ASSERT_EQ(Paint(store, map, CIntRect(20, 20, 90, 70), Cell(0xFF445566)), eSuccess);
        const Bytes painted = DumpCells(map);
        const i64 kept = store.position;
        const size_t alertsBefore = alerts->alerts.size();
        eResult refused;
        {
            FileSizeLimit limit(rlim_t(kept + row.room));
            ASSERT_TRUE(limit.set);
            if (row.memoryOut) {
                gRealloc = MemHookRealloc;
                MemHookRealloc = RefuseLarge;
            }
            store.SetPendingHeader(eUndoPaint, 0, kMadeOnceKept);
            CPaintCellNav nav(&map);
            refused = store.SaveRect(CIntRect(0, 0, 800, 600), &nav);
            nav.Unlock();
            if (row.memoryOut)
                MemHookRealloc = gRealloc;
            eResult committed = store.Commit();
            if (refused == eSuccess)
                refused = committed;
        }
        EXPECT_NE(refused, eSuccess);
        EXPECT_EQ(store.RefusalReason(), row.reason);
        EXPECT_EQ(alerts->alerts.size(), alertsBefore) << "the command tells, not the store";
        EXPECT_EQ(store.position, kept);
        EXPECT_EQ(store.CanRedo(), 0u);
        ASSERT_EQ(store.CanUndo(), 1u);
        ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
        ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
        EXPECT_EQ(DumpCells(map), blank) << "both strokes undo";
        ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
        ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
        EXPECT_EQ(DumpCells(map), painted) << "and redo";
    }
}

// The same refusal of a change made anyway (a stroke, already painted)
// takes the history with it; with nothing before it the painter is told
// only that the change itself cannot be undone.
TEST_F(UndoStoreTest, ARefusedFirstChangeSaysOnlyItCannotBeUndone)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(200, 200), eSuccess);
    CPaintCellMap map(200, 200);
    const std::string reason = strerror(EFBIG);
    {
        FileSizeLimit limit(0);
        ASSERT_TRUE(limit.set);
        EXPECT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF112233)), eFileIOError);
    }
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts[0].mainText, "The change could not be kept for undo (" + reason + "), so it cannot be undone.");
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF223344)), eSuccess);
    {
        FileSizeLimit limit(rlim_t(store.position));
        ASSERT_TRUE(limit.set);
        EXPECT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF334455)), eFileIOError);
    }
    ASSERT_EQ(alerts->alerts.size(), 2u);
    EXPECT_EQ(alerts->alerts[1].mainText,
        "The change could not be kept for undo (" + reason + "), so what was done before it can no longer be undone.");
    EXPECT_EQ(store.CanUndo(), 0u);
}

// A store whose folder cannot be made records nothing, and says so at once
// and once: the folder it could not make and the system's reason, however
// many paintings follow and however much is painted.
TEST_F(UndoStoreTest, AnUndoFolderThatCannotBeMadeIsToldOnce)
{
    struct Case {
        const char* name;
        // Makes what stands in the folder's way; answers XDG_CACHE_HOME.
        std::function<std::string()> prepare;
        int reason;
    };
    const Case rows[] = {
        { "CacheIsAFile", [&] { return temp.Write("cachefile", "not a folder"); }, ENOTDIR },
        { "FolderIsAFile",
            [&] {
                std::string folder = temp.MakeFolder("cachewithfile");
                temp.Write("cachewithfile/velmora", "not a folder");
                return folder;
            },
            ENOTDIR },
        { "NameTooLong", [&] { return temp.Path() + "/" + std::string(300, 'c'); }, ENAMETOOLONG },
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string cacheHome = row.prepare();
        // The variable is taken as it stands: a file is not made private.
        ScopedEnvironmentVariable variable("XDG_CACHE_HOME", cacheHome);
        vDesktop::RemovePrivateTemporaryFolder();
        const size_t before = alerts->alerts.size();
        CDVXUndoManager store;
        EXPECT_EQ(store.Init(64, 64), eFileIOError);
        ASSERT_EQ(alerts->alerts.size(), before + 1);
        EXPECT_EQ(alerts->alerts.back().mainText, "Changes cannot be undone in this session: the undo folder "
                + cacheHome + "/velmora could not be made (" + strerror(row.reason) + ").");
        CPaintCellMap map(64, 64);
        for (int painting = 0; painting < 3; ++painting) {
            EXPECT_EQ(store.Init(64, 64), eFileIOError);
            EXPECT_NE(Paint(store, map, CIntRect(0, 0, 10, 10), Cell(0xFF0000FF + u32(painting))), eSuccess);
            EXPECT_EQ(store.CanUndo(), 0u);
        }
        EXPECT_EQ(alerts->alerts.size(), before + 1) << "told once";
    }
    vDesktop::RemovePrivateTemporaryFolder();
}
