/*
 * Ties tool ids to the classes that implement them through one constant table, which the lookup
 * scans from the top until an id matches. Registration hands that lookup to the document code as a
 * function pointer.
 */
#include "Tools/ToolRegistry.h"

#include "Document/Canvas/ToolFactory.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Kinds/CSampleTool.h"
#include "Tools/Kinds/CViewTool.h"
#include "Tools/Paint/CChalkNew.h"
#include "Tools/Paint/CCrayonNew.h"
#include "Tools/Paint/CPaletteKnifeNew.h"
#include "Tools/Paint/CPenNew.h"
#include "Tools/Paint/CSmudgeNew.h"
#include "Tools/Paint/CEraserNew.h"
#include "Tools/Paint/COilPaintNew.h"
#include "Tools/Paint/CPencilNew.h"
#include "Tools/Paint/CAirBrushNew.h"
#include "Tools/Paint/CGlitterGun.h"
#include "Tools/Paint/CPaintRoller.h"
#include "Tools/Paint/CTubeNew.h"

namespace {
// Gives each tool class a plain function of the same signature, so its address fits a table row; T
// needs a default constructor and must convert to vCToolServices*.
template <typename T>
vCToolServices* Make()
{
    return new T;
}

const struct {
    i32 id;
    vCToolServices* (*make)();
} kToolRows[] = {
    { kToolOil, Make<COilPaintNew> },
    { kToolPencil, Make<CPencilNew> },
    { kToolCrayon, Make<CCrayonNew> },
    { kToolChalk, Make<CChalkNew> },
    { kToolPen, Make<CPenNew> },
    { kToolPaletteKnife, Make<CPaletteKnifeNew> },
    { kToolSmudge, Make<CSmudgeNew> },
    { kToolEraser, Make<CEraserNew> },
    { kToolSampler, Make<CSampleTool> },
    { kToolMove, Make<CMoveTool> },
    { kToolRotate, Make<CRotateTool> },
    { kToolZoom, Make<CZoomTool> },
    // Wet media and effects.
    { kToolTube, Make<CTubeNew> },
    { kToolRoller, Make<CPaintRoller> },
    { kToolGlitter, Make<CGlitterGun> },
    { kToolAirbrush, Make<CAirBrushNew> },
};
}

vCToolServices* MakeTool(i32 toolID)
{
    // The first matching row wins, so a second row with the same id would never be reached.
    for (const auto& row : kToolRows)
        if (row.id == toolID)
            return row.make();
    return nullptr;
}

void RegisterTools()
{
    // The table comes first, so it is ready before the installed maker can be asked for a tool.
    CToolBase::BuildFalloffTable();
    SetToolMaker(MakeTool);
}
