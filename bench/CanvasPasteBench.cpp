/*
 * Compares a shrinking paste into a canvas layer with a Python script's resize of the same
 * photograph. Photo builds the picture once and both benchmarks share it, one through memory and
 * the other through a raw file.
 */
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "Document/Canvas/CCanvas.h"
#include "PillowFigures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "Vorlik/Imaging/Images/CImage.h"

// The stretch paste of a 6000 × 4000 photograph into 4000 × 3000 cells,
// beside Pillow's BOX resize of the same pixels in the same run.

namespace {

CImage& Photo()
{
    static CImage image(6000, 4000);
    static bool made = false;
    if (!made) {
        u32 seed = 3;
        for (i32 y = 0; y < image.height; ++y)
            for (i32 x = 0; x < image.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Opaque, with red rising across and green rising down, each from 0 to 254, and
                // noise in blue.
                image.PixelRow(y)[x] = 0xFF000000u | ((u32(x) * 255 / 6000) << 16) | ((u32(y) * 255 / 4000) << 8) | (seed >> 24);
            }
        made = true;
    }
    return image;
}

void BM_StretchPaste(benchmark::State& state)
{
    CCanvas canvas;
    canvas.Init();
    canvas.SetSize(4000, 3000);
    canvas.InsertLayer(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(canvas.PasteImageIntoLayer(&Photo(), 0));
}

void BM_PillowResizeBox(benchmark::State& state)
{
    TempFolder folder;
    CImage& photo = Photo();
    // The file is bare pixels, 96,000,000 bytes without a header. Writing them in one piece relies
    // on rows that follow each other without padding.
    if (!WriteFileBytes(folder.Path("photo.raw"), photo.pixels, size_t(photo.width) * size_t(photo.height) * 4)) {
        state.SkipWithError("cannot write the photograph");
        return;
    }
    pillow_figures::RunAsCounters(state, std::string(VELMORA_SOURCE_DIR) + "/bench/pillow_paste.py", { folder.Path() });
}

}

BENCHMARK(BM_StretchPaste)->Unit(benchmark::kMillisecond)->Iterations(3);
// The function has no timing loop of its own and hands state to RunAsCounters, so one iteration is
// asked for.
BENCHMARK(BM_PillowResizeBox)->Iterations(1)->Unit(benchmark::kMillisecond);
