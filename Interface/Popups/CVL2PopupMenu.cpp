/*
 * Builds one popup menu as a tree of widgets under the manager's container and runs it while it is
 * open. Create loads the root, then BuildItems stacks the rows and FinishLayout gives them a
 * common width. Open and Close show and hide that tree without rebuilding it; Clear deletes it.
 * Clicks and hovers arrive through HandleMessage, keys through OnKey, and both end in a submenu
 * being opened or a choice sent to the manager. Pointer and keyboard share hoverItem and
 * openSubmenuItem.
 */
#include "Interface/Popups/CVL2PopupMenu.h"

#include <algorithm>

#include "Interface/Controls/CVL2Button.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// Packs a pointer into the i64 that a message carries as its param.
i64 Address(void* pointer) { return i64(reinterpret_cast<intptr_t>(pointer)); }

// A null list holds nothing, so callers may pass null for "no ids".
bool Holds(const vCArray<u32>* ids, u32 id)
{
    if (!ids)
        return false;
    for (u32 entry : *ids) {
        if (entry == id)
            return true;
    }
    return false;
}

// The type check is what makes the cast valid: a child of another kind gives null, just like a
// missing one.
CTxWidget* TextChild(CWidget* widget, u32 id)
{
    CWidget* child = widget->FindByID(id);
    return child && child->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(child) : nullptr;
}

// A child whose adding failed part way may already be in the list.
void DiscardChild(CWidget* parent, CWidget* child)
{
    // A child the parent already lists has to be deleted through the parent, or the list would
    // keep a pointer to a deleted widget.
    if (child->GetParent() == parent && parent->GetChildIndex(child) >= 0)
        parent->DeleteChild(child, 0);
    else
        delete child;
}

// A menu with a left corner at the opening point extends to the right, so its submenus lead right
// too. A side outside the four corners opens neither way.
bool OpensRight(u32 side) { return side == CVL2PopupMenu::kTopLeft || side == CVL2PopupMenu::kBottomLeft; }

bool OpensLeft(u32 side) { return side == CVL2PopupMenu::kTopRight || side == CVL2PopupMenu::kBottomRight; }

}

CVL2PopupMenu::~CVL2PopupMenu() { Clear(); }

eResult CVL2PopupMenu::Create(CVL2PopupManager* newManager, i32 index, CWidget* container, CTextList* list,
    u32 newSide, const vCArray<u32>* disabledIDs, const vCArray<u32>* tickedIDs)
{
    if (!newManager || !container)
        return eCreateFailed;
    manager = newManager;
    menuIndex = index;
    // Set before the rows are built, because AddItem picks the submenu arrow by it.
    side = newSide;
    // Drops the root and items of an earlier Create, so the same menu can be built again.
    Clear();
    menuRoot = CImWidget::CreateFromRes(kRootID);
    if (!menuRoot)
        return eResNotFound;
    if (eResult result = container->AddChild(menuRoot, 0); result != eSuccess) {
        DiscardChild(container, menuRoot);
        // The root is already deleted here; left set, it would be deleted a second time by Clear.
        menuRoot = nullptr;
        return result;
    }
    menuRoot->SetMessageProc(OnRootMessage, this);
    // It follows the pointer, whose every move wakes the beat.
    vHeartbeatDemand::AddResting(OnRootHeartbeat);
    menuRoot->SetHeartbeatProc(OnRootHeartbeat, this);
    menuRoot->SetMouseMoveProc(OnRootMouseMove, this);
    // A failure here can leave some rows built; they stay until Clear or the destructor removes
    // them.
    return BuildItems(list, disabledIDs, tickedIDs);
}

eResult CVL2PopupMenu::BuildItems(CTextList* list, const vCArray<u32>* disabledIDs, const vCArray<u32>* tickedIDs)
{
    if (!list)
        return eBadParameter;
    if (!menuRoot)
        return eResNotFound;
    // y runs down the column as rows are added. Two rows 20 high stand at 10 and 30 and leave y at
    // 50, and FinishLayout adds the margin for a root 60 high.
    i32 maxWidth = menuRoot->GetWidth();
    i32 y = kVerticalMargin;
    i32 shortcutWidth = 0;
    vCString separator = InterfaceString(kSeparatorText, 0);
    for (i32 i = 0; i < list->GetCount(); ++i) {
        const vCString& text = list->strings[i];
        // The empty test comes first, so that chars[0] is read only from a text that has a first
        // character.
        if (text.IsEmpty() || text.chars[0] == u16('%'))
            continue;
        eResult result = text == separator
            ? AddSeparator(y)
            : AddItem(text, u32(list->GetID(i)), disabledIDs, tickedIDs, y, maxWidth, shortcutWidth);
        if (result != eSuccess)
            return result;
    }
    FinishLayout(maxWidth, shortcutWidth, y);
    return eSuccess;
}

// A widget that cannot join the root takes the whole menu with it.
eResult CVL2PopupMenu::AddToRoot(CWidget* widget)
{
    if (!widget)
        return eCreateFailed;
    if (menuRoot->AddChild(widget, 0) != eSuccess) {
        DiscardChild(menuRoot, widget);
        // This deletes the rows added so far and empties items, so a caller must return at once
        // and not touch a widget it still holds.
        Clear();
        return eCreateFailed;
    }
    return eSuccess;
}

eResult CVL2PopupMenu::AddSeparator(i32& y)
{
    CCoWidget* separator = CCoWidget::CreateFromRes(kSeparatorID);
    if (eResult result = AddToRoot(separator); result != eSuccess)
        return result;
    // A separator does not count towards maxWidth; FinishLayout stretches it to the menu's width
    // later.
    separator->SetPosition(0, y, 0);
    y += separator->GetHeight();
    return eSuccess;
}

eResult CVL2PopupMenu::AddItem(const vCString& entry, u32 commandID, const vCArray<u32>* disabledIDs,
    const vCArray<u32>* tickedIDs, i32& y, i32& maxWidth, i32& shortcutWidth)
{
    CCoWidget* widget = CCoWidget::CreateFromRes(kItemID);
    if (eResult result = AddToRoot(widget); result != eSuccess)
        return result;
    widget->SetUserData(kCommandWord, commandID);
    auto* button = new CVL2Button;
    if (!button)
        return eCreateFailed;
    // From here on items owns the button, so the failures further down need not delete it.
    if (items.Add(button) != eSuccess) {
        delete button;
        return eCreateFailed;
    }
    button->Attach(widget, this, nullptr);
    button->hoverOpacity = kHighlightOpacity;
    CTxWidget* label = TextChild(widget, kLabelID);
    if (!label)
        return eResNotFound;

    vCString text = entry;
    vCString submenu;
    // The submenu is split off before the shortcut, so a "~" after the ">" belongs to the list
    // name. "Open~CO>Recent" gives the submenu "Recent", then the label "Open" and the code "CO".
    if (i32 at = FindMarker(text, u16('>')); at > 0) {
        submenu = text.Mid(at + 1);
        text = text.Left(at);
        if (CWidget* arrow = widget->FindByID(OpensLeft(side) ? kLeftArrowID : kRightArrowID);
            arrow && (OpensLeft(side) || OpensRight(side)))
            arrow->SetVisible(1, 0);
    }
    // A plain item stores an empty name, which keeps items and submenuNames in step: the index
    // kept on the widget fits both.
    if (submenuNames.Add(submenu) != eSuccess)
        return eOutOfMemory;
    widget->SetUserData(kIndexWord, uintptr_t(submenuNames.count - 1));

    if (i32 at = FindMarker(text, u16('~')); at > 0) {
        vCString code = text.Mid(at + 1);
        text = text.Left(at);
        if (CTxWidget* shortcut = TextChild(widget, kShortcutID)) {
            shortcut->SetText(ShortcutText(code), 1, 0);
            if (shortcut->GetWidth() > shortcutWidth)
                shortcutWidth = shortcut->GetWidth();
        }
    }
    label->SetText(text, 1, 0);
    // The shortcut is left out of this width, because the widest one becomes a column of its own
    // in FinishLayout. A label 80 wide gives a row of 110.
    widget->SetWidth(label->GetWidth() + kLabelRoom, 0);
    if (widget->GetWidth() > maxWidth)
        maxWidth = widget->GetWidth();

    if (Holds(disabledIDs, commandID))
        SetItemEnabled(widget, 0, 0);
    if (Holds(tickedIDs, commandID))
        SetItemTicked(widget, 1, 0);
    widget->SetPosition(0, y, 0);
    y += widget->GetHeight();
    return eSuccess;
}

// Every row takes the menu's width; the background is drawn once, into the
// root's own image, at the menu's final size.
void CVL2PopupMenu::FinishLayout(i32 maxWidth, i32 shortcutWidth, i32 y)
{
    // With maxWidth 110 and a widest shortcut of 40 the menu is 110 + 40 + 15 = 165 wide. With
    // maxWidth 80 and no shortcut it is raised to 100.
    i32 width = maxWidth;
    if (shortcutWidth >= 1)
        width += shortcutWidth + kShortcutGap;
    if (width < kMinimumWidth)
        width = kMinimumWidth;
    for (i32 i = 0; i < menuRoot->GetChildCount(); ++i)
        menuRoot->GetChild(i)->SetWidth(width, 0);
    menuRoot->SetSize(width, y + kVerticalMargin, 0);
    CImage* background = CImage::GetPooledFromRes(kBackgroundID);
    if (background && menuRoot->GetImage())
        StretchNineSlice(menuRoot->GetImage(), background, 1);
    menuRoot->RefreshEffects(0);
}

void CVL2PopupMenu::SetItemEnabled(CWidget* itemWidget, u32 enabled, u32 redraw)
{
    if (!itemWidget)
        return;
    // The active flag is what OnKey tests before it accepts Return; the opacity of the parts just
    // shows the state.
    itemWidget->SetActive(enabled ? 1 : 0);
    for (i32 i = 0; i < itemWidget->GetChildCount(); ++i)
        itemWidget->GetChild(i)->SetOpacity(enabled ? kEnabledOpacity : kDisabledOpacity, 0);
    if (redraw && menuRoot)
        menuRoot->Blit();
}

void CVL2PopupMenu::SetItemTicked(CWidget* itemWidget, u32 ticked, u32 redraw)
{
    if (CWidget* tick = itemWidget ? itemWidget->FindByID(kTickID) : nullptr)
        tick->SetVisible(ticked ? 1 : 0, redraw);
}

eResult CVL2PopupMenu::Open(CIntPoint point, u32 newSide, u32 redraw)
{
    if (!menuRoot)
        return eBadParameter;
    // A menu can be opened again after Close, so what was lit the last time is forgotten first.
    hoverItem = nullptr;
    for (CVL2Control* item : items)
        item->ResetHighlight();
    // The point is moved from the named corner to the top left. For kBottomRight at (200, 150), a
    // menu 120 by 90 starts at (80, 60).
    CIntPoint topLeft = point;
    if (newSide == kTopRight || newSide == kBottomRight)
        topLeft.x -= menuRoot->GetWidth();
    if (newSide == kBottomLeft || newSide == kBottomRight)
        topLeft.y -= menuRoot->GetHeight();
    menuRoot->SetPosition(KeptInside(topLeft, point), 0);
    menuRoot->SetActive(1);
    menuRoot->BringToFront(0);
    menuRoot->SetVisible(1, 0);
    if (redraw)
        menuRoot->Blit();
    return eSuccess;
}

// The panes at the window's top open their menus upwards from a button:
// most of the items would lie above the window, out of the user's reach.
// A menu that leaves its container at the top or the bottom opens the
// other way from its point when it fits there, and is then moved inside
// as far as it fits.
CIntPoint CVL2PopupMenu::KeptInside(CIntPoint topLeft, const CIntPoint& point) const
{
    CWidget* container = menuRoot->GetParent();
    if (!container)
        return topLeft;
    const i32 width = menuRoot->GetWidth();
    const i32 height = menuRoot->GetHeight();
    const i32 right = container->GetWidth();
    const i32 bottom = container->GetHeight();
    // In a container 600 high, a menu 300 high that opens upwards from y 40 would start at -260.
    // Since 40 + 300 fits, it opens downwards from 40 instead.
    if (topLeft.y < 0 && point.y + height <= bottom)
        topLeft.y = point.y;
    else if (topLeft.y + height > bottom && point.y - height >= 0)
        topLeft.y = point.y - height;
    // The limit at 0 is applied last, so a menu larger than its container keeps its top left
    // corner in view and runs out at the right or bottom.
    topLeft.x = std::max(std::min(topLeft.x, right - width), 0);
    topLeft.y = std::max(std::min(topLeft.y, bottom - height), 0);
    return topLeft;
}

eResult CVL2PopupMenu::Close()
{
    // Without an open item the heartbeat has nothing to close. hoverItem keeps its value until
    // ClearHover or the next Open.
    openSubmenuItem = nullptr;
    for (CVL2Control* item : items) {
        item->ClearHighlight();
        item->ResetHighlight();
    }
    if (menuRoot) {
        menuRoot->SetActive(0);
        menuRoot->SetVisible(0, 1);
    }
    return eSuccess;
}

// The keyboard's item; else the item whose submenu is open; else the one
// under the pointer, edges included.
CVL2Control* CVL2PopupMenu::GetHoverItem()
{
    // Whatever is found below is kept in hoverItem, so later calls return it without looking at
    // the pointer until hoverItem is changed or cleared.
    if (hoverItem)
        return hoverItem;
    // The item moves from one field to the other, so the heartbeat stops watching its submenu once
    // the keyboard has taken over.
    if (openSubmenuItem) {
        hoverItem = openSubmenuItem;
        openSubmenuItem = nullptr;
        return hoverItem;
    }
    vCAppServices* app = GetAppServices();
    if (!app || !menuRoot)
        return nullptr;
    CIntPoint at = app->GetMousePosition();
    // The item rectangles are relative to the root, so the pointer has to be as well.
    menuRoot->ScreenToLocal(at);
    for (CVL2Control* item : items) {
        if (item->widget && item->widget->rect.Contains(at)) {
            hoverItem = item;
            break;
        }
    }
    return hoverItem;
}

// The choice goes to the manager last: answering it deletes this menu.
eResult CVL2PopupMenu::ChooseItem(CVL2Control* item)
{
    // Null means that the item is not one of this menu's; an empty name means that it is a plain
    // command.
    const vCString* submenu = SubmenuNameOf(item);
    if (!submenu)
        return eBadParameter;
    if (!submenu->IsEmpty())
        return OpenItemSubmenu(item);
    if (menuRoot) {
        if (CWidget* root = menuRoot->GetRoot(); root && root->GetWidgetType() == kBackdropType)
            root->RequestFocus(1);
    }
    // The stored word goes through u32 and i32 so that it is sign-extended: 0xFFFFFFFF arrives as
    // -1.
    i64 command = i64(i32(u32(item->widget->GetUserData(kCommandWord))));
    // No member may be used after this call, since the menu may be gone by then.
    if (CVL2PopupManager* target = manager)
        target->HandleMessage(kPopupChoiceMessage, this, command, 1);
    return eSuccess;
}

// A key the menu does not follow gives eSuccess too, so the answer does not tell whether the key
// was used.
eResult CVL2PopupMenu::OnKey(i32 key)
{
    switch (key) {
    case kUpKey:
    case kDownKey:
        return MoveHover(key);
    case kLeftKey:
    case kRightKey:
        return OnSideKey(key);
    case kReturnKey: {
        // A disabled item takes no choice from the keyboard either.
        CVL2Control* item = GetHoverItem();
        if (!item || !item->widget || !item->widget->IsActive())
            return eSuccess;
        return ChooseItem(item);
    }
    default:
        return eSuccess;
    }
}

eResult CVL2PopupMenu::MoveHover(i32 key)
{
    CVL2Control* lit = GetHoverItem();
    if (items.count == 0)
        return eSuccess;
    bool up = key == kUpKey;
    // With nothing lit, Up starts at the last item and Down at the first.
    i32 next = up ? items.count - 1 : 0;
    {
        CBackdrop* root = menuRoot ? CVL2Control::BackdropOf(menuRoot) : nullptr;
        CBackdropLocker locker(root);
        if (lit) {
            lit->SetHighlight(0, 1, 0);
            lit->ClearHighlight();
            i32 index = IndexOf(lit);
            // Adding the count before taking 1 keeps the remainder from going negative. With 5
            // items, Up from 0 gives 4 and Down from 4 gives 0. Disabled items are not skipped;
            // OnKey refuses Return on them.
            next = up ? (index + items.count - 1) % items.count : (index + 1) % items.count;
        }
        hoverItem = items[next];
    }
    return hoverItem->SetHighlight(1, 1, 1);
}

// The key that leads into a submenu opens the lit item's; the other one
// closes this menu (never the first one).
eResult CVL2PopupMenu::OnSideKey(i32 key)
{
    CVL2Control* lit = GetHoverItem();
    // For kTopLeft the right key leads into a submenu and the left key closes. A side outside the
    // four corners gives 0, which matches neither key, so both of them close.
    i32 leading = OpensRight(side) ? kRightKey : OpensLeft(side) ? kLeftKey : 0;
    if (key != leading)
        return manager ? manager->CloseMenu(this) : eSuccess;
    const vCString* submenu = SubmenuNameOf(lit);
    if (!submenu || submenu->IsEmpty())
        return eSuccess;
    openSubmenuItem = lit;
    return manager ? manager->OpenSubmenu(lit, *submenu) : eSuccess;
}

eResult CVL2PopupMenu::OpenItemSubmenu(CVL2Control* item)
{
    const vCString* submenu = SubmenuNameOf(item);
    if (!submenu || submenu->IsEmpty())
        return eSuccess;
    // The submenu opened earlier from this menu is asked to close before the next one opens, even
    // when the item is the same.
    if (openSubmenuItem)
        AskToCloseAbove(openSubmenuItem);
    openSubmenuItem = item;
    return manager ? manager->OpenSubmenu(item, *submenu) : eSuccess;
}

void CVL2PopupMenu::AskToCloseAbove(CVL2Control* item)
{
    if (manager)
        manager->HandleMessage(kPopupCloseAboveMessage, this, Address(item), 1);
}

void CVL2PopupMenu::ClearHover()
{
    if (hoverItem)
        hoverItem->ClearHighlight();
    hoverItem = nullptr;
}

eResult CVL2PopupMenu::Clear()
{
    if (menuRoot) {
        // Deleting through the parent keeps the container from holding a pointer to the deleted
        // root.
        if (CWidget* parent = menuRoot->GetParent())
            parent->DeleteChild(menuRoot, 0);
        else
            delete menuRoot;
        menuRoot = nullptr;
    }
    for (CVL2Control* item : items)
        delete item;
    items.RemoveAll();
    submenuNames.RemoveAll();
    // Both pointed at items that are now deleted. A second Clear finds nothing left to delete, so
    // the destructor may follow a failed build.
    openSubmenuItem = nullptr;
    hoverItem = nullptr;
    return eSuccess;
}

// Only this menu's own items are listened to.
u32 CVL2PopupMenu::HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64, u32)
{
    CVL2Control* item = nullptr;
    for (CVL2Control* own : items) {
        if (static_cast<vCCmdTarget*>(own) == sender)
            item = own;
    }
    if (!item)
        return eSuccess;
    if (messageID == kButtonClickedMessage)
        return ChooseItem(item);
    // Hovering a plain item does nothing here and leaves another item's submenu open; the
    // heartbeat closes that one.
    if (messageID == kButtonHoverMessage)
        return OpenItemSubmenu(item);
    return eSuccess;
}

i32 CVL2PopupMenu::IndexOf(const CVL2Control* item) const
{
    for (i32 i = 0; i < items.count; ++i) {
        if (items[i] == item)
            return i;
    }
    return -1;
}

const vCString* CVL2PopupMenu::SubmenuNameOf(const CVL2Control* item) const
{
    if (!item || !item->widget || IndexOf(item) < 0)
        return nullptr;
    uintptr_t index = item->widget->GetUserData(kIndexWord);
    // The pointer leads into submenuNames, so it holds only until that array changes, as it does
    // in Clear.
    return index < uintptr_t(submenuNames.count) ? &submenuNames[i32(index)] : nullptr;
}

i32 CVL2PopupMenu::FindMarker(const vCString& text, u16 mark)
{
    for (i32 i = 1; i < text.length; ++i) {
        if (text.chars[i] == mark)
            return i;
    }
    return -1;
}

vCString CVL2PopupMenu::ShortcutText(const vCString& code)
{
    // A code without a known modifier letter is shown as it stands, such as "F5"; so is a single
    // character, which has no key after the modifier.
    if (code.length < 2)
        return code;
    u32 modifier = 0;
    switch (code.chars[0]) {
    case u16('C'):
        modifier = kControlKeyText;
        break;
    case u16('S'):
        modifier = kShiftKeyText;
        break;
    case u16('A'):
        modifier = kAltKeyText;
        break;
    default:
        return code;
    }
    vCString text = InterfaceString(modifier, 1);
    // The plus is left out after a modifier name of one character or none.
    if (text.length > 1)
        text += vCString(" + ");
    text += code.Mid(1);
    return text;
}

// Ignores the root's own messages; those of the items are handled in HandleMessage.
eResult CVL2PopupMenu::OnRootMessage(void*, CWidget*, vMessageID, vCCmdTarget*, i64) { return eSuccess; }

// The open item's submenu closes once the pointer is over another part of
// this menu; over the submenu, or outside every menu, it stays.
eResult CVL2PopupMenu::OnRootHeartbeat(void* context, CWidget* widget)
{
    auto* menu = static_cast<CVL2PopupMenu*>(context);
    CVL2Control* open = menu->openSubmenuItem;
    if (!open || !open->widget || !widget->GetParent())
        return eSuccess;
    CBackdrop* root = CVL2Control::BackdropOf(widget);
    CWidget* over = root ? root->GetRollover() : nullptr;
    if (over && over != widget && !over->HasAncestor(widget))
        return eSuccess;
    vCAppServices* app = GetAppServices();
    if (!app)
        return eSuccess;
    CIntPoint at = app->GetMousePosition();
    // The pointer and the item's rectangle are both brought into the coordinates of the root's
    // parent before they are compared.
    widget->GetParent()->ScreenToLocal(at);
    CIntRect openRect = open->widget->rect;
    widget->LocalToParent(openRect);
    if (openRect.Contains(at))
        return eSuccess;
    menu->AskToCloseAbove(open);
    return eSuccess;
}

eResult CVL2PopupMenu::OnRootMouseMove(void* context, CWidget*, vHandled*, CIntPoint*)
{
    // The context is the menu that Create registered together with this proc.
    auto* menu = static_cast<CVL2PopupMenu*>(context);
    if (menu->manager)
        menu->manager->ResumePointer();
    return eSuccess;
}
