/*
 * Builds the dial, keeps its percentage text in step with the disc and answers the owner's
 * messages. The disc holds the value, so Setup makes it before it fills in the label, the width
 * and the text. A value made by the user goes through Apply, which updates disc and text and can
 * tell the owner; a value set by the owner through OnMessage is shown but not reported back. Typed
 * text has to pass ReadInteger and TypedValue before it reaches Apply.
 */
#include "Interface/Controls/CVL2RadialControl.h"

#include <algorithm>
#include <cmath>

#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// Typed digits beyond this count as "very many": every range is far inside.
constexpr i64 kTypedCeiling = i64(1) << 40;

CTxWidget* TextWidget(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(widget) : nullptr;
}

i64 Address(void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// The percent sign: the first character of its string.
vCString PercentSign()
{
    vCString sign = InterfaceString(CVL2RadialControl::kPercentText, 0);
    return sign.IsEmpty() ? sign : sign.Left(1);
}

// An optional minus and digits, saturating far beyond any percentage; false
// for anything else, a lone minus included.
bool ReadInteger(const vCString& text, i64& out)
{
    if (!text.IsInteger())
        return false;
    const bool negative = text.chars[0] == '-';
    const i32 first = negative ? 1 : 0;
    // For a lone minus, first is 1 and so is the length: there is no digit to read.
    if (first >= text.length)
        return false;
    i64 n = 0;
    // Capping at every digit keeps n * 10 + 9 far inside 64 bits, however long the text is.
    for (i32 i = first; i < text.length; ++i)
        n = std::min(n * 10 + (text.chars[i] - '0'), kTypedCeiling);
    out = negative ? -n : n;
    return true;
}

}

CVL2RadialControl::CVL2RadialControl()
    : CVL2Control(kRadialControlKind)
{
}

CTxWidget* CVL2RadialControl::Label() const { return widget ? TextWidget(widget->FindByID(kLabelID)) : nullptr; }

CTxWidget* CVL2RadialControl::ValueText() const
{
    return widget ? TextWidget(widget->FindByID(kValueTextID)) : nullptr;
}

eResult CVL2RadialControl::Setup(void* param)
{
    if (eResult made = MakeDial(); made != eSuccess)
        return made;
    StampIntoPane(pie);
    if (CWidget* button = widget->FindByID(kValueButtonID))
        button->SetLButtonDownProc(OnValueButtonPress, this);
    CTxWidget* label = Label();
    if (param && *static_cast<const u32*>(param) != 0) {
        // Kept even when the string turns out to be missing; PromptText looks it up again and
        // makes the same check.
        labelID = *static_cast<const u32*>(param);
        vCString text = InterfaceString(labelID, 0);
        if (label && !IsMissingString(text))
            label->SetText(text, 1, 0);
    }
    // Read after the label has its text. A label 40 pixels wide gives 54, one of 80 gives 80, and
    // no label gives 54.
    widget->SetWidth(label && label->GetWidth() > kNarrowest ? label->GetWidth() : kNarrowest, 0);
    UpdateValueText(pie->value, 0);
    return eSuccess;
}

// The disc: 50 × 50, centred across the widget 14 pixels down, behind the
// label and the value button, with its glow track.
eResult CVL2RadialControl::MakeDial()
{
    auto* made = new CVL2PieWidget;
    if (!made)
        return eCreateFailed;
    made->SetSize(kDialSize, kDialSize, 0);
    made->axisX.centre = 1;
    made->SetVisible(1, 0);
    if (widget->AddChild(made, 0) != eSuccess) {
        // The child is taken out before it is deleted, so the parent keeps no pointer to it. pie
        // is assigned only after the widget has accepted the disc; while it is null, OnMessage and
        // SetBipolar change nothing.
        widget->RemoveChild(made, 0);
        delete made;
        return eCreateFailed;
    }
    pie = made;
    pie->SetY(kDialTop, 0);
    pie->SendToBack(0);
    pie->SetLButtonDownProc(OnDialPress, this);
    vHeartbeatDemand::AddResting(OnDialHover);
    pie->SetHeartbeatProc(OnDialHover, this);
    // OnDialHover fetches the track from this same slot 0 and returns at once when it is empty, so
    // the dial still works without its glow.
    if (auto* glow = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 0))
        pie->SetUserObject(0, glow);
    return eSuccess;
}

void CVL2RadialControl::SetLabel(const vCString& text, u32 redraw)
{
    SetLabelAndWidth(Label(), text, kNarrowest, redraw);
}

// 0.256 gives "26" and -0.5 gives "-50". The sign is left to the callers, because this text also
// fills the prompt's field and ReadInteger would refuse a percent sign there.
vCString CVL2RadialControl::PercentText(f32 v)
{
    vCString text;
    text.SetFromLong(RoundFloatToInt(v * 100.0f));
    return text;
}

void CVL2RadialControl::UpdateValueText(f32 v, u32 redraw)
{
    CTxWidget* shown = ValueText();
    if (!shown)
        return;
    vCString text = PercentText(v);
    text += PercentSign();
    shown->SetText(text, 1, redraw);
}

// A label string that is missing gives no label, never the table's error
// text.
vCString CVL2RadialControl::PromptText() const
{
    vCString label = labelID ? InterfaceString(labelID, 0) : vCString();
    if (IsMissingString(label))
        label = vCString();
    // The space is added only behind a label: "Size" gives "Size %", no label gives "%".
    vCString text = label;
    if (!text.IsEmpty())
        text += vCString(" ");
    text += PercentSign();
    return text;
}

bool CVL2RadialControl::TypedValue(const vCString& typed, f32& v) const
{
    i64 n = 0;
    if (!ReadInteger(typed, n))
        return false;
    // "250" becomes 1.0; "-30" becomes -0.3 when bipolar and 0 otherwise.
    n = std::clamp<i64>(n, bipolar ? -100 : 0, 100);
    v = f32(n) / 100.0f;
    return true;
}

void CVL2RadialControl::Apply(f32 v, bool tell)
{
    // The disc clamps its own copy, but the text and the message use v as given, so callers pass a
    // value already within the range.
    pie->SetValue(v, 0);
    UpdateValueText(v, 1);
    // The owner receives the address of this parameter and has to read it before the call returns.
    if (tell)
        Tell(kControlValueChangedMessage, Address(&v));
}

u32 CVL2RadialControl::OnMessage(vMessageID messageID, vCCmdTarget*, i64 param, u32 isSet)
{
    switch (messageID) {
    case kControlValueMessage: {
        if (!pie)
            return eHandled;
        f32* value = reinterpret_cast<f32*>(intptr_t(param));
        if (!value)
            return eBadParameter;
        if (!isSet) {
            *value = pie->value;
            return eSuccess;
        }
        pie->SetValue(*value, 0);
        // Taken from the disc after the set, so the text shows the clamped value.
        UpdateValueText(pie->value, 0);
        return eSuccess;
    }
    case kControlTypedValueMessage: {
        const vCString* typed = reinterpret_cast<const vCString*>(intptr_t(param));
        f32 v = 0.0f;
        // Text that is not an integer leaves the value alone, and the sender gets eSuccess either
        // way.
        if (pie && typed && TypedValue(*typed, v))
            Apply(v, owner != nullptr);
        return eSuccess;
    }
    default:
        return eSuccess;
    }
}

eResult CVL2RadialControl::SetBipolar(u32 isBipolar, u32 redraw)
{
    if (!pie)
        return eSuccess;
    bipolar = isBipolar ? 1 : 0;
    if (bipolar)
        return pie->SetRange(-1.0f, 1.0f, redraw);
    // Taken before the range changes, because SetRange clamps the value: -0.4 would become 0 there
    // instead of 0.4.
    f32 magnitude = std::fabs(pie->value);
    pie->SetRange(0.0f, 1.0f, 0);
    eResult result = pie->SetValue(magnitude, redraw);
    UpdateValueText(pie->value, redraw);
    return result;
}

eResult CVL2RadialControl::SetEnabled(u32 enable, u32, u32 redraw) { return SetWidgetActive(enable, redraw); }

u32 CVL2RadialControl::IsEnabled() { return IsWidgetActive(); }
