#include "Interface/CDVXBackdrop.h"

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/vCAppServices.h"

namespace {

constexpr u32 kZoomTool = 4912;

bool CommandDown()
{
    vCAppServices* app = GetAppServices();
    return app && app->IsCommandDown();
}

bool ShiftDown()
{
    vCAppServices* app = GetAppServices();
    return app && app->IsShiftDown();
}

void QuitApplication()
{
    if (vCAppServices* app = GetAppServices())
        app->Quit();
}

}

// With Ctrl held a letter arrives as its control character (Ctrl+Z is
// 26), so each command's row lists the control character beside the two
// letters. A key the table does not take is left to the window layer.
eResult CDVXBackdrop::OnKeyDown(vHandled* handled, i32 key)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(this);
    switch (key) {
    case 15:
    case 'O':
    case 'o':
        return CommandDown() ? OpenPainting(static_cast<const vCFPath*>(nullptr), 0) : eSuccess;
    case 17:
        QuitApplication();
        return eSuccess;
    case 19:
    case 'S':
    case 's':
        return SavePainting(0, nullptr);
    case 25:
    case 'Y':
    case 'y':
        SendToController(kRedoMessage, 0);
        return eSuccess;
    case 26:
    case 'Z':
    case 'z':
        return UndoKey();
    default:
        if (handled)
            *handled = 0;
        return eSuccess;
    }
}

// Z alone picks the zoom tool; with the command key it undoes, and with
// shift as well it redoes.
eResult CDVXBackdrop::UndoKey()
{
    if (!CommandDown())
        SelectTool(kZoomTool);
    else
        SendToController(ShiftDown() ? kRedoMessage : kUndoMessage, 0);
    return eSuccess;
}
