/*
 * Holds the maker of the update pane; with null installed, MakeUpdatePane answers null.
 */
#include "Interface/UpdatePaneMaker.h"

namespace {
UpdatePaneMaker installedMaker = nullptr;
}

void SetUpdatePaneMaker(UpdatePaneMaker maker) { installedMaker = maker; }

UpdatePaneMaker GetUpdatePaneMaker() { return installedMaker; }

CVL2Pane* MakeUpdatePane() { return installedMaker ? installedMaker() : nullptr; }
