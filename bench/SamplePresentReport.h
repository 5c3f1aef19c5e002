#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/document/SamplePresentLog.h"

// The pen-latency benchmarks' second measure: each sample from its entry to
// the present of what its stroke step dirtied (SamplePresentLog), as
// pipe_p50_us, pipe_p99_us and pipe_max_us, split into the wait for the
// stroke loop to take it (pipe_wait_*), its painting up to the first redraw
// it asked for (pipe_paint_*) and the render and present after that
// (pipe_show_*). The samples not timed are counted: pipe_painted_nothing
// (its steps dirtied nothing), pipe_painted_later (its first step dirtied
// nothing, a repeated look at it did), pipe_never_taken and
// pipe_unpresented. pipe_present_ratio is the cells presented during the
// steps over the cells they asked to redraw.
inline f64 SamplePercentile(const std::vector<f64>& sorted, size_t perCent)
{
    return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, sorted.size() * perCent / 100)];
}

inline void ReportSpread(benchmark::State& state, const std::string& prefix, std::vector<f64> values)
{
    std::sort(values.begin(), values.end());
    state.counters[prefix + "p50_us"] = SamplePercentile(values, 50);
    state.counters[prefix + "p99_us"] = SamplePercentile(values, 99);
    state.counters[prefix + "max_us"] = values.empty() ? 0.0 : values.back();
}

inline void ReportPipeline(benchmark::State& state, const SamplePresentLog::Figures& f)
{
    ReportSpread(state, "pipe_", f.latency);
    ReportSpread(state, "pipe_wait_", f.wait);
    ReportSpread(state, "pipe_paint_", f.paint);
    ReportSpread(state, "pipe_show_", f.show);
    state.counters["pipe_timed"] = f64(f.latency.size());
    state.counters["pipe_painted_nothing"] = f64(f.paintedNothing);
    state.counters["pipe_painted_later"] = f64(f.paintedLater);
    state.counters["pipe_never_taken"] = f64(f.neverLooked);
    state.counters["pipe_unpresented"] = f64(f.unpresented);
    state.counters["pipe_present_ratio"] = f.dirtyArea > 0 ? f64(f.presentArea) / f64(f.dirtyArea) : 0.0;
}
