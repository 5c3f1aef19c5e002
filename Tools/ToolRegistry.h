#pragma once

#include "Vorlik/Core/Types.h"

class vCToolServices;

// Makes the tool of an id the tool library knows, or null.
vCToolServices* MakeTool(i32 toolID);

// Builds the shared falloff table and installs MakeTool as the document's
// tool maker. The tool kinds still to come add their rows to MakeTool.
void RegisterTools();
