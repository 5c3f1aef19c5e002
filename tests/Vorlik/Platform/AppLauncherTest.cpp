#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/Platform/vAppLauncher.h"
#include "support/ChildProcess.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "support/Oracles.h"

namespace {

const char* const kWaitingAloneID = "org.quillmoor.VelmoraWaiting";

// A launch of this program: the argument holds the application id and the
// command line's files, one a line. It prints what it was given; the first
// instance waits for files from a later launch (for up to ten seconds) and
// then quits, a lone instance quits at once.
int RunLauncher(const char* argument)
{
    std::vector<std::string> lines;
    std::istringstream in(argument);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (lines.empty())
        return 2;
    struct Run {
        vAppLauncher* launcher = nullptr;
        // A lone instance of this id waits as a first one does.
        bool waitAlone = false;
    } run;
    run.waitAlone = lines[0] == kWaitingAloneID;
    vAppLauncher::Handlers handlers;
    handlers.context = &run;
    handlers.start = [](void* context, const std::string& first) {
        auto* r = static_cast<Run*>(context);
        std::printf("start [%s] unique %d\n", first.c_str(), r->launcher->IsUnique() ? 1 : 0);
        std::fflush(stdout);
        if (!r->launcher->IsUnique() && !r->waitAlone)
            r->launcher->Quit(0);
        else
            g_timeout_add_seconds(10, [](gpointer l) {
                static_cast<vAppLauncher*>(l)->Quit(3);
                return G_SOURCE_REMOVE;
            }, r->launcher);
    };
    handlers.open = [](void* context, const std::vector<std::string>& files) {
        std::printf("open");
        for (const std::string& file : files)
            std::printf(" [%s]", file.c_str());
        std::printf("\n");
        std::fflush(stdout);
        static_cast<Run*>(context)->launcher->Quit(0);
    };
    handlers.quitRequest = [](void* context) {
        std::printf("quit request\n");
        std::fflush(stdout);
        static_cast<Run*>(context)->launcher->Quit(0);
    };
    vAppLauncher launcher(lines[0].c_str(), handlers);
    run.launcher = &launcher;
    std::vector<char*> argv;
    std::string self = "velmora";
    argv.push_back(self.data());
    for (size_t i = 1; i < lines.size(); ++i)
        argv.push_back(lines[i].data());
    argv.push_back(nullptr);
    int status = launcher.Run(int(argv.size() - 1), argv.data());
    if (!launcher.HasStarted())
        std::printf("handed over\n");
    return status;
}

ChildRole gLauncherRole("app-launcher", RunLauncher);

std::string SelfPath()
{
    gchar* path = g_file_read_link("/proc/self/exe", nullptr);
    std::string self = path ? path : "";
    g_free(path);
    return self;
}

}

TEST(AppLauncher, WithoutASessionBusEachLaunchStartsWithItsFirstFile)
{
    TempFolder folder;
    std::string first = folder.Path("first.vpj");
    std::string second = folder.Path("second.vpj");
    ASSERT_TRUE(WriteFileText(first, "x"));
    ASSERT_TRUE(WriteFileText(second, "y"));
    TempFolder runtime;
    std::map<std::string, std::string> noBus = { { "DBUS_SESSION_BUS_ADDRESS", "" },
        { "XDG_RUNTIME_DIR", runtime.Path() }, { "DISPLAY", "" } };
    ChildOutcome outcome = RunChild("app-launcher", "org.quillmoor.VelmoraTest\n" + first + "\n" + second, noBus);
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "start [" + first + "] unique 0\n");

    // A first file that is not there is still handed on, for the program
    // to say so; a name that is not UTF-8 comes as its bytes.
    outcome = RunChild("app-launcher", "org.quillmoor.VelmoraTest\n" + folder.Path("gone.vpj"), noBus);
    EXPECT_EQ(outcome.output, "start [" + folder.Path("gone.vpj") + "] unique 0\n");
    std::string latin = folder.Path("caf\xE9\x80.vpj");
    ASSERT_TRUE(WriteFileText(latin, "z"));
    outcome = RunChild("app-launcher", "org.quillmoor.VelmoraTest\n" + latin, noBus);
    EXPECT_EQ(outcome.output, "start [" + latin + "] unique 0\n");
    outcome = RunChild("app-launcher", "org.quillmoor.VelmoraTest", noBus);
    EXPECT_EQ(outcome.output, "start [] unique 0\n");
}

// Two launches on one session bus: the second hands its files to the first
// and ends; the first gets them in order.
TEST(AppLauncher, ASecondLaunchHandsItsFilesToTheFirst)
{
    SKIP_IF_MISSING((!HaveTool("dbus-run-session")) ? std::string("dbus-run-session is missing (package dbus-daemon)") : std::string());
    TempFolder folder;
    std::string a = folder.Path("a.png");
    std::string b = folder.Path("b c.png");
    ASSERT_TRUE(WriteFileText(a, "a"));
    ASSERT_TRUE(WriteFileText(b, "b"));
    std::string primaryOut = folder.Path("primary.txt");
    std::string id = "org.quillmoor.VelmoraTest" + std::to_string(getpid());
    const std::string script = R"(
self=$1; out=$2
VELMORA_CHILD_ROLE=app-launcher VELMORA_CHILD_ARGUMENT="$3" "$self" > "$out" &
first=$!
tries=0
until grep -q start "$out" 2>/dev/null; do
  tries=$((tries + 1)); [ $tries -gt 200 ] && break; sleep 0.05
done
VELMORA_CHILD_ROLE=app-launcher VELMORA_CHILD_ARGUMENT="$4" "$self"
wait $first
echo "first ended $?"
)";
    int status = -1;
    std::string output = RunCommand("dbus-run-session -- sh -c " + Quote(script) + " sh " + Quote(SelfPath()) + " "
            + Quote(primaryOut) + " " + Quote(id) + " " + Quote(id + "\n" + a + "\n" + b) + " 2>/dev/null",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "handed over\nfirst ended 0\n");
    EXPECT_EQ(ReadFileText(primaryOut), "start [] unique 1\nopen [" + a + "] [" + b + "]\n");
}

// SIGTERM (a logout), SIGINT and SIGHUP become a quit request in the main
// loop of a started instance, not a sudden end.
TEST(AppLauncher, QuitSignalsBecomeQuitRequests)
{
    TempFolder folder;
    // The last round's output goes first: the background child truncates it
    // only once it runs, and a stale "start" would let the signal arrive
    // before the child watches for it.
    const std::string script = R"(
rm -f "$3/out"
VELMORA_CHILD_ROLE=app-launcher VELMORA_CHILD_ARGUMENT="$2" DBUS_SESSION_BUS_ADDRESS= XDG_RUNTIME_DIR="$3" "$1" > "$3/out" &
child=$!
tries=0
until grep -q start "$3/out" 2>/dev/null; do
  tries=$((tries + 1)); [ $tries -gt 400 ] && break; sleep 0.05
done
kill -$4 $child
wait $child
echo "ended $?"
cat "$3/out"
)";
    for (const char* signal : { "TERM", "INT", "HUP" }) {
        SCOPED_TRACE(signal);
        std::string output = RunCommand("sh -c " + Quote(script) + " sh " + Quote(SelfPath()) + " "
            + Quote(kWaitingAloneID) + " " + Quote(folder.Path()) + " " + signal + " 2>/dev/null");
        EXPECT_EQ(output, "ended 0\nstart [] unique 0\nquit request\n");
    }
}
