#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class vCCmdTarget;

// The swatch pane's load and save of a swatch file: the file dialog on the
// user's swatch folder (made when missing, under the user's data folder),
// then the swatch messages to `target` (the application target, which
// passes them to the controller). A save is written whole to memory first
// and replaces the chosen file only once complete, so a failed save leaves
// the old file. A cancelled dialog answers 0; any other failure is reported
// with the load or save detail text and answered 0 too, as the pane wants.
// Saving with no swatches does nothing. 24 when the folder cannot be made
// (reported too, naming it). Every report names the file and, where the
// system gave one, its reason.
eResult SwatchFileDialog(vCCmdTarget* target, u32 load);
