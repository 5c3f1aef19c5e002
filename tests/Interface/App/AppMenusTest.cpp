// The application's side of the menu bar and the preferences: menu events
// reach the main root's menu manager through HandleCommand, the application
// menu (named after the product) quits as the application quits, and the
// preferences are read at start before the start tool is chosen and
// written at quit.
#include <gdk/gdkkeysyms.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "App/AppFixture.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Vorlik/Core/CTextList.h"
#include "support/PrivateConfigFolder.h"

using namespace app_tests;

namespace {

constexpr vMessageID kChosen = 0xFF001021;
constexpr vMessageID kOpening = 0xFF001022;
constexpr vMessageID kSelectTool = 0xFF000036;
constexpr u32 kSoundsEntry = 3000000116u;
constexpr u32 kTransitionsEntry = 3000000117u;
constexpr u32 kSoundsTag = 0xFF003013;
constexpr u32 kTransitionsTag = 0xFF003094;

// A field's four-byte value as the preferences file holds it: fields of a
// little-endian tag, a 64-bit length and the value, read here without the
// program's reader.
std::optional<u32> StoredFlag(u32 wanted)
{
    std::ifstream in(PreferencesFilePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at + 12 <= bytes.size();) {
        u32 tag = 0;
        u64 length = 0;
        std::memcpy(&tag, bytes.data() + at, 4);
        std::memcpy(&length, bytes.data() + at + 4, 8);
        at += 12;
        if (length > bytes.size() - at)
            return std::nullopt;
        if (tag == wanted && length == 4) {
            u32 value = 0;
            std::memcpy(&value, bytes.data() + at, 4);
            return value;
        }
        at += size_t(length);
    }
    return std::nullopt;
}

class MenuOwner final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32) override
    {
        received.push_back({ id, COSMenuManager::ListOfSender(sender), param });
        return eHandled;
    }
    struct Received {
        vMessageID id;
        u32 list;
        i64 param;
    };
    std::vector<Received> received;
};

class AppMenus : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        std::filesystem::remove_all(ConfigFolder() + "/Quillmoor");
    }
    void TearDown() override
    {
        if (CDVXBackdrop* backdrop = CDVXApp::GetMainBackdrop())
            backdrop->systemMenus = nullptr;
        manager.reset();
        AppTest::TearDown();
        std::filesystem::remove_all(ConfigFolder() + "/Quillmoor");
    }
    void BuildMenus()
    {
        manager = std::make_unique<COSMenuManager>();
        CTextList* root = CTextList::GetPooledFromRes(8021);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(manager->Create(root, &owner), eSuccess);
        CDVXApp::GetMainBackdrop()->systemMenus = manager.get();
    }
    vMenusHeadless& Bar() { return platform.GetHeadlessMenus(); }
    std::pair<vMenuRef, i32> Find(u32 command)
    {
        vMenuRef found = nullptr;
        i32 item = 0;
        Bar().FindItem(manager->rootMenu, command, found, item);
        return { found, item };
    }

    // The program's own menus, those its menu bar pane built.
    std::pair<vMenuRef, i32> FindBuilt(u32 command)
    {
        vMenuRef found = nullptr;
        i32 item = 0;
        Bar().FindItem(Bar().GetRootMenu(), command, found, item);
        return { found, item };
    }
    bool Ticked(u32 command)
    {
        auto [menu, item] = FindBuilt(command);
        const vMenusHeadless::Item* shown = Bar().GetItem(menu, item);
        return shown && shown->checked;
    }
    // Edit opens as the painter reaches the options: the bar's third title
    // after the application menu and File.
    void OpenEdit()
    {
        std::vector<std::string> titles = Bar().GetBarTitles();
        ASSERT_GE(titles.size(), 3u);
        ASSERT_EQ(titles[2], "Edit");
        ASSERT_TRUE(Bar().Open(Bar().GetBarMenu(2)));
    }

    std::unique_ptr<COSMenuManager> manager;
    MenuOwner owner;
};

}

// Commands from a menu and menu openings go to the manager; commands that
// did not come from a menu, and other events, are left to the host.
TEST_F(AppMenus, MenuEventsReachTheMenuManager)
{
    ASSERT_EQ(Start(), eSuccess);
    ASSERT_NO_FATAL_FAILURE(BuildMenus());
    EXPECT_EQ(Bar().GetBarTitles()[0], Text(3000000000u));
    auto [file, save] = Find(3000000104u);
    ASSERT_TRUE(Bar().Choose(file, save));
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].id, kChosen);
    EXPECT_EQ(owner.received[0].list, 8040u);
    EXPECT_EQ(owner.received[0].param, i64(i32(3000000104u)));
    ASSERT_TRUE(Bar().Open(file));
    ASSERT_EQ(owner.received.size(), 2u);
    EXPECT_EQ(owner.received[1].id, kOpening);
    EXPECT_EQ(owner.received[1].param, 8040);

    // The same command, but not from a menu, and an event of another class.
    CAppCommandEvent command { CAppCommandEvent::kCommandClass, 1, 0, 3000000104u, nullptr };
    const void* record = manager->records[1];
    command.menuRecord = record;
    EXPECT_EQ(app->HandleCommand(command), 0u);
    CAppCommandEvent key { MakeOSType('k', 'e', 'y', 'b'), 1, 1, 0, record };
    EXPECT_EQ(app->HandleCommand(key), 0u);
    EXPECT_EQ(owner.received.size(), 2u);
}

// Under a modal pane every menu is disabled but the application menu, whose
// Quit asks about the changes as any quit does, and quits an unchanged
// painting.
TEST_F(AppMenus, TheApplicationMenusQuitAsksAboutChangesThenQuits)
{
    ASSERT_EQ(Start(), eSuccess);
    ASSERT_NO_FATAL_FAILURE(BuildMenus());
    manager->DisableAllMenus();
    app->Controller()->modifiedValue = 1;
    // The prompt shows at once, without its dissolve.
    CDVXBackdrop* backdrop = CDVXApp::GetMainBackdrop();
    backdrop->transitionsOn = 0;
    vMenuRef application = Bar().GetBarMenu(0);
    ASSERT_TRUE(Bar().Choose(application, 1));
    EXPECT_EQ(app->quitFlag, 0u);
    ASSERT_NE(backdrop->savePrompt, nullptr);
    EXPECT_TRUE(backdrop->savePrompt->IsVisible()) << "the save prompt asks";
    EXPECT_FALSE(std::filesystem::exists(PreferencesFilePath()));

    // Escape keeps the program; unmodified, the quit key then quits.
    MainHost()->InjectKey(GDK_KEY_Escape, true, 0);
    MainHost()->InjectKey(GDK_KEY_Escape, false, 0);
    EXPECT_EQ(app->quitFlag, 0u);
    app->Controller()->modifiedValue = 0;
    backdrop->systemMenus = nullptr;
    manager.reset();
    MainHost()->InjectKey(GDK_KEY_q, true, kModCommand);
    EXPECT_EQ(app->quitFlag, 1u);
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(PreferencesFilePath()));
}

// The start tool comes from the preferences, read before it is chosen; a
// quit writes the tool in use.
TEST_F(AppMenus, ThePreferencesAreReadBeforeTheStartToolIsChosen)
{
    ASSERT_EQ(Start(), eSuccess);
    ASSERT_EQ(app->Controller()->HandleMessage(kSelectTool, nullptr, 4905, 1), 0u);
    app->Quit();
    ASSERT_TRUE(std::filesystem::exists(PreferencesFilePath()));
    delete app;
    app = nullptr;

    ASSERT_EQ(Start(), eSuccess);
    std::vector<RecordingBackbone::Message> selected = app->Controller()->Of(kSelectTool);
    ASSERT_FALSE(selected.empty());
    i32 current = 0;
    app->Controller()->HandleMessage(0xFF000038, nullptr, i64(reinterpret_cast<intptr_t>(&current)), 0);
    EXPECT_EQ(current, 4905);
    EXPECT_EQ(CDVXApp::GetMainBackdrop()->startTool, 4905u);
}

// Interface Sounds and Pane Transitions turned off in Edit > Options are
// off in the file the quit writes, and the next start shows them unticked
// as Edit opens; turned on again, they come back ticked.
TEST_F(AppMenus, TheOptionsTicksOutliveARestart)
{
    for (u32 on : { 0u, 1u }) {
        SCOPED_TRACE(on ? "turned on again" : "turned off");
        ASSERT_EQ(Start(), eSuccess);
        CDVXBackdrop* backdrop = CDVXApp::GetMainBackdrop();
        ASSERT_NE(backdrop->systemMenus, nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenEdit());
        ASSERT_EQ(Ticked(kSoundsEntry), on == 0);
        ASSERT_EQ(Ticked(kTransitionsEntry), on == 0);
        for (u32 entry : { kSoundsEntry, kTransitionsEntry }) {
            auto [options, item] = FindBuilt(entry);
            ASSERT_TRUE(Bar().Choose(options, item)) << entry;
        }
        ASSERT_NO_FATAL_FAILURE(OpenEdit());
        EXPECT_EQ(Ticked(kSoundsEntry), on == 1);
        EXPECT_EQ(Ticked(kTransitionsEntry), on == 1);
        app->Controller()->modifiedValue = 0;
        app->Quit();
        EXPECT_EQ(StoredFlag(kSoundsTag), on);
        EXPECT_EQ(StoredFlag(kTransitionsTag), on);
        delete app;
        app = nullptr;

        ASSERT_EQ(Start(), eSuccess);
        backdrop = CDVXApp::GetMainBackdrop();
        EXPECT_EQ(backdrop->soundsOn, on);
        EXPECT_EQ(backdrop->transitionsOn, on);
        ASSERT_NO_FATAL_FAILURE(OpenEdit());
        EXPECT_EQ(Ticked(kSoundsEntry), on == 1);
        EXPECT_EQ(Ticked(kTransitionsEntry), on == 1);
        app->Controller()->modifiedValue = 0;
        app->Quit();
        delete app;
        app = nullptr;
    }
}
