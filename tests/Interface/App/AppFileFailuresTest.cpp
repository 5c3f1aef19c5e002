// Every file command whose file cannot be written or read, in the real
// application on the headless platform, by the keys, the menus and the save
// prompt as a user reaches them: the failure reaches an alert (as the
// platform records it) that names the file and gives the system's reason
// beside the command's own text, and the painting keeps its changes and its
// title. Refusals for lack of permission are made as a user without
// privileges meets them (UnprivilegedFiles), a full disk by a file size
// limit.
#include <gdk/gdkkeysyms.h>
#include <glib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "App/AppFixture.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Document/Swatches/SwatchFileDialog.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Interface/Panes/Paper/PaperPresets.h"
#include "Vorlik/Core/eResult.h"
#include "support/FileFailureConditions.h"
#include "support/PrivateConfigFolder.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/UnprivilegedFiles.h"

using namespace app_tests;

namespace {

constexpr vMessageID kChanged = 0xFF00000D;
constexpr vMessageID kSwatch = 0xFF001048;
constexpr u32 kSaveAsEntry = 3000000105u;
constexpr u32 kExportEntry = 3000000106u;
// A painting file's first line: enough of a painting to be given to the
// reader, which the permission refuses first.
constexpr const char* kPaintingHeader = "Quillmoor Project file. \r";

std::string Quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }

// The cases' steps reach into the fixture, so what they use is public.
class AppFileFailures : public AppTest {
public:
    using AppTest::app;
    using AppTest::platform;

    void SetUp() override
    {
        AppTest::SetUp();
        // Reachable by the unprivileged user: the refusals come from the
        // folder a case makes so, not from the way to it.
        std::filesystem::permissions(files.Path(), std::filesystem::perms(0755));
        readOnly = files.MakeFolder("ReadOnly");
        std::filesystem::permissions(readOnly, std::filesystem::perms(0555));
        // The swatch and preset folders the dialogs start in, open to the
        // unprivileged user as a user's own are.
        std::filesystem::create_directories(files.Path("data"));
        dataFolder.Set(files.Path("data"));
    }
    void TearDown() override
    {
        std::filesystem::permissions(readOnly, std::filesystem::perms(0755));
        AppTest::TearDown();
        std::filesystem::remove_all(ConfigFolder() + "/Quillmoor");
    }
    // A fresh start for each case, with a painting that has changes.
    void Restart()
    {
        delete app;
        app = nullptr;
        std::filesystem::remove_all(ConfigFolder() + "/Quillmoor");
        ASSERT_EQ(Start(), eSuccess);
        backdrop = CDVXApp::GetMainBackdrop();
        ASSERT_NE(backdrop, nullptr);
        // The prompts come and go at once, and quietly: no heartbeat runs
        // here, and no sound device is needed.
        backdrop->transitionsOn = 0;
        backdrop->soundsOn = 0;
        app->Controller()->opensFiles = true;
        ASSERT_NE(backdrop->systemMenus, nullptr) << "the menu bar's menus";
        Change();
        platform.ClearAlerts();
    }

    void Change() { app->Controller()->HandleMessage(kChanged, nullptr, 0, 1); }
    u32 Modified() { return app->Controller()->IsModified(); }
    std::string Title() { return Utf8(MainWindow()->GetTitle()); }
    void Key(u32 keyval, u32 modifiers)
    {
        MainHost()->InjectKey(keyval, true, modifiers);
        MainHost()->InjectKey(keyval, false, modifiers);
    }
    void Choose(u32 command)
    {
        vMenusHeadless& bar = platform.GetHeadlessMenus();
        vMenuRef menu = nullptr;
        i32 item = 0;
        ASSERT_TRUE(bar.FindItem(bar.GetRootMenu(), command, menu, item));
        ASSERT_TRUE(bar.Choose(menu, item));
    }
    void SaveAnswer(const std::string& folder, const std::string& name)
    {
        vPlatformHeadless::DialogAnswer answer;
        answer.path = folder;
        answer.typedName = name;
        platform.QueueDialogAnswer(answer);
    }
    void OpenAnswer(const std::string& path)
    {
        vPlatformHeadless::DialogAnswer answer;
        answer.path = path;
        platform.QueueDialogAnswer(answer);
    }
    std::string Write(const std::string& name, const std::string& bytes, std::filesystem::perms mode)
    {
        std::string path = files.Write(name, bytes);
        std::filesystem::permissions(path, mode);
        return path;
    }

    CDVXBackdrop* backdrop { nullptr };
    TempFolder files;
    ScopedEnvironmentVariable dataFolder { "XDG_DATA_HOME" };
    std::string readOnly;
};

// What the user does, and what the alert must say: the file it names, the
// system's reason (an errno value; 0 where the system gave none) and the
// command's own text.
struct FailureCase {
    const char* name;
    // Sets the case up; answers the name of the file the alert must name.
    std::function<std::string(AppFileFailures&)> prepare;
    std::function<void(AppFileFailures&)> act;
    int error;
    u32 text;
    // The act runs as a user without privileges.
    bool unprivileged;
    // The act writes onto a disk that takes 1 KiB at most.
    bool fullDisk;
    // The case changes the program for the cases after it (listed last):
    // it starts afresh.
    bool ownStart;
};

std::string LongName() { return std::string(300, 'a') + ".vlmr"; }

const FailureCase kCases[] = {
    { "Ctrl+S, a menu key, into a read-only folder",
        [](AppFileFailures& t) {
            t.SaveAnswer(t.readOnly, "painting.vlmr");
            return std::string("painting.vlmr");
        },
        [](AppFileFailures& t) { t.Key(GDK_KEY_s, kModCommand); }, EACCES, 3000001201u, true, false, false },
    { "File > Save As into a folder that is gone",
        [](AppFileFailures& t) {
            t.SaveAnswer(t.files.Path("gone"), "painting.vlmr");
            return std::string("painting.vlmr");
        },
        [](AppFileFailures& t) { t.Choose(kSaveAsEntry); }, ENOENT, 3000001201u, false, false, false },
    { "Ctrl+Shift+S under a name too long",
        [](AppFileFailures& t) {
            t.SaveAnswer(t.files.Path(), LongName());
            return LongName();
        },
        [](AppFileFailures& t) { t.Key(GDK_KEY_S, kModCommand | kModShift); }, ENAMETOOLONG, 3000001201u, false,
        false, false },
    { "Ctrl+S onto a full disk",
        [](AppFileFailures& t) {
            t.SaveAnswer(t.files.Path(), "full.vlmr");
            return std::string("full.vlmr");
        },
        [](AppFileFailures& t) { t.Key(GDK_KEY_s, kModCommand); }, EFBIG, 3000001201u, false, true, false },
    { "Ctrl+E, a menu key, into a read-only folder",
        [](AppFileFailures& t) {
            t.SaveAnswer(t.readOnly, "export.bmp");
            return std::string("export.bmp");
        },
        [](AppFileFailures& t) { t.Key(GDK_KEY_e, kModCommand); }, EACCES, 3000001202u, true, false, false },
    { "File > Export Image into a file taken for a folder",
        [](AppFileFailures& t) {
            t.files.Write("notes", "not a folder");
            t.SaveAnswer(t.files.Path("notes"), "export.bmp");
            return std::string("export.bmp");
        },
        [](AppFileFailures& t) { t.Choose(kExportEntry); }, ENOTDIR, 3000001202u, false, false, false },
    { "File > Export Image onto a full disk",
        [](AppFileFailures& t) {
            t.SaveAnswer(t.files.Path(), "full.bmp");
            return std::string("full.bmp");
        },
        [](AppFileFailures& t) { t.Choose(kExportEntry); }, EFBIG, 3000001202u, false, true, false },
    { "Ctrl+O on a painting the user may not read",
        [](AppFileFailures& t) {
            t.OpenAnswer(t.Write("private.vlmr", kPaintingHeader, std::filesystem::perms::none));
            return std::string("private.vlmr");
        },
        [](AppFileFailures& t) { t.Key(GDK_KEY_o, kModCommand); }, EACCES, 3000000016u, true, false, false },
    { "Ctrl+I on an image the user may not read",
        [](AppFileFailures& t) {
            t.OpenAnswer(t.Write("private.png", "\x89PNG\r\n\x1a\n", std::filesystem::perms::none));
            return std::string("private.png");
        },
        [](AppFileFailures& t) { t.Key(GDK_KEY_i, kModCommand); }, EACCES, 3000000041u, true, false, false },
    { "Ctrl+T on a damaged tracing image",
        [](AppFileFailures& t) {
            t.OpenAnswer(t.Write("damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + "no chunks at all",
                std::filesystem::perms(0644)));
            return std::string("damaged.png");
        },
        [](AppFileFailures& t) { t.Key(GDK_KEY_t, kModCommand); }, 0, 3000000023u, false, false, false },
    { "the swatches saved into a read-only folder",
        [](AppFileFailures& t) {
            CSwatchEntry kept { 0, CPixel(0xFF336699u) };
            t.app->Controller()->HandleMessage(kSwatch, nullptr, i64(reinterpret_cast<intptr_t>(&kept)), 1);
            // The dialog's own folder is there already, as after a first
            // save.
            std::filesystem::create_directories(t.files.Path("data/velmora/Swatches"));
            t.SaveAnswer(t.readOnly, "colours.vswatch");
            return std::string("colours.vswatch");
        },
        [](AppFileFailures&) { SwatchFileDialog(vCCmdTarget::GetAppTarget(), 0); }, EACCES, 3000000207u, true,
        false, false },
    { "the swatches' own folder that cannot be made",
        [](AppFileFailures& t) {
            CSwatchEntry kept { 0, CPixel(0xFF336699u) };
            t.app->Controller()->HandleMessage(kSwatch, nullptr, i64(reinterpret_cast<intptr_t>(&kept)), 1);
            std::filesystem::create_directories(t.files.Path("locked/velmora"));
            std::filesystem::permissions(t.files.Path("locked/velmora"), std::filesystem::perms(0555));
            t.dataFolder.Set(t.files.Path("locked"));
            return t.files.Path("locked/velmora/Swatches/");
        },
        [](AppFileFailures& t) {
            SwatchFileDialog(vCCmdTarget::GetAppTarget(), 0);
            t.dataFolder.Set(t.files.Path("data"));
        },
        EACCES, 3000000207u, true, false, false },
    { "a paper preset saved into a read-only folder",
        [](AppFileFailures& t) {
            t.SaveAnswer(t.readOnly, "rough.vlmp");
            return std::string("rough.vlmp");
        },
        [](AppFileFailures&) {
            CCanvasInfo paper;
            CPaperPresets::SaveAs(paper);
        },
        EACCES, CPaperPresets::kSaveFailedText, true, false, false },
    { "Ctrl+P printing into a file in a read-only folder",
        [](AppFileFailures& t) {
            t.platform.GetPrintScript().pdfPath = t.readOnly + "/painting.pdf";
            t.platform.GetPrintScript().printAnswers.push_back({});
            return std::string("painting.pdf");
        },
        [](AppFileFailures& t) { t.Key(GDK_KEY_p, kModCommand); }, EACCES, 3000001204u, true, false, false },
    { "the quit's save prompt, saving onto a full disk",
        [](AppFileFailures& t) {
            // Saved once, so the prompt's Save writes its file without a
            // dialog, then changed again.
            vCFRef kept(vCString(t.files.Path("kept.vlmr").c_str()));
            EXPECT_EQ(t.backdrop->SavePainting(0, &kept), eSuccess);
            EXPECT_EQ(t.Title(), "kept");
            t.Change();
            t.app->Controller()->modifiedValue = 1;
            return std::string("kept.vlmr");
        },
        [](AppFileFailures& t) {
            t.Key(GDK_KEY_q, kModCommand);
            ASSERT_TRUE(t.backdrop->savePrompt && t.backdrop->savePrompt->IsVisible());
            t.Key(GDK_KEY_y, 0);
        },
        EFBIG, 3000001201u, false, true, true },
    { "Ctrl+E without the menu bar onto a full disk",
        [](AppFileFailures& t) {
            // The window's own key handling, as before the menus are built.
            t.platform.GetHeadlessMenus().SetRootMenu(nullptr);
            t.SaveAnswer(t.files.Path(), "export.bmp");
            return std::string("export.bmp");
        },
        [](AppFileFailures& t) { t.Key(GDK_KEY_e, kModCommand); }, EFBIG, 3000001202u, false, true, true },
};

}

TEST_F(AppFileFailures, EachFileCommandsFailureReachesAnAlertWithItsReason)
{
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (&c == &kCases[0] || c.ownStart) {
            ASSERT_NO_FATAL_FAILURE(Restart());
        } else {
            Change();
            platform.ClearAlerts();
        }
        std::string file = c.prepare(*this);
        std::string title = Title();
        platform.ClearAlerts();
        {
            FileFailureConditions under(c.unprivileged, c.fullDisk);
            ASSERT_TRUE(under.held) << "cannot leave root's privileges or limit the file size";
            c.act(*this);
        }
        ASSERT_EQ(platform.GetAlerts().size(), 1u) << "one alert, and only one";
        // The code's own text first, then the file, the reason and the
        // command's text.
        const vPlatformHeadless::Alert& alert = platform.GetAlerts()[0];
        std::string reason = c.error ? std::string(": ") + g_strerror(c.error) : std::string();
        EXPECT_EQ(alert.informativeText, Quoted(file) + reason + "\n" + Text(c.text));
        EXPECT_NE(alert.mainText, Text(110001)) << "Something went wrong.";
        EXPECT_EQ(Modified(), 1u) << "the painting keeps its changes";
        EXPECT_EQ(Title(), title);
        EXPECT_NE(MainWindow(), nullptr) << "the program goes on";
        std::error_code unnamable;
        EXPECT_FALSE(std::filesystem::exists(readOnly + "/" + file, unnamable)) << "nothing written";
    }
}

// A painting file whose first or second line cannot be read (an empty
// one, one of a single line) answers 1 without any system error: the
// alert is headed as an invalid file, not as something gone wrong, and its
// detail names the file and says it is no painting this program can read.
// The painting in hand stays as it was.
TEST_F(AppFileFailures, AnEmptyOrOneLinePaintingFileAnswersOneAndIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(Restart());
    Change();
    const std::string title = Title();
    const std::pair<const char*, std::string> files[] = { { "empty.vlmr", "" },
        { "one-line.vlmr", "Quillmoor Project file. \n\r" } };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        OpenAnswer(Write(name, content, std::filesystem::perms(0644)));
        platform.ClearAlerts();
        Key(GDK_KEY_o, kModCommand);
        ASSERT_EQ(platform.GetAlerts().size(), 1u);
        EXPECT_EQ(platform.GetAlerts()[0].mainText, Text(110017u));
        EXPECT_EQ(platform.GetAlerts()[0].informativeText, Quoted(name) + "\n" + Text(3000000017u));
        EXPECT_EQ(Modified(), 1u);
        EXPECT_EQ(Title(), title);
    }
}

// The preferences, written at quit into a folder the user may not write:
// the alert names the file by its whole path (the user never chose it) and
// says what follows from it. Read at the next start cut short, they are
// applied up to the cut without an alert.
TEST_F(AppFileFailures, ThePreferencesSayWhatFailedAndWhatFollows)
{
    ASSERT_NO_FATAL_FAILURE(Restart());
    app->Controller()->modifiedValue = 0;
    const std::string folder = ConfigFolder() + "/Quillmoor/Velmora";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    {
        UnprivilegedFiles user;
        ASSERT_TRUE(user.held) << "cannot leave root's privileges";
        app->Quit();
    }
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    EXPECT_EQ(MainWindow(), nullptr) << "the program still quits";
    ASSERT_EQ(platform.GetAlerts().size(), 1u);
    EXPECT_EQ(platform.GetAlerts()[0].informativeText,
        Quoted(PreferencesFilePath()) + ": " + g_strerror(EACCES) + "\n" + Text(3000001203u));
    EXPECT_FALSE(std::filesystem::exists(PreferencesFilePath()));

    // Sounds off, then a file that ends inside the next tag, then one that
    // ends inside the next payload: the field before the cut holds, the rest
    // are the defaults, and a start says nothing of a write cut short.
    const std::string cuts[] = {
        std::string("\x13\x30\x00\xFF\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x94\x30", 18),
        std::string("\x13\x30\x00\xFF\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                    "\x94\x30\x00\xFF\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00",
            30),
    };
    for (const std::string& cut : cuts) {
        SCOPED_TRACE(cut.size());
        std::ofstream(PreferencesFilePath(), std::ios::binary | std::ios::trunc).write(cut.data(), i64(cut.size()));
        delete app;
        app = nullptr;
        platform.ClearAlerts();
        ASSERT_EQ(Start(), eSuccess);
        EXPECT_EQ(platform.GetAlerts().size(), 0u);
        EXPECT_EQ(CDVXApp::GetMainBackdrop()->soundsOn, 0u);
        EXPECT_EQ(CDVXApp::GetMainBackdrop()->transitionsOn, 1u);
    }
}

// A command that fails before any file is touched (here the save dialog
// cannot be shown) is shown once, with what was not done, whether the
// command came by its menu item or by its menu key.
TEST_F(AppFileFailures, AMenuCommandsFailureIsShownOnce)
{
    ASSERT_NO_FATAL_FAILURE(Restart());
    const std::string title = Title();
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "File > Save As", [this] { Choose(kSaveAsEntry); } },
        { "Ctrl+Shift+S", [this] { Key(GDK_KEY_S, kModCommand | kModShift); } },
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        platform.ClearAlerts();
        vPlatformHeadless::DialogAnswer failing;
        failing.fail = true;
        platform.QueueDialogAnswer(failing);
        way();
        ASSERT_EQ(platform.GetAlerts().size(), 1u) << "one alert, and only one";
        // The command's own alert: the code's text, then what was not done.
        const vPlatformHeadless::Alert& alert = platform.GetAlerts()[0];
        EXPECT_EQ(alert.mainText, "Something could not be created.");
        EXPECT_EQ(alert.informativeText, "The file chooser could not be shown, so the painting was not saved. It keeps "
                                         "its changes.");
        EXPECT_EQ(Modified(), 1u) << "the painting keeps its changes";
        EXPECT_EQ(Title(), title);
    }
}
