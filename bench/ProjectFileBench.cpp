// Saving and opening a painting as a project file: four layers of
// 2000 × 1500 and one of 6000 × 4000, painted with photograph-like cells
// (smooth colour and relief with grain, every channel varying). Each
// benchmark also times, in the same run, the plain reference for the same
// number of bytes: write + fsync of a new file in the same folder for the
// save, read of the saved file for the open; the counter "x_reference" is
// the ratio of the two. BM_OpenProjectCells times the same open without
// the lit render that ends it (the controller has no renderer during it):
// what reading the file into the layers' cells costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Layers/CLayer.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/HeadlessDesktop.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Desktop : bench_interface::HeadlessDesktop {
    Desktop() { RegisterTools(); }
};

Desktop& TheDesktop()
{
    static Desktop desktop;
    return desktop;
}

// Smooth fields with a little grain, as a photograph painted over gives.
void PaintPhotograph(CLayer* layer, u32 seed)
{
    CPaintCellNav nav(layer->GetCellMap());
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            u32 grain = (u32(x) * 73856093u) ^ (u32(y) * 19349663u) ^ (seed * 83492791u);
            grain = (grain ^ (grain >> 13)) * 0x5bd1e995u;
            f32 u = f32(x) / 97.0f + f32(seed), v = f32(y) / 113.0f;
            u32 r = u32(127.0f + 120.0f * std::sin(u) * std::cos(v)) + (grain & 3);
            u32 g = u32(127.0f + 120.0f * std::sin(u + v)) + ((grain >> 2) & 3);
            u32 b = u32(127.0f + 120.0f * std::cos(u - v)) + ((grain >> 4) & 3);
            CPaintCell c { 0xFF000000u | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u),
                u16(200 + 150 * std::sin(u * 0.7f) + (grain >> 8) % 16), u16((grain >> 12) % 64),
                u8(40 + (grain >> 20) % 8), u8(128 + 100 * std::cos(v)) };
            nav.SetCell(&c);
        }
    }
}

struct Painting {
    Painting(i32 layers, i32 width, i32 height)
    {
        vCCmdTarget::SetAppTarget(&backbone);
        backbone.Init();
        CProjectInfo info(width, height, vCString("Bench"), vCString(), nullptr);
        backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&info)), 1);
        backbone.canvas->AttachView(&view);
        for (i32 i = 1; i < layers; ++i)
            backbone.canvas->InsertLayer(i);
        for (i32 i = 0; i < layers; ++i)
            PaintPhotograph(backbone.canvas->GetLayer(i), u32(i + 1));
    }
    ~Painting() { vCCmdTarget::SetAppTarget(nullptr); }
    u32 Send(vMessageID id, const std::string& path)
    {
        CProjectInfo info;
        info.name = vCString("Bench");
        info.path.SetFullPath(vCString(path.c_str()));
        return backbone.HandleMessage(id, nullptr, i64(intptr_t(&info)), 1);
    }
    CWidget view;
    CDVXBackbone backbone;
};

f64 Seconds(Clock::time_point from)
{
    return std::chrono::duration<f64>(Clock::now() - from).count();
}

i64 FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? i64(info.st_size) : 0;
}

// The reference for a save: the same number of bytes written to a new
// file beside it and flushed to the disk.
f64 WriteAndSync(const std::string& path, const std::vector<char>& bytes)
{
    Clock::time_point start = Clock::now();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        ok = wrote > 0;
        done += ok ? size_t(wrote) : 0;
    }
    ok = ok && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    f64 taken = Seconds(start);
    unlink(path.c_str());
    return ok ? taken : -1.0;
}

// The reference for an open: the saved file read whole.
f64 ReadWhole(const std::string& path, std::vector<char>& bytes)
{
    Clock::time_point start = Clock::now();
    int fd = open(path.c_str(), O_RDONLY);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        ok = got > 0;
        done += ok ? size_t(got) : 0;
    }
    if (fd >= 0)
        close(fd);
    return ok ? Seconds(start) : -1.0;
}

void BM_SaveProject(benchmark::State& state)
{
    Desktop& desktop = TheDesktop();
    auto painting = std::make_unique<Painting>(i32(state.range(0)), i32(state.range(1)), i32(state.range(2)));
    const std::string path = desktop.temp.Path("painting.vlm");
    const std::string reference = desktop.temp.Path("reference.bin");
    f64 saving = 0.0, writing = 0.0;
    i64 bytes = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (painting->Send(0xFF000003, path) != 0)
            state.SkipWithError("the save failed");
        f64 taken = Seconds(start);
        state.SetIterationTime(taken);
        saving += taken;
        bytes = FileSize(path);
        std::vector<char> same(size_t(bytes), 'x');
        writing += WriteAndSync(reference, same);
    }
    state.SetBytesProcessed(i64(state.iterations()) * bytes);
    state.counters["file_MB"] = f64(bytes) / 1e6;
    state.counters["x_reference"] = writing > 0 ? saving / writing : 0.0;
}

// Opens the saved painting each iteration beside a plain read of the same
// file; with unlit the controller's renderer is set aside for the timed
// open, so nothing is lit at its end.
void TimeOpens(benchmark::State& state, bool unlit)
{
    Desktop& desktop = TheDesktop();
    auto painting = std::make_unique<Painting>(i32(state.range(0)), i32(state.range(1)), i32(state.range(2)));
    const std::string path = desktop.temp.Path("opened.vlm");
    if (painting->Send(0xFF000003, path) != 0) {
        state.SkipWithError("the save failed");
        return;
    }
    std::vector<char> bytes(size_t(FileSize(path)));
    f64 opening = 0.0, reading = 0.0;
    CVL3Renderer* renderer = painting->backbone.renderer;
    for (auto _ : state) {
        if (unlit)
            painting->backbone.renderer = nullptr;
        Clock::time_point start = Clock::now();
        u32 result = painting->Send(0xFF000004, path);
        f64 taken = Seconds(start);
        painting->backbone.renderer = renderer;
        if (result != 0)
            state.SkipWithError("the open failed");
        state.SetIterationTime(taken);
        opening += taken;
        reading += ReadWhole(path, bytes);
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(bytes.size()));
    state.counters["file_MB"] = f64(bytes.size()) / 1e6;
    state.counters["x_reference"] = reading > 0 ? opening / reading : 0.0;
}

void BM_OpenProject(benchmark::State& state)
{
    TimeOpens(state, false);
}

// The open with the controller's renderer set aside: the file read into the
// layers and their cells, beside the same plain read.
void BM_OpenProjectCells(benchmark::State& state)
{
    TimeOpens(state, true);
}

BENCHMARK(BM_SaveProject)->Args({ 4, 2000, 1500 })->Args({ 1, 6000, 4000 })->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Args({ 4, 2000, 1500 })->Args({ 1, 6000, 4000 })->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProjectCells)->Args({ 4, 2000, 1500 })->Args({ 1, 6000, 4000 })->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}
