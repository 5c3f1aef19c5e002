/*
 * Shows a modal pane over the whole window and takes it away again in a single step. CoverWindow
 * should run before ShowItself, while the offscreen picture still holds what the pane will hide.
 * HideItself undoes both: modal stack, focus, visibility and size.
 */
#include "Interface/Panes/Base/CVL2FullWindowPane.h"

#include "Interface/CDVXBackdrop.h"
#include "Interface/Panes/Base/BlurredWindow.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

bool IsOnStack(const CBackdrop& backdrop, const CWidget* widget)
{
    for (const CWidget* entry : backdrop.modalStack) {
        if (entry == widget)
            return true;
    }
    return false;
}

}

CVL2FullWindowPane::CVL2FullWindowPane()
{
    kind = kImWidgetType;
    modal = 1;
}

eResult CVL2FullWindowPane::CoverWindow()
{
    // Root and parent are checked here only; ShowItself and HideItself use the root unchecked, so
    // it must exist by then.
    CWidget* parent = root ? root->GetParent() : nullptr;
    if (!parent || root->GetWidgetType() != kImWidgetType)
        return eBadParameter;
    auto* surface = static_cast<CImWidget*>(root);
    if (eResult result = surface->SetSize(parent->GetWidth(), parent->GetHeight(), 0); result != eSuccess)
        return result;
    CDVXBackdrop* backdrop = Backdrop();
    CImage* picture = surface->GetImage();
    // A pooled picture is not drawn into, and a failed blur is ignored on purpose.
    if (backdrop && picture && !picture->pooled)
        DrawBlurredWindow(picture, &backdrop->offscreen);
    // Opaque either way (the window's copy, or the root's opaque fill), so
    // nothing under it needs drawing while it is up.
    surface->SetOpaqueBlit(1);
    return eSuccess;
}

eResult CVL2FullWindowPane::ShowItself(u32 redraw, CWidget* focus)
{
    root->BringToFront(0);
    root->SetVisible(1, 0);
    root->RequestFocus(0);
    if (CDVXBackdrop* backdrop = Backdrop())
        backdrop->PushModalWidget(root);
    if (focus)
        focus->RequestFocus(0);
    if (redraw)
        root->Blit();
    return eHandled;
}

// What was pushed over the root (a press still held, a picker left up) goes
// with it.
eResult CVL2FullWindowPane::HideItself(u32 redraw)
{
    CDVXBackdrop* backdrop = Backdrop();
    // The test keeps the loop from emptying the stack when the root is not on it. With A, root, B
    // stacked, B and root are popped and A stays.
    if (backdrop && IsOnStack(*backdrop, root)) {
        while (CWidget* top = backdrop->GetModalTop()) {
            backdrop->PopModalWidget();
            if (top == root)
                break;
        }
    }
    if (backdrop)
        backdrop->RequestFocus(0);
    root->SetVisible(0, 0);
    if (root->GetWidgetType() == kImWidgetType)
        static_cast<CImWidget*>(root)->SetSize(1, 1, 0);
    else
        root->SetSize(1, 1, 0);
    if (redraw)
        root->Blit();
    return eHandled;
}
