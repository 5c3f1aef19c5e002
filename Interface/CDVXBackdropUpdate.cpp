#include "Interface/CDVXBackdrop.h"

#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Interface/UpdatePaneMaker.h"

namespace {

constexpr u32 kUpdatePaneFailedText = 3000000265u;

// Modal, made on first use: it docks nowhere and hears the root's
// messages, which bring it the outcome of its check.
const CPaneRow kUpdatePaneRow { nullptr, KeepPane<&CDVXBackdrop::update>, 0, kListenerUpdate };

}

eResult CDVXBackdrop::CreateUpdatePane()
{
    if (update)
        return eSuccess;
    CVL2Pane* pane = MakeUpdatePane();
    if (!pane) {
        ShowInterfaceError(eCreateFailed, kUpdatePaneFailedText);
        return eSuccess;
    }
    // A pane whose tree cannot be built is deleted and the field cleared.
    if (AddPane(pane, kUpdatePaneRow) != eSuccess) {
        ShowInterfaceError(eCreateFailed, kUpdatePaneFailedText);
        return eCreateFailed;
    }
    return eSuccess;
}

eResult CDVXBackdrop::CheckForUpdates()
{
    if (!update)
        CreateUpdatePane();
    if (!update)
        return eSuccess;
    if (update->Show(1, 1, 0) != eSuccess)
        ShowInterfaceError(eCreateFailed, kUpdatePaneFailedText);
    return eSuccess;
}
