#pragma once

// The headless platform and a cache folder of the benchmark's own (undo
// pages, page files, thumbnails), for as long as the object lives; the
// folder is removed at the end.

#include <cstdlib>

#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/TempFolder.h"

namespace bench_interface {

struct HeadlessDesktop {
    HeadlessDesktop()
    {
        setenv("XDG_CACHE_HOME", temp.MakeFolder("cache").c_str(), 1);
        vPlatform::Install(&platform);
    }
    ~HeadlessDesktop() { vPlatform::Install(nullptr); }
    HeadlessDesktop(const HeadlessDesktop&) = delete;
    HeadlessDesktop& operator=(const HeadlessDesktop&) = delete;

    TempFolder temp;
    vPlatformHeadless platform;
};

}
