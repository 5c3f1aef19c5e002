/*
 * Replaces a preview canvas with a new one of the given size, started by sending it the
 * new-painting message directly.
 */
#include "Interface/Panes/Paper/PreviewCanvas.h"

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/CProxyCanvas.h"
#include "Interface/InterfaceMessages.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/Core/vCString.h"

eResult RemakePreviewCanvas(CProxyCanvas*& canvas, i32 width, i32 height, vCCmdTarget* sender)
{
    delete canvas;
    canvas = new CProxyCanvas;
    if (!canvas)
        return eCreateFailed;
    canvas->SetProxy(2);
    canvas->SetBackbone(GetToolBackbone());
    // On a failure here the new canvas stays in the caller's pointer, and the next call or the
    // owner deletes it.
    if (eResult result = canvas->Init(); result != eSuccess)
        return result;
    CProjectInfo info(width, height, vCString(), vCString(), nullptr);
    return eResult(canvas->HandleMessage(kNewPaintingMessage, sender, i64(reinterpret_cast<intptr_t>(&info)), 1));
}
