#pragma once

// Pillow's timings beside the program's own, read from the bench/ scripts,
// which print one "name milliseconds" line a figure.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/ShellCommands.h"

namespace pillow_figures {

// Runs `script` once an iteration; each figure it prints becomes the
// counter pillow_ms_<name>, and a failing script skips the benchmark.
inline void RunAsCounters(benchmark::State& state, const std::string& script, const std::vector<std::string>& arguments)
{
    for (auto _ : state) {
        int status = -1;
        std::istringstream output(RunPythonScript(script, arguments, &status));
        std::string name;
        double ms = 0;
        while (output >> name >> ms)
            state.counters["pillow_ms_" + name] = ms;
        if (status != 0)
            state.SkipWithError("the Pillow script failed (is python3-pil installed?)");
    }
}

// Runs `script` once and answers its figure named `wanted` (the last one of
// that name), or -1 when it printed none.
inline double Figure(const std::string& script, const std::vector<std::string>& arguments, const std::string& wanted)
{
    std::istringstream output(RunCommand(PythonCommand(script, arguments) + " 2>/dev/null"));
    double ms = -1;
    std::string name;
    double value;
    while (output >> name >> value) {
        if (name == wanted)
            ms = value;
    }
    return ms;
}

// `ms` as the time of each manual iteration, or a skip when there is no
// figure.
inline void ReportManualTime(benchmark::State& state, double ms)
{
    for (auto _ : state) {
        if (ms < 0) {
            state.SkipWithError("Pillow is not available");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

} // namespace pillow_figures
