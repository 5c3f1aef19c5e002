#pragma once

#include "Vorlik/Core/Types.h"

class vCToolServices;

// The tool library makes the tools; the document only asks for them by id.
// The tool library installs its maker at start-up (RegisterTools).
using ToolMaker = vCToolServices* (*)(i32 toolID);

void SetToolMaker(ToolMaker maker);
ToolMaker GetToolMaker();

// A new tool of that id with its tip built and its dirty flag set; null
// without a maker, for an id the maker does not know, or when memory runs
// out. The caller owns the tool.
vCToolServices* CreateTool(i32 toolID);
