#pragma once

#include "Vorlik/Core/eResult.h"

class CDVXBackdrop;

// The tool controls and the swatch pane share the window's right edge, the
// tool controls above. The swatch pane keeps below the tool controls'
// bottom, as it keeps above the colour picker; where the room between the
// two is too short for it, the tool controls give way upwards, down to the
// window's top, and where even that leaves the swatches too little room,
// they lay their slots out in shorter columns, down to a single row, which
// the tool controls always leave them. Tool controls standing where the
// preferences put them keep their place while the swatches find room
// below in shorter columns. Each of the two panes calls this after it
// moved or changed its size; nothing moves while either is hidden or they
// already keep apart.
eResult KeepSwatchesBelowToolControls(CDVXBackdrop& backdrop, u32 redraw);
