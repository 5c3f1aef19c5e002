#include <gdk/gdk.h>

#include <algorithm>
#include <fstream>

#include "App/AppFixture.h"
#include "Vorlik/Platform/vSplashWindows.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"

using namespace app_tests;

namespace {

constexpr u32 kImageWidgetType = MakeOSType('i', 'm', 'w', 'g');

struct StartFailure {
    const char* step;
    TestApp::Fault fault;
    // Damages the splash picture's record instead.
    bool damagedSplash;
    eResult expected;
    // The alert: the error text of `expected` above this detail, or, with
    // an empty detail, the toolkit's report of a failed start.
    const char* detail;
};

// A splash picture record that cannot be read as a widget, placed before
// every other record so that it is the one found by its id.
void DamageSplashPicture(const std::string& resourceFile)
{
    resource_files::Bytes damaged
        = resource_files::ResourceRecord(kImageWidgetType, CDVXApp::kSplashWidgetID, u"Splash", { 1, 2, 3 });
    std::vector<u8> built = ReadFileBytes(resourceFile);
    damaged.insert(damaged.end(), built.begin(), built.end());
    ASSERT_TRUE(WriteFileBytes(resourceFile, damaged));
}

}

// Each start-up step that can fail answers its code, shows exactly one
// alert, leaves no view target and no window, and frees what it made.
TEST_F(AppTest, InitInstanceFailuresAnswerTheirCodeWithOneAlert)
{
    const StartFailure cases[] = {
        { "2 backdrop", TestApp::Fault::kNoBackdrop, false, eCreateFailed, "Error creating the Backdrop." },
        { "3 backdrop load", TestApp::Fault::kBackdropLoad, false, eResReadError,
            "Error getting Velmora Backdrop from resources." },
        { "4 controller", TestApp::Fault::kNoController, false, eCreateFailed, "" },
        { "6 splash picture", TestApp::Fault::kNone, true, eResNotFound, "" },
        { "8 window", TestApp::Fault::kNoWindow, false, eOutOfMemory, "Error creating a new Velmora window." },
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.step);
        if (c.damagedSplash)
            DamageSplashPicture(Resource("system.vrf"));
        platform.ClearAlerts();
        MakeApp().fault = c.fault;
        EXPECT_EQ(Start(), c.expected);
        EXPECT_EQ(vCCmdTarget::GetViewTarget(), nullptr);
        EXPECT_EQ(MainWindow(), nullptr);
        EXPECT_EQ(CWindowBase::GetWindowList().count, 0);
        EXPECT_EQ(app->IsInterfaceReady(), 0u);
        ASSERT_EQ(platform.GetAlerts().size(), 1u);
        const vPlatformHeadless::Alert& alert = platform.GetAlerts()[0];
        if (*c.detail) {
            EXPECT_EQ(alert.mainText, Text(110000 + c.expected));
            EXPECT_EQ(alert.informativeText, c.detail);
        } else {
            // The toolkit's report of the failed start, or the loader's own.
            EXPECT_EQ(alert.mainText, "Error.");
        }
        delete app;
        app = nullptr;
        if (c.damagedSplash)
            std::filesystem::copy_file(resource_files::BuiltResourcesFolder() / "system.vrf", Resource("system.vrf"),
                std::filesystem::copy_options::overwrite_existing);
    }
}

struct LaunchCase {
    const char* label;
    // "<dir>" stands for a temporary folder.
    std::string argument;
    u32 openAnswer;
    std::string openedName;
    std::string openedPath;
    bool newPainting;
};

// A launch painting whose tracing image is cut short (the fixture script's
// file) opens under its own name, and one alert, once the painting is in
// the window, says the painting opened without its tracing image, which is
// damaged, and kept.
TEST_F(AppTest, ALaunchPaintingWhoseTracingImageCannotBeShownSaysSoOnce)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const std::string path = bundle.Path("traced.vlmr");
    int status = -1;
    RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Document/support/project_fixture.py",
        { "tracing", path, "300", "200", "600", "400", "cut" }, &status);
    ASSERT_EQ(status, 0);
    MakeApp().opensFiles = true;
    ASSERT_EQ(Start(path), eSuccess);
    EXPECT_EQ(app->Controller()->PaintingWidth(), 300);
    EXPECT_EQ(Utf8(MainWindow()->GetTitle()), "traced");
    ASSERT_EQ(platform.GetAlerts().size(), 1u);
    EXPECT_EQ(platform.GetAlerts()[0].mainText, Text(3000001242u));
    EXPECT_EQ(platform.GetAlerts()[0].informativeText,
        "\u201Ctraced.vlmr\u201D\n" + Text(3000001243u) + " " + Text(3000001241u));
}

// The launch document, with its quotes taken off, is opened under its name
// without the extension; without one, or when it cannot be opened or is not
// there (one alert naming it, once the new painting is made), the painting
// is a new one of the window's size named by the string table. The splash
// stays at least 2500 ms after that, while the heartbeat is off; then the
// heartbeat starts. An alert comes up with the splash taken down, since
// nothing may stand over it, and the window then waits for nothing more.
TEST_F(AppTest, LaunchDocumentOpensOrANewPaintingFollows)
{
    struct SplashAtAlert {
        size_t splashes { 0 };
        size_t shown { 0 };
        size_t newPaintings { 0 };
        TestApp** app { nullptr };
    } atAlert;
    platform.SetAlertHook(
        [](void* context) {
            auto* seen = static_cast<SplashAtAlert*>(context);
            seen->newPaintings = (*seen->app)->Controller()->Of(kNewPainting).size();
            seen->splashes = vSplashWindows::List().size();
            seen->shown = size_t(std::count_if(vSplashWindows::List().begin(), vSplashWindows::List().end(),
                [](vWindowHost* window) { return window->IsVisible(); }));
        },
        &atAlert);
    std::string dir = bundle.MakeFolder("documents");
    const LaunchCase cases[] = {
        { "quoted path", "\"" + dir + "/a.x\"", 0, "a", dir + "/a.x", false },
        { "no path", "", 0, "", "", true },
        { "only quotes", "\"\"", 0, "", "", true },
        { "damaged file", dir + "/broken.dvp", eInvalidFile, "broken", dir + "/broken.dvp", true },
        { "missing file", dir + "/gone.vlmr", 0, "", "", true },
    };
    for (const char* name : { "a.x", "broken.dvp" })
        bundle.Write(std::string("documents/") + name, "painting");
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.label);
        platform.ClearAlerts();
        atAlert = {};
        atAlert.app = &app;
        MakeApp().openAnswer = c.openAnswer;
        vCString argument;
        argument.SetFromUtf8(c.argument.c_str());
        ASSERT_EQ(app->Start(argument), eSuccess);
        RecordingBackbone& controller = *app->Controller();
        std::vector<RecordingBackbone::Message> opens = controller.Of(kOpenPainting);
        std::vector<RecordingBackbone::Message> news = controller.Of(kNewPainting);
        u64 documentAtMs = 0;
        if (!c.openedPath.empty()) {
            ASSERT_EQ(opens.size(), 1u);
            EXPECT_EQ(opens[0].name, c.openedName);
            EXPECT_EQ(opens[0].path, c.openedPath);
            documentAtMs = opens[0].atMs;
        } else {
            EXPECT_TRUE(opens.empty());
        }
        if (c.newPainting) {
            ASSERT_EQ(news.size(), 1u);
            EXPECT_EQ(news[0].width, 1024);
            EXPECT_EQ(news[0].height, 768);
            EXPECT_EQ(news[0].name, Text(CDVXApp::kNewPaintingNameText));
            documentAtMs = std::max(documentAtMs, news[0].atMs);
        } else {
            EXPECT_TRUE(news.empty());
        }
        bool missing = c.argument.ends_with("gone.vlmr");
        ASSERT_EQ(platform.GetAlerts().size(), c.openAnswer || missing ? 1u : 0u);
        if (missing) {
            EXPECT_EQ(platform.GetAlerts()[0].mainText, Text(110000 + eFileNotFound));
        }
        if (c.openAnswer || missing) {
            // The alert names the file.
            std::string leaf = c.argument.substr(c.argument.rfind('/') + 1);
            EXPECT_NE(platform.GetAlerts()[0].informativeText.find("\u201C" + leaf + "\u201D"), std::string::npos)
                << platform.GetAlerts()[0].informativeText;
            EXPECT_EQ(atAlert.splashes, 1u);
            EXPECT_EQ(atAlert.shown, 0u) << "the alert came up under the splash";
            // Behind the alert the window holds the new painting, not panes
            // waiting for one.
            EXPECT_EQ(atAlert.newPaintings, 1u) << "the alert came before the new painting";
            EXPECT_EQ(app->pauses, 0);
        } else {
            EXPECT_GE(app->enabledAtMs, documentAtMs + CDVXApp::kSplashHoldMs);
        }
        EXPECT_TRUE(vSplashWindows::List().empty()) << "the splash outlived the start";
        EXPECT_TRUE(app->heartbeatOffInPauses);
        EXPECT_EQ(app->heartbeatEnabled, 1u);
        EXPECT_EQ(app->IsInterfaceReady(), 1u);
        delete app;
        app = nullptr;
    }
    platform.SetAlertHook(nullptr, nullptr);
}

namespace {

u32 Read32(const std::vector<u8>& bytes, size_t at)
{
    return u32(bytes[at]) | u32(bytes[at + 1]) << 8 | u32(bytes[at + 2]) << 16 | u32(bytes[at + 3]) << 24;
}

// Walks the records of a resource file by the published framing (type,
// size, then size bytes) and lets `edit` change each record in place.
void EditRecords(const std::string& path, const std::function<void(std::vector<u8>&, size_t)>& edit)
{
    std::vector<u8> bytes = ReadFileBytes(path);
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8 + Read32(bytes, at + 4))
        edit(bytes, at);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
}

bool NameIs(const std::vector<u8>& bytes, size_t record, const std::u16string& name)
{
    size_t at = record + 12;
    for (char16_t unit : name + u"\n") {
        if (at + 2 > bytes.size() || bytes[at] != (unit & 0xFF) || bytes[at + 1] != (unit >> 8))
            return false;
        at += 2;
    }
    return true;
}

void Truncate(const std::string& path)
{
    std::vector<u8> bytes = ReadFileBytes(path);
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
}

void FillWithNoise(const std::string& path)
{
    std::vector<u8> bytes(4096);
    u32 state = 0x2545F491;
    for (u8& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = u8(state >> 24);
    }
    ASSERT_TRUE(WriteFileBytes(path, bytes));
}

struct BundleFault {
    const char* label;
    std::function<void(const std::string& resources)> damage;
    const char* detail;
};

}

// A bundle whose resource files are missing, cut short, noise, or lack the
// main window or the splash: one alert naming the file and the fault, and
// the launch ends with status 1 before anything of the interface is made.
TEST_F(AppTest, DamagedResourceFilesEndTheLaunchWithOneAlertNamingTheFile)
{
    const BundleFault cases[] = {
        { "no system.vrf", [](const std::string& r) { std::filesystem::remove(r + "/system.vrf"); },
            "Resources/system.vrf is missing." },
        { "halved system.vrf", [](const std::string& r) { Truncate(r + "/system.vrf"); },
            "Resources/system.vrf is damaged" },
        { "noise for system.vrf", [](const std::string& r) { FillWithNoise(r + "/system.vrf"); },
            "Resources/system.vrf is damaged" },
        { "no system.vsf", [](const std::string& r) { std::filesystem::remove(r + "/system.vsf"); },
            "Resources/system.vsf is missing." },
        { "halved system.vsf", [](const std::string& r) { Truncate(r + "/system.vsf"); },
            "Resources/system.vsf " },
        { "noise for system.vsf", [](const std::string& r) { FillWithNoise(r + "/system.vsf"); },
            "Resources/system.vsf " },
        { "no main window",
            [](const std::string& r) {
                EditRecords(r + "/system.vrf", [](std::vector<u8>& bytes, size_t at) {
                    if (NameIs(bytes, at, u"Velmora"))
                        bytes[at + 12] = 'X';
                });
            },
            "Resources/system.vrf does not hold the main window (\"Velmora\")." },
        { "no splash picture",
            [](const std::string& r) {
                EditRecords(r + "/system.vrf", [](std::vector<u8>& bytes, size_t at) {
                    if (Read32(bytes, at + 8) == CDVXApp::kSplashWidgetID)
                        bytes[at + 8] ^= 0x40;
                });
            },
            "Resources/system.vrf does not hold the splash picture (108201)." },
    };
    for (const BundleFault& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* name : { "system.vrf", "system.vsf" })
            std::filesystem::copy_file(resource_files::BuiltResourcesFolder() / name, Resource(name),
                std::filesystem::copy_options::overwrite_existing);
        c.damage(resources);
        platform.ClearAlerts();
        MakeApp().OnLaunch(vCString(""));
        EXPECT_EQ(app->exitStatus, 1);
        EXPECT_EQ(app->Controller(), nullptr);
        EXPECT_EQ(CWindowBase::GetWindowList().count, 0);
        ASSERT_EQ(platform.GetAlerts().size(), 1u);
        EXPECT_EQ(platform.GetAlerts()[0].mainText, "Error.");
        EXPECT_NE(platform.GetAlerts()[0].informativeText.find(c.detail), std::string::npos)
            << platform.GetAlerts()[0].informativeText;
        delete app;
        app = nullptr;
    }
}

// Input and close requests that come while the splash is held never reach
// the program: the window is still there and the program running once the
// heartbeat starts.
TEST_F(AppTest, SplashHoldDropsInputAndCloseRequests)
{
    MakeApp().duringSplash = [&] {
        if (!MainHost())
            return;
        MainHost()->InjectKey(GDK_KEY_q, true, GDK_CONTROL_MASK);
        MainHost()->InjectButton(1, true, 500, 400);
        MainHost()->InjectClose();
    };
    ASSERT_EQ(Start(), eSuccess);
    EXPECT_GE(app->pauses, 25);
    EXPECT_EQ(app->quitFlag, 0u);
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_FALSE(vInputRouter::Get().HasQueued());
    // The held-back events are gone for good, not delivered at the next tick.
    platform.RunEventLoopOnce();
    EXPECT_EQ(app->quitFlag, 0u);
    EXPECT_NE(MainWindow(), nullptr);
}

struct VariantCase {
    const char* label;
    std::vector<std::pair<vStringID, const char*>> strings;
    vStringID expected;
};

// The variant is the last of 3000000050..57 equal to the current language,
// else the first; missing texts match nothing.
TEST_F(AppTest, LanguageVariantIsTheLastMatchingKey)
{
    const VariantCase cases[] = {
        { "equal to 52", { { 3000000049, "zz" }, { 3000000050, "en" }, { 3000000052, "zz" } }, 3000000052 },
        { "equal to none", { { 3000000049, "zz" }, { 3000000050, "en" } }, 3000000050 },
        { "equal to 51 and 55", { { 3000000049, "zz" }, { 3000000051, "zz" }, { 3000000055, "zz" } }, 3000000055 },
        { "missing, like 53", { { 3000000049, nullptr }, { 3000000053, nullptr } }, 3000000050 },
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.label);
        MakeApp().editStrings = [&c](vCStringTable& table) {
            for (const auto& [id, text] : c.strings) {
                table.RemoveString(id);
                if (text) {
                    ASSERT_EQ(table.AddString(id, vCString(text), vCString("")), eSuccess);
                }
            }
        };
        ASSERT_EQ(Start(), eSuccess);
        EXPECT_EQ(app->languageVariant, c.expected);
        delete app;
        app = nullptr;
    }
}
