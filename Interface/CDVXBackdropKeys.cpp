#include "Interface/CDVXBackdrop.h"

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/vCAppServices.h"

namespace {

constexpr u32 kZoomTool = 4912;
// Ctrl+Q.
constexpr i32 kQuitKey = 17;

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

// A key may change what shows under the pointer (the pointer mode, the
// tool), so the pointer is chosen again once the key is done. The quit key
// is the exception: the root may be gone by the time it returns.
eResult CDVXBackdrop::OnKeyDown(vHandled* handled, i32 key)
{
    eResult result = RunShortcut(handled, key);
    if (key != kQuitKey)
        RefreshPointer();
    return result;
}

// With Ctrl held a letter arrives as its control character (Ctrl+Z is
// 26), so each command's row lists the control character beside the two
// letters. A key the table does not take is left to the window layer.
eResult CDVXBackdrop::RunShortcut(vHandled* handled, i32 key)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(this);
    switch (key) {
    case 15:
    case 'O':
    case 'o':
        return CommandDown() ? OpenPainting(static_cast<const vCFPath*>(nullptr), 0) : eSuccess;
    case 'C':
    case 'c':
        cursorManager.SetPointerMode(cursorManager.pointerMode == 0 ? 1 : 0);
        return eSuccess;
    case kQuitKey:
        QuitApplication();
        return eSuccess;
    case 19:
    case 'S':
    case 's':
        return SavePainting(0, nullptr);
    case 21:
    case 'U':
    case 'u':
        if (CommandDown())
            CheckForUpdates();
        return eSuccess;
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
