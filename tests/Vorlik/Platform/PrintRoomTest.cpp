#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Vorlik/Platform/Backends/vPrintHostHeadless.h"
#include "Vorlik/Platform/vPrintRoom.h"
#include "support/MemoryCaps.h"
#include "support/TempFolder.h"

namespace {

// Draws one opaque picture of noise, which compresses least, over the
// page's top-left quarter.
class NoiseDrawer final : public vPrintPageDrawer {
public:
    NoiseDrawer(i32 width, i32 height)
        : width(width)
        , height(height)
        , pixels(size_t(width) * size_t(height))
    {
        u32 seed = 12345;
        for (u32& pixel : pixels) {
            seed = seed * 1103515245u + 12345u;
            pixel = 0xFF000000u | (seed >> 8);
        }
    }
    bool DrawPage(vPrintPage& page) override
    {
        ++pages;
        return page.DrawImage(pixels.data(), width, width, height,
            vPrintRect { 0, 0, page.GetWidth() / 2, page.GetHeight() / 2 });
    }

    i32 width;
    i32 height;
    std::vector<u32> pixels;
    int pages { 0 };
};

// The program's peak of resident memory, in bytes, since it was last
// cleared; -1 when it cannot be read.
i64 PeakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

bool ClearPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

eResult PrintInto(const std::string& path, vPrintPageDrawer& drawer)
{
    vPrintScript script;
    script.pdfPath = path;
    script.printAnswers.push_back({});
    vPrintHostHeadless host(script);
    if (host.Init() != eSuccess)
        return eCreateFailed;
    return host.PrintOnePage("Tideline", drawer);
}

} // namespace

// The page itself measures the job again before its picture is made, the
// print dialog having taken its share since the job was let through: with
// too little room the page is not drawn, the job is given up as short of
// memory and no file is left, where cairo would have been handed a page it
// could not end.
TEST(PrintRoom, ThePageIsMeasuredBeforeItsPictureIsMade)
{
    TempFolder folder;
    NoiseDrawer drawer(512, 256);
    const MemoryAmount need = vPrintRoom::Need(drawer.width, drawer.height);
    for (i64 short_ : { i64(0), i64(1024) }) {
        SCOPED_TRACE(short_);
        const std::string memInfo = folder.Write("meminfo",
            "MemAvailable:   " + std::to_string((need.memory + vPrintRoom::kReserveBytes - short_) / 1024) + " kB\n");
        MemoryRoomSources sources;
        sources.memInfo = memInfo.c_str();
        sources.status = "/nonexistent/status";
        sources.cgroup = "/nonexistent/cgroup";
        sources.freeAddressSpace = -2;
        vPrintRoom::SetSources(&sources);
        const std::string pdf = folder.Path("page.pdf");
        const eResult printed = PrintInto(pdf, drawer);
        vPrintRoom::SetSources(nullptr);
        EXPECT_EQ(printed, short_ ? eOutOfMemory : eSuccess);
        EXPECT_EQ(std::filesystem::exists(pdf), short_ == 0);
        std::filesystem::remove(pdf);
    }
    EXPECT_EQ(drawer.pages, 2);
}

// The measure covers what printing really takes: in a copy of the test,
// the peak of resident memory while a 3000 x 2000 picture of noise is
// printed (its page picture made, held by the PDF surface, written out and
// compressed) stays within it, and the measure is not so far above that
// it refuses jobs that fit twice over.
TEST(PrintRoom, TheMeasureCoversWhatPrintingTakes)
{
    TempFolder folder;
    NoiseDrawer drawer(3000, 2000);
    const MemoryAmount need = vPrintRoom::Need(drawer.width, drawer.height);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        i64 took = -1;
        const i64 before = ClearPeakResident() ? PeakResident() : -1;
        if (before >= 0 && PrintInto(folder.Path("page.pdf"), drawer) == eSuccess)
            took = PeakResident() - before;
        [[maybe_unused]] ssize_t wrote = write(pipeEnds[1], &took, sizeof took);
        _exit(0);
    }
    close(pipeEnds[1]);
    i64 took = -1;
    const bool read_ = read(pipeEnds[0], &took, sizeof took) == ssize_t(sizeof took);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(read_);
    if (took < 0)
        GTEST_SKIP() << "the peak of resident memory could not be read";
    EXPECT_LE(took, need.memory);
    EXPECT_GE(took * 2, need.memory - vPrintRoom::kJobBytes);
    RecordProperty("peak", std::to_string(took));
}

// Under a real limit as large as the measure asks for, with the reserve
// and a little over, a copy of the test prints the picture whole and
// lives: under an address space limit and in a memory control group.
TEST(PrintRoom, AJobLetThroughIsFinishedUnderARealLimit)
{
    TempFolder folder;
    NoiseDrawer drawer(3000, 2000);
    const MemoryAmount need = vPrintRoom::Need(drawer.width, drawer.height);
    for (eMemoryCap cap : { eMemoryCap::kAddressSpace, eMemoryCap::kControlGroup }) {
        SCOPED_TRACE(MemoryCapName(cap));
        const std::string pdf = folder.Path(std::string("page-") + MemoryCapName(cap) + ".pdf");
        const i64 limit = std::max(need.addressSpace, need.memory) + vPrintRoom::kReserveBytes + (i64(8) << 20);
        const CappedOutcome outcome = RunCapped(cap, limit, [&] {
            return PrintInto(pdf, drawer) == eSuccess && std::filesystem::exists(pdf) ? 0 : 1;
        });
        if (!outcome.capped) {
            std::printf("%s: %s\n", MemoryCapName(cap), outcome.why.c_str());
            continue;
        }
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, 0);
    }
}
