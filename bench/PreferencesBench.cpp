// Writing and reading the preferences file with the fifteen tools of the
// tool library, through the real file system (target 10 ms for the two
// together), beside the same bytes written to a new file, flushed and
// renamed into place, then read back, with plain system calls.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../fuzz/PreferencesHarness.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/TempFolder.h"

namespace {

struct Setting {
    Setting()
    {
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        vPlatform::Install(&platform);
    }
    TempFolder folder;
    vPlatformHeadless platform;
    fuzzing::PreferenceWorld world;
};

Setting& TheSetting()
{
    static Setting setting;
    return setting;
}

void BM_SaveAndLoadPreferences(benchmark::State& state)
{
    CDVXBackdrop& root = TheSetting().world.backdrop;
    for (auto _ : state) {
        if (root.SavePreferences() != eSuccess || root.LoadPreferences() != eSuccess)
            state.SkipWithError("the preferences were not saved and read");
    }
    state.counters["tools"] = TheSetting().world.controller.tools.count;
}
BENCHMARK(BM_SaveAndLoadPreferences)->Unit(benchmark::kMillisecond);

// The reference: the same bytes through write, fsync, rename and read.
void BM_PlainReplaceAndRead(benchmark::State& state)
{
    Setting& setting = TheSetting();
    vCMemFile memory;
    setting.world.backdrop.WritePreferences(&memory);
    std::string path = setting.folder.Path("plain.prs");
    std::string fresh = path + ".new";
    std::vector<char> back(size_t(memory.GetLength()));
    for (auto _ : state) {
        int out = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        bool ok = out >= 0 && write(out, memory.block->data, size_t(memory.GetLength())) == memory.GetLength()
            && fsync(out) == 0;
        if (out >= 0)
            close(out);
        ok = ok && rename(fresh.c_str(), path.c_str()) == 0;
        int in = open(path.c_str(), O_RDONLY);
        ok = ok && in >= 0 && read(in, back.data(), back.size()) == ssize_t(back.size());
        if (in >= 0)
            close(in);
        if (!ok)
            state.SkipWithError("the plain file failed");
    }
    state.counters["bytes"] = double(memory.GetLength());
}
BENCHMARK(BM_PlainReplaceAndRead)->Unit(benchmark::kMillisecond);

}
