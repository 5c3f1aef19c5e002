/*
 * Turns clicks on the pane's buttons and picks from its popup menu into messages to the
 * application. Nothing about the painting is remembered here: the active layer, the tracing image
 * and the blend are asked for afresh whenever they are needed, and a change goes out as a message
 * or as a call on the backdrop or another pane. Opening the menu first gathers its greyed and
 * ticked entries, and a later choice comes back with the menu it was made in, which decides how
 * the command is read.
 */
#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceText.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

// A message carries a single i64, so a query passes the address of a local and the answer is read
// from that local once the call returns.
i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// The blend query and command: a layer and the blend's command id.
struct CLayerBlend {
    // Filled in by the sender, for the query as well as for the command.
    i32 layer;
    // Read back after a query, supplied by the sender when the blend is set.
    u32 command;
};

}

// ---- the buttons ----

u32 CVL2CanvasPicker::OnButtonClicked(CVL2Control* control)
{
    if (!control)
        return eSuccess;
    switch (control->controlID) {
    case kMoveButtonID:
        return SendToApp(kSelectToolMessage, this, kMoveTool);
    case kZoomButtonID:
        return SendToApp(kSelectToolMessage, this, kZoomTool);
    case kRotateButtonID:
        return SendToApp(kSelectToolMessage, this, kRotateTool);
    case kTracingButtonID:
        // The one button has two uses: with no tracing image it loads one, otherwise it opens the
        // tracing controls.
        if (!QueryFlag(kTracingLoadedMessage)) {
            if (CDVXBackdrop* backdrop = Backdrop())
                backdrop->LoadTracingImage();
            return eSuccess;
        }
        ShowTracingControls();
        return eSuccess;
    case kMenuButtonID:
        OpenMenu();
        return eSuccess;
    default:
        return eSuccess;
    }
}

// The tracing image's query answers the image itself.
u32 CVL2CanvasPicker::QueryFlag(vMessageID messageID)
{
    // Here the answer is a pointer, so it needs a pointer-sized variable. It starts as null, so a
    // query that leaves it untouched counts as "not loaded".
    if (messageID == kTracingLoadedMessage) {
        void* image = nullptr;
        QueryApp(messageID, this, Address(&image));
        return image ? 1 : 0;
    }
    // The result is 1 only if the query succeeded and also wrote a nonzero flag; a failed query
    // reads as 0.
    u32 flag = 0;
    return QueryApp(messageID, this, Address(&flag)) == eSuccess && flag ? 1 : 0;
}

i32 CVL2CanvasPicker::QueryActiveLayer()
{
    // If nothing answers, this stays 0, which the callers treat as the bottom layer.
    i32 layer = 0;
    QueryApp(kActiveLayerMessage, this, Address(&layer));
    return layer;
}

// Entries that cannot act now are greyed, the states shown ticked.
void CVL2CanvasPicker::MenuStates(vCArray<u32>& disabled, vCArray<u32>& ticked)
{
    if (!QueryFlag(kTracingLoadedMessage)) {
        for (u32 id : { kRemoveTracingEntry, kShowTracingEntry, kTracingColourEntry, kTracingControlsEntry,
                 kApplyTracingEntry })
            disabled.Add(id);
    }
    // An unanswered count stays 0 and greys the same entries as a single layer does.
    i32 layers = 0;
    QueryApp(kLayerCountMessage, this, Address(&layers));
    if (layers < 2) {
        disabled.Add(kSeveralLayersOtherEntry);
        disabled.Add(kSeveralLayersEntry);
    }
    const i32 active = QueryActiveLayer();
    if (active == 0) {
        disabled.Add(kLayerAboveEntry);
        disabled.Add(kLayerAboveOtherEntry);
    }
    if (QueryFlag(kTracingColourMessage))
        ticked.Add(kTracingColourEntry);
    if (QueryFlag(kTracingShownMessage))
        ticked.Add(kShowTracingEntry);
    // The layer goes in and its blend's command id comes back in the same struct, so that id can
    // be ticked directly.
    CLayerBlend blend { active, 0 };
    QueryApp(kLayerBlendMessage, this, Address(&blend));
    ticked.Add(blend.command);
}

// The menu opens with its bottom-left corner on the menu button's middle.
void CVL2CanvasPicker::OpenMenu()
{
    CDVXBackdrop* backdrop = Backdrop();
    CWidget* button = root->FindByID(kMenuButtonID);
    if (!backdrop || !backdrop->popupManager || !button)
        return;
    vCArray<u32> disabled;
    vCArray<u32> ticked;
    MenuStates(disabled, ticked);
    // The rectangle is in the coordinates of the button's parent, so the parent converts the
    // middle to root coordinates. With left 10 and right 31 the middle is 41 >> 1 = 20.
    const CIntRect& r = button->rect;
    CIntPoint corner((r.left + r.right) >> 1, (r.top + r.bottom) >> 1);
    if (CWidget* parent = button->GetParent())
        parent->LocalToRoot(corner);
    backdrop->popupManager->Open(this, kMenuListID, 0, &corner, CVL2PopupMenu::kBottomLeft, &disabled, &ticked);
}

// ---- the menu's choices ----

u32 CVL2CanvasPicker::OnPopupChoice(CVL2PopupMenu* menu, u32 command)
{
    if (!menu)
        return eSuccess;
    const i32 active = QueryActiveLayer();
    // The blend menus are told apart by menu id before the switch, since their commands are blend
    // ids and not entries of the main menu.
    if (menu->menuID == kBlendMenuID || menu->menuID == kBlendMoreMenuID)
        return SetBlendMode(command);
    if (menu->menuID != kMenuListID)
        return eSuccess;
    switch (command) {
    case kTracingColourEntry:
        return ToggleTracingColour();
    case kClearLayerEntry: {
        // The lock lasts until the closing brace, so it covers both the clearing and the
        // thumbnail's refresh.
        CBackdropLocker frozen(Backdrop());
        SendToApp(kClearLayerMessage, this, i64(active));
        RefreshPreview(1);
        return eSuccess;
    }
    case kTracingControlsEntry:
        ShowTracingControls();
        return eSuccess;
    case kApplyTracingEntry:
        // The layers-changed message follows the apply message, so whoever hears it finds the
        // tracing already applied.
        SendToApp(kApplyTracingMessage, this, 0);
        SendToApp(kLayersChangedMessage, this, 0);
        return eSuccess;
    case kPaperEntry:
        ShowPaperControls();
        return eSuccess;
    case kLoadTracingEntry:
        if (CDVXBackdrop* backdrop = Backdrop())
            backdrop->LoadTracingImage();
        return eSuccess;
    case kRemoveTracingEntry:
        return SendToApp(kRemoveTracingMessage, this, 0);
    case kShowTracingEntry:
        // The current state is not asked first: the same value, 2, is sent whether the image is
        // shown or not.
        return SendToApp(kTracingShownMessage, this, 2);
    default:
        return eSuccess;
    }
}

u32 CVL2CanvasPicker::ToggleTracingColour()
{
    // The colour setting is read, inverted and sent back by address. If the query fails, its
    // result is returned and nothing is sent.
    u32 value = 0;
    if (u32 answer = QueryApp(kTracingColourMessage, this, Address(&value)); answer != eSuccess)
        return answer;
    value = value ? 0 : 1;
    return SendToApp(kTracingColourMessage, this, Address(&value));
}

// The bottom layer keeps its blend: nothing lies under it to blend with.
u32 CVL2CanvasPicker::SetBlendMode(u32 command)
{
    // A failed query also gives 0, so the blend is then left alone.
    const i32 layer = QueryActiveLayer();
    if (layer == 0)
        return eSuccess;
    CLayerBlend blend { layer, command };
    SendToApp(kLayerBlendMessage, this, Address(&blend));
    return eSuccess;
}

// The tracing and paper panes are the root's; while the program has none
// the command does nothing.
u32 CVL2CanvasPicker::ShowTracingControls()
{
    CDVXBackdrop* backdrop = Backdrop();
    CVL2Pane* pane = backdrop ? backdrop->tracingControls : nullptr;
    if (!pane)
        return eSuccess;
    // A failure is reported to the user here, so the caller still gets success.
    if (eResult result = pane->Show(1, 1, 0, nullptr); result != eSuccess)
        ShowInterfaceError(result, kTracingFailedText);
    return eSuccess;
}

u32 CVL2CanvasPicker::ShowPaperControls()
{
    CDVXBackdrop* backdrop = Backdrop();
    CVL2Pane* pane = backdrop ? backdrop->paperControls : nullptr;
    if (!pane)
        return eSuccess;
    if (eResult result = pane->Show(1, 1, -1, nullptr); result != eSuccess)
        ShowInterfaceError(result, kPaperFailedText);
    return eSuccess;
}
