#include "Interface/Panes/Menus/CVL2MenuBar.h"

#include <algorithm>
#include <cmath>

#include "Interface/CDVXApp.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"
#include "Interface/InterfaceText.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// Entries Setup takes out of the options menu, and the file menu's entry
// that goes with the one before it.
constexpr u32 kSoundsAtStartEntry = 3000000120u;
constexpr u32 kFollowEntry = 3000000121u;
constexpr u32 kQuitEntry = 3000000110u;

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

CTxWidget* AsText(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(widget) : nullptr;
}

CTxEdWidget* AsField(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kTxEdWidgetType ? static_cast<CTxEdWidget*>(widget) : nullptr;
}

// The first child of a holder is the one the resource lists last.
CWidget* FirstChild(CWidget* holder)
{
    return holder && holder->GetChildCount() > 0 ? holder->GetChild(holder->GetChildCount() - 1) : nullptr;
}

// One copy of a navigator over the source's columns [from, to) into the
// target rectangle, straight or tiled from its top-left corner.
eResult PutColumns(CImage* target, const CIntRect& into, CImage* source, i32 from, i32 to, bool tile)
{
    if (into.right <= into.left || into.bottom <= into.top || to <= from)
        return eSuccess;
    CIntRect part(from, 0, to, source->height);
    CImNav dst(target, &into);
    CImNav src(source, &part);
    if (!dst.locked || !src.locked)
        return eCreateFailed;
    return tile ? TileNav(&dst, &src, 0) : CopyNav(&dst, &src);
}

}

CVL2MenuBar::CVL2MenuBar()
{
    resourceID = kResourceID;
    kind = kImWidgetType;
    handleWidgetID = kHandleID;
    closedPos = CFloatPoint(0.0f, -6.0f);
    openPos = CFloatPoint(0.0f, -29.0f);
    modal = 0;
}

CVL2MenuBar::~CVL2MenuBar()
{
    delete barTextList;
    for (i32 i = 0; i < buttons.count; ++i)
        delete buttons[i];
    buttons.RemoveAll();
    if (CDVXBackdrop* backdrop = Backdrop(); backdrop && backdrop->systemMenus == systemMenus)
        backdrop->systemMenus = nullptr;
    delete systemMenus;
}

// ---- building ----

eResult CVL2MenuBar::Setup()
{
    if (eResult result = TakeImages(); result != eSuccess)
        return result;
    TrimMenuLists();
    if (eResult result = BuildSystemMenus(); result != eSuccess)
        return result;
    root->SetWidth(kBarWidth, 0);
    if (eResult result = AddDivider(10); result != eSuccess)
        return result;
    if (eResult result = AddDivider(root->GetWidth() - kEndMargin); result != eSuccess)
        return result;
    if (eResult result = AddButtons(); result != eSuccess)
        return result;
    ShowZoom(0, kAskZoom);
    if (eResult result = DrawBar(); result != eSuccess)
        return result;
    handle->SetLButtonDownProc(OnHandlePress, this);
    if (CWidget* parent = root->GetParent())
        root->SetX(parent->GetWidth() / 2 - root->GetWidth() / 2, 0);
    return eSuccess;
}

eResult CVL2MenuBar::TakeImages()
{
    if (!leftEndImage)
        leftEndImage = CImage::GetPooledFromRes(kLeftEndImageID);
    if (!rightEndImage)
        rightEndImage = CImage::GetPooledFromRes(kRightEndImageID);
    if (!handlePieceImage)
        handlePieceImage = CImage::GetPooledFromRes(kHandlePieceImageID);
    return leftEndImage && rightEndImage && handlePieceImage ? eSuccess : eCreateFailed;
}

// The shared lists lose what the bar does elsewhere before the menus are
// built from them: the options' start-up entries and their last entry, and
// File's Quit with the entry before it (the application menu has Quit),
// which Page Setup replaces.
void CVL2MenuBar::TrimMenuLists()
{
    if (CTextList* options = CTextList::GetPooledFromRes(kOptionsMenu)) {
        for (i32 i = 0; i < options->GetCount(); ++i) {
            if (u32(options->GetID(i)) == kSoundsAtStartEntry)
                options->RemoveAt(i);
            if (u32(options->GetID(i)) == kFollowEntry)
                options->RemoveAt(i);
        }
        if (options->GetCount() > 0)
            options->RemoveAt(options->GetCount() - 1);
    }
    CTextList* file = CTextList::GetPooledFromRes(kFileMenu);
    if (!file)
        return;
    for (i32 i = 0; i < file->GetCount(); ++i) {
        if (u32(file->GetID(i)) != kQuitEntry)
            continue;
        file->RemoveAt(i);
        if (i > 0)
            file->RemoveAt(i - 1);
        break;
    }
    file->AddString(InterfaceString(kPageSetupText, 0), kPageSetupText);
}

// The bar works without system menus: a failure to build them is told
// once and is no failure of the bar.
eResult CVL2MenuBar::BuildSystemMenus()
{
    delete barTextList;
    barTextList = CTextList::CreateFromRes(kBarTextListID);
    if (!barTextList)
        return eResNotFound;
    CDVXBackdrop* backdrop = Backdrop();
    if (backdrop && backdrop->systemMenus == systemMenus)
        backdrop->systemMenus = nullptr;
    delete systemMenus;
    systemMenus = new COSMenuManager;
    CTextList* rootList = CTextList::GetPooledFromRes(kMenuRootListID);
    if (!systemMenus || !rootList) {
        ReportMenusFailed();
        return eSuccess;
    }
    if (systemMenus->Create(rootList, this) != eSuccess) {
        delete systemMenus;
        systemMenus = nullptr;
        ReportMenusFailed();
        return eSuccess;
    }
    if (backdrop)
        backdrop->systemMenus = systemMenus;
    return eSuccess;
}

void CVL2MenuBar::ReportMenusFailed()
{
    ShowInterfaceError(eCreateFailed, kMenusFailedText);
}

// A cowg line behind everything else of the bar.
eResult CVL2MenuBar::AddDivider(i32 x)
{
    CCoWidget* divider = CCoWidget::CreateFromRes(kDividerID);
    if (!divider)
        return eCreateFailed;
    if (root->AddChild(divider, 0) != eSuccess) {
        root->RemoveChild(divider, 0);
        delete divider;
        return eCreateFailed;
    }
    divider->SendToBack(0);
    divider->SetX(x, 0);
    return eSuccess;
}

CVL2Control* CVL2MenuBar::AddButton(CWidget* widget)
{
    auto* button = new CVL2Button;
    if (!button)
        return nullptr;
    if (!widget || button->Attach(widget, this, nullptr) != eSuccess || buttons.Add(button) != eSuccess) {
        delete button;
        return nullptr;
    }
    return button;
}

eResult CVL2MenuBar::AddButtons()
{
    i32 innermostLeft = 0;
    if (eResult result = AddWindowButtons(innermostLeft); result != eSuccess)
        return result;
    CWidget* zoomGroup = nullptr;
    if (eResult result = AddZoomControls(zoomGroup); result != eSuccess)
        return result;
    if (eResult result = AddUndoControls(zoomGroup, innermostLeft); result != eSuccess)
        return result;
    UpdateUndoRedo(0);
    return eSuccess;
}

// From the right end inward: quit, window size, minimise, each with a
// divider on its left.
eResult CVL2MenuBar::AddWindowButtons(i32& innermostLeft)
{
    i32 offset = kEndMargin;
    for (u32 id : { kQuitHolderID, kWindowZoomHolderID, kMinimiseHolderID }) {
        CWidget* holder = root->FindByID(id);
        if (!holder)
            return eCreateFailed;
        holder->SetX(root->GetWidth() - (holder->GetWidth() + offset), 0);
        offset += holder->GetWidth() + 2;
        if (!AddButton(FirstChild(holder)))
            return eCreateFailed;
        innermostLeft = holder->rect.left;
        if (eResult result = AddDivider(holder->rect.left - 2); result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CVL2MenuBar::AddZoomControls(CWidget*& zoomGroup)
{
    zoomGroup = root->FindByID(kZoomGroupID);
    if (!zoomGroup)
        return eCreateFailed;
    zoomGroup->SetX(kEndMargin, 0);
    for (u32 id : { kZoomOutID, kZoomInID }) {
        auto* button = static_cast<CVL2Button*>(AddButton(zoomGroup->FindByID(id)));
        if (!button)
            return eCreateFailed;
        button->hoverOpacity = kZoomButtonHover;
    }
    if (eResult result = AddDivider(zoomGroup->rect.right); result != eSuccess)
        return result;
    CWidget* percentButton = zoomGroup->FindByID(kZoomTextButtonID);
    if (!AddButton(percentButton))
        return eCreateFailed;
    zoomText = AsText(FirstChild(percentButton));
    zoomField = AsField(zoomGroup->FindByID(kZoomFieldID));
    if (!zoomField)
        return eCreateFailed;
    zoomField->SetNumberMode(1, 0);
    zoomField->SetMessageProc(OnZoomFieldMessage, this);
    zoomField->SetKeyDownProc(OnZoomFieldKey, this);
    zoomField->SetJustification(2, 0, 0);
    if (CDVXApp::CurrentLanguageVariant() == kShiftedTextVariant)
        zoomField->GetTextBlock().GetTextRenderer().yOffset = 8.0f;
    return eSuccess;
}

// The undo group sits in the middle of the room between the zoom group and
// the window buttons.
eResult CVL2MenuBar::AddUndoControls(CWidget* zoomGroup, i32 innermostLeft)
{
    CWidget* undoGroup = root->FindByID(kUndoGroupID);
    if (!undoGroup)
        return eCreateFailed;
    const i32 left = zoomGroup->rect.right + 2;
    const i32 right = innermostLeft - 2;
    undoGroup->SetX(left + ((right - left) / 2 - undoGroup->GetWidth() / 2), 0);
    for (u32 id : { kUndoHolderID, kRedoHolderID }) {
        CWidget* holder = undoGroup->FindByID(id);
        if (!holder || !AddButton(FirstChild(holder)))
            return eCreateFailed;
    }
    for (i32 x : { undoGroup->rect.left - 2, undoGroup->rect.right, undoGroup->rect.left + 20 }) {
        if (eResult result = AddDivider(x); result != eSuccess)
            return result;
    }
    return eSuccess;
}

// ---- drawing ----

// The background, composed once into the root's own image and then kept
// run-length coded: the ends' outer halves as they are, their inner
// halves stretched by tiling, the handle's piece at the left.
eResult CVL2MenuBar::DrawBar()
{
    auto* bar = static_cast<CImWidget*>(root);
    CImage* image = bar->GetImage();
    if (!image)
        return eCreateFailed;
    CImage* l = leftEndImage;
    CImage* r = rightEndImage;
    CImage* p = handlePieceImage;
    const i32 w = root->GetWidth();
    handle->SetX(((p->width + 24) >> 1) - handle->GetWidth() / 2, 0);
    image->Decompress();
    image->Clear();
    const i32 pieceRight = kEndMargin + p->width;
    const struct {
        CIntRect into;
        CImage* source;
        i32 from, to;
        bool tile;
    } steps[] = {
        { CIntRect(kEndMargin, 0, pieceRight, p->height), p, 0, p->width, false },
        { CIntRect(0, 0, l->width / 2, l->height), l, 0, l->width / 2, false },
        { CIntRect(l->width / 2, 0, kEndMargin, l->height), l, l->width / 2, l->width, true },
        { CIntRect(w - r->width / 2, 0, w, r->height), r, r->width / 2, r->width, false },
        { CIntRect(pieceRight, 0, w - r->width / 2, r->height), r, 0, r->width / 2, true },
    };
    for (const auto& step : steps) {
        if (eResult result = PutColumns(image, step.into, step.source, step.from, step.to, step.tile);
            result != eSuccess)
            return result;
    }
    bar->RefreshEffects(0);
    image->Compress();
    return eSuccess;
}

// ---- the handle ----

// A press that stays within 4 pixels sideways and comes up over the handle
// opens or closes the bar; beyond that the bar follows the pointer
// sideways, within the window, and keeps its open state.
eResult CVL2MenuBar::OnHandlePress(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
{
    auto* bar = static_cast<CVL2MenuBar*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    bar->TrackHandlePress(widget, 0);
    return eSuccess;
}

void CVL2MenuBar::DragHandleBy(i32 dx)
{
    SlideBy(dx);
}

eResult CVL2MenuBar::OnOpenChanging(u32, u32 animate)
{
    if (CDVXBackdrop* backdrop = Backdrop(); backdrop && backdrop->canvasPicker)
        backdrop->canvasPicker->FollowMenuBar(animate);
    return eSuccess;
}

void CVL2MenuBar::SlideBy(i32 dx)
{
    if (dx == 0)
        return;
    CWidget* parent = root->GetParent();
    const i32 left = root->rect.left;
    i32 x = left + dx;
    if (dx < 0)
        x = std::max(x, 0);
    else if (parent)
        x = std::min(x, parent->GetWidth() - root->GetWidth());
    root->SetX(x, 1);
}

// The bar's middle keeps its share of the window's width.
void CVL2MenuBar::OnBackdropResized(const CIntPoint& previousSize, u32 redraw)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!backdrop || previousSize.x == 0)
        return;
    const i32 centre = (root->rect.left + root->rect.right) >> 1;
    const f32 fraction = f32(centre) / f32(previousSize.x);
    const i32 newCentre = i32(std::lround(f32(backdrop->GetWidth()) * fraction));
    i32 x = newCentre - root->GetWidth() / 2;
    x = std::min(x, backdrop->GetWidth() - root->GetWidth());
    x = std::max(x, 0);
    root->SetX(x, redraw);
}

// ---- messages ----

u32 CVL2MenuBar::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32)
{
    switch (messageID) {
    case kNewPaintingMessage:
        ShowZoom(0, kAskZoom);
        return eSuccess;
    case kButtonClickedMessage:
        return OnButtonClicked(static_cast<CVL2Control*>(sender));
    case kMenuCommandMessage:
        return DoMenuCommand(COSMenuManager::ListOfSender(sender), u32(param));
    case kMenuOpeningMessage:
        UpdateSystemMenuState(u32(param));
        return eSuccess;
    case kBackdropResizedMessage: {
        const auto* previous = reinterpret_cast<const CIntPoint*>(intptr_t(param));
        if (previous)
            OnBackdropResized(*previous, 0);
        return eSuccess;
    }
    case kZoomMessage: {
        const auto* factor = reinterpret_cast<const f32*>(intptr_t(param));
        if (factor)
            ShowZoom(1, *factor);
        return eSuccess;
    }
    case kUndoStateMessage:
        // The undo store tells of its changes in the middle of the
        // painting's own work: the buttons are drawn with the next frame.
        UpdateUndoRedo(0);
        return eSuccess;
    default:
        return eSuccess;
    }
}

u32 CVL2MenuBar::OnButtonClicked(CVL2Control* control)
{
    if (!control || !control->widget)
        return eSuccess;
    switch (control->widget->resourceID) {
    case kQuitButtonID:
        if (vCAppServices* app = GetAppServices())
            app->Quit();
        return eSuccess;
    case kWindowZoomButtonID: {
        CDVXBackdrop* backdrop = Backdrop();
        return backdrop ? backdrop->ToggleWindowSize() : eSuccess;
    }
    case kMinimiseButtonID: {
        CAppBase* app = CAppBase::Get();
        return app ? app->MinimiseMainWindow() : eSuccess;
    }
    case kZoomOutID:
        return SendToApp(kZoomOutMessage, this, 0);
    case kZoomInID:
        return SendToApp(kZoomInMessage, this, 0);
    case kZoomTextButtonID:
        BeginZoomEntry();
        return eSuccess;
    case kUndoButtonID:
        return SendToApp(kUndoMessage, this, 0);
    case kRedoButtonID:
        return SendToApp(kRedoMessage, this, 0);
    default:
        return eSuccess;
    }
}

// A button with nothing to do is drawn faint.
void CVL2MenuBar::UpdateUndoRedo(u32 redraw)
{
    for (i32 i = 0; i < buttons.count; ++i) {
        CVL2Control* button = buttons[i];
        if (button->controlID != kUndoButtonID && button->controlID != kRedoButtonID)
            continue;
        u32 can = QueryFlag(button->controlID == kUndoButtonID ? kCanUndoMessage : kCanRedoMessage, 0);
        u32 was = button->IsEnabled();
        button->SetEnabled(can, 1, 0);
        if (!can)
            button->widget->SetOpacity(kDisabledOpacity, redraw);
        else if (!was)
            button->ResetHighlight();
    }
}

// The answer of a yes-or-no query to the application (view 0) or view
// target; a failed query counts as no.
u32 CVL2MenuBar::QueryFlag(vMessageID messageID, u32 view)
{
    u32 value = 0;
    u32 answer = view ? QueryView(messageID, this, Address(&value)) : QueryApp(messageID, this, Address(&value));
    return answer == eSuccess && value ? 1 : 0;
}
