// Paint cells over a 4000 × 3000 canvas: navigator walks, channel coding, a
// whole layer record and the box reduction of an image into cells, each
// beside a reference measured in the same run (memcpy of the same bytes,
// Pillow's reduce(4)).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellChannels.h"
#include "Document/Cells/CellTransfer.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

constexpr i32 kWidth = 4000;
constexpr i32 kHeight = 3000;
constexpr size_t kCells = size_t(kWidth) * kHeight;

double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// 0 empty, 1 a tenth painted in blocks, 2 painted everywhere.
void Paint(CPaintCellMap* map, int coverage)
{
    CPaintCellNav nav(map);
    u32 state = 7;
    for (i32 y = 0; y < kHeight && coverage > 0; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            bool painted = coverage == 2 || ((x / 400 + y / 300) % 10 == 0);
            CPaintCell cell { 0xFF000000u | (state >> 8), u16(state & 7), u16(state & 3), u8(state >> 3 & 1), 0 };
            if (painted)
                nav.SetCell(&cell);
            else
                nav.SetCell(nullptr);
        }
    }
}

CPaintCellMap& Map(int coverage)
{
    static CPaintCellMap* maps[3] = {};
    if (maps[coverage])
        return *maps[coverage];
    CPaintCellMap* map = new CPaintCellMap(kWidth, kHeight);
    Paint(map, coverage);
    maps[coverage] = map;
    return *map;
}

// A memcpy timed beside every iteration of a benchmark, outside its measured
// time, so each figure carries its own reference taken under the same load
// of the machine: the counter x_memcpy is the iteration's time over the
// memcpy's, and its median over the repetitions is the figure to quote.
//
// With `fresh` the memcpy writes into memory allocated for it (and freed
// after): the reference for a writer whose destination is new memory too
// (a new stream, a new map's tiles), whose first touch of every page costs
// what the machine's page faults cost.
class MemcpyBeside {
public:
    explicit MemcpyBeside(size_t bytes, bool fresh = false)
        : from_(bytes, 1)
        , to_(fresh ? 0 : bytes)
        , bytes_(bytes)
        , fresh_(fresh)
    {
    }
    // Times the memcpy (timing paused), then starts the iteration's clock.
    void Before(benchmark::State& state)
    {
        state.PauseTiming();
        auto t0 = std::chrono::steady_clock::now();
        u8* to = fresh_ ? static_cast<u8*>(malloc(bytes_)) : to_.data();
        memcpy(to, from_.data(), bytes_);
        benchmark::DoNotOptimize(to);
        if (fresh_)
            free(to);
        auto t1 = std::chrono::steady_clock::now();
        reference_ += std::chrono::duration<double>(t1 - t0).count();
        state.ResumeTiming();
        start_ = std::chrono::steady_clock::now();
    }
    void After() { measured_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    void Report(benchmark::State& state, const char* name = "x_memcpy") const
    {
        if (reference_ > 0)
            state.counters[name] = measured_ / reference_;
    }

private:
    std::vector<u8> from_, to_;
    size_t bytes_;
    bool fresh_;
    std::chrono::steady_clock::time_point start_;
    double reference_ { 0 };
    double measured_ { 0 };
};

// The least a pass over a full layer's cells can cost: every cache line of
// every tile read once (each channel lies in every line, ten-byte cells
// being packed), four tiles at a time, a line of each in turn, as one core
// reads fastest. Measuring and then writing a channel are two such passes.
void BM_ReadEveryTileLine(benchmark::State& state)
{
    constexpr i32 group = 4;
    constexpr i32 tileBytes = CPaintCellMap::kTileSide * CPaintCellMap::kTileRowBytes;
    CPaintCellMap& map = Map(2);
    MemcpyBeside reference(kCells * 4);
    for (auto _ : state) {
        reference.Before(state);
        u64 sum = 0;
        for (i32 i = 0; i < map.TileCount(); i += group) {
            const u8* bytes[group] = {};
            for (i32 k = 0; k < group && i + k < map.TileCount(); ++k)
                if (const CPaintCellMap::CPaintCellTile* tile = map.PeekTile(i + k))
                    bytes[k] = tile->pixels;
            for (i32 at = 0; at < tileBytes; at += 64)
                for (const u8* b : bytes) {
                    if (!b)
                        continue;
                    __builtin_prefetch(b + at + 2048);
                    u64 v;
                    memcpy(&v, b + at, 8);
                    sum += v;
                }
        }
        benchmark::DoNotOptimize(sum);
        reference.After();
    }
    reference.Report(state);
}
BENCHMARK(BM_ReadEveryTileLine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

void CellCounters(benchmark::State& state)
{
    state.SetBytesProcessed(i64(state.iterations()) * i64(kCells) * 10);
    state.counters["ns_per_cell"] = benchmark::Counter(double(kCells) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MemcpyCells(benchmark::State& state)
{
    std::vector<u8> from(kCells * 10, 1), to(kCells * 10);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
    }
    CellCounters(state);
}
BENCHMARK(BM_MemcpyCells)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

// A read walk that copies every cell out, as a renderer row would.
void BM_ReadWalk(benchmark::State& state)
{
    CPaintCellMap& map = Map(int(state.range(0)));
    std::vector<CPaintCell> row(kWidth);
    CPaintCellNav nav(&map);
    MemcpyBeside reference(kCells * 10);
    for (auto _ : state) {
        reference.Before(state);
        for (i32 y = 0; y < kHeight; ++y) {
            nav.MoveTo(0, y);
            for (i32 x = 0; x < kWidth; ++x) {
                const CPaintCell* c = nav.NextCell(true);
                row[size_t(x)] = c ? *c : CPaintCell {};
            }
            benchmark::DoNotOptimize(row.data());
        }
        reference.After();
    }
    CellCounters(state);
    reference.Report(state, "x_memcpy_cells");
}
BENCHMARK(BM_ReadWalk)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

void BM_MemcpyRawChannel(benchmark::State& state)
{
    std::vector<u8> from(kCells * 4, 1), to(kCells * 4);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(kCells) * 4);
}
BENCHMARK(BM_MemcpyRawChannel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

// The colour channel: measure and write (the layer writer's two passes),
// args {coverage, raw, fresh}: into a stream kept from the iteration before,
// or (fresh) into a new one each iteration, beside a memcpy into new memory.
void BM_WriteColourChannel(benchmark::State& state)
{
    CPaintCellMap& map = Map(int(state.range(0)));
    bool raw = state.range(1) != 0;
    bool fresh = state.range(2) != 0;
    auto kept = std::make_unique<vCMemFile>();
    // A kept stream's block has grown to the channel's size before the
    // first timed write, as it had for every write after it.
    if (!fresh)
        WriteChannel(map, kept.get(), eCellColour, raw);
    MemcpyBeside reference(kCells * 4, fresh);
    i64 bytes = 0;
    for (auto _ : state) {
        reference.Before(state);
        if (fresh)
            kept = std::make_unique<vCMemFile>();
        u32 rle = 0;
        benchmark::DoNotOptimize(MeasureChannel(map, eCellColour, &rle));
        kept->SeekToStart();
        WriteChannel(map, kept.get(), eCellColour, raw);
        reference.After();
        bytes = kept->GetLength();
    }
    state.counters["bytes"] = double(bytes);
    reference.Report(state);
}
BENCHMARK(BM_WriteColourChannel)->Args({ 2, 1, 0 })->Args({ 2, 1, 1 })->Args({ 2, 0, 0 })->Args({ 1, 0, 0 })->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

// Measure and write in one walk: the form CodeChannel picks (raw for the
// full map, run-length for the sparse one), args {coverage}.
void BM_CodeColourChannel(benchmark::State& state)
{
    CPaintCellMap& map = Map(int(state.range(0)));
    vCMemFile out;
    u32 rle = 0;
    // The block has grown to the channel's worst case before the first
    // timed write, as it had for every write after it.
    CodeChannel(map, eCellColour, out, &rle);
    MemcpyBeside reference(kCells * 4);
    for (auto _ : state) {
        reference.Before(state);
        out.SeekToStart();
        out.length = 0;
        CodeChannel(map, eCellColour, out, &rle);
        benchmark::DoNotOptimize(out.block->data);
        reference.After();
    }
    state.counters["bytes"] = double(out.GetLength());
    state.counters["rle"] = rle;
    reference.Report(state);
}
BENCHMARK(BM_CodeColourChannel)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

// Measure and write as the layer writer does them: StreamChannel, each
// band measured as it is written, into the same memory stream as
// BM_WriteColourChannel, args {coverage, append}: over the block the
// iteration before wrote (each band through the band buffer), or (append)
// at the end of the emptied stream, as a record is added to one (coded in
// place).
void BM_StreamColourChannel(benchmark::State& state)
{
    CPaintCellMap& map = Map(int(state.range(0)));
    const bool append = state.range(1) != 0;
    vCMemFile out;
    i64 size = 0;
    u32 rle = 0;
    StreamChannel(map, &out, eCellColour, &size, &rle);
    MemcpyBeside reference(kCells * 4);
    for (auto _ : state) {
        reference.Before(state);
        out.SeekToStart();
        if (append)
            out.length = 0;
        StreamChannel(map, &out, eCellColour, &size, &rle);
        reference.After();
    }
    state.counters["bytes"] = double(size);
    state.counters["rle"] = rle;
    reference.Report(state);
}
BENCHMARK(BM_StreamColourChannel)->Args({ 2, 0 })->Args({ 2, 1 })->Args({ 1, 0 })->Args({ 1, 1 })->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

// A whole layer record, its five channels and properties, args {coverage,
// fresh}: into a memory stream kept from the iteration before (its block
// already grown), or into a new one that grows as the record is written;
// beside it the memcpy of the same cells above.
void BM_SaveLayer(benchmark::State& state)
{
    static CLayer* layers[3] = {};
    int coverage = int(state.range(0));
    if (!layers[coverage]) {
        layers[coverage] = new CLayer;
        layers[coverage]->ResizeCells(kWidth, kHeight);
        Paint(&layers[coverage]->cells, coverage);
    }
    const bool fresh = state.range(1) != 0;
    auto kept = std::make_unique<vCMemFile>();
    if (!fresh)
        layers[coverage]->Save(kept.get(), nullptr);
    MemcpyBeside reference(kCells * 10);
    i64 bytes = 0;
    for (auto _ : state) {
        reference.Before(state);
        if (fresh)
            kept = std::make_unique<vCMemFile>();
        vCMemFile& out = *kept;
        out.SeekToStart();
        out.length = 0;
        layers[coverage]->Save(&out, nullptr);
        benchmark::DoNotOptimize(out.block->data);
        reference.After();
        bytes = out.GetLength();
    }
    state.counters["bytes"] = double(bytes);
    CellCounters(state);
    reference.Report(state, "x_memcpy_cells");
}
BENCHMARK(BM_SaveLayer)->Args({ 2, 0 })->Args({ 2, 1 })->Args({ 1, 0 })->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

// The layer writer's measuring of all five channels: one MeasureChannel
// each, against MeasureChannels' single walk, args {coverage, together}.
void BM_MeasureFiveChannels(benchmark::State& state)
{
    CPaintCellMap& map = Map(int(state.range(0)));
    bool together = state.range(1) != 0;
    i64 sizes[kCellChannelCount];
    u32 coded[kCellChannelCount];
    MemcpyBeside reference(kCells * 10);
    for (auto _ : state) {
        reference.Before(state);
        if (together)
            MeasureChannels(map, sizes, coded);
        else
            for (i32 ch = 0; ch < kCellChannelCount; ++ch)
                sizes[ch] = MeasureChannel(map, ch, &coded[ch]);
        benchmark::DoNotOptimize(sizes);
        reference.After();
    }
    reference.Report(state, "x_memcpy_cells");
}
BENCHMARK(BM_MeasureFiveChannels)->Args({ 2, 0 })->Args({ 2, 1 })->Args({ 1, 0 })->Args({ 1, 1 })->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

void BM_ReadColourChannel(benchmark::State& state)
{
    CPaintCellMap& map = Map(int(state.range(0)));
    vCMemFile block;
    WriteChannel(map, &block, eCellColour, state.range(1) != 0);
    const bool fresh = state.range(2) != 0;
    auto into = std::make_unique<CPaintCellMap>(kWidth, kHeight);
    // The kept map's tiles are made before the first timed read.
    if (!fresh) {
        block.SeekToStart();
        ReadChannel(*into, &block, eCellColour, false);
    }
    MemcpyBeside reference(kCells * 4, fresh);
    for (auto _ : state) {
        reference.Before(state);
        if (fresh)
            into = std::make_unique<CPaintCellMap>(kWidth, kHeight);
        block.SeekToStart();
        ReadChannel(*into, &block, eCellColour, false);
        reference.After();
    }
    reference.Report(state);
}
// Args {coverage, raw, fresh}: into the tiles the iteration before made, or
// (fresh) into a new map, beside a memcpy into new memory.
BENCHMARK(BM_ReadColourChannel)->Args({ 2, 1, 0 })->Args({ 2, 1, 1 })->Args({ 2, 0, 0 })->Args({ 1, 0, 0 })->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

CImage& Photo()
{
    static CImage* image = nullptr;
    if (image)
        return *image;
    image = new CImage(kWidth, kHeight);
    CImNav nav(image);
    u32 state = 3;
    for (i32 y = 0; y < kHeight; ++y)
        for (i32 x = 0; x < kWidth; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            nav.Row32(y)[x] = MakePixel(255, u32(x) * 255 / kWidth + (state & 15), u32(y) * 255 / kHeight, state >> 12);
        }
    return *image;
}

void BM_ScaleImageToCellsQuarter(benchmark::State& state)
{
    CImNav pixels(&Photo());
    CPaintCellMap map(kWidth / 4, kHeight / 4);
    for (auto _ : state) {
        CPaintCellNav nav(&map);
        ScaleImageToCells(nav, pixels);
    }
}
BENCHMARK(BM_ScaleImageToCellsQuarter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Fastest);

void BM_PillowReduce4(benchmark::State& state)
{
    TempFolder folder;
    if (!WriteFileBytes(folder.Path("photo.raw"), Photo().pixels, kCells * 4)) {
        state.SkipWithError("cannot write the image");
        return;
    }
    for (auto _ : state) {
        int status = -1;
        std::string script = std::string(VELMORA_SOURCE_DIR) + "/bench/pillow_cells.py";
        std::istringstream output(RunPythonScript(script, { folder.Path("photo.raw"), "4000", "3000" }, &status));
        double ms = 0;
        output >> ms;
        state.counters["pillow_reduce4_ms"] = ms;
        if (status != 0)
            state.SkipWithError("the Pillow script failed");
    }
}
BENCHMARK(BM_PillowReduce4)->Iterations(1)->Unit(benchmark::kMillisecond);

}
