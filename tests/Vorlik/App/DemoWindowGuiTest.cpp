#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/DemoProcess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/Oracles.h"

namespace {

const char* const kDemo = VELMORA_BINARY_DIR "/tests/apps/colour_window_demo";
// The name the demo gives its root widget.
const char* const kRootName = "Velmora Colour Widgets";

int Field(const std::string& report, const std::string& name)
{
    size_t at = report.find(name + ":");
    return at == std::string::npos ? -1 : atoi(report.c_str() + at + name.size() + 1);
}

// The demo, started with its watch files named in its environment.
class Demo : public DemoProcess {
public:
    Demo(const std::string& stats, const std::string& dump, const std::string& contents = "")
        : DemoProcess(kDemo,
              { { "VELMORA_DEMO_STATS", stats }, { "VELMORA_DEMO_DUMP", dump },
                  { "VELMORA_DEMO_CONTENTS", contents } })
    {
    }
};

}

// The demo's window: centred on the 1280 × 1024 screen, its menu bar above
// its content counted in the centring,
// named after its root, showing exactly its offscreen image; about one
// heartbeat per 10 ms, none inside another; closing it ends the process
// with status 0.
TEST(DemoWindow, PlacedNamedShownBeatingAndClosing)
{
    TempFolder folder;
    std::string stats = folder.Path("stats.txt");
    std::string dump = folder.Path("offscreen.raw");
    Demo demo(stats, dump);
    ASSERT_TRUE(demo.Started());

    std::string id;
    ASSERT_TRUE(WaitFor([&] {
        id = RunCommand("xdotool search --name " + Quote(kRootName) + " 2>/dev/null | head -n 1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        return !id.empty();
    }, 20000)) << "no window named after the root";

    std::string info = RunCommand("xwininfo -id " + id);
    EXPECT_EQ(Field(info, "Absolute upper-left X"), 128) << info;
    EXPECT_EQ(Field(info, "Width"), 1024) << info;
    // The content keeps its 768 rows below the menu bar, if there is one.
    int bar = Field(info, "Height") - 768;
    EXPECT_TRUE(bar >= 0 && bar <= 60) << info;
    EXPECT_EQ(Field(info, "Absolute upper-left Y"), (1024 - 768 - bar) / 2) << info;
    EXPECT_EQ(RunCommand("xprop -id " + id + " WM_NAME"), std::string("WM_NAME(STRING) = \"") + kRootName + "\"\n");

    ASSERT_TRUE(WaitFor([&] { return FileSize(dump) == 1024L * 768 * 4; }, 10000)) << "no offscreen image";
    std::string shot = folder.Path("shot.ppm");
    ASSERT_TRUE(ShootWhenSettled(id, shot)) << "no settled screenshot";
    int status = -1;
    std::string differing = RunPythonCode(R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
# A window with a menu bar is as much taller: the content is its lowest rows.
if shot.width == 1024 and shot.height > 768:
    shot = shot.crop((0, shot.height - 768, 1024, shot.height))
raw = open(sys.argv[2], "rb").read()
# Opaque straight pixels, blue first in memory.
expected = Image.frombytes("RGBA", (1024, 768), raw, "raw", "BGRA").convert("RGB")
if shot.size != expected.size:
    print(-1)
else:
    a, b = shot.tobytes(), expected.tobytes()
    print(sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]))
)", { shot, dump });
    EXPECT_EQ(differing, "0\n");

    ASSERT_TRUE(WaitFor([&] { return FileSize(stats) > 0; }, 15000)) << "no heartbeat figures";
    std::ifstream in(stats);
    int ticks = 0;
    int deepest = 0;
    int paced = 0;
    in >> ticks >> deepest >> paced;
    // About 500 in 5 s: at least nine in ten of the wakes of a thread
    // sleeping 10 ms at a time beside it (fewer than 500 on a busy machine),
    // never more than the clock allows.
    EXPECT_GE(ticks, paced * 9 / 10) << "the demo's reference woke " << paced << " times";
    EXPECT_LE(ticks, 510);
    EXPECT_EQ(deepest, 1);

    RunPythonScript(VELMORA_SOURCE_DIR "/tests/Vorlik/App/support/close_window.py", { id }, &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(demo.Ended(15000)) << "the demo did not end when its window was closed";
    ASSERT_TRUE(WIFEXITED(demo.Status()));
    EXPECT_EQ(WEXITSTATUS(demo.Status()), 0);
}

// With a session bus the program runs once: the first launch starts with the
// first file it names, and a second launch hands its file to the first
// instance's OpenDocuments and ends at once.
TEST(DemoWindow, SecondLaunchHandsItsFileToTheFirst)
{
    SKIP_IF_MISSING((!HaveTool("dbus-run-session")) ? std::string("dbus-run-session is missing") : std::string());
    TempFolder folder;
    std::string a = folder.Write("first painting.png", "a");
    std::string b = folder.Write("second.png", "b");
    std::string c = folder.Write("later.png", "c");
    std::string record = folder.Path("opened.txt");
    std::string output = RunCommand("dbus-run-session -- sh " + Quote(VELMORA_SOURCE_DIR "/tests/Vorlik/App/support/second_launch.sh")
        + " " + Quote(kDemo) + " " + Quote(record) + " "
        + Quote(VELMORA_SOURCE_DIR "/tests/Vorlik/App/support/close_window.py") + " " + Quote(a) + " " + Quote(b)
        + " " + Quote(c) + " 2>/dev/null");
    EXPECT_EQ(output, "second 0\nfirst 0\n");
    std::ifstream in(record);
    std::stringstream lines;
    lines << in.rdbuf();
    EXPECT_EQ(lines.str(), "start " + a + "\nopen " + c + "\n");
    EXPECT_EQ(FileSize(record + ".second"), -1) << "the second launch started a program of its own";
}

// Without its resource file the start-up shows its alert, and once the user
// answers it the process ends with status 1 instead of running on without a
// window.
TEST(DemoWindow, MissingResourceFileAlertsAndExitsWithOne)
{
    TempFolder folder;
    folder.MakeFolder("Contents/Resources");
    Demo demo(folder.Path("stats.txt"), folder.Path("offscreen.raw"), folder.Path("Contents") + "/");
    ASSERT_TRUE(demo.Started());
    std::string alert;
    ASSERT_TRUE(WaitFor([&] {
        alert = RunCommand("xdotool search --onlyvisible --name '^Error[.]$' 2>/dev/null | head -n 1");
        while (!alert.empty() && (alert.back() == '\n' || alert.back() == ' '))
            alert.pop_back();
        return !alert.empty();
    }, 20000)) << "no alert";
    EXPECT_FALSE(demo.Ended(300)) << "the process ended before the alert was answered";
    EXPECT_EQ(RunCommand("xdotool search --name " + Quote(kRootName) + " 2>/dev/null"), "");
    RunCommand("xdotool windowfocus --sync " + alert + " key Return >/dev/null 2>&1");
    ASSERT_TRUE(demo.Ended(15000)) << "the process went on after the alert";
    ASSERT_TRUE(WIFEXITED(demo.Status()));
    EXPECT_EQ(WEXITSTATUS(demo.Status()), 1);
}

// Started with its splash, the demo shows the product's splash, frameless
// and of its class, for at least 2.5 s, and makes its window only after the
// splash is gone.
TEST(DemoWindow, SplashStaysItsTimeBeforeTheWindow)
{
    TempFolder folder;
    ScopedEnvironmentVariable splash("VELMORA_DEMO_SPLASH", "1");
    Demo demo(folder.Path("stats.txt"), folder.Path("offscreen.raw"));
    splash.Restore();
    ASSERT_TRUE(demo.Started());
    auto visible = [](const std::string& how) {
        return !RunCommand("xdotool search --onlyvisible " + how + " 2>/dev/null | head -n 1").empty();
    };
    ASSERT_TRUE(WaitFor([&] { return visible("--class velmora-splash"); }, 20000)) << "no splash";
    auto shown = std::chrono::steady_clock::now();
    EXPECT_FALSE(visible("--name " + Quote(kRootName))) << "the window waits for the splash";
    ASSERT_TRUE(WaitFor([&] { return !visible("--class velmora-splash"); }, 10000)) << "the splash stayed";
    auto gone = std::chrono::steady_clock::now();
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(gone - shown).count(), 2400);
    std::string id;
    ASSERT_TRUE(WaitFor([&] {
        id = RunCommand("xdotool search --onlyvisible --name " + Quote(kRootName) + " 2>/dev/null | head -n 1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        return !id.empty();
    }, 20000)) << "no window after the splash";
    int status = -1;
    RunPythonScript(VELMORA_SOURCE_DIR "/tests/Vorlik/App/support/close_window.py", { id }, &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(demo.Ended(15000));
    ASSERT_TRUE(WIFEXITED(demo.Status()));
    EXPECT_EQ(WEXITSTATUS(demo.Status()), 0);
}
