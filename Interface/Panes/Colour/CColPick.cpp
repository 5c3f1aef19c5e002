/*
 * Sets up the colour pane, answers its messages and decides which of disc, open swatch and tracing
 * label is visible. Setup finds the widgets, attaches the controls, asks for the current colour
 * and then draws, each step relying on the ones before it. The shared state is colour, hsl and
 * mode: message handlers update it, and RenderDisc, RenderSlider and PlaceMarkers turn it into
 * pixels and marker positions. Requests to the controller often carry the address of a local
 * variable, which is read or filled during the call.
 */
#include "Interface/Panes/Colour/CColPick.h"

#include "Interface/CDVXApp.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/Controls/CVL2Checkbox.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/CurvedLabel.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelColourSpace.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

constexpr u32 kDimmedOpacity = 50;
constexpr u32 kFullOpacity = 100;

i64 Address(void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// A missing widget and one of the wrong kind both give null, so FindWidgets can check for either
// with a single test.
CImWidget* AsImage(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

// The colour widgets and the kinds derived from them.
CCoWidget* AsColour(CWidget* widget)
{
    if (!widget)
        return nullptr;
    eWidgetType type = widget->GetWidgetType();
    bool coloured = type == kCoWidgetType || type == kImWidgetType || type == kMaskWidgetType;
    return coloured ? static_cast<CCoWidget*>(widget) : nullptr;
}

void SetVisibleIf(CWidget* widget, bool visible)
{
    if (widget)
        widget->SetVisible(visible ? 1 : 0, 0);
}

}

CColPick::CColPick()
{
    resourceID = kResourceID;
    handleWidgetID = kHandleID;
    // The two positions lie 130 apart on both axes, so the pane slides diagonally.
    closedPos = CFloatPoint(-3.0f, -3.0f);
    openPos = CFloatPoint(-133.0f, -133.0f);
    // Derived here so that hsl agrees with the default colour even when ReadColour later gets no
    // answer.
    RGBToHSL(&colour, &hsl.hue, &hsl.lightness, &hsl.saturation);
}

// The pane owns its controls and the disc's shape image. The widgets found by ID are only borrowed
// and are not deleted here.
CColPick::~CColPick()
{
    delete valueCheckbox;
    delete menuButton;
    for (CVL2Control* control : controls)
        delete control;
    delete discShape;
}

// The colour is read before DrawAll so that the first drawing already shows it. A missing tracing
// label does not stop the setup, but a missing disc, slider, swatch or marker does.
eResult CColPick::Setup()
{
    if (eResult result = FindWidgets(); result != eSuccess)
        return result;
    if (eResult result = MakeControls(); result != eSuccess)
        return result;
    ReadColour();
    AddTracingLabel();
    return DrawAll();
}

eResult CColPick::FindWidgets()
{
    sliderBar = AsImage(root->FindByID(kSliderID));
    disc = AsImage(root->FindByID(kDiscID));
    swatch = AsColour(root->FindByID(kSwatchID));
    openSwatch = AsColour(root->FindByID(kOpenSwatchID));
    if (!sliderBar || !disc || !swatch || !openSwatch)
        return eResNotFound;
    swatch->SetOpaqueThreshold(kSwatchOpaqueThreshold);
    // The pane itself is the context; the static press handlers cast it back, so it must be a
    // CColPick pointer.
    sliderBar->SetLButtonDownProc(OnSliderPress, this);
    disc->SetLButtonDownProc(OnDiscPress, this);
    // Each marker is looked up inside its own parent, matching PlaceMarkers, which computes
    // positions relative to the disc and the bar.
    sliderMarker = sliderBar->FindByID(kSliderMarkerID);
    discMarker = disc->FindByID(kDiscMarkerID);
    return sliderMarker && discMarker ? eSuccess : eResNotFound;
}

eResult CColPick::MakeControls()
{
    if (!(valueCheckbox = new CVL2Checkbox))
        return eCreateFailed;
    CWidget* checkboxWidget = root->FindByID(kValueCheckboxID);
    if (eResult result = valueCheckbox->Attach(checkboxWidget, this, nullptr); result != eSuccess) {
        delete valueCheckbox;
        // Cleared because the destructor deletes this pointer again when setup has failed.
        valueCheckbox = nullptr;
        return result;
    }
    checkboxWidget->SetVisible(0, 1);
    DimValueDisplay();
    if (!(menuButton = new CVL2Button))
        return eCreateFailed;
    if (eResult result = menuButton->Attach(root->FindByID(kMenuButtonID), this, nullptr); result != eSuccess) {
        delete menuButton;
        menuButton = nullptr;
        return result;
    }
    return eSuccess;
}

// Dims the display to 50 and afterwards sets its track and knob to full opacity. Without the
// display nothing is changed; a missing track or knob is merely skipped.
void CColPick::DimValueDisplay()
{
    CWidget* display = root->FindByID(kValueDisplayID);
    if (!display)
        return;
    display->SetOpacity(kDimmedOpacity, 0);
    for (u32 id : { kValueTrackID, kValueKnobID }) {
        if (CWidget* part = root->FindByID(id))
            part->SetOpacity(kFullOpacity, 0);
    }
}

// Without an answer the pane keeps the colour it has.
void CColPick::ReadColour()
{
    // The query writes into a copy, so a failed one cannot leave colour and hsl disagreeing.
    CPixel current = colour;
    if (QueryApp(kCurrentColourMessage, this, Address(&current)) != eSuccess)
        return;
    colour = current;
    RGBToHSL(&colour, &hsl.hue, &hsl.lightness, &hsl.saturation);
}

// The label's button works without the label: a label that cannot be
// built is left out.
void CColPick::AddTracingLabel()
{
    tracingLabel = root->FindByID(kTracingLabelID);
    if (!tracingLabel)
        return;
    auto* button = new CVL2Button;
    if (!button)
        return;
    // The array takes ownership only when Add succeeds; until then the button has to be freed
    // here.
    if (controls.Add(button) != eSuccess) {
        delete button;
        return;
    }
    // The widget's own ID is passed along because OnMessage recognises this button's click by a
    // control ID of kTracingLabelID.
    button->Attach(tracingLabel, this, nullptr, tracingLabel->resourceID);
    AddCurvedLabel(tracingLabel, InterfaceString(kTracingLabelTextID, 0), InterfaceString(kTracingLabelTextID, 1),
        CDVXApp::CurrentLanguageVariant());
}

// The markers come last: RenderDisc and RenderSlider only invalidate their widgets, while
// PlaceMarkers ends by blitting the disc.
eResult CColPick::DrawAll()
{
    if (eResult result = RenderDisc(); result != eSuccess)
        return result;
    if (eResult result = RenderSlider(); result != eSuccess)
        return result;
    if (eResult result = UpdateSwatches(); result != eSuccess)
        return result;
    return PlaceMarkers();
}

u32 CColPick::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    switch (messageID) {
    case kColourSetMessage:
        return isSet ? OnColourSet(sender, param) : eSuccess;
    case kTracingLoadedMessage:
    case kTracingImageSetMessage: {
        // Starts at 0, so an unanswered query shows the pane with tracing off.
        u32 flag = 0;
        QueryTracingFlag(flag);
        return ShowTracingState(flag, 1);
    }
    case kTracingColourMessage: {
        // Here the parameter is a pointer to the flag, and a null one means off.
        const u32* flag = reinterpret_cast<const u32*>(intptr_t(param));
        return ShowTracingState(flag ? *flag : 0, 1);
    }
    case kTracingRemovedMessage:
        return ShowTracingState(0, 1);
    case kCheckboxClickedMessage:
        // The second test keeps a null sender from matching a checkbox that was never made.
        return sender == valueCheckbox && valueCheckbox ? OnValueCheckbox(param) : eSuccess;
    case kButtonPressedMessage:
        if (!menuButton || sender != menuButton)
            return eSuccess;
        ShowMenu();
        return eHandled;
    case kPopupChoiceMessage: {
        CVL2PopupMenu* menu = AsPopupMenu(sender);
        if (!menu)
            return eSuccess;
        u32 answer = OnMenuChoice(menu, u32(param));
        // Success becomes eHandled, while a failure is passed on unchanged.
        return answer != eSuccess ? answer : u32(eHandled);
    }
    case kButtonClickedMessage:
        return IsOwnControl(sender, kTracingLabelID) ? ToggleTracingColour() : eSuccess;
    case kReportedColourMessage:
        // Sent on in the backdrop's name, not the pane's, so that OnColourSet treats the returning
        // colour as foreign and works out hsl afresh.
        return SendToApp(kColourSetMessage, Backdrop(), i64(u32(param)));
    case kColourValueMessage: {
        const f32* value = reinterpret_cast<const f32*>(intptr_t(param));
        return value ? ShowColourValue(*value, 1) : eSuccess;
    }
    default:
        return eSuccess;
    }
}

// A colour this pane sent keeps the hue, lightness and saturation its drag
// set: at zero saturation the colour alone has no hue to give back.
u32 CColPick::OnColourSet(vCCmdTarget* sender, i64 param)
{
    const CPixel arrived = CPixel(u32(param));
    if (sender != this && arrived != colour) {
        colour = arrived;
        RGBToHSL(&colour, &hsl.hue, &hsl.lightness, &hsl.saturation);
    }
    // Only the part whose colours can have changed is drawn again. In the default hue and
    // saturation model the disc stays as it is and the slider is redrawn; in the lightness and
    // saturation model it is the other way round. The remaining models need only new swatches and
    // markers.
    if (mode == kHueLightnessModel || mode == kHueSaturationModel) {
        if (eResult result = RenderSlider(); result != eSuccess)
            return result;
    } else if (mode == kLightnessSaturationModel) {
        if (eResult result = RenderDisc(); result != eSuccess)
            return result;
    }
    UpdateSwatches();
    return PlaceMarkers();
}

// The sender is compared by address first, and controlID is read from the pane's own control, so a
// sender of another kind is never read as a control.
bool CColPick::IsOwnControl(vCCmdTarget* sender, u32 id) const
{
    for (CVL2Control* control : controls) {
        if (control == sender)
            return control->controlID == id;
    }
    return false;
}

u32 CColPick::OnValueCheckbox(i64 param)
{
    f32 value = param ? 1.0f : 0.0f;
    // The address is that of a local variable, valid only until SendToApp returns.
    return SendToApp(kColourValueMessage, this, Address(&value));
}

// The label's click turns the tracing colour off.
u32 CColPick::ToggleTracingColour()
{
    u32 off = 0;
    return SendToApp(kTracingColourMessage, this, Address(&off));
}

u32 CColPick::QueryTracingFlag(u32& flag) { return QueryApp(kTracingColourMessage, this, Address(&flag)); }

// The result code is not needed: the pointer starts null, so an unanswered query means there is no
// image.
bool CColPick::HasTracingImage()
{
    CImage* image = nullptr;
    QueryApp(kTracingImageMessage, this, Address(&image));
    return image != nullptr;
}

// The menu greys the tracing colours without a tracing image and ticks
// them while they are on, and ticks the current model.
eResult CColPick::ShowMenu()
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!backdrop || !backdrop->popupManager || !menuButton || !menuButton->widget)
        return eSuccess;
    vCArray<u32> disabled;
    vCArray<u32> ticked;
    if (!HasTracingImage())
        disabled.Add(kTracingColourEntryID);
    u32 flag = 0;
    // The tick needs both an answer and a flag of exactly 1.
    if (QueryTracingFlag(flag) == eSuccess && flag == 1)
        ticked.Add(kTracingColourEntryID);
    // Model entries have consecutive IDs in the order of the modes, so mode 2 ticks 3000000094.
    // OnMenuChoice subtracts the same base to get the mode back.
    if (mode < kColourModelCount)
        ticked.Add(kFirstModelEntryID + mode);
    CWidget* button = menuButton->widget;
    CIntPoint corner(button->rect.right, button->rect.top);
    // The button's rectangle is relative to its parent, so it is the parent that converts the
    // corner to root coordinates.
    if (CWidget* parent = button->GetParent())
        parent->LocalToRoot(corner);
    backdrop->popupManager->Open(this, kMenuListID, 0, &corner, CVL2PopupMenu::kBottomRight, &disabled, &ticked);
    return eSuccess;
}

u32 CColPick::OnMenuChoice(CVL2PopupMenu* menu, u32 id)
{
    if (!menu || id == kNoID)
        return eSuccess;
    const vCString ours = InterfaceString(kMenuListID);
    // Menus are told apart by name. An empty name on either side is refused, since two empty names
    // would otherwise match.
    if (ours.IsEmpty() || menu->menuName.IsEmpty() || !(menu->menuName == ours))
        return eSuccess;
    if (id >= kFirstModelEntryID && id < kFirstModelEntryID + kColourModelCount)
        return SetMode(id - kFirstModelEntryID);
    if (id != kTracingColourEntryID)
        return eSuccess;
    u32 flag = 0;
    // Switching needs the present state, so without an answer nothing is sent. Any nonzero flag
    // switches to 0.
    if (u32 result = QueryTracingFlag(flag); result != eSuccess)
        return result;
    flag = flag == 0 ? 1 : 0;
    return SendToApp(kTracingColourMessage, this, Address(&flag));
}

// Only the manager's own menus report choices; another sender of the
// message is no menu to read.
CVL2PopupMenu* CColPick::AsPopupMenu(vCCmdTarget* sender)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!sender || !backdrop || !backdrop->popupManager)
        return nullptr;
    for (CVL2PopupMenu* menu : backdrop->popupManager->menus) {
        if (menu == sender)
            return menu;
    }
    return nullptr;
}

eResult CColPick::OnOpenChanged(u32 isOpen)
{
    // On closing, the disc returns at once; on opening, it gives way to the small swatch only in
    // OnSlideFinished. While the tracing label is showing, both methods leave the widgets alone.
    if (!isOpen && tracingLabel && !tracingLabel->IsVisible()) {
        SetVisibleIf(openSwatch, false);
        SetVisibleIf(disc, true);
    }
    return eSuccess;
}

eResult CColPick::OnSlideFinished()
{
    if (open && tracingLabel && !tracingLabel->IsVisible()) {
        SetVisibleIf(openSwatch, true);
        SetVisibleIf(disc, false);
    }
    return eSuccess;
}

eResult CColPick::SetMode(u32 newMode)
{
    if (newMode >= kColourModelCount)
        return eBadParameter;
    // Stored before any drawing, so a call made before Setup still keeps the model for the first
    // drawing, although RenderDisc then reports eBadParameter for the missing disc.
    mode = newMode;
    if (discMarker)
        discMarker->SetVisible(1, 0);
    if (eResult result = RenderDisc(); result != eSuccess)
        return result;
    if (eResult result = RenderSlider(); result != eSuccess)
        return result;
    return PlaceMarkers();
}

eResult CColPick::ShowTracingState(u32 on, u32 redraw)
{
    // Tracing cannot be shown without an image, so the request is treated as off.
    if (on && !HasTracingImage())
        on = 0;
    CWidget* label = root ? root->FindByID(kTracingLabelID) : nullptr;
    CWidget* indicator = root ? root->FindByID(kTracingIndicatorID) : nullptr;
    if (!label || !indicator || !disc)
        return eSuccess;
    if (on) {
        SetVisibleIf(disc, false);
        SetVisibleIf(sliderBar, false);
        SetVisibleIf(openSwatch, false);
        SetVisibleIf(label, true);
    } else {
        // Restores whichever of the two suits the pane's position: the disc when closed, the small
        // swatch when open.
        SetVisibleIf(disc, !open);
        SetVisibleIf(sliderBar, true);
        SetVisibleIf(openSwatch, open != 0);
        SetVisibleIf(label, false);
    }
    SetVisibleIf(indicator, on != 0);
    if (redraw)
        root->Blit();
    return eSuccess;
}

eResult CColPick::UpdateSwatches()
{
    // The swatches are drawn fully opaque whatever alpha the colour carries; the stored colour is
    // not altered.
    const CPixel shown = PixelWithAlpha(colour, 255);
    if (swatch)
        swatch->SetColour(shown, 0);
    if (openSwatch)
        openSwatch->SetColour(shown, 0);
    return eSuccess;
}

eResult CColPick::ShowColourValue(f32 value, u32 redraw)
{
    CWidget* knob = root ? root->FindByID(kValueKnobID) : nullptr;
    if (!knob || !knob->GetParent())
        return eSuccess;
    if (value < 0.0f && QueryApp(kColourValueMessage, this, Address(&value)) != eSuccess)
        return eSuccess;
    // The knob travels the parent's width less its own, so that at 1 its right edge meets the
    // parent's. With a parent 100 wide and a knob of 10, a value of 0.5 puts it at 45.
    const f32 span = f32(knob->GetParent()->GetWidth() - knob->GetWidth());
    return knob->SetX(RoundFloatToInt(span * value), redraw);
}
