/*
 * Keeps one cursor updater and one backbone pointer for the tools; both start as null, and setting
 * either replaces the one before.
 */
#include "Tools/Base/ToolHooks.h"

namespace {
ToolCursorUpdater installedUpdater = nullptr;
vCBackboneServices* installedBackbone = nullptr;
}

void SetToolCursorUpdater(ToolCursorUpdater updater) { installedUpdater = updater; }

ToolCursorUpdater GetToolCursorUpdater() { return installedUpdater; }

void SetToolBackbone(vCBackboneServices* backbone) { installedBackbone = backbone; }

vCBackboneServices* GetToolBackbone() { return installedBackbone; }
