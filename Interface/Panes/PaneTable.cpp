#include "Interface/Panes/PaneTable.h"

#include <array>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Panes/CVL2Pane.h"

namespace {

// A row per pane, in creation order, as the panes are written.
constexpr std::array<CPaneRow, 0> kPaneRows {};

}

std::span<const CPaneRow> ProductPaneRows() { return kPaneRows; }
