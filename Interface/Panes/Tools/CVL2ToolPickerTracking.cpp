// The presses the tool picker holds itself: on the sample stroke, which a
// sideways drag resizes and a click asks about, and on the size buttons,
// which step while held, ever faster.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/Panes/Prompts/CStringPrompt.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "Vorlik/Core/CTimeTrack.h"
#include "Vorlik/Core/Easing.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// A typed number far past any size saturates here rather than wrapping.
constexpr i64 kTypedCeiling = i64(1) << 40;

// An optional minus and digits; false for anything else, a lone minus
// included.
bool ReadInteger(const vCString& text, i64& out)
{
    if (!text.IsInteger())
        return false;
    const bool negative = text.chars[0] == '-';
    const i32 first = negative ? 1 : 0;
    if (first >= text.length)
        return false;
    i64 n = 0;
    for (i32 i = first; i < text.length; ++i)
        n = std::min(n * 10 + (text.chars[i] - '0'), kTypedCeiling);
    out = negative ? -n : n;
    return true;
}

f32 Step(f32 size, f32 step) { return std::clamp(size + step, 0.0f, 1.0f); }

}

// The three presses the pane holds itself end there (2); the tool buttons
// hold their own and report the click.
u32 CVL2ToolPicker::OnButtonPressed(CVL2Control* control)
{
    if (!control)
        return eSuccess;
    switch (control->controlID) {
    case kPreviewID:
        TrackPreviewPress();
        return eHandled;
    case kSizeUpID:
        RepeatSizeStep(1, control->widget);
        return eHandled;
    case kSizeDownID:
        RepeatSizeStep(0, control->widget);
        return eHandled;
    default:
        return eSuccess;
    }
}

CIntPoint CVL2ToolPicker::PointerInPreview() const
{
    vCAppServices* app = GetAppServices();
    CIntPoint at = app ? app->GetMousePosition() : CIntPoint();
    previewWidget->ScreenToLocal(at);
    return at;
}

// Only sideways movement counts: a press that wanders no more than two
// pixels left or right, however far up or down, is a click. Each two
// pixels of drag from where the drag began change the size by 0.04.
u32 CVL2ToolPicker::TrackPreviewPress()
{
    vCAppServices* app = GetAppServices();
    CDVXBackdrop* backdrop = Backdrop();
    if (!app || !backdrop || !previewWidget)
        return eBadParameter;
    f32 startSize = 0.0f;
    if (u32 result = QuerySize(startSize); result != eSuccess)
        return result;
    const CIntPoint press = PointerInPreview();
    CIntPoint last = press;
    CIntPoint anchor;
    bool dragging = false;
    backdrop->PushModalWidget(previewWidget);
    while (app->IsLButtonDown()) {
        app->Yield();
        const CIntPoint at = PointerInPreview();
        if (!dragging) {
            if (std::abs(at.x - press.x) <= kClickSlack)
                continue;
            anchor = last = at;
            dragging = true;
        }
        if (at.x == last.x)
            continue;
        last = at;
        if (u32 result = SendSize(DraggedSize(startSize, at.x - anchor.x)); result != eSuccess) {
            backdrop->PopModalWidget();
            return result;
        }
    }
    backdrop->PopModalWidget();
    if (!dragging)
        OpenSizePrompt(startSize);
    return eSuccess;
}

// The prompt's corner stands on the sample's middle; it asks for whole
// percents and sends them back as 0xFF001032.
void CVL2ToolPicker::OpenSizePrompt(f32 startSize)
{
    CDVXBackdrop* backdrop = Backdrop();
    CStringPrompt* prompt = backdrop ? backdrop->stringPrompt : nullptr;
    if (!prompt)
        return;
    const CIntRect& r = previewWidget->rect;
    CIntPoint middle((r.left + r.right) >> 1, (r.top + r.bottom) >> 1);
    if (CWidget* parent = previewWidget->GetParent())
        parent->LocalToRoot(middle);
    const f32 percent = std::round(std::clamp(100.0f * startSize, -1.0e6f, 1.0e6f));
    vCString initial(std::isnan(percent) ? 0 : i32(percent));
    CStringPrompt::CStringPromptSetup setup(kSizePromptID, middle, initial, 1, vCString());
    prompt->Show(1, 1, Address(&setup), this);
}

// Typing may go past what a drag reaches: up to 500%, which the tool
// keeps within its own limits.
u32 CVL2ToolPicker::OnTypedSize(const vCString* typed)
{
    if (!typed)
        return eSuccess;
    const vCString text = *typed;
    i64 n = 0;
    if (!ReadInteger(text, n))
        return eSuccess;
    SendSize(f32(std::clamp<i64>(n, 0, kLargestTypedPercent)) / 100.0f);
    return eSuccess;
}

// A step on the press, the next 340 ms later, then after pauses of 240,
// 220 … 20 ms, and at last on every pass. A refused step is skipped
// without holding up the next.
u32 CVL2ToolPicker::RepeatSizeStep(u32 increase, CWidget* widget)
{
    vCAppServices* app = GetAppServices();
    CDVXBackdrop* backdrop = Backdrop();
    if (!app || !backdrop || !widget)
        return eBadParameter;
    f32 size = 0.0f;
    if (u32 result = QuerySize(size); result != eSuccess)
        return result;
    const f32 step = increase ? kRepeatStep : -kRepeatStep;
    CTimeTrack track(0.0f, 1.0f, kFirstRepeatDelay, 0.0f, CTimeTrack::eOnce, 0);
    track.easing = eEaseLinear;
    f32 pause = kRepeatPause;
    bool first = true;
    backdrop->PushModalWidget(widget);
    while (app->IsLButtonDown()) {
        app->Yield();
        if (first) {
            first = false;
            size = Step(size, step);
            if (SendSize(size) == eSuccess) {
                track.timer.Start();
                track.active = 1;
            }
            continue;
        }
        const f32 value = track.active ? track.GetValue() : track.to;
        if (value != track.to)
            continue;
        size = Step(size, step);
        if (SendSize(size) != eSuccess || pause < kRepeatSpeedUp)
            continue;
        pause -= kRepeatSpeedUp;
        track.duration = pause;
        track.timer.Start();
        track.active = 1;
    }
    backdrop->PopModalWidget();
    return eSuccess;
}
