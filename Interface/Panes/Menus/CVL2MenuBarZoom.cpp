// The zoom percentage and its entry: the percentage follows the painting's
// view zoom; a click on it turns it into a field the user types a new
// percentage into, held modal until Return, Tab, Escape or a click
// outside.
#include "Interface/Panes/Menus/CVL2MenuBar.h"

#include <cmath>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Platform/vKeyCodes.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

constexpr vMessageID kClickOutsideLeft = 0xF0000005;
constexpr vMessageID kClickOutsideRight = 0xF0000007;

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// 100 × the factor, to the nearest whole percent, halves away from zero.
vCString PercentText(f32 factor)
{
    return vCString(i32(std::lround(f64(factor) * 100.0)));
}

}

eResult CVL2MenuBar::ShowZoom(u32 redraw, f32 factor)
{
    if (factor == kAskZoom) {
        if (u32 answer = QueryApp(kZoomMessage, this, Address(&factor)); answer != eSuccess)
            return eResult(answer);
    }
    if (!zoomText)
        return eSuccess;
    vCString text = PercentText(factor);
    text += vCString("%");
    zoomText->SetText(text, 1, 0);
    zoomText->UpdateAllEffects();
    zoomText->Invalidate(redraw);
    return eSuccess;
}

void CVL2MenuBar::BeginZoomEntry()
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!zoomField || !backdrop || enteringZoom)
        return;
    f32 factor = 1.0f;
    QueryApp(kZoomMessage, this, Address(&factor));
    zoomField->SetText(PercentText(factor), 0, 1);
    enteringZoom = 1;
    backdrop->RaiseModalCount();
    if (systemMenus)
        systemMenus->DisableAllMenus();
    zoomField->SetVisible(1, 0);
    zoomField->BringToFront(0);
    zoomField->SetVisible(1, 1);
    backdrop->PushModalWidgetKeepHeartbeat(zoomField);
    zoomField->SelectAll(1);
    zoomField->RequestFocus(0);
}

// Only a number changes the zoom, held to 5 % … 800 %.
void CVL2MenuBar::EndZoomEntry(u32 commit)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!zoomField || !backdrop || !enteringZoom)
        return;
    enteringZoom = 0;
    backdrop->LowerModalCount();
    if (backdrop->modalPaneCount <= 0 && systemMenus)
        systemMenus->EnableAllMenus();
    f32 value = 1.0f;
    const vCString text = zoomField->GetText();
    if (text.IsNumber() || text.IsInteger()) {
        value = text.ToFloat() / 100.0f;
        if (value >= kMostZoom)
            value = kMostZoom;
        if (value <= kLeastZoom)
            value = kLeastZoom;
    } else {
        commit = 0;
    }
    {
        CBackdropLocker locker(backdrop);
        backdrop->PopModalWidget();
        zoomField->SetVisible(0, 0);
        backdrop->RequestFocus(0);
        if (commit)
            SendToApp(kZoomMessage, this, Address(&value));
    }
    backdrop->Blit();
}

eResult CVL2MenuBar::OnZoomFieldKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    auto* bar = static_cast<CVL2MenuBar*>(context);
    if (key == vKey::kReturn || key == vKey::kTab || key == vKey::kEscape) {
        if (handled)
            *handled = reinterpret_cast<vHandled>(widget);
        bar->EndZoomEntry(key == vKey::kEscape ? 0 : 1);
        return eSuccess;
    }
    return widget->OnKeyDown(handled, key);
}

// A press the field does not take, anywhere in the window, ends the entry
// without a change.
eResult CVL2MenuBar::OnZoomFieldMessage(void* context, CWidget* widget, vMessageID messageID, vCCmdTarget*, i64)
{
    auto* bar = static_cast<CVL2MenuBar*>(context);
    if (messageID >= kClickOutsideLeft && messageID <= kClickOutsideRight && widget == bar->zoomField)
        bar->EndZoomEntry(0);
    return eSuccess;
}
