#include "Interface/Controls/CVL2Checkbox.h"

#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

CVL2Checkbox::CVL2Checkbox()
    : CVL2Control(kCheckboxKind)
{
}

CImWidget* CVL2Checkbox::State() const
{
    CWidget* state = widget ? widget->FindByID(kStateID) : nullptr;
    return state && state->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(state) : nullptr;
}

eResult CVL2Checkbox::Setup(void*)
{
    widget->SetLButtonDownProc(OnPress, this);
    CWidget* caption = widget->FindByID(kCaptionID);
    if (!caption || caption->GetWidgetType() != kTxWidgetType)
        return eSuccess;
    vCString text = InterfaceString(widget->resourceID, 0);
    if (!text.IsEmpty() && !IsMissingString(text))
        static_cast<CTxWidget*>(caption)->SetText(text, 1, 0);
    return eSuccess;
}

u32 CVL2Checkbox::IsChecked() const
{
    CImWidget* state = State();
    return state && state->GetImageIndex() == 1 ? 1 : 0;
}

eResult CVL2Checkbox::SetChecked(u32 checked, u32 redraw)
{
    CImWidget* state = State();
    if (!state)
        return eResNotFound;
    u32 wanted = checked ? 1 : 0;
    if (IsChecked() == wanted)
        return eSuccess;
    return state->SetImageIndex(i32(wanted), 0, redraw);
}

// The state the box would take is sent after the release, and nothing of
// the box is touched after the owner's answer.
eResult CVL2Checkbox::OnPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    auto* box = static_cast<CVL2Checkbox*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    if (!box->State())
        return eSuccess;
    CIntPoint releaseAt;
    if (!HoldPress(pressed, false, releaseAt))
        return eSuccess;
    i64 proposed = box->IsChecked() ? 0 : 1;
    box->Tell(kCheckboxClickedMessage, proposed);
    return eSuccess;
}
