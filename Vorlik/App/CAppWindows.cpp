#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CMacWindow.h"

namespace {

// The title a window takes when the caller names none: its root's name.
vCString TitleFor(const CBackdrop* root, const char* title)
{
    if (title)
        return vCString(title);
    return root ? root->name : vCString();
}

// A root the caller gave goes back to the caller; one the window made for
// itself goes with it.
void Detach(CAppWindow* window, CBackdrop* root)
{
    if (root)
        window->SetRootWidget(nullptr, 0);
    else
        window->ReleaseRootWidget();
}

}

CAppWindow* CAppBase::NewWindow() { return new CAppWindow; }

// A window made with its input handled tells of its host before it is
// placed (CMacWindow::MakeWindowWithHandler).
void CAppBase::OnHostMade(CMacWindow& window)
{
    if (&window == GetMainWindow())
        OnMainWindowMade(&window);
}

eResult CAppBase::CreateWindow(CBackdrop* root, u32 attributes, i32 width, i32 height, const char* title,
    u32 windowed)
{
    CAppWindow* window = NewWindow();
    if (!window)
        return eOutOfMemory;
    CWindowBase::SetMainWindow(window);
    if (width == 0 && height == 0 && root) {
        width = i32(root->axisX.size);
        height = i32(root->axisY.size);
    }
    if (!windowed)
        window->fullScreen = 1;
    window->SetRootWidget(root, 1);
    u32 made = window->MakeWindow(width, height, TitleFor(root, title), attributes);
    if (made)
        OnMainWindowMade(window);
    return FinishWindow(window, root, made);
}

eResult CAppBase::CreateMainWindow(CBackdrop* root, u32 attributes, u32 windowClass, const CFloatPoint& size,
    const CFloatPoint& position, const char* title, u32 windowed)
{
    CAppWindow* window = NewWindow();
    if (!window)
        return eOutOfMemory;
    CWindowBase::SetMainWindow(window);
    if (!windowed)
        window->fullScreen = 1;
    window->SetRootWidget(root, 1);
    u32 made = window->MakeWindowWithHandler(windowClass, size, position, TitleFor(root, title), attributes);
    return FinishWindow(window, root, made);
}

// The root is detached again on every failure; the window object stays for
// the caller to dispose.
eResult CAppBase::FinishWindow(CAppWindow* window, CBackdrop* root, u32 made)
{
    if (!made) {
        Detach(window, root);
        return eResult(1);
    }
    CBackdrop* shown = window->GetRootWidget();
    eResult result = shown ? shown->OnWindowReady() : eSuccess;
    if (result == eSuccess) {
        if (shown)
            shown->EnableBlit();
        result = window->SetVisible(1);
        if (result == eSuccess)
            return eSuccess;
    }
    Detach(window, root);
    return result;
}
