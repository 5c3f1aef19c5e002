// The shortcut keys and the image-as-painting command, each beside a
// reference measured in the same run:
//   - a key whose row sends one message to the document controller (a tool
//     by its digit, redo, zoom, fit, the tracing toggle): at most 5 µs and
//     no allocation; the controller's own handling of the same message,
//     called directly, is the reference;
//   - a 4000 × 3000 PNG opened as a painting through the command (the file
//     dialog answered at once, the new painting, the image and the redraw
//     messages going straight to a controller that takes them): at most
//     1.3 times the same file's decoding alone.
#include <benchmark/benchmark.h>

#include "Interface/CDVXBackdrop.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "MedianSeconds.h"
#include "support/CountingHooks.h"
#include "support/LargePng.h"
#include "support/TempFolder.h"

namespace {

// Takes every message, as a controller that has nothing to do.
class Controller final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID, vCCmdTarget*, i64 param, u32) override
    {
        benchmark::DoNotOptimize(param);
        ++messages;
        return 0;
    }
    long messages { 0 };
};

struct World {
    World()
    {
        vPlatform::Install(&platform);
        vCCmdTarget::SetAppTarget(&controller);
        vCCmdTarget::SetViewTarget(&backdrop);
    }
    ~World()
    {
        vCCmdTarget::SetViewTarget(nullptr);
        vCCmdTarget::SetAppTarget(nullptr);
        vPlatform::Install(nullptr);
    }
    vPlatformHeadless platform;
    Controller controller;
    CDVXBackdrop backdrop;
};

void BM_KeySendingOneMessage(benchmark::State& state)
{
    World world;
    const i32 keys[] = { '2', 'y', -250, 'd', 't' };
    vHandled handled = 0;
    for (i32 key : keys)
        world.backdrop.OnKeyDown(&handled, key);
    double reference = MedianSeconds([&](int i) {
        world.controller.HandleMessage(0xFF000036, &world.backdrop, 4900 + i % 5, 1);
    });
    int allocations = 0;
    for (auto _ : state) {
        CountingHooks hooks;
        for (i32 key : keys)
            world.backdrop.OnKeyDown(&handled, key);
        allocations += hooks.allocations + hooks.reallocations;
    }
    double perKey = MedianSeconds([&](int i) { world.backdrop.OnKeyDown(&handled, keys[i % 5]); });
    state.counters["us_per_key"] = perKey * 1e6;
    state.counters["reference_us"] = reference * 1e6;
    state.counters["allocations"] = allocations;
    state.counters["target_met"] = perKey <= 5e-6 && allocations == 0 ? 1 : 0;
}
BENCHMARK(BM_KeySendingOneMessage);

void BM_OpenLargeImageAsPainting(benchmark::State& state)
{
    TempFolder folder;
    std::string path = bench_interface::LargePng(folder);
    if (path.empty()) {
        state.SkipWithError("Pillow could not write the picture");
        return;
    }
    World world;
    vCFRef file(vCString(path.c_str()));
    double decode = 0.0;
    double command = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            CImage image;
            LoadImageFromRef(&file, &image);
            benchmark::DoNotOptimize(image.width);
        }
        auto middle = std::chrono::steady_clock::now();
        vPlatformHeadless::DialogAnswer answer;
        answer.path = path;
        world.platform.QueueDialogAnswer(answer);
        world.backdrop.OpenImageAsPainting(1);
        auto end = std::chrono::steady_clock::now();
        decode += std::chrono::duration<double>(middle - start).count();
        command += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["decode_ms"] = decode * 1e3 / double(state.iterations());
    state.counters["command_ms"] = command * 1e3 / double(state.iterations());
    state.counters["ratio"] = command / decode;
    state.counters["target_met"] = command <= 1.3 * decode ? 1 : 0;
}
BENCHMARK(BM_OpenLargeImageAsPainting)->Iterations(5)->Unit(benchmark::kMillisecond);

}
