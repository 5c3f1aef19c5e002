#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "Vorlik/Widgets/vCWindowServices.h"

namespace {

// The sample a pointer event leaves in the application's pointer state: a
// pen's is window-local with its pressure and tilt, a mouse's is on the
// screen and carries no pen data.
void StoreSample(const vPointerSample& pointer)
{
    vCAppServices* app = GetAppServices();
    CTabletState* state = app ? app->GetTabletState() : nullptr;
    if (!state)
        return;
    if (pointer.hasPen) {
        StoreTabletSample(state, MakePenSample(pointer.localX, pointer.localY, pointer.pressure, pointer.tiltX,
            pointer.tiltY));
        SetEraserInProximity(pointer.eraser ? 1 : 0);
    } else {
        StoreTabletSample(state, MakeMouseSample(pointer.screenX, pointer.screenY));
    }
}

CIntPoint LocalPoint(const vPointerSample& pointer)
{
    return CIntPoint(RoundFloatToInt(f32(pointer.localX)), RoundFloatToInt(f32(pointer.localY)));
}

}

void CMacWindow::OnPointer(const vInputEvent& event)
{
    StoreSample(event.pointer);
    CIntPoint at = LocalPoint(event.pointer);
    bool down = event.kind == eInputKind::kButtonDown;
    switch (event.kind) {
    case eInputKind::kMotion:
        OnMouseMove(at);
        return;
    case eInputKind::kButtonDown:
    case eInputKind::kButtonUp:
        if (event.button == kButtonLeft)
            down ? OnLButtonDown(at) : OnLButtonUp(at);
        else if (event.button == kButtonRight)
            down ? OnRButtonDown(at) : OnRButtonUp(at);
        else
            down ? OnMButtonDown(at) : OnMButtonUp(at);
        return;
    default:
        return;
    }
}

void CMacWindow::OnInput(const vInputEvent& event)
{
    if (IsDisposePending())
        return;
    CBusy busy(this);
    switch (event.kind) {
    case eInputKind::kButtonDown:
    case eInputKind::kButtonUp:
    case eInputKind::kMotion:
        OnPointer(event);
        break;
    case eInputKind::kWheel:
        OnMouseWheel(CIntPoint(event.wheelX, event.wheelY), LocalPoint(event.pointer));
        break;
    case eInputKind::kKeyDown:
        if (event.keyCode != 0)
            OnKeyDown(event.keyCode);
        break;
    case eInputKind::kKeyUp:
        if (event.keyCode != 0)
            OnKeyUp(event.keyCode);
        break;
    case eInputKind::kProximity:
        SetEraserInProximity(event.eraserNear ? 1 : 0);
        break;
    case eInputKind::kClose:
        if (vCAppServices* app = GetAppServices()) {
            app->OnQuitCommand();
            app->Quit();
        }
        break;
    case eInputKind::kResize:
        OnHostResized(event.width, event.height);
        break;
    case eInputKind::kFocusOut:
    case eInputKind::kMenuCommand:
        break;
    }
}

// The content is given its size before the host window has grown to it:
// the root laid itself out and drew at once, but only what the host's old
// surface held could be shown. When the host reaches that size the root
// has nothing left to do, and the rest of its picture is shown now.
void CMacWindow::OnHostResized(i32 w, i32 h)
{
    bool laidOut = root && root->GetWidth() == w && root->GetHeight() == h;
    contentWidth = w;
    contentHeight = h;
    OnResize(w, h);
    if (laidOut && root->IsReady())
        ShowRect(root->offscreen, CIntRect(0, 0, w, h));
}

void CMacWindow::OnDropFiles(const std::vector<std::string>& paths)
{
    if (IsDisposePending())
        return;
    CBusy busy(this);
    vCWindowServices* services = GetWindowServices();
    if (!services)
        return;
    vCArray<vCString> list;
    for (const std::string& path : paths) {
        vCString text;
        // The file system's bytes, UTF-8 or not; a path that finds no memory
        // is left out, the others still open.
        if (KernelBytesToText(path.c_str(), u64(path.size()), text) == eSuccess)
            list.Add(text);
    }
    if (services->OpenDocuments(list) != eSuccess)
        ReportError(eBadParameter, "Vorlik drag & drop handler failed");
}
