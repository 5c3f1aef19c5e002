/*
 * Runs the pane that picks the paint tool, from building its controls to answering messages. Setup
 * wraps widgets of the pane's tree in controls, and it must come before messages can change
 * anything on screen. A click on a tool button goes out as a select-tool command, and OnMessage
 * brings the pane up to date when that command arrives there. Sizes travel as the address of an
 * f32 inside the message parameter, for asking and for setting alike.
 */
#include "Interface/Panes/Tools/CVL2ToolPicker.h"

#include <cmath>

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/InterfaceMessages.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/CToolProperty.h"
#include "Tools/Overlay/CVL2CursorManager.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// The tool of each tool button, in the buttons' order. The four buttons
// the layout has beyond the first eight tools take the four tools that
// have no button of their own.
constexpr i32 kButtonTools[CVL2ToolPicker::kToolButtonCount] = {
    kToolOil,
    kToolPencil,
    kToolPaletteKnife,
    kToolTube,
    kToolChalk,
    kToolGlitter,
    kToolAirbrush,
    kToolRoller,
    kToolSampler,
    kToolPen,
    kToolCrayon,
    kToolEraser,
};

// Messages carry pointers in their i64 parameter. Callers here pass the address of a local, so it
// is good only until the call returns.
i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// Compares addresses without touching the item, so a sender of unknown type can be tested before
// it is cast.
template<typename Item>
bool Holds(const vCArray<Item*>& list, const void* item)
{
    for (const Item* entry : list) {
        if (entry == item)
            return true;
    }
    return false;
}

}

CVL2ToolPicker::CVL2ToolPicker()
{
    resourceID = kResourceID;
    handleWidgetID = kHandleID;
    kind = kWidgetType;
    closedPos = CFloatPoint(-3.0f, -3.0f);
    openPos = CFloatPoint(-133.0f, -133.0f);
}

// The lists hold bare pointers, so each control is deleted before its list is emptied.
CVL2ToolPicker::~CVL2ToolPicker()
{
    for (CVL2Control* control : toolButtons)
        delete control;
    toolButtons.RemoveAll();
    for (CVL2Control* control : previewControls)
        delete control;
    previewControls.RemoveAll();
    delete preview;
}

i32 CVL2ToolPicker::ToolOfButton(u32 widgetID)
{
    // The sample and the size buttons have ids outside this range and so get -1. Id 100733 gives
    // index 2, the palette knife.
    if (widgetID < kFirstToolButtonID || widgetID > kLastToolButtonID)
        return -1;
    return kButtonTools[widgetID - kFirstToolButtonID];
}

i32 CVL2ToolPicker::ButtonOfTool(i32 tool)
{
    // Each tool stands once in the table, so the first match is the only one: kToolChalk gives 4.
    for (i32 i = 0; i < kToolButtonCount; ++i) {
        if (kButtonTools[i] == tool)
            return i;
    }
    return -1;
}

vCString CVL2ToolPicker::SizeText(f32 size)
{
    // Far beyond any size a tool keeps, so the conversion cannot overflow.
    f32 percent = std::round(std::fmin(std::fmax(100.0f * size, -1.0e6f), 1.0e6f));
    // A size of 0.125 makes 12.5 and shows as 13%, while 0.004 rounds to 0 and shows as 1%. A NaN
    // size also ends at 1%, because fmax swaps it for the lower bound.
    i32 n = std::isnan(percent) ? 1 : std::max(i32(percent), 1);
    return vCString(n) + vCString("%");
}

f32 CVL2ToolPicker::DraggedSize(f32 startSize, i32 moved)
{
    // The integer division drops an odd pixel towards zero in both directions: from 0.5, 5 pixels
    // give two steps and 0.58, and -3 pixels give one step and 0.46.
    f32 size = startSize + f32(moved / 2) * kDragStep;
    if (size >= 1.0f)
        return 1.0f;
    return size < 0.0f ? 0.0f : size;
}

// A missing widget leaves the pane without a way to pick tools: the
// interface is not built.
eResult CVL2ToolPicker::Setup()
{
    // The tool buttons go in first and in id order, because ShowTool takes a place in kButtonTools
    // as a place in toolButtons. The size buttons must stay behind them.
    for (u32 id = kFirstToolButtonID; id <= kLastToolButtonID; ++id) {
        if (eResult result = AttachButton(id, toolButtons); result == eResNotFound || result == eCreateFailed)
            return result;
    }
    // Needs no null check here: AttachButton looks up the same id and answers eResNotFound if it
    // is missing.
    previewWidget = root->FindByID(kPreviewID);
    if (eResult result = AttachButton(kPreviewID, previewControls); result != eSuccess)
        return result;
    CWidget* label = root->FindByID(kSizeLabelID);
    // The type is checked before the cast, since an id alone does not prove that the widget is a
    // text widget.
    if (!label || label->GetWidgetType() != kTxWidgetType)
        return eResNotFound;
    sizeLabel = static_cast<CTxWidget*>(label);
    if (eResult result = MakePreview(); result != eSuccess)
        return result;
    for (u32 id : { kSizeUpID, kSizeDownID }) {
        if (eResult result = AttachButton(id, toolButtons); result != eSuccess)
            return result;
    }
    return eSuccess;
}

// A control that does not take its widget is dropped; the answer says so.
eResult CVL2ToolPicker::AttachButton(u32 id, vCArray<CVL2Control*>& into)
{
    CWidget* widget = root->FindByID(id);
    if (!widget)
        return eResNotFound;
    auto* control = new CVL2Button;
    if (!control)
        return eCreateFailed;
    if (eResult result = control->Attach(widget, this, nullptr); result != eSuccess) {
        delete control;
        return result;
    }
    // The list takes over the control only once Add succeeds; until then it has to be deleted
    // here.
    if (into.Add(control) != eSuccess) {
        delete control;
        return eOutOfMemory;
    }
    return eSuccess;
}

// The canvas paints with the controller's real tools, so it needs the
// controller's services; without them (a stand-in controller) it shows
// nothing.
eResult CVL2ToolPicker::MakePreview()
{
    // Frees the canvas of an earlier Setup. If a later step fails, the new one stays in preview
    // and goes with the pane.
    delete preview;
    preview = new CProxyCanvas;
    if (!preview)
        return eCreateFailed;
    preview->SetBackbone(dynamic_cast<vCBackboneServices*>(GetAppTarget()));
    if (eResult result = preview->Init(); result != eSuccess)
        return result;
    return preview->AttachView(dynamic_cast<CImWidget*>(previewWidget));
}

u32 CVL2ToolPicker::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    switch (messageID) {
    case kSelectToolMessage:
        // The canvas must learn of the new tool before the sample is drawn. The qualified call
        // goes straight to the CCanvas handler, past any override.
        if (preview)
            preview->CCanvas::HandleMessage(messageID, sender, param, isSet);
        // These steps run with redraw off; the Blit of the root at the end of ShowTool puts them
        // on screen together.
        RefreshPreview(0);
        UpdateSizeControls();
        ShowSize(-1.0f, 0);
        ShowTool(i32(param));
        return eSuccess;
    case kToolSizeMessage:
        if (isSet && param) {
            RefreshPreview(1);
            ShowSize(*reinterpret_cast<const f32*>(param), 1);
        }
        return eSuccess;
    case kPressureBiasMessage:
    case kToolPressureResponseMessage:
    case kToolSettingsChangedMessage:
        if (isSet)
            RefreshPreview(1);
        return eSuccess;
    case kButtonPressedMessage:
        // A sender that is not one of the pane's controls becomes null, which OnButtonPressed
        // answers with success.
        return OnButtonPressed(
            Holds(toolButtons, sender) || Holds(previewControls, sender) ? static_cast<CVL2Control*>(sender) : nullptr);
    case kButtonClickedMessage:
        return OnButtonClicked(Holds(toolButtons, sender) ? static_cast<CVL2Control*>(sender) : nullptr);
    case kPointerIDQueryMessage:
        // The answer is written through the parameter, and only for the sample's widget.
        if (sender && sender == previewWidget && param)
            *reinterpret_cast<u32*>(param) = kPreviewPointer;
        return eSuccess;
    case kControlTypedValueMessage:
        return OnTypedSize(reinterpret_cast<const vCString*>(param));
    default:
        return eSuccess;
    }
}

eResult CVL2ToolPicker::RefreshPreview(u32 redraw)
{
    if (!preview || !previewWidget)
        return eResNotFound;
    eResult result;
    {
        // The locker lives only as long as this block, so the Blit below runs after its release.
        CBackdropLocker frozen(Backdrop());
        result = preview->DrawToolPreview(redraw);
    }
    if (result == eSuccess && redraw)
        previewWidget->Blit();
    return result;
}

// Only the count of the list matters; the properties are the pane's to
// free.
eResult CVL2ToolPicker::UpdateSizeControls()
{
    vCArray<CToolProperty*> properties;
    QueryApp(kPropertyListMessage, this, Address(&properties));
    const i32 count = properties.count;
    for (CToolProperty* property : properties)
        delete property;
    properties.RemoveAll();
    const u32 shown = count >= 1 ? 1 : 0;
    if (sizeLabel)
        sizeLabel->SetVisible(shown, 0);
    // The size buttons share the list with the tool buttons, so they are told apart by id.
    for (CVL2Control* control : toolButtons) {
        if (control->controlID == kSizeUpID || control->controlID == kSizeDownID)
            control->SetEnabled(shown, 0, 1);
    }
    return eSuccess;
}

eResult CVL2ToolPicker::ShowSize(f32 size, u32 redraw)
{
    // QuerySize overwrites the parameter, so the text below shows the answer. If the query fails,
    // the label keeps its old text.
    if (size == -1.0f) {
        if (u32 result = QuerySize(size); result != eSuccess)
            return eResult(result);
    }
    if (!sizeLabel)
        return eResNotFound;
    sizeLabel->SetText(SizeText(size), 1, redraw);
    return eSuccess;
}

eResult CVL2ToolPicker::ShowTool(i32 tool)
{
    // For a tool without a button this is -1, which matches no entry, so every highlight is
    // cleared.
    const i32 index = ButtonOfTool(tool);
    for (i32 i = 0; i < toolButtons.count; ++i) {
        if (i == index)
            toolButtons[i]->SetHighlight(1, 0, 0);
        else
            toolButtons[i]->ClearHighlight();
    }
    if (root)
        root->Blit();
    return eSuccess;
}

// The highlight follows when the tool comes back through the root.
u32 CVL2ToolPicker::OnButtonClicked(CVL2Control* control)
{
    if (!control)
        return eSuccess;
    // Size buttons are in toolButtons too, but get -1 here: they act on the press, and their click
    // sends nothing.
    const i32 tool = ToolOfButton(control->controlID);
    if (tool < 0)
        return eSuccess;
    return SendToApp(kSelectToolMessage, this, i64(tool));
}

CWidget* CVL2ToolPicker::PreferenceRoot(CDVXBackdrop& backdrop)
{
    return backdrop.toolPicker ? backdrop.toolPicker->root : nullptr;
}

u32 CVL2ToolPicker::PreferenceIsOpen(CDVXBackdrop& backdrop)
{
    return backdrop.toolPicker ? backdrop.toolPicker->open : 0;
}

void CVL2ToolPicker::PreferenceOpen(CDVXBackdrop& backdrop)
{
    if (backdrop.toolPicker)
        backdrop.toolPicker->SetOpen(1, 0);
}

// One message id serves both directions: here the receiver fills in the size, in SendSize it reads
// it.
u32 CVL2ToolPicker::QuerySize(f32& size) { return QueryApp(kToolSizeMessage, this, Address(&size)); }

u32 CVL2ToolPicker::SendSize(f32 size) { return SendToApp(kToolSizeMessage, this, Address(&size)); }
