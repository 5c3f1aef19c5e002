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
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellTransfer.h"
#include "Document/Layers/CLayer.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Vorlik/Core/CRegion.h"
#include "MedianSeconds.h"
#include "support/HeadlessDesktop.h"
#include "support/TestText.h"

namespace {

double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// The platform and a private cache folder for the page files.
using Desktop = bench_interface::HeadlessDesktop;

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

// A whole layer kept in an undo record, as deleting a layer keeps it, 4000
// × 3000 cells painted with a different cell in every place (its channels
// stored raw) or with one flat colour (run-length coded), args {random};
// beside it, timed in the same iteration, write() of as many bytes to a new
// file in the same folder: x_write is the ratio of the two.
void BM_RecordLayer(benchmark::State& state)
{
    Desktop& desktop = TheDesktop();
    constexpr i32 w = 4000, h = 3000;
    CLayer layer;
    if (layer.ResizeCells(w, h) != eSuccess) {
        state.SkipWithError("no memory for the layer");
        return;
    }
    CPaintCellNav nav(&layer.cells);
    u32 seed = 7;
    for (i32 y = 0; y < h; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            CPaintCell cell { 0xFF336699, 10, 0, 3, 0 };
            if (state.range(0))
                cell = { 0xFF000000u | (seed >> 8), u16(seed & 7), u16(seed & 3), u8(seed >> 3 & 1), 0 };
            nav.SetCell(&cell);
        }
    }
    CDVXUndoManager store;
    if (store.Init(w, h) != eSuccess) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string path = desktop.temp.Path("reference.bin");
    std::vector<u8> same;
    f64 recording = 0, writing = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        vCStream* stream = store.BeginRecord(eUndoLayerDeleted, 0);
        i64 from = stream ? stream->GetPosition() : 0;
        if (!stream || layer.Save(stream, nullptr) != eSuccess || store.EndRecord() != eSuccess)
            state.SkipWithError("the record failed");
        recording += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        i64 bytes = stream ? stream->GetPosition() - from : 0;
        same.assign(size_t(std::max<i64>(bytes, 0)), 7);
        start = std::chrono::steady_clock::now();
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || write(fd, same.data(), same.size()) != ssize_t(same.size()))
            state.SkipWithError("cannot write");
        close(fd);
        writing += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
        unlink(path.c_str());
        store.Clear();
        store.SetCanvasSize(w, h);
        state.ResumeTiming();
    }
    state.counters["record_MB"] = f64(same.size()) / 1e6;
    state.counters["x_write"] = writing > 0 ? recording / writing : 0.0;
}
BENCHMARK(BM_RecordLayer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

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

// The first undo of a whole-layer change, 4000 × 3000 (47,000 blocks, 120
// MB), and the undos after it, beside a read and rewrite of the record's
// bytes in its own page through memory already in use, all timed in the
// same iteration. Each iteration is a new store, as each painting has, so
// its first undo meets whatever the store has not yet set up. Args
// {blank}: the change paints over a painted layer, or over a blank one
// (the record then holds empty blocks, which make no tiles).
//
// Each step is timed on the wall clock and on the thread's CPU clock (user
// and kernel time): on a machine shared with other work the wall clock also
// counts the time the thread waited for a core. first_x_later and
// first_x_rewrite are the first undo against the later ones and against the
// rewrite, later_x_rewrite the later undo against the rewrite;
// pair_x_later and pair_x_rewrite the first undo and redo together against
// a later undo and redo and against two rewrites; each the median over the
// iterations, "_cpu" the same on the CPU clock.
struct StepTime {
    f64 wall { 1e9 };
    f64 cpu { 1e9 };
    void Keep(const StepTime& other)
    {
        wall = std::min(wall, other.wall);
        cpu = std::min(cpu, other.cpu);
    }
};

template<typename Step>
StepTime TimeStep(Step step)
{
    auto wallStart = std::chrono::steady_clock::now();
    f64 cpuStart = ThreadCpuSeconds();
    step();
    return { std::chrono::duration<f64>(std::chrono::steady_clock::now() - wallStart).count(),
        ThreadCpuSeconds() - cpuStart };
}

f64 Median(std::vector<f64> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void BM_FirstUndo(benchmark::State& state)
{
    TheDesktop();
    constexpr i32 w = 4000, h = 3000;
    std::vector<u8> rewrite(size_t(RecordBytes(w, h)), 1);
    std::map<std::string, std::vector<f64>> figures;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CPaintCellMap> map(state.range(0) ? new CPaintCellMap(w, h) : PaintedMap(w, h));
        auto store = std::make_unique<CDVXUndoManager>();
        bool kept = store->Init(w, h) == eSuccess;
        store->SetPendingHeader(eUndoPaint, 0);
        {
            CPaintCellNav nav(map.get());
            store->SaveRect(CIntRect(0, 0, w, h), &nav);
            FillCells(nav, CPaintCell { 0xFF996633, 20, 5, 1, 0 });
        }
        if (!kept || store->Commit() != eSuccess) {
            state.SkipWithError("the record failed");
            return;
        }
        state.ResumeTiming();
        auto step = [&](u32 undo) {
            return TimeStep([&] {
                CUndoRecord record;
                CRegion changed;
                CPaintCellNav nav(map.get());
                if (store->FetchRecord(record, undo) != eSuccess
                    || store->SwapRecordBlocks(changed, &nav, undo) != eSuccess)
                    state.SkipWithError("undo failed");
            });
        };
        StepTime undo = step(1), redo = step(0), later, laterRedo, reference;
        for (int i = 0; i < 3; ++i) {
            later.Keep(step(1));
            laterRedo.Keep(step(0));
        }
        int fd = open(Utf8Of(store->PagePath(0)).c_str(), O_RDWR);
        for (int i = 0; i < 3 && fd >= 0; ++i) {
            reference.Keep(TimeStep([&] {
                if (pread(fd, rewrite.data(), rewrite.size(), 0) != ssize_t(rewrite.size())
                    || pwrite(fd, rewrite.data(), rewrite.size(), 0) != ssize_t(rewrite.size()))
                    state.SkipWithError("cannot rewrite");
            }));
        }
        if (fd >= 0)
            close(fd);
        state.PauseTiming();
        figures["first_undo_ms"].push_back(undo.wall * 1e3);
        figures["first_redo_ms"].push_back(redo.wall * 1e3);
        figures["later_undo_ms"].push_back(later.wall * 1e3);
        figures["later_redo_ms"].push_back(laterRedo.wall * 1e3);
        figures["rewrite_ms"].push_back(reference.wall * 1e3);
        figures["first_x_later"].push_back(undo.wall / later.wall);
        figures["first_x_rewrite"].push_back(undo.wall / reference.wall);
        figures["later_x_rewrite"].push_back(later.wall / reference.wall);
        figures["first_x_later_cpu"].push_back(undo.cpu / later.cpu);
        figures["first_x_rewrite_cpu"].push_back(undo.cpu / reference.cpu);
        figures["later_x_rewrite_cpu"].push_back(later.cpu / reference.cpu);
        figures["pair_x_later"].push_back((undo.wall + redo.wall) / (later.wall + laterRedo.wall));
        figures["pair_x_rewrite"].push_back((undo.wall + redo.wall) / (2 * reference.wall));
        figures["pair_x_later_cpu"].push_back((undo.cpu + redo.cpu) / (later.cpu + laterRedo.cpu));
        figures["pair_x_rewrite_cpu"].push_back((undo.cpu + redo.cpu) / (2 * reference.cpu));
        store.reset();
        map.reset();
        state.ResumeTiming();
    }
    for (const auto& [name, values] : figures)
        state.counters[name] = Median(values);
}
BENCHMARK(BM_FirstUndo)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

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
