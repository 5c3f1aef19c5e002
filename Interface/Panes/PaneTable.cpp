#include "Interface/Panes/PaneTable.h"

#include "Interface/CDVXBackdrop.h"
#include "Interface/Panes/CNumericEntry.h"
#include "Interface/Panes/CSavePrompt.h"
#include "Interface/Panes/CStringPrompt.h"
#include "Interface/Panes/CVL2Pane.h"

namespace {

// A row per pane, in creation order, as the panes are written.
const CPaneRow kPaneRows[] = {
    { MakePane<CSavePrompt>, KeepPane<&CDVXBackdrop::savePrompt>, 0, kNotListening },
    { MakePane<CStringPrompt>, KeepPane<&CDVXBackdrop::stringPrompt>, 0, kNotListening },
    { MakePane<CNumericEntry>, KeepPane<&CDVXBackdrop::numericEntry>, 0, kNotListening },
};

}

std::span<const CPaneRow> ProductPaneRows() { return kPaneRows; }
