#include "Interface/Panes/Tools/CVL2ToolControls.h"

#include <algorithm>
#include <cmath>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2FreeButton.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/Controls/CVL2ToggleControl.h"
#include "Interface/Controls/CVL3RadSelectorControl.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/RightEdgePanes.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/CToolProperty.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// The control template of a property kind, and its right margin; 0 for a
// kind without a control.
u32 TemplateOf(u32 kind)
{
    switch (kind) {
    case kToolPropertyValue:
    case kToolPropertyChoice:
        return CVL2ToolControls::kDialTemplate;
    case kToolPropertySwitch:
        return CVL2ToolControls::kSwitchTemplate;
    case kToolPropertyReset:
        return CVL2ToolControls::kButtonTemplate;
    default:
        return 0;
    }
}

CVL2Control* MakeControl(u32 kind)
{
    switch (kind) {
    case kToolPropertyValue:
        return new CVL2RadialControl;
    case kToolPropertySwitch:
        return new CVL2ToggleControl;
    case kToolPropertyReset:
        return new CVL2FreeButton;
    case kToolPropertyChoice:
        return new CVL3RadSelectorControl;
    default:
        return nullptr;
    }
}

bool IsButton(const CWidget* widget) { return widget->GetUserData(0) == kToolPropertyReset; }

// Copies (or, tiling, repeats from the top-left) the part `from` of source
// into the part `into` of image; false when a navigator cannot be had.
bool Place(CImage* image, const CIntRect& into, CImage* source, const CIntRect& from, bool tile)
{
    CImNav to(image, &into);
    CImNav of(source, &from);
    if (!to.locked || !of.locked)
        return false;
    if (tile)
        TileNav(&to, &of, 0);
    else
        CopyNav(&to, &of);
    return true;
}

}

CVL2ToolControls::CVL2ToolControls()
{
    resourceID = kRootID;
    handleWidgetID = kHandleID;
    kind = kImWidgetType;
    closedPos = CFloatPoint(-6.0f, 0.0f);
    openPos = CFloatPoint(-29.0f, 0.0f);
}

CVL2ToolControls::~CVL2ToolControls()
{
    for (CVL2Control* control : controls)
        delete control;
    controls.RemoveAll();
}

eResult CVL2ToolControls::Setup()
{
    if (!topImage)
        topImage = CImage::GetPooledFromRes(kTopPicture);
    if (!bottomImage)
        bottomImage = CImage::GetPooledFromRes(kBottomPicture);
    if (!topImage || !bottomImage)
        return eCreateFailed;
    handle->SetLButtonDownProc(OnHandlePress, this);
    // Without controls there is nothing to show until the first tool
    // arrives.
    root->SetVisible(0, 0);
    if (CWidget* parent = root->GetParent())
        root->SetY(std::max(parent->GetHeight() / 2 - root->GetHeight() / 2, 0), 0);
    return eSuccess;
}

u32 CVL2ToolControls::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32)
{
    switch (messageID) {
    case kControlValueChangedMessage: {
        const f32* value = reinterpret_cast<const f32*>(intptr_t(param));
        auto* control = static_cast<CVL2Control*>(sender);
        if (!value || !control)
            return eSuccess;
        CToolPropertyValue record { control->controlID, *value };
        if (u32 answer = SendToApp(kPropertyValueMessage, this, Address(&record)); answer != 0)
            return answer;
        return SendToApp(kToolSettingsChangedMessage, nullptr, 0);
    }
    case kButtonClickedMessage:
        OnControlClicked(static_cast<CVL2Control*>(sender));
        return SendToApp(kToolSettingsChangedMessage, nullptr, 0);
    case kPropertyValueMessage:
        if (sender != this)
            ShowPropertyValue(reinterpret_cast<const void*>(intptr_t(param)));
        return eSuccess;
    case kResetToolMessage:
    case kSelectToolMessage:
        return Rebuild();
    case kBackdropResizedMessage:
        if (const CIntPoint* oldSize = reinterpret_cast<const CIntPoint*>(intptr_t(param)))
            KeepVerticalPlace(*oldSize, 0);
        return eSuccess;
    default:
        return eSuccess;
    }
}

// The reset button's click resets the tool; the reset comes back through
// the root and rebuilds the pane, which deletes the button's control while
// its click is still being answered: nothing of it is touched afterwards.
eResult CVL2ToolControls::OnControlClicked(CVL2Control* control)
{
    if (control && control->controlID == kPropertyReset)
        SendToApp(kResetToolMessage, this, 0);
    return eSuccess;
}

eResult CVL2ToolControls::ShowPropertyValue(const void* record)
{
    if (!record)
        return eSuccess;
    CToolPropertyValue shown = *static_cast<const CToolPropertyValue*>(record);
    for (CVL2Control* control : controls) {
        if (control->controlID == shown.id)
            control->HandleMessage(kControlValueMessage, this, Address(&shown.value), 1);
    }
    return eSuccess;
}

void CVL2ToolControls::Report(eResult code)
{
    if (CAppBase* app = CAppBase::Get())
        app->ShowErrorMessage(code, InterfaceString(kFailureText));
}

eResult CVL2ToolControls::ClearControls()
{
    eResult first = eSuccess;
    for (CVL2Control* control : controls) {
        CWidget* widget = control->widget;
        if (widget && widget->GetParent()) {
            eResult deleted = widget->GetParent()->DeleteChild(widget, 0);
            if (first == eSuccess)
                first = deleted;
        }
        delete control;
    }
    controls.RemoveAll();
    return first;
}

// The column is built with the window's copying held back and shown whole
// at the end. A control may draw itself at once while it is made (a
// switch's caption shows its value that way): the window would otherwise
// get a half-built column, the switch still at the top where the pane
// adds it and no reset button yet, and keep it until something else has
// the window drawn.
eResult CVL2ToolControls::Rebuild()
{
    if (!root)
        return eSuccess;
    eResult result;
    {
        CBackdropLocker frozen(Backdrop());
        result = BuildColumn();
    }
    root->Blit();
    return result;
}

eResult CVL2ToolControls::BuildColumn()
{
    if (eResult cleared = ClearControls(); cleared != eSuccess)
        Report(cleared);
    vCArray<CToolProperty*> properties;
    if (u32 answer = QueryApp(kPropertyListMessage, this, Address(&properties)); answer != 0) {
        Report(eResult(answer));
        DeleteProperties(properties);
    }
    if (properties.count == 0) {
        root->SetVisible(0, 0);
        return eSuccess;
    }
    CDVXBackdrop* backdrop = Backdrop();
    if (backdrop && backdrop->panesHidden)
        backdrop->RememberHiddenPane(this);
    else
        root->SetVisible(1, 0);
    PlaceControls(properties);
    DeleteProperties(properties);
    LayoutPane();
    return BuildBackground();
}

void CVL2ToolControls::PlaceControls(const vCArray<CToolProperty*>& properties)
{
    i32 widest = 0;
    for (CToolProperty* property : properties) {
        CWidget* widget = CreateControl(property);
        if (!widget)
            continue;
        const bool button = property->kind == kToolPropertyReset;
        widest = std::max(widest, widget->GetWidth() + (button ? kButtonNarrowing : 0));
    }
    // Every control as wide as the widest, a button narrower by as much as
    // its margin is wider, so the column's middles line up. Each is drawn
    // again once it stands in the pane at its width, widened or not: what a
    // control drew while it was being set up, before the pane laid it out,
    // does not survive that layout (an image widget's picture is made anew,
    // in its plain colour, when the pane gives it its size).
    for (CVL2Control* control : controls) {
        const i32 width = IsButton(control->widget) ? widest - kButtonNarrowing : widest;
        if (control->widget->GetWidth() < width)
            control->widget->SetWidth(width, 0);
    }
    FlowControls();
    for (CVL2Control* control : controls)
        control->Refresh(0);
}

void CVL2ToolControls::FlowControls()
{
    i32 widest = 0;
    for (CVL2Control* control : controls)
        widest = std::max(widest, control->widget->GetWidth() + (IsButton(control->widget) ? kButtonNarrowing : 0));
    const i32 lowest = LowestBottom() - kHeightBelow;
    i32 y = kColumnTop;
    i32 shift = 0;
    bool columnEmpty = true;
    for (CVL2Control* control : controls) {
        CWidget* widget = control->widget;
        const bool button = IsButton(widget);
        i32 top = y + (button ? kButtonGap : 0);
        if (!columnEmpty && top + widget->GetHeight() > lowest) {
            shift += widest + kColumnGap;
            top = kColumnTop + (button ? kButtonGap : 0);
        }
        widget->axisX.position = f32((button ? kButtonMargin : kControlMargin) + shift);
        widget->SetY(top, 0);
        y = top + widget->GetHeight() + kColumnGap;
        columnEmpty = false;
    }
}

void CVL2ToolControls::DeleteProperties(vCArray<CToolProperty*>& properties)
{
    for (CToolProperty* property : properties)
        delete property;
    properties.RemoveAll();
}

CWidget* CVL2ToolControls::CreateControl(CToolProperty* property)
{
    const u32 templateID = property ? TemplateOf(property->kind) : 0;
    if (templateID == 0)
        return nullptr;
    const bool button = property->kind == kToolPropertyReset;
    CWidget* widget = button ? CImWidget::CreateFromRes(templateID) : CWidget::CreateFromRes(templateID);
    if (!widget)
        return nullptr;
    if (button) {
        widget->SetWidth(kButtonStartWidth, 0);
        // The free button labels itself with the text of its id.
        widget->resourceID = property->id;
    }
    widget->axisX.position = f32(button ? kButtonMargin : kControlMargin);
    widget->axisX.positionFromFarEdge = 1;
    widget->axisX.farEdge = 1;
    widget->SetUserData(0, property->kind);
    CVL2Control* control = MakeControl(property->kind);
    if (!control) {
        delete widget;
        return nullptr;
    }
    void* param = nullptr;
    if (property->kind == kToolPropertyValue || property->kind == kToolPropertySwitch)
        param = &property->id;
    else if (property->kind == kToolPropertyChoice)
        param = property;
    if (control->Attach(widget, this, param, property->id) != eSuccess || root->AddChild(widget, 0) != eSuccess) {
        delete control;
        root->RemoveChild(widget, 0);
        delete widget;
        return nullptr;
    }
    controls.Add(control);
    if (!button) {
        CToolPropertyValue current { property->id, 0.0f };
        if (QueryApp(kPropertyValueMessage, this, Address(&current)) == 0)
            control->HandleMessage(kControlValueMessage, this, Address(&current.value), 1);
    }
    return widget;
}

eResult CVL2ToolControls::LayoutPane()
{
    if (!root)
        return eSuccess;
    // Round the columns: the left-most column's width and the lowest
    // control's bottom; in one column, the last control's.
    i32 width = 0;
    i32 height = 0;
    for (CVL2Control* control : controls) {
        if (CWidget* widget = control->widget) {
            const bool button = IsButton(widget);
            const i32 shift = i32(widget->axisX.position) - (button ? kButtonMargin : kControlMargin);
            height = std::max(height, widget->rect.bottom + kHeightBelow);
            width = std::max(width, shift + widget->GetWidth() + kWidthAround + (button ? kButtonNarrowing : 0));
        }
    }
    root->SetSize(std::max(width, kNarrowest), std::max(height, kShortest), 0);
    openPos = CFloatPoint(-f32(root->GetWidth() - kOpenShowing), 0.0f);
    if (open) {
        if (CTimeStep* track = GetTrack(0)) {
            track->start = track->value = track->target = openPos.x;
            track->timer.Start();
            track->active = 1;
        }
        root->SetX(RoundFloatToInt(openPos.x), 0);
    }
    if (!root->GetParent())
        return eSuccess;
    const i32 limit = LowestBottom();
    if (limit < root->rect.bottom)
        root->SetY(std::max(limit - root->GetHeight(), 0), 0);
    return KeepClear(0);
}

eResult CVL2ToolControls::Reflow()
{
    if (!root || controls.count == 0)
        return eSuccess;
    const i32 width = root->GetWidth();
    const i32 height = root->GetHeight();
    FlowControls();
    if (eResult result = LayoutPane(); result != eSuccess)
        return result;
    if (root->GetWidth() == width && root->GetHeight() == height)
        return eSuccess;
    return BuildBackground();
}

i32 CVL2ToolControls::LowestBottom()
{
    CDVXBackdrop* backdrop = Backdrop();
    CWidget* parent = root ? root->GetParent() : nullptr;
    i32 lowest = (parent ? parent->GetHeight() : 0) - PickerHeight();
    if (backdrop && backdrop->swatches && backdrop->swatches->root)
        lowest = std::min(lowest, backdrop->swatches->AvailableHeight() - backdrop->swatches->LeastHeight());
    return lowest;
}

eResult CVL2ToolControls::KeepClear(u32 redraw)
{
    CDVXBackdrop* backdrop = Backdrop();
    return backdrop ? KeepSwatchesBelowToolControls(*backdrop, redraw) : eSuccess;
}

// The two corner pictures make the pane's right edge, the bottom one's top
// row stretching down between them; left of them every row repeats the
// edge's left-most column.
eResult CVL2ToolControls::BuildBackground()
{
    if (!root || !topImage || !bottomImage || root->GetWidgetType() != kImWidgetType)
        return eResNotFound;
    auto* surface = static_cast<CImWidget*>(root);
    CImage* image = surface->GetImage();
    if (!image)
        return eResNotFound;
    if (eResult result = image->Decompress(); result != eSuccess)
        return result;
    image->Clear();
    const i32 w = image->width;
    const i32 h = image->height;
    const i32 tw = topImage->width;
    const i32 th = topImage->height;
    const i32 bw = bottomImage->width;
    const i32 bh = bottomImage->height;
    if (!Place(image, CIntRect(w - tw, 0, w, th), topImage, CIntRect(0, 0, tw, th), false)
        || !Place(image, CIntRect(w - bw, h - bh, w, h), bottomImage, CIntRect(0, 0, bw, bh), false))
        return eCreateFailed;
    if (h > th + bh && !Place(image, CIntRect(w - bw, th, w, h - bh), bottomImage, CIntRect(0, 0, bw, 1), true))
        return eCreateFailed;
    if (w > tw && !Place(image, CIntRect(0, 0, w - tw, h), image, CIntRect(w - tw, 0, w - tw + 1, h), true))
        return eCreateFailed;
    surface->RefreshEffects(0);
    image->Compress();
    return eSuccess;
}

eResult CVL2ToolControls::KeepVerticalPlace(const CIntPoint& oldSize, u32 redraw)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!root || !backdrop || oldSize.y <= 0)
        return eSuccess;
    const i32 centre = (root->rect.top + root->rect.bottom) >> 1;
    if (eResult result = Reflow(); result != eSuccess)
        return result;
    const i32 newHeight = backdrop->GetHeight();
    const i32 maxY = LowestBottom() - root->GetHeight();
    const i32 y = RoundFloatToInt(f32(newHeight) * f32(centre) / f32(oldSize.y)) - root->GetHeight() / 2;
    if (eResult result = root->SetY(std::max(std::min(y, maxY), 0), redraw); result != eSuccess)
        return result;
    return KeepClear(redraw);
}

i32 CVL2ToolControls::PickerHeight()
{
    CDVXBackdrop* backdrop = Backdrop();
    auto* picker = backdrop ? dynamic_cast<CVL2Pane*>(backdrop->listeners[kListenerToolPicker]) : nullptr;
    return picker && picker->root ? picker->root->GetHeight() : 0;
}

eResult CVL2ToolControls::OnHandlePress(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    auto* pane = static_cast<CVL2ToolControls*>(context);
    if (GetAppServices() && pane->root)
        pane->TrackHandlePress(pressed, 1);
    return eSuccess;
}

// The handle drags the pane along the window's edge, never into the tool
// picker below.
void CVL2ToolControls::DragHandleBy(i32 dy)
{
    i32 top = root->rect.top + dy;
    if (dy < 0) {
        top = std::max(top, 0);
    } else {
        top = std::min(top, LowestBottom() - root->GetHeight());
        top = std::max(top, 0);
    }
    root->SetY(top, 1);
    KeepClear(1);
}
