#include "Update/CVL2Update.h"

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Checkbox.h"
#include "Interface/InterfaceMessages.h"
#include "Update/UpdateMessages.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/FileIO/vSpecialFolders.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"

namespace {

constexpr i32 kReturnKey = 13;
constexpr i32 kEscapeKey = 27;
// The document controller's "check for updates" flag (a u32 by address).
constexpr vMessageID kUpdateFlagMessage = 0xFF00105C;

i64 Address(void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

f32 StepValue(CTimeStep* step) { return step->active ? step->GetValue() : step->value; }

}

CVL2Update::CVL2Update()
{
    resourceID = kPaneID;
    kind = kWidgetType;
    modal = 1;
}

CVL2Update::~CVL2Update() { delete checkbox; }

eResult CVL2Update::Setup()
{
    root->SetKeyDownProc(OnKey, this);
    message = Text(kMessageID);
    CWidget* close = root->FindByID(kCloseID);
    if (!close)
        return eResNotFound;
    auto* glow = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
    if (!glow)
        return eCreateFailed;
    close->SetUserObject(0, glow);
    vHeartbeatDemand::AddResting(OnCloseGlowTick);
    close->SetHeartbeatProc(OnCloseGlowTick, this);
    close->SetLButtonDownProc(OnButtonClick, this);
    if (CWidget* link = root->FindByID(kLinkID))
        link->SetLButtonDownProc(OnButtonClick, this);
    return eSuccess;
}

// ---- showing and hiding ----

eResult CVL2Update::OnShowing(u32, u32, i64 param)
{
    ResetGlow();
    hasResults = param != 0 ? 1 : 0;
    if (eResult result = Refresh(reinterpret_cast<const vCArray<vCString>*>(intptr_t(param)), 0, 0);
        result != eSuccess)
        return result;
    u32 flag = 0;
    if (QueryApp(kUpdateFlagMessage, this, Address(&flag)) == eSuccess && checkbox)
        checkbox->SetChecked(flag, 0);
    return eSuccess;
}

// Shown for results, the pane only shows them; shown by hand, it asks.
eResult CVL2Update::OnShown()
{
    if (!hasResults)
        SendToApp(update_messages::kStartCheck, this, 0);
    return eSuccess;
}

eResult CVL2Update::OnHiding(u32, u32, i64)
{
    hiding = 1;
    SendToApp(update_messages::kStopCheck, this, 0);
    return eSuccess;
}

eResult CVL2Update::OnClose(i64)
{
    hiding = 0;
    return eSuccess;
}

// ---- messages ----

u32 CVL2Update::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32)
{
    switch (messageID) {
    case update_messages::kResults:
    case update_messages::kFailed:
        return OnOutcome(messageID, param);
    case kCheckboxClickedMessage:
        if (checkbox && sender == checkbox)
            return OnCheckboxClicked(param);
        return eSuccess;
    default:
        return eSuccess;
    }
}

// Results that find the pane hidden show it (without a second check). A
// failure that comes while the pane hides is the end of the check its
// hiding cancelled.
u32 CVL2Update::OnOutcome(vMessageID messageID, i64 param)
{
    const auto* results = reinterpret_cast<const vCArray<vCString>*>(intptr_t(param));
    if (messageID == update_messages::kResults) {
        if (!IsVisible())
            return Show(1, 1, param);
        WaitAMoment();
        return Refresh(results, 1, 0);
    }
    if (!IsVisible() || hiding)
        return eSuccess;
    WaitAMoment();
    return Refresh(nullptr, 1, 1);
}

u32 CVL2Update::OnCheckboxClicked(i64 param)
{
    u32 flag = u32(param);
    SendToApp(kUpdateFlagMessage, this, Address(&flag));
    return checkbox->SetChecked(flag, 1);
}

// The sender of an outcome is still waiting for the answer, so what it
// handed over stays valid meanwhile; the interface keeps running, its
// input queued until the wait is over.
void CVL2Update::WaitAMoment()
{
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    CTimer timer;
    while (timer.GetElapsedMilliseconds() <= kOutcomeDelayMs)
        app->Yield();
}

// ---- keys and clicks ----

eResult CVL2Update::OnKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    if (key != kReturnKey && key != kEscapeKey)
        return eSuccess;
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    return static_cast<CVL2Update*>(context)->Hide(1, 1, 0);
}

// The pressed widget takes all input until the button comes up; a press
// counts when it comes up over the widget.
bool CVL2Update::TrackPress(CWidget* pressed)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (backdrop)
        backdrop->PushModalWidget(pressed);
    vCAppServices* app = GetAppServices();
    while (app && app->IsLButtonDown())
        app->Yield();
    if (!backdrop)
        return false;
    if (backdrop->GetModalTop() == pressed)
        backdrop->PopModalWidget();
    return backdrop->GetRolloverWidget() == pressed;
}

eResult CVL2Update::OnButtonClick(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2Update*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    if (!TrackPress(widget))
        return eSuccess;
    if (widget->resourceID == kCloseID) {
        pane->SendToView(kPlaySoundMessage, pane, kSoundButton);
        return pane->Hide(1, 1, 0);
    }
    if (widget->resourceID == kLinkID)
        OpenOutsideURL(pane->address);
    return eSuccess;
}

// A news item keeps its address as its name; it came from the server.
eResult CVL2Update::OnNewsClick(void*, CWidget* widget, vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    if (TrackPress(widget))
        OpenOutsideURL(widget->name);
    return eSuccess;
}

// ---- the close button's glow ----

CWidgetEffectBase* CVL2Update::Effect(u32 slot) const
{
    CWidget* content = root ? root->FindByID(kContentID) : nullptr;
    return content ? content->GetEffect2(slot) : nullptr;
}

void CVL2Update::ResetGlow()
{
    CWidget* close = root ? root->FindByID(kCloseID) : nullptr;
    if (auto* step = close ? static_cast<CTimeStep*>(close->GetUserObject(0)) : nullptr) {
        step->value = step->start = step->target = 0.0f;
        step->active = 0;
    }
    if (CWidgetEffectBase* glow = Effect(kGlowSlot))
        glow->SetOpacity(0, 0);
}

// Each change of direction starts the step again from where it stands.
eResult CVL2Update::OnCloseGlowTick(void* context, CWidget* widget)
{
    auto* pane = static_cast<CVL2Update*>(context);
    auto* step = static_cast<CTimeStep*>(widget->GetUserObject(0));
    CWidgetEffectBase* glow = pane->Effect(kGlowSlot);
    if (!step || !glow)
        return eSuccess;
    CDVXBackdrop* backdrop = Backdrop();
    bool over = backdrop && backdrop->GetRolloverWidget() == widget;
    f32 target = over ? kGlowLit : 0.0f;
    if (step->target != target) {
        step->start = step->value = StepValue(step);
        step->target = target;
        step->interval = over ? kGlowRiseInterval : kGlowFallInterval;
        step->timer.Start();
        step->active = 1;
    }
    u32 opacity = u32(RoundWidgetValue(StepValue(step)));
    if (opacity != glow->GetOpacity())
        glow->SetOpacity(opacity, 1);
    if (step->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}
