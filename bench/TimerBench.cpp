#include <benchmark/benchmark.h>

#include "Vorlik/Core/CTimer.h"

namespace {

// Loops poll their timer on every step (progress, stroke time budgets), so
// one call must stay a single clock reading.
void BM_TimerElapsedMilliseconds(benchmark::State& state)
{
    CTimer timer;
    u64 sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i)
            sum += timer.GetElapsedMilliseconds();
        benchmark::DoNotOptimize(sum);
    }
    // One iteration is a million calls: its time in ms is ns per call.
    state.SetItemsProcessed(i64(state.iterations()) * 1000000);
}
BENCHMARK(BM_TimerElapsedMilliseconds)->Unit(benchmark::kMillisecond);

}
