#include "Interface/CDVXBackdrop.h"

#include <algorithm>

#include "Interface/CDVXApp.h"
#include "Interface/CStartupTrace.h"
#include "Interface/CWidgetPlaceTrace.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Platform/vWindowPlacement.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

// The overlay this program's root installed with the tools, so only the
// one that installed it takes it out again.
CVL2CursorManager* gInstalledOverlay = nullptr;

constexpr u32 kProjectTypeID = 25;
constexpr u32 kProjectDescriptionText = 3000000001u;
constexpr u32 kProjectExtensionText = 3000000002u;
constexpr OSType kProjectMacType = 0x4456504A; // 'DVPJ'

// The window layer's fits: maximised, and a content size centred on the
// screen's usable area.
constexpr u32 kFitMaximised = kPlaceFillScreen;
constexpr u32 kFitSized = kPlaceCentreHorizontally | kPlaceCentreVertically;
constexpr i32 kDefaultWidth = 1024;
constexpr i32 kDefaultHeight = 768;
constexpr i32 kSmallestRestoredWidth = 640;
constexpr i32 kSmallestRestoredHeight = 480;

CIntPoint CentreOffset(const CIntRect& r)
{
    CIntPoint centre((r.left + r.right) >> 1, (r.top + r.bottom) >> 1);
    return centre - CIntPoint(r.left, r.top);
}

}

CDVXBackdrop::CDVXBackdrop()
    : sounds(&soundsOn)
    , keyboardVariant(CDVXApp::CurrentLanguageVariant())
{
    SetWidgetRollover(1);
}

// The popups and the panes go first; their trees go with the root's own,
// after them.
CDVXBackdrop::~CDVXBackdrop()
{
    listeners[kListenerPopupManager] = nullptr;
    delete popupManager;
    popupManager = nullptr;
    for (CVL2Pane* pane : panes)
        delete pane;
    panes.RemoveAll();
    if (gInstalledOverlay == &cursorManager) {
        CVL2CursorManager::Install(nullptr);
        gInstalledOverlay = nullptr;
    }
}

eResult CDVXBackdrop::LoadByName(const vCString& recordName) { return GetFromRes(recordName, nullptr, nullptr); }

// The tree holds text (the hint), so the font library must be up first.
eResult CDVXBackdrop::GetFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    if (eResult result = InitFontLibrary(); result != eSuccess)
        return result;
    return CBackdrop::GetFromRes(id, stream, directory);
}

eResult CDVXBackdrop::GetFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    if (eResult result = InitFontLibrary(); result != eSuccess)
        return result;
    return CBackdrop::GetFromRes(recordName, stream, directory);
}

// Steps that fail end the build with their code; what was made before
// stays and goes with the root.
eResult CDVXBackdrop::OnWindowReady()
{
    SendToApp(kInitControllerMessage, this, 0);
    if (eResult result = FindCanvasWidget(); result != eSuccess)
        return result;
    LoadCursors();
    if (eResult result = SetUpHint(); result != eSuccess)
        return result;
    if (eResult result = sounds.LoadSounds(); result != eSuccess)
        return result;
    if (eResult result = CreatePanes(); result != eSuccess)
        return result;
    if (eResult result = CreatePopupManager(); result != eSuccess)
        return result;
    FillProjectFileType();
    CVL2CursorManager::Install(&cursorManager);
    gInstalledOverlay = &cursorManager;
    LoadPreferences();
    eResult result = SelectTool(startTool);
    CStartupTrace::Mark("interface-built");
    return result;
}

// The canvas display fills the root and is drawn without blending.
eResult CDVXBackdrop::FindCanvasWidget()
{
    canvasWidget = FindByID(kCanvasWidgetID);
    if (!canvasWidget)
        return eResNotFound;
    canvasWidget->axisX.size = 1.0f;
    canvasWidget->axisY.size = 1.0f;
    canvasWidget->axisX.sizeRelative = canvasWidget->axisY.sizeRelative = 1;
    canvasWidget->axisX.sizeInset = canvasWidget->axisY.sizeInset = 0;
    canvasWidget->SetPosition(0, 0, 0);
    canvasWidget->SetOpaqueBlit(1);
    return eSuccess;
}

// A cursor record's stored position is its hot spot.
void CDVXBackdrop::LoadCursors()
{
    for (u32 id = kFirstCursorID; id <= kLastCursorID; ++id) {
        CImWidget* cursor = CImWidget::CreateFromRes(id);
        if (!cursor)
            continue;
        CIntPoint hotSpot(i32(cursor->axisX.position), i32(cursor->axisY.position));
        if (AddCursor(cursor, hotSpot) != eSuccess)
            delete cursor;
    }
}

eResult CDVXBackdrop::SetUpHint()
{
    hintWidget = FindByID(kHintWidgetID);
    if (!hintWidget)
        return eResNotFound;
    CTimeStep* fade = new CTimeStep(kHintFadeStart, kHintFadeStart, 1.0f, 1.0f, 1);
    if (!fade)
        return eCreateFailed;
    // The fade falls evenly: full strength for 2000 ms, then 255 steps out.
    fade->easing = 0;
    hintWidget->SetUserObject(0, fade);
    vHeartbeatDemand::AddResting(OnHintHeartbeat);
    hintWidget->SetHeartbeatProc(OnHintHeartbeat, this);
    return eSuccess;
}

void CDVXBackdrop::FillProjectFileType()
{
    projectFileType.id = kProjectTypeID;
    projectFileType.description = InterfaceString(kProjectDescriptionText);
    projectFileType.extensions = InterfaceString(kProjectExtensionText);
    projectFileType.macType = kProjectMacType;
}

eResult CDVXBackdrop::SelectTool(u32 toolID) { return eResult(SendToApp(kSelectToolMessage, this, i64(toolID))); }

eResult CDVXBackdrop::OnHeartbeat()
{
    RefreshPointer();
    return eSuccess;
}

// Ahead of the modal widgets, which take the heartbeats of the tree below.
eResult CDVXBackdrop::RouteHeartbeat()
{
    CWidgetPlaceTrace::AnswerAsk(this);
    return CBackdrop::RouteHeartbeat();
}

void CDVXBackdrop::RefreshPointer() { cursorManager.UpdateCursor(GetRollover(), nullptr, 1); }

eResult CDVXBackdrop::SetSize(i32 width, i32 height, u32 redraw)
{
    CWidget* area = canvasWidget ? canvasWidget->GetParent() : nullptr;
    CIntPoint oldSize(GetWidth(), GetHeight());
    CIntPoint before;
    if (area) {
        CIntPoint pan;
        QueryApp(kViewPanMessage, this, i64(reinterpret_cast<intptr_t>(&pan)));
        before = CentreOffset(area->rect) - pan;
    }
    eResult result = CBackdrop::SetSize(std::max(width, kSmallestSide), std::max(height, kSmallestSide), 0);
    if (result != eSuccess)
        return result;
    if (area) {
        CIntPoint pan = CentreOffset(area->rect) - before;
        SendToApp(kViewPanMessage, this, i64(reinterpret_cast<intptr_t>(&pan)));
    }
    // The docked panes scale their places by the new size over the old.
    SendToDockedPanes(kBackdropResizedMessage, i64(reinterpret_cast<intptr_t>(&oldSize)));
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CDVXBackdrop::ToggleWindowSize()
{
    CWindowBase* owner = GetWindow();
    if (!owner)
        return eSuccess;
    CFloatPoint keep(-1.0f, -1.0f);
    if (!owner->fillsScreen) {
        CFloatPoint size = keep;
        owner->SetWindowRect(kFitMaximised, size, keep, 1);
        return eSuccess;
    }
    CFloatPoint size { f32(kDefaultWidth), f32(kDefaultHeight) };
    if (GetWidth() <= kDefaultWidth) {
        size.x = f32(std::max(RoundFloatToInt(0.9f * f32(GetWidth())), kSmallestRestoredWidth));
        size.y = f32(std::max(RoundFloatToInt(0.9f * f32(GetHeight())), kSmallestRestoredHeight));
    }
    owner->SetWindowRect(kFitSized, size, keep, 1);
    return eSuccess;
}

void CDVXBackdrop::FitMainWindow(u32 maximised)
{
    CWindowBase* owner = GetWindow();
    if (!owner)
        return;
    CFloatPoint keep(-1.0f, -1.0f);
    CFloatPoint size = maximised ? keep : CFloatPoint(f32(kDefaultWidth), f32(kDefaultHeight));
    owner->SetWindowRect(maximised ? kFitMaximised : kFitSized, size, keep, 1);
}
