#include "Interface/CDVXBackdrop.h"

#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Tools/Base/CToolBase.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Platform/vInputRouter.h"

namespace {

// The tool property the Up and Down keys step: the pressure response.
constexpr u32 kPressureResponseProperty = 3000000166u;
constexpr f32 kFineStep = 0.01f;
constexpr f32 kCoarseStep = 0.1f;

i64 Address(void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

f32 KeyStep()
{
    CAppBase* app = CAppBase::Get();
    return app && app->IsShiftDown() ? kCoarseStep : kFineStep;
}

// A step that lands at or past an end stops at that end.
f32 Stepped(f32 value, f32 step)
{
    value += step;
    if (value >= 1.0f)
        return 1.0f;
    if (value <= 0.0f)
        return 0.0f;
    return value;
}

}

void CDVXBackdrop::StepToolSize(f32 direction)
{
    f32 size = 0.0f;
    QueryController(kToolSizeMessage, Address(&size));
    size = Stepped(size, direction * KeyStep());
    SendToController(kToolSizeMessage, Address(&size));
}

// The tool is told its settings changed, so the panes that show them follow.
eResult CDVXBackdrop::StepPressureResponse(f32 direction)
{
    CToolPropertyValue record { kPressureResponseProperty, 0.0f };
    QueryController(kPropertyValueMessage, Address(&record));
    record.value = Stepped(record.value, direction * KeyStep());
    SendToController(kPropertyValueMessage, Address(&record));
    return eResult(SendToApp(kToolSettingsChangedMessage, nullptr, 0));
}

// The view stays flipped while the key is held. The colour picker holds
// the input meanwhile, so nothing else reacts to the pen or the keys; the
// held keys are let go when the window loses focus, so the loop ends then
// too. The auto-repeat of the key, and the other flip key, find the hold
// active and do nothing.
void CDVXBackdrop::HoldViewFlip(vMessageID flipMessage, i32 heldKey)
{
    if (keyHoldActive)
        return;
    keyHoldActive = 1;
    u32 flipped = 0;
    QueryController(flipMessage, Address(&flipped));
    flipped = flipped == 0 ? 1 : 0;
    SendToController(flipMessage, Address(&flipped));
    CWidget* holder = ColourPickerRoot();
    bool pushed = holder && PushModalWidget(holder) == eSuccess;
    CAppBase* app = CAppBase::Get();
    while (app && app->IsKeyDown(heldKey))
        app->RunEventLoopOnce();
    if (pushed)
        PopModalWidget();
    // The key's auto-repeat and the keys pressed during the hold wait in the
    // queue while the loop runs; they were meant for the hold, not after it.
    vInputRouter::Get().FlushKeyDownEvents();
    flipped = flipped == 0 ? 1 : 0;
    SendToController(flipMessage, Address(&flipped));
    if (app)
        app->RunEventLoopOnce();
    keyHoldActive = 0;
}

// The colour picker is one of the panes that hear the root's messages.
CWidget* CDVXBackdrop::ColourPickerRoot() const
{
    auto* pane = dynamic_cast<CVL2Pane*>(listeners[kListenerColourPicker]);
    return pane ? pane->root : nullptr;
}
