// The undo store on a full-layer clear record, 800 × 600 (1900 blocks) and
// 4000 × 3000 (47,000 blocks): SaveRect + Commit beside memcpy + write of
// the same bytes to a file in the same folder, and undo and redo beside
// reading and rewriting those bytes, all in the same run.
//
// Each written file is deleted long before the kernel would write it back,
// so neither side waits on the disk (CPU time matches real time, and no
// writer is throttled for dirty pages): the spread between runs is the
// machine's memory bandwidth, shared with whatever else runs, and falls
// hardest on the two 120 MB passes of the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellTransfer.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/TempFolder.h"

namespace {

double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// The platform and a private runtime folder for the page files.
struct Desktop {
    Desktop()
    {
        setenv("XDG_RUNTIME_DIR", temp.MakeFolder("runtime").c_str(), 1);
        vPlatform::Install(&platform);
    }
    ~Desktop() { vPlatform::Install(nullptr); }
    TempFolder temp;
    vPlatformHeadless platform;
};

Desktop& TheDesktop()
{
    static Desktop desktop;
    return desktop;
}

CPaintCellMap* PaintedMap(i32 w, i32 h)
{
    CPaintCellMap* map = new CPaintCellMap(w, h);
    CPaintCellNav nav(map);
    FillCells(nav, CPaintCell { 0xFF336699, 10, 0, 3, 0 });
    return map;
}

i64 RecordBytes(i32 w, i32 h)
{
    return i64((w + 15) / 16) * ((h + 15) / 16) * 2568 + 24;
}

void BM_SaveAndCommitClear(benchmark::State& state)
{
    TheDesktop();
    i32 w = i32(state.range(0)), h = i32(state.range(1));
    CPaintCellMap* map = PaintedMap(w, h);
    CDVXUndoManager store;
    if (store.Init(w, h) != eSuccess) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        store.SetPendingHeader(eUndoPaint, 0);
        CPaintCellNav nav(map);
        store.SaveRect(CIntRect(0, 0, w, h), &nav);
        store.Commit();
        state.PauseTiming();
        store.Clear();
        store.SetCanvasSize(w, h);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(i64(state.iterations()) * RecordBytes(w, h));
    delete map;
}
BENCHMARK(BM_SaveAndCommitClear)->Args({ 800, 600 })->Args({ 4000, 3000 })->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// The reference: the same bytes copied out of the cells' memory and written
// to a new file in the same folder.
void BM_MemcpyAndWrite(benchmark::State& state)
{
    Desktop& desktop = TheDesktop();
    i64 bytes = RecordBytes(i32(state.range(0)), i32(state.range(1)));
    std::vector<u8> cells(size_t(bytes), 7);
    std::vector<u8> buffer(cells.size());
    std::string path = desktop.temp.Path("reference.bin");
    for (auto _ : state) {
        memcpy(buffer.data(), cells.data(), buffer.size());
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || write(fd, buffer.data(), buffer.size()) != ssize_t(buffer.size()))
            state.SkipWithError("cannot write");
        close(fd);
        state.PauseTiming();
        unlink(path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(i64(state.iterations()) * bytes);
}
BENCHMARK(BM_MemcpyAndWrite)->Args({ 800, 600 })->Args({ 4000, 3000 })->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void BM_UndoRedo(benchmark::State& state)
{
    TheDesktop();
    i32 w = i32(state.range(0)), h = i32(state.range(1));
    CPaintCellMap* map = PaintedMap(w, h);
    CDVXUndoManager store;
    if (store.Init(w, h) != eSuccess) {
        state.SkipWithError("no temporary folder");
        return;
    }
    store.SetPendingHeader(eUndoPaint, 0);
    {
        CPaintCellNav nav(map);
        store.SaveRect(CIntRect(0, 0, w, h), &nav);
    }
    store.Commit();
    for (auto _ : state) {
        for (u32 undo : { 1u, 0u }) {
            CUndoRecord record;
            store.FetchRecord(record, undo);
            CRegion changed;
            CPaintCellNav nav(map);
            store.SwapRecordBlocks(changed, &nav, undo);
        }
    }
    state.SetBytesProcessed(i64(state.iterations()) * RecordBytes(w, h) * 2);
    delete map;
}
BENCHMARK(BM_UndoRedo)->Args({ 800, 600 })->Args({ 4000, 3000 })->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// The reference for one undo and one redo: read the record's bytes and write
// them back, twice.
void BM_ReadAndRewrite(benchmark::State& state)
{
    Desktop& desktop = TheDesktop();
    i64 bytes = RecordBytes(i32(state.range(0)), i32(state.range(1)));
    std::vector<u8> buffer(size_t(bytes), 3);
    std::string path = desktop.temp.Path("rewrite.bin");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || pwrite(fd, buffer.data(), buffer.size(), 0) != ssize_t(buffer.size())) {
        state.SkipWithError("cannot write");
        return;
    }
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            if (pread(fd, buffer.data(), buffer.size(), 0) != ssize_t(buffer.size())
                || pwrite(fd, buffer.data(), buffer.size(), 0) != ssize_t(buffer.size()))
                state.SkipWithError("cannot rewrite");
        }
    }
    close(fd);
    unlink(path.c_str());
    state.SetBytesProcessed(i64(state.iterations()) * bytes * 2);
}
BENCHMARK(BM_ReadAndRewrite)->Args({ 800, 600 })->Args({ 4000, 3000 })->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

}
