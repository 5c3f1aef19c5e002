// Every command of every menu a pane answers, chosen through the pane's own
// handler as the menus deliver it: each must do something a user can see
// (a message to the painting, a dialog, an alert, a pane, a flag, a
// launched document). A command that falls through its handler's table to
// a default that does nothing fails here, whichever menu it sits in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"
#include "Interface/Panes/Canvas/CVL2TraceControls.h"
#include "Interface/Panes/Colour/CColPick.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/PaneRig.h"

namespace {

class CommandTables : public PaneRig {
protected:
    // What a user could notice of the program, as numbers to compare.
    struct Seen {
        std::vector<i64> values;
        bool operator==(const Seen&) const = default;
    };

    template<typename T>
    static T* At(i64 param)
    {
        return reinterpret_cast<T*>(intptr_t(param));
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        // A painting every command can act on: the second of three layers
        // active, a tracing image loaded, swatches to save.
        controller.current = &controller.painting;
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            if (call.isSet || !call.param)
                return -1;
            switch (call.id) {
            case CVL2MenuBar::kActiveLayerMessage:
                *At<i32>(call.param) = 1;
                return 0;
            case CVL2MenuBar::kLayerCountMessage:
                *At<i32>(call.param) = 3;
                return 0;
            case CVL2MenuBar::kTracingLoadedMessage:
                *At<CImage*>(call.param) = &tracingPicture;
                return 0;
            case CVL2SwatchPane::kSwatchCountMessage:
                *At<i32>(call.param) = 3;
                return 0;
            default:
                return -1;
            }
        };
        Tick();
    }

    Seen Now()
    {
        Seen seen;
        auto add = [&](i64 value) { seen.values.push_back(value); };
        i64 sets = 0;
        for (const auto& call : controller.calls)
            sets += call.isSet && call.id != kPaneHidingMessage ? 1 : 0;
        add(sets);
        add(i64(platform.GetDialogs().size()));
        add(i64(platform.GetAlerts().size()));
        add(i64(platform.GetLaunches().size()));
        add(i64(app->errors.size()));
        add(app->quits);
        add(Backdrop().soundsOn);
        add(Backdrop().transitionsOn);
        for (vMessageID pointer : { CVL2MenuBar::kOutlineOnlyMessage, CVL2MenuBar::kCrossHairMessage }) {
            u32 mode = 0;
            Backdrop().cursorManager.HandleMessage(pointer, nullptr, i64(intptr_t(&mode)), 0);
            add(mode);
        }
        add(Backdrop().modalPaneCount);
        add(Backdrop().panes.count);
        for (CVL2Pane* pane : Backdrop().panes)
            add(pane->root ? i64(pane->root->IsVisible()) : -1);
        add(Backdrop().colourPicker ? i64(Backdrop().colourPicker->mode) : -1);
        return seen;
    }

    // Runs the command from a settled start: no transition to wait for, a
    // colour model none of the picker's entries names.
    bool Acts(const std::function<void()>& choose)
    {
        Backdrop().transitionsOn = 0;
        if (Backdrop().colourPicker)
            Backdrop().colourPicker->mode = 0xFFFF;
        Seen before = Now();
        choose();
        return !(Now() == before);
    }

    // Each item of the pane's popup request (and of the submenus it
    // builds), chosen as the manager reports a choice.
    void WalkPopup(vCCmdTarget* pane, u32 listID, u32 openerID)
    {
        ASSERT_NE(pane, nullptr);
        CVL2PopupManager* manager = Backdrop().popupManager;
        ASSERT_NE(manager, nullptr);
        auto open = [&] {
            CIntPoint corner(400, 300);
            manager->Open(pane, listID, openerID, &corner, 0, nullptr, nullptr);
        };
        open();
        ASSERT_TRUE(manager->IsOpen()) << listID;
        struct Entry {
            u32 menu;
            u32 command;
        };
        std::vector<Entry> entries;
        for (CVL2PopupMenu* menu : manager->menus) {
            for (i32 i = 0; i < menu->items.count; ++i) {
                u32 command = u32(menu->items[i]->widget->GetUserData(CVL2PopupMenu::kCommandWord));
                if (command != 0 && menu->submenuNames[i].IsEmpty())
                    entries.push_back({ menu->menuID, command });
            }
        }
        manager->CloseAll(nullptr, CVL2PopupManager::kNoCommand);
        EXPECT_FALSE(entries.empty());
        for (const Entry& entry : entries) {
            bool acted = Acts([&] {
                open();
                for (CVL2PopupMenu* menu : manager->menus) {
                    if (menu->menuID == entry.menu) {
                        manager->CloseAll(menu, i32(entry.command));
                        break;
                    }
                }
            });
            EXPECT_TRUE(acted) << "menu " << entry.menu << ", command " << entry.command << " does nothing";
            if (manager->IsOpen())
                manager->CloseAll(nullptr, CVL2PopupManager::kNoCommand);
        }
    }

    CImage tracingPicture { 4, 4 };
};

}

// Every item of the menu bar: each menu the bar holds, its submenus
// included, by the list it was built from.
TEST_F(CommandTables, EveryMenuBarCommandActs)
{
    vMenusHeadless& bar = platform.GetHeadlessMenus();
    CVL2MenuBar* pane = Backdrop().menuBar;
    ASSERT_NE(pane, nullptr);
    struct Entry {
        u32 list;
        u32 command;
    };
    std::vector<Entry> entries;
    std::function<void(const vMenusHeadless::Menu*)> walk = [&](const vMenusHeadless::Menu* menu) {
        auto* record = static_cast<const COSMenuRecord*>(menu->record);
        for (const vMenusHeadless::Item& item : menu->items) {
            if (item.submenu)
                walk(item.submenu);
            else if (!item.separator && record)
                entries.push_back({ record->textListID, item.commandID });
        }
    };
    walk(bar.Get(bar.GetRootMenu()));
    // File, Edit, Options, View, Tools, Help, Layer and the blend modes.
    EXPECT_GE(entries.size(), 70u);
    for (const Entry& entry : entries) {
        EXPECT_TRUE(Acts([&] { pane->DoMenuCommand(entry.list, entry.command); }))
            << "menu " << entry.list << ", command " << entry.command << " does nothing";
    }
}

TEST_F(CommandTables, EveryPopupCommandActs)
{
    {
        SCOPED_TRACE("canvas picker");
        WalkPopup(Backdrop().canvasPicker, CVL2CanvasPicker::kMenuListID, CVL2CanvasPicker::kMenuButtonID);
    }
    {
        SCOPED_TRACE("colour picker");
        WalkPopup(Backdrop().colourPicker, CColPick::kMenuListID, CColPick::kMenuButtonID);
    }
    {
        SCOPED_TRACE("swatches");
        WalkPopup(Backdrop().swatches, CVL2SwatchPane::kMenuListID, CVL2SwatchPane::kMenuButtonID);
    }
    for (u32 list : { CVL2TraceControls::kModeMenuID, CVL2TraceControls::kTracingMenuID }) {
        SCOPED_TRACE("tracing controls " + std::to_string(list));
        WalkPopup(Backdrop().tracingControls, list, 0);
    }
}
