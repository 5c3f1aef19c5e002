#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Widgets/WidgetTypes.h"

class CImWidget;
class CTextList;
class CVL2Control;
class CVL2PopupManager;
class CWidget;

// One drop-down menu drawn inside the main window: a column of items built
// from one text list, placed in the popup manager's container. It follows
// the pointer and the keyboard and tells its manager of a chosen item; the
// manager opens and closes it and answers the one who asked.
//
// Entries: an empty text, or one that begins with "%", makes nothing; the
// separator text (field 0 of string 3000000088) makes a separator; any
// other text makes an item whose command id is the entry's id, its label
// split off a submenu's list name at the first ">" and then off a shortcut
// code at the first "~" (both only after the first character).
class CVL2PopupMenu : public vCCmdTarget {
public:
    // The corner of the menu placed at the point it opens at.
    enum eSide : u32 {
        kTopLeft = 0,
        kTopRight = 1,
        kBottomLeft = 2,
        kBottomRight = 3,
    };
    // Resources: the menu's root, its background, the item template with
    // its parts, the separator.
    static constexpr u32 kRootID = 6001;
    static constexpr u32 kBackgroundID = 6002;
    static constexpr u32 kItemID = 6010;
    static constexpr u32 kLabelID = 6011;
    static constexpr u32 kShortcutID = 6012;
    static constexpr u32 kRightArrowID = 6013;
    static constexpr u32 kLeftArrowID = 6015;
    static constexpr u32 kTickID = 6017;
    static constexpr u32 kSeparatorID = 6030;
    // The separator's text and the modifier names of shortcut codes.
    static constexpr u32 kSeparatorText = 3000000088u;
    static constexpr u32 kControlKeyText = 3000000089u;
    static constexpr u32 kShiftKeyText = 3000000090u;
    static constexpr u32 kAltKeyText = 3000000091u;
    // An item widget's user words: its command id and its index.
    static constexpr u32 kCommandWord = 0;
    static constexpr u32 kIndexWord = 1;
    // Layout: the first item's top (and the space below the last), the room
    // beside a label, between label and shortcut, and the least width.
    static constexpr i32 kVerticalMargin = 10;
    static constexpr i32 kLabelRoom = 30;
    static constexpr i32 kShortcutGap = 15;
    static constexpr i32 kMinimumWidth = 100;
    // Opacity of an item's parts, enabled and disabled, and of a lit item.
    static constexpr u32 kEnabledOpacity = 180;
    static constexpr u32 kDisabledOpacity = 80;
    static constexpr f32 kHighlightOpacity = 90.0f;
    // Keys the menu follows.
    static constexpr i32 kLeftKey = -256;
    static constexpr i32 kRightKey = -255;
    static constexpr i32 kUpKey = -254;
    static constexpr i32 kDownKey = -253;
    static constexpr i32 kReturnKey = 13;

    i32 menuIndex { -1 };
    u32 menuID { 0xFFFFFFFFu };
    vCString menuName;
    CImWidget* menuRoot { nullptr };
    CVL2PopupManager* manager { nullptr };
    // One button per item, owned, in list order.
    vCArray<CVL2Control*> items;
    u32 side { kTopLeft };
    // Per item: the record name of its submenu's list, or empty.
    vCArray<vCString> submenuNames;
    CVL2Control* openSubmenuItem { nullptr };
    // The item the keyboard lit.
    CVL2Control* hoverItem { nullptr };

    CVL2PopupMenu() = default;
    ~CVL2PopupMenu() override;

    // 24 without a manager or container, 22 without the root template;
    // otherwise BuildItems' answer.
    eResult Create(CVL2PopupManager* newManager, i32 index, CWidget* container, CTextList* list, u32 newSide,
        const vCArray<u32>* disabledIDs, const vCArray<u32>* tickedIDs);
    eResult BuildItems(CTextList* list, const vCArray<u32>* disabledIDs, const vCArray<u32>* tickedIDs);
    void SetItemEnabled(CWidget* itemWidget, u32 enabled, u32 redraw);
    void SetItemTicked(CWidget* itemWidget, u32 ticked, u32 redraw);

    // point is the corner `newSide` names, in the container's coordinates;
    // a menu that would leave the container opens the other way up, or is
    // moved inside.
    eResult Open(CIntPoint point, u32 newSide, u32 redraw);
    // Where a menu whose corner `point` gave `topLeft` stands inside the
    // container.
    CIntPoint KeptInside(CIntPoint topLeft, const CIntPoint& point) const;
    eResult Close();
    CVL2Control* GetHoverItem();
    eResult ChooseItem(CVL2Control* item);
    eResult OnKey(i32 key);
    void ClearHover();
    // Takes the root out of the container and deletes it and the items.
    eResult Clear();

    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // The text a shortcut code shows ("CO" gives "Ctrl + O").
    static vCString ShortcutText(const vCString& code);
    // The index of the first `mark` after the text's first character, or
    // -1: a marker in first place belongs to the label.
    static i32 FindMarker(const vCString& text, u16 mark);

    static eResult OnRootMessage(void* context, CWidget* widget, vMessageID messageID, vCCmdTarget* sender, i64 param);
    static eResult OnRootHeartbeat(void* context, CWidget* widget);
    static eResult OnRootMouseMove(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);

private:
    eResult AddSeparator(i32& y);
    eResult AddItem(const vCString& entry, u32 commandID, const vCArray<u32>* disabledIDs,
        const vCArray<u32>* tickedIDs, i32& y, i32& maxWidth, i32& shortcutWidth);
    eResult AddToRoot(CWidget* widget);
    void FinishLayout(i32 maxWidth, i32 shortcutWidth, i32 y);
    i32 IndexOf(const CVL2Control* item) const;
    const vCString* SubmenuNameOf(const CVL2Control* item) const;
    eResult MoveHover(i32 key);
    eResult OnSideKey(i32 key);
    eResult OpenItemSubmenu(CVL2Control* item);
    void AskToCloseAbove(CVL2Control* item);
};
