// The menu bar built from text lists by the menu manager, on the headless
// platform's model of the bar: items, separators, key equivalents and
// submenus from the entries; commands and openings reaching the owner
// through the application; enabling, ticking and the modal state.
#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Interface/InterfaceMessages.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "support/InterfaceRig.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

constexpr vMessageID kChosen = 0xFF001021;
constexpr vMessageID kOpening = 0xFF001022;
constexpr u32 kSeparatorText = 3000000088u;

// The menu bar pane's stand-in: records what the manager tells it.
class MenuOwner final : public vCCmdTarget {
public:
    struct Message {
        vMessageID id;
        vCCmdTarget* sender;
        i64 param;
        u32 isSet;
    };

    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        messages.push_back({ id, sender, param, isSet });
        return answer;
    }
    std::vector<Message> Of(vMessageID id) const
    {
        std::vector<Message> found;
        for (const Message& message : messages)
            if (message.id == id)
                found.push_back(message);
        return found;
    }

    std::vector<Message> messages;
    u32 answer { eHandled };
};

using Entries = std::vector<std::pair<std::string, u32>>;

class SystemMenus : public InterfaceRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InterfaceRig::SetUp());
        // The menu bar pane's menus go first: these tests build the bar
        // alone.
        if (CVL2MenuBar* pane = Backdrop().menuBar) {
            delete pane->systemMenus;
            pane->systemMenus = nullptr;
        }
        manager = std::make_unique<COSMenuManager>();
        Backdrop().systemMenus = manager.get();
        // The separator's text comes with the product's strings.
        ASSERT_EQ(Utf8Of(app->stringTable.GetString(kSeparatorText)), "-");
    }
    void TearDown() override
    {
        Backdrop().systemMenus = nullptr;
        manager.reset();
        InterfaceRig::TearDown();
    }
    vMenusHeadless& Bar() { return platform.GetHeadlessMenus(); }
    // A list in the text-list pool, found by its name as a submenu is.
    CTextList* PoolList(u32 id, const char* name, const Entries& entries)
    {
        auto* list = new CTextList;
        list->resourceID = id;
        list->name = Utf8String(name);
        for (const auto& [text, command] : entries)
            EXPECT_EQ(list->AddString(Utf8String(text), command), eSuccess);
        EXPECT_EQ(app->resourcePools[0].Add(list), eSuccess);
        return list;
    }
    // Builds the bar from the built resource file's root list.
    void BuildProductMenus()
    {
        CTextList* root = CTextList::GetPooledFromRes(8021);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(manager->Create(root, &owner), eSuccess);
        ASSERT_NE(manager->rootMenu, nullptr);
    }
    // The bar's titles after the application menu's.
    std::vector<std::string> Titles()
    {
        std::vector<std::string> titles = Bar().GetBarTitles();
        titles.erase(titles.begin());
        return titles;
    }
    vMenuRef BarMenu(const std::string& title)
    {
        std::vector<std::string> titles = Bar().GetBarTitles();
        for (size_t i = 0; i < titles.size(); ++i)
            if (titles[i] == title)
                return Bar().GetBarMenu(i);
        return nullptr;
    }
    // The item with that command in the menu or its submenus.
    std::pair<vMenuRef, i32> Find(u32 command, vMenuRef within = nullptr)
    {
        vMenuRef found = nullptr;
        i32 item = 0;
        Bar().FindItem(within ? within : manager->rootMenu, command, found, item);
        return { found, item };
    }
    const vMenusHeadless::Item* ItemOf(u32 command)
    {
        auto [menu, item] = Find(command);
        return Bar().GetItem(menu, item);
    }
    bool Choose(u32 command)
    {
        auto [menu, item] = Find(command);
        return Bar().Choose(menu, item);
    }

    std::unique_ptr<COSMenuManager> manager;
    MenuOwner owner;
};

}

// Each entry's markers: "*" or "+" taken off, ">" naming the submenu's
// list, "~" the key code, and the separator text.
TEST_F(SystemMenus, EntriesBecomeItemsWithTheirKeysAndSubmenus)
{
    PoolList(9101, "RecentList", { { "First", 11 }, { "Second", 12 } });
    PoolList(9100, "TestMenu",
        { { "Save~CS", 1 }, { "Redo~CSZ", 2 }, { "Undo~CXZ", 3 }, { "Print~SP", 4 }, { "+Options", 5 }, { "-", 6 },
            { "*-", 7 }, { "Recent>RecentList", 8 }, { "Help~CH", 3000000128u }, { "Plain~", 9 }, { "Late~cs", 10 } });
    CTextList* root = PoolList(9102, "TestBar", { { "Test>TestMenu", 100 } });
    ASSERT_EQ(manager->Create(root, &owner), eSuccess);
    ASSERT_EQ(Titles(), (std::vector<std::string> { "Test" }));
    vMenuRef menu = BarMenu("Test");
    ASSERT_NE(menu, nullptr);

    struct Row {
        i32 item;
        const char* text;
        bool separator;
        const char* key;
        u32 command;
    };
    const Row rows[] = {
        { 1, "Save", false, "Ctrl+S", 1 },
        { 2, "Redo", false, "Ctrl+Shift+Z", 2 },
        { 3, "Undo", false, "Ctrl+Z", 3 },
        { 4, "Print", false, "", 4 },
        { 5, "Options", false, "", 5 },
        { 6, "", true, "", 6 },
        { 7, "-", false, "", 7 },
        { 8, "Recent", false, "", 8 },
        { 9, "Help", false, "F1", 3000000128u },
        { 10, "Plain", false, "", 9 },
        { 11, "Late", false, "", 10 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const vMenusHeadless::Item* item = Bar().GetItem(menu, row.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, row.text);
        EXPECT_EQ(item->separator, row.separator);
        EXPECT_EQ(Bar().KeyText(menu, row.item), row.key);
        EXPECT_EQ(item->commandID, row.command);
    }
    const vMenusHeadless::Item* recent = Bar().GetItem(menu, 8);
    ASSERT_NE(recent->submenu, nullptr);
    ASSERT_EQ(recent->submenu->items.size(), 2u);
    EXPECT_EQ(recent->submenu->items[1].text, "Second");
    // The records name the lists: the bar, the menu and its submenu.
    EXPECT_EQ(manager->records.count, 3);
    EXPECT_EQ(manager->menus.count, 2);
    EXPECT_EQ(manager->pendingRecords.count, 0);
}

// A submenu whose list is not found drops the menu that names it, and so
// every menu up to the root: the bar keeps the application menu alone, and
// nothing is left behind.
TEST_F(SystemMenus, AMissingListDropsItsMenu)
{
    PoolList(9110, "BrokenMenu", { { "Fine", 1 }, { "Gone>NoSuchList", 2 } });
    PoolList(9111, "FineMenu", { { "Fine", 3 } });
    CTextList* root = PoolList(9112, "BrokenBar", { { "Fine>FineMenu", 0 }, { "Broken>BrokenMenu", 0 } });
    EXPECT_EQ(manager->Create(root, &owner), eSuccess);
    EXPECT_EQ(manager->rootMenu, nullptr);
    EXPECT_EQ(manager->menus.count, 0);
    EXPECT_TRUE(Titles().empty());
    EXPECT_EQ(Bar().CountMenus(), 0u);
    // Without a list or an owner nothing is built.
    EXPECT_EQ(manager->Create(nullptr, &owner), eBadParameter);
    EXPECT_EQ(manager->Create(root, nullptr), eBadParameter);
}

// A list that names itself, directly or through another, is built no
// deeper than sixteen levels and dropped, instead of recursing for ever.
TEST_F(SystemMenus, AListThatNamesItselfEndsAtTheDepthLimit)
{
    PoolList(9120, "Loop", { { "Again>Loop", 1 } });
    PoolList(9121, "PingMenu", { { "Pong>PongMenu", 2 } });
    PoolList(9122, "PongMenu", { { "Ping>PingMenu", 3 } });
    u32 rootID = 9130;
    for (const char* first : { "Loop>Loop", "Ping>PingMenu" }) {
        SCOPED_TRACE(first);
        CTextList* root = PoolList(rootID, rootID == 9130 ? "LoopBar" : "PingBar", { { first, 0 } });
        ++rootID;
        auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(manager->Create(root, &owner), eSuccess);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
        EXPECT_EQ(manager->rootMenu, nullptr);
        EXPECT_EQ(Bar().CountMenus(), 0u);
    }
    // Sixteen levels are still built.
    for (u32 level = 16; level >= 2; --level) {
        std::string name = "Level" + std::to_string(level);
        Entries entries { { "Leaf", level } };
        if (level < 16)
            entries.push_back({ "Down>Level" + std::to_string(level + 1), 0 });
        PoolList(9200 + level, name.c_str(), entries);
    }
    CTextList* root = PoolList(9201, "Level1", { { "Down>Level2", 0 } });
    EXPECT_EQ(manager->Create(root, &owner), eSuccess);
    ASSERT_NE(manager->rootMenu, nullptr);
    EXPECT_EQ(manager->menus.count, 15);
    EXPECT_NE(Find(16).first, nullptr);
}

// The product's lists: the bar's menus in order, the help key, the tools
// by their ids.
TEST_F(SystemMenus, TheProductsListsBuildEveryMenu)
{
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    EXPECT_EQ(Titles(), (std::vector<std::string> { "File", "Edit", "View", "Tools", "Help" }));
    auto [undoMenu, undo] = Find(3000000111u);
    EXPECT_EQ(Bar().KeyText(undoMenu, undo), "Ctrl+Z");
    auto [redoMenu, redo] = Find(3000000112u);
    EXPECT_EQ(Bar().KeyText(redoMenu, redo), "Ctrl+Shift+Z");
    auto [helpMenu, help] = Find(3000000128u);
    EXPECT_EQ(Bar().KeyText(helpMenu, help), "F1");
    // The keys that work on the canvas show beside their items too.
    const std::pair<u32, const char*> keys[] = {
        { 3000000107u, "Ctrl+I" },
        { 3000000151u, "Ctrl+T" },
        { 3000000129u, "Ctrl+1" },
        { 3000000130u, "Ctrl+U" },
    };
    for (const auto& [command, key] : keys) {
        auto [menu, item] = Find(command);
        EXPECT_EQ(Bar().KeyText(menu, item), key) << command;
    }
    // The options hang below Edit, whose opening ticks them.
    EXPECT_EQ(Find(3000000116u).first, Find(3000000116u, BarMenu("Edit")).first);
    vMenuRef tools = BarMenu("Tools");
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(Bar().Get(tools)->items.size(), 15u);
    for (u32 id = 4900; id <= 4915; ++id)
        EXPECT_EQ(Find(id, tools).first != nullptr, id != 4907) << id;
    // The menu bar pane has put Page Setup in Quit's place in the pooled
    // list (the application menu carries Quit).
    EXPECT_NE(Find(3000000109u).first, nullptr);
    EXPECT_EQ(Find(3000000110u).first, nullptr);
}

// Every Ctrl key of the README's table of keys shows beside a menu item,
// as GTK menus show the keys of their items; the few named here have no
// item of their own (a second key for redo, the zoom steps).
TEST_F(SystemMenus, EveryCtrlKeyOfTheReadmeShowsInTheMenus)
{
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    const std::string readme = ReadFileText(VELMORA_SOURCE_DIR "/README.md");
    const size_t table = readme.find("| key | what it does |");
    ASSERT_NE(table, std::string::npos);
    std::vector<std::string> shown;
    std::function<void(const vMenusHeadless::Menu*, vMenuRef)> walk = [&](const vMenusHeadless::Menu* menu,
                                                                        vMenuRef ref) {
        for (size_t i = 0; i < menu->items.size(); ++i) {
            shown.push_back(Bar().KeyText(ref, i32(i) + 1));
            if (const vMenusHeadless::Menu* sub = menu->items[i].submenu)
                walk(sub, reinterpret_cast<vMenuRef>(const_cast<vMenusHeadless::Menu*>(sub)));
        }
    };
    for (size_t bar = 0; Bar().GetBarMenu(bar); ++bar)
        walk(Bar().Get(Bar().GetBarMenu(bar)), Bar().GetBarMenu(bar));
    const std::vector<std::string> withoutItem { "Ctrl+Y", "Ctrl+=", "Ctrl+-" };
    std::regex row("\\n\\| ([^|]*) \\|");
    std::regex key("Ctrl\\+(Shift\\+)?[^, ]+");
    int checked = 0;
    const std::string rows = readme.substr(table, readme.find("\n\n", table) - table);
    for (std::sregex_iterator r(rows.begin(), rows.end(), row), end; r != end; ++r) {
        const std::string cell = (*r)[1];
        for (std::sregex_iterator k(cell.begin(), cell.end(), key); k != end; ++k) {
            std::string text = k->str();
            if (std::find(withoutItem.begin(), withoutItem.end(), text) != withoutItem.end())
                continue;
            ++checked;
            EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text << " shows in no menu";
        }
    }
    EXPECT_GE(checked, 12);
}

// A chosen item reaches the owner through the application with its list
// id as the sender and its command id sign-extended; an opening with the
// list id as the value. The owner's answer is the command's.
TEST_F(SystemMenus, ChoicesAndOpeningsReachTheOwner)
{
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    ASSERT_TRUE(Choose(3000000102u));
    std::vector<MenuOwner::Message> chosen = owner.Of(kChosen);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(COSMenuManager::ListOfSender(chosen[0].sender), 8040u);
    EXPECT_EQ(chosen[0].param, i64(i32(3000000102u)));
    EXPECT_LT(chosen[0].param, 0);
    EXPECT_EQ(chosen[0].isSet, 1u);
    ASSERT_TRUE(Choose(4905));
    EXPECT_EQ(owner.Of(kChosen).back().param, 4905);
    EXPECT_EQ(COSMenuManager::ListOfSender(owner.Of(kChosen).back().sender), 8043u);

    ASSERT_TRUE(Bar().Open(Find(3000000116u).first));
    std::vector<MenuOwner::Message> opened = owner.Of(kOpening);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].param, 8091);
    EXPECT_EQ(opened[0].sender, manager.get());

    // Directly, the command's answer is the owner's.
    owner.answer = eCreateFailed;
    EXPECT_EQ(manager->OnCommand(8040, 3000000104u), u32(eCreateFailed));
    // Events of menus the manager did not build are left alone.
    CAppCommandEvent stray { CAppCommandEvent::kCommandClass, 1, 1, 3000000104u, &owner };
    size_t before = owner.messages.size();
    EXPECT_EQ(manager->HandleEvent(stray), 0u);
    EXPECT_EQ(owner.messages.size(), before);
}

// Ticking and enabling by command id; an id no item has changes nothing
// and answers 0. Setting a tick is no command.
TEST_F(SystemMenus, ItemsAreTickedAndEnabledByCommand)
{
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    vCArray<u32> ticks;
    ticks.Add(3000000116u);
    ticks.Add(3000000153u);
    ticks.Add(4905);
    EXPECT_EQ(manager->CheckItems(1, &ticks), eSuccess);
    for (u32 id : ticks)
        EXPECT_TRUE(ItemOf(id)->checked) << id;
    EXPECT_EQ(manager->CheckItem(0, 4905), eSuccess);
    EXPECT_FALSE(ItemOf(4905)->checked);
    EXPECT_TRUE(owner.messages.empty());

    EXPECT_EQ(manager->EnableItem(0, 3000000111u), eSuccess);
    EXPECT_FALSE(ItemOf(3000000111u)->enabled);
    EXPECT_FALSE(Choose(3000000111u));
    EXPECT_TRUE(owner.Of(kChosen).empty());
    EXPECT_EQ(manager->EnableItem(1, 3000000111u), eSuccess);
    EXPECT_TRUE(Choose(3000000111u));

    EXPECT_EQ(manager->EnableItem(0, 123456789u), eSuccess);
    EXPECT_EQ(manager->CheckItem(1, 123456789u), eSuccess);
    EXPECT_EQ(manager->EnableItems(1, nullptr), eSuccess);
    // Within one menu only.
    EXPECT_EQ(manager->EnableItem(0, 3000000111u, BarMenu("Tools")), eSuccess);
    EXPECT_TRUE(ItemOf(3000000111u)->enabled);
}

// While a modal pane is up every menu is disabled as a whole, its items
// keeping their own states: nothing can be chosen, opened or reached by a
// key, except the application menu's Quit. Enabled again, each item is as
// it was.
TEST_F(SystemMenus, DisablingAllMenusLeavesTheApplicationMenu)
{
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    manager->EnableItem(0, 3000000112u);
    EXPECT_EQ(manager->DisableAllMenus(), eSuccess);
    EXPECT_FALSE(Choose(3000000102u));
    EXPECT_FALSE(Choose(3000000116u));
    EXPECT_FALSE(Bar().Open(BarMenu("File")));
    EXPECT_FALSE(Bar().PressKey(GDK_KEY_z, kModCommand));
    EXPECT_TRUE(owner.messages.empty());
    vMenuRef application = Bar().GetBarMenu(0);
    EXPECT_TRUE(Bar().IsItemActive(application, 1));
    EXPECT_TRUE(Bar().Open(application));

    EXPECT_EQ(manager->EnableAllMenus(), eSuccess);
    EXPECT_TRUE(Choose(3000000102u));
    EXPECT_FALSE(Choose(3000000112u));
    EXPECT_EQ(owner.Of(kChosen).size(), 1u);
}

// An enabled item's key equivalent takes the key before the root's own
// shortcuts; with the menus disabled the key goes on to them.
TEST_F(SystemMenus, AKeyEquivalentTakesTheKeyBeforeTheShortcuts)
{
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    app->commandDown = 1;
    app->shiftDown = 0;
    Host().InjectKey(GDK_KEY_z, true, kModCommand);
    Host().InjectKey(GDK_KEY_z, false, kModCommand);
    ASSERT_EQ(owner.Of(kChosen).size(), 1u);
    EXPECT_EQ(owner.Of(kChosen)[0].param, i64(i32(3000000111u)));
    EXPECT_EQ(controller.Count(kUndoMessage), 0);

    Host().InjectKey(GDK_KEY_Z, true, kModCommand | kModShift);
    Host().InjectKey(GDK_KEY_Z, false, kModCommand | kModShift);
    ASSERT_EQ(owner.Of(kChosen).size(), 2u);
    EXPECT_EQ(owner.Of(kChosen)[1].param, i64(i32(3000000112u)));
    EXPECT_EQ(controller.Count(kRedoMessage), 0);

    manager->DisableAllMenus();
    Host().InjectKey(GDK_KEY_z, true, kModCommand);
    Host().InjectKey(GDK_KEY_z, false, kModCommand);
    EXPECT_EQ(owner.Of(kChosen).size(), 2u);
    EXPECT_EQ(controller.Count(kUndoMessage), 1);
}

// The application menu is built from no list and never disabled: its Quit
// (Ctrl+Q) has no record, so the manager leaves it and the application
// quits.
TEST_F(SystemMenus, TheApplicationMenusQuitWorksUnderModality)
{
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    manager->DisableAllMenus();
    vMenuRef application = Bar().GetBarMenu(0);
    EXPECT_EQ(Bar().KeyText(application, 1), "Ctrl+Q");
    EXPECT_EQ(manager->EnableItem(0, kMenuQuitCommand), eSuccess);
    EXPECT_TRUE(Bar().IsItemActive(application, 1));
    ASSERT_TRUE(Bar().Choose(application, 1));
    EXPECT_EQ(app->quits, 1);
    Host().InjectKey(GDK_KEY_q, true, kModCommand);
    EXPECT_EQ(app->quits, 2);
    EXPECT_TRUE(owner.messages.empty());
}

// A command chosen while a tracking loop pumps the main loop waits for the
// loop to end, as other input does; one whose menu went meanwhile is
// dropped.
TEST_F(SystemMenus, CommandsWaitForATrackingLoopToEnd)
{
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    {
        vPumpScope pump;
        ASSERT_TRUE(Choose(3000000104u));
        EXPECT_TRUE(owner.messages.empty());
    }
    vInputRouter::Get().DeliverQueued();
    EXPECT_EQ(owner.Of(kChosen).size(), 1u);

    {
        vPumpScope pump;
        ASSERT_TRUE(Choose(3000000104u));
        CTextList* root = CTextList::GetPooledFromRes(8021);
        ASSERT_EQ(manager->Create(root, &owner), eSuccess);
    }
    vInputRouter::Get().DeliverQueued();
    EXPECT_EQ(owner.Of(kChosen).size(), 1u);
}

// Building again replaces the menus: the old ones are gone from the bar and
// from the list the modal state walks.
TEST_F(SystemMenus, BuildingAgainReplacesTheMenus)
{
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    size_t menus = Bar().CountMenus();
    i32 listed = manager->menus.count;
    ASSERT_NO_FATAL_FAILURE(BuildProductMenus());
    EXPECT_EQ(Bar().CountMenus(), menus);
    EXPECT_EQ(manager->menus.count, listed);
    manager->DisableAllMenus();
    EXPECT_FALSE(Choose(3000000102u));
    Backdrop().systemMenus = nullptr;
    manager.reset();
    EXPECT_EQ(Bar().CountMenus(), 0u);
    EXPECT_TRUE(Titles().empty());
}
