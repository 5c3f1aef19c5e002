#include <algorithm>
#include <cmath>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Interface/Panes/Prompts/CStringPrompt.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Widgets/CBackdrop.h"

namespace {

// Which quarter of the range a value lies in, 0 to 3.
i32 QuarterOf(f32 v, f32 minimum, f32 maximum)
{
    const f64 u = (f64(v) - f64(minimum)) / (f64(maximum) - f64(minimum));
    if (u >= 1.0)
        return 3;
    if (u <= 0.0)
        return 0;
    return i32(std::trunc(u * 3.9999));
}

// When each quarter was last visited, so a drag that crosses the top of
// the dial does not jump from one end of the range to the other: arriving
// in the last quarter from the first (the second quarter further back than
// the first) holds the minimum, and arriving in the first from the last
// holds the maximum.
class CQuarterMemory {
public:
    void Visit(f32& v, f32 minimum, f32 maximum)
    {
        i32 q = QuarterOf(v, minimum, maximum);
        if (m_first) {
            m_visited[q] = m_counter++;
            m_first = false;
        } else if (q == 3 && m_visited[2] < m_visited[0]) {
            v = minimum;
            q = 0;
        } else if (q == 0 && m_visited[1] < m_visited[3]) {
            v = maximum;
            q = 3;
        }
        m_visited[q] = m_counter++;
    }

private:
    u64 m_visited[4] {};
    u64 m_counter { 0 };
    bool m_first { true };
};

const CIntPoint kNoPoint { -100, -100 };

}

eResult CVL2RadialControl::OnDialPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    static_cast<CVL2RadialControl*>(context)->TrackDial();
    return eSuccess;
}

// The value follows the pointer's angle round the disc while the button is
// held.
void CVL2RadialControl::TrackDial()
{
    vCAppServices* app = GetAppServices();
    if (!app || !pie)
        return;
    f32 v = pie->value;
    CIntPoint last = kNoPoint;
    CBackdrop* backdrop = BackdropOf(pie);
    if (backdrop)
        backdrop->PushModalWidget(pie);
    CQuarterMemory quarters;
    while (app->IsLButtonDown()) {
        app->Yield();
        CIntPoint at = app->GetMousePosition();
        pie->ScreenToLocal(at);
        if (at == last)
            continue;
        v = pie->ValueFromPoint(at);
        quarters.Visit(v, pie->minimum, pie->maximum);
        last = at;
        Apply(v, live && owner);
    }
    if (backdrop)
        backdrop->PopModalWidget();
    if (!live && owner)
        Tell(kControlValueChangedMessage, i64(reinterpret_cast<intptr_t>(&v)));
}

// The ring brightens towards the glow colour while the pointer is over the
// disc, and back.
eResult CVL2RadialControl::OnDialHover(void*, CWidget* target)
{
    auto* dial = static_cast<CVL2PieWidget*>(target);
    auto* glow = static_cast<CTimeStep*>(dial->GetUserObject(0));
    if (!glow)
        return eSuccess;
    f32 wanted = IsRollover(dial) ? kGlowTop : 0.0f;
    if (glow->target != wanted)
        RetargetTrack(glow, wanted);
    const CPixel plain = CVL2PieWidget::kRingColour;
    const CPixel lit = kGlowColour;
    CPixel shade;
    LerpPixel(&shade, &plain, &lit, u32(std::clamp(RoundFloatToInt(TrackValue(glow)), 0, 256)));
    if (shade != dial->ringColour)
        dial->SetRingColour(shade, 1);
    if (glow->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}

eResult CVL2RadialControl::OnValueButtonPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    static_cast<CVL2RadialControl*>(context)->TrackValueButton(pressed);
    return eSuccess;
}

// Moved up or down by more than a few pixels, the press drags the value
// (100 pixels the whole range) and reports each step; otherwise it was a
// click, and the text prompt asks for the value.
void CVL2RadialControl::TrackValueButton(CWidget* button)
{
    vCAppServices* app = GetAppServices();
    if (!app || !pie)
        return;
    const f32 start = pie->value;
    f32 v = start;
    CBackdrop* backdrop = BackdropOf(button);
    if (backdrop)
        backdrop->PushModalWidgetKeepHeartbeat(button);
    CIntPoint last = app->GetMousePosition();
    CIntPoint origin;
    bool dragging = false;
    while (app->IsLButtonDown()) {
        app->Yield();
        CIntPoint at = app->GetMousePosition();
        if (at == last)
            continue;
        if (!dragging) {
            if (std::abs(at.y - last.y) <= kClickSlack)
                continue;
            origin = at;
            dragging = true;
        }
        v = std::clamp(f32(origin.y - at.y) * kDragPerPixel + start, bipolar ? -1.0f : 0.0f, 1.0f);
        last = at;
        Apply(v, owner != nullptr);
    }
    if (backdrop)
        backdrop->PopModalWidget();
    if (!dragging)
        OpenPrompt(button, v);
}

// The prompt opens over the button's middle with the value in percent,
// taking integers only; its answer comes back as 0xFF001032.
void CVL2RadialControl::OpenPrompt(CWidget* button, f32 v)
{
    CDVXBackdrop* backdrop = CVL2Pane::Backdrop();
    CStringPrompt* prompt = backdrop ? backdrop->stringPrompt : nullptr;
    if (!prompt)
        return;
    const CIntRect& r = button->rect;
    CIntPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (CWidget* parent = button->GetParent())
        parent->LocalToRoot(middle);
    CStringPrompt::CStringPromptSetup setup(CStringPrompt::kNoPrompt, middle, PercentText(v), 1, PromptText());
    prompt->Show(1, 1, i64(reinterpret_cast<intptr_t>(&setup)), this);
}
