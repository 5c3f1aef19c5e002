/*
 * Keeps one maker pointer for the whole program and sends every tool request through it, marking
 * each new tool dirty before handing it over.
 */
#include "Document/Canvas/ToolFactory.h"

#include "Document/Canvas/vCToolServices.h"

namespace {
ToolMaker installedMaker = nullptr;
}

void SetToolMaker(ToolMaker maker) { installedMaker = maker; }

ToolMaker GetToolMaker() { return installedMaker; }

vCToolServices* CreateTool(i32 toolID)
{
    if (!installedMaker)
        return nullptr;
    vCToolServices* tool = installedMaker(toolID);
    if (tool)
        tool->MarkDirty();
    return tool;
}
