#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/CellFixtures.h"
#include "support/CountingHooks.h"
#include "support/FakeSystemHost.h"
#include "support/FileSizeLimit.h"
#include "support/ShellCommands.h"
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

class UndoStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime = temp.MakeFolder("runtime");
        chmod(runtime.c_str(), 0700);
        const char* saved = getenv("XDG_RUNTIME_DIR");
        hadRuntime = saved != nullptr;
        savedRuntime = saved ? saved : "";
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        vPlatform::Install(&platform);
        alerts = new FakeSystemHost;
        vCCmdTarget::SetViewTarget(&view);
    }
    void TearDown() override
    {
        vCCmdTarget::SetViewTarget(nullptr);
        delete alerts;
        vPlatform::Install(nullptr);
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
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
        CPaintCellNav painter(&map, &area);
        for (i32 y = 0; y < painter.height; ++y) {
            painter.MoveTo(0, y);
            for (i32 x = 0; x < painter.width; ++x)
                painter.SetCell(&value);
        }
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

    TempFolder temp;
    std::string runtime;
    std::string savedRuntime;
    bool hadRuntime = false;
    vPlatformHeadless platform;
    FakeSystemHost* alerts = nullptr;
    ViewTarget view;
};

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
    // Every block saved: the buffer holds them all, and no more than that.
    CPaintCellMap map(800, 600);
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
    EXPECT_EQ(path.rfind(runtime + "/", 0), 0u) << path;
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

TEST_F(UndoStoreTest, AFullDiskDropsTheRecordAndKeepsTheHistory)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(200, 200), eSuccess);
    CPaintCellMap map(200, 200);
    Bytes original = DumpCells(map);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 40, 40), Cell(0xFF112233)), eSuccess);
    Bytes first = DumpCells(map);
    i64 kept = store.position;
    size_t alertsBefore = alerts->alerts.size();
    {
        FileSizeLimit limit(rlim_t(kept + 1000));
        ASSERT_TRUE(limit.set);
        EXPECT_EQ(Paint(store, map, CIntRect(0, 0, 200, 200), Cell(0xFF445566)), eFileIOError);
        vCStream* stream = store.BeginRecord(eUndoLayerDeleted, 0);
        ASSERT_NE(stream, nullptr);
        std::vector<u8> big(4000, 1);
        EXPECT_NE(stream->Write(big.data(), i32(big.size())), eSuccess);
        store.DropRecord();
    }
    EXPECT_GT(alerts->alerts.size(), alertsBefore) << "the failure is reported";
    EXPECT_EQ(store.position, kept);
    EXPECT_EQ(i64(ReadFileBytes(Utf8Of(store.PagePath(0))).size()), kept) << "the page is cut back";
    // The painting stays as painted; the earlier record still undoes
    // exactly: its blocks (cells 0..47 both ways) go back to what they were
    // before it, the rest keeps the unrecorded paint.
    Bytes afterFailure = DumpCells(map);
    ASSERT_NE(afterFailure, first);
    Bytes undone = afterFailure;
    for (i32 y = 0; y < 48; ++y)
        memcpy(&undone[size_t(y) * 200 * 10], &original[size_t(y) * 200 * 10], 48 * 10);
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    EXPECT_EQ(DumpCells(map), undone);
    EXPECT_EQ(store.CanUndo(), 0u);
    ASSERT_EQ(UndoRedo(store, map, 0), eSuccess);
    EXPECT_EQ(DumpCells(map), afterFailure);
}

TEST_F(UndoStoreTest, AFailedWriteBackLeavesCellsAndRecordAsTheyWere)
{
    CDVXUndoManager store;
    ASSERT_EQ(store.Init(200, 200), eSuccess);
    CPaintCellMap map(200, 200);
    ASSERT_EQ(store.RecordLayerAdded(0), eSuccess);
    // Push the paint record past what the limit below allows.
    vCStream* stream = store.BeginRecord(eUndoLayerDeleted, 0);
    ASSERT_NE(stream, nullptr);
    std::vector<u8> pad(100000, 2);
    ASSERT_EQ(stream->Write(pad.data(), i32(pad.size())), eSuccess);
    ASSERT_EQ(store.EndRecord(), eSuccess);
    ASSERT_EQ(Paint(store, map, CIntRect(0, 0, 64, 64), Cell(0xFF998877, 3)), eSuccess);
    Bytes painted = DumpCells(map);
    Bytes page = ReadFileBytes(Utf8Of(store.PagePath(0)));
    {
        FileSizeLimit limit(rlim_t(50000));
        ASSERT_TRUE(limit.set);
        EXPECT_EQ(UndoRedo(store, map, 1), eFileIOError);
    }
    EXPECT_EQ(DumpCells(map), painted);
    EXPECT_EQ(ReadFileBytes(Utf8Of(store.PagePath(0))), page);
    ASSERT_EQ(UndoRedo(store, map, 1), eSuccess);
    EXPECT_EQ(DumpCells(map), DumpCells(CPaintCellMap(200, 200)));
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
