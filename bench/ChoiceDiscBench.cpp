// The choice selector's disc drawn at its size in the tool controls, 50 ×
// 50, beside references measured in the same run:
//   - with 999 segments: at most 1.5 times the drawing with 5 (only the
//     dividers near each pixel's angle are tried, so the count hardly
//     matters);
//   - both at most 1 ms;
//   - the same 999-segment disc drawn trying every divider at every pixel,
//     which the narrow search must beat, and the dial's disc of the same
//     size, for scale.
#include <benchmark/benchmark.h>

#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/Controls/CVL3RadWidget.h"
#include "MedianSeconds.h"
#include "Vorlik/Core/MathUtils.h"

namespace {

struct Disc {
    CVL3RadWidget widget;

    explicit Disc(u32 count)
    {
        // The dot's place comes from the application's sine table.
        BuildSinCosTable();
        widget.SetSize(50, 50, 0);
        widget.SetCount(count, 0);
        widget.SetSelection(count / 2, 0);
        widget.SetHover(i32(count / 3), 0);
    }
};

void BM_ChoiceDisc(benchmark::State& state)
{
    Disc disc(u32(state.range(0)));
    if (disc.widget.GetImage() == nullptr) {
        state.SkipWithError("the disc has no picture to draw into");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(disc.widget.UpdateImage());
    // In CPU time, which a busy machine does not stretch.
    Disc five(5);
    const double reference = MedianCpuSeconds([&](int) { five.widget.UpdateImage(); });
    const double own = MedianCpuSeconds([&](int) { disc.widget.UpdateImage(); });
    state.counters["cpu_ms"] = own * 1e3;
    state.counters["reference_5_segments_cpu_ms"] = reference * 1e3;
    state.counters["vs_5_segments"] = own / reference;
    state.counters["target_met"] = own <= 1.5 * reference && own <= 1e-3 && reference <= 1e-3 ? 1 : 0;
}
BENCHMARK(BM_ChoiceDisc)->Arg(5)->Arg(999)->Unit(benchmark::kMicrosecond);

void BM_ChoiceDiscTryingEveryDivider(benchmark::State& state)
{
    Disc disc(u32(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(disc.widget.UpdateImageTryingEveryDivider());
}
BENCHMARK(BM_ChoiceDiscTryingEveryDivider)->Arg(999)->Unit(benchmark::kMicrosecond);

void BM_DialDisc(benchmark::State& state)
{
    CVL2PieWidget pie;
    pie.SetSize(50, 50, 0);
    pie.SetValue(0.6f, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(pie.UpdateImage());
}
BENCHMARK(BM_DialDisc)->Unit(benchmark::kMicrosecond);

}
