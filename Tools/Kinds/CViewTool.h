#pragma once

#include "Tools/Base/CToolBase.h"

// The tools that do not paint: the canvas runs its own loops for them and
// never gives them a stroke. They exist to be chosen, listed and saved.
class CViewTool : public CToolBase {
public:
    explicit CViewTool(i32 id) { toolID = id; }

    void RebuildTip() override { }
    f32 GetMinSize() override { return 1.0f; }
    f32 GetMaxSize() override { return 1.0f; }
    f32 GetSpacing(f32) override { return 1.0f; }
    void PaintCell(CPaintCell*, i32, const CFloatPoint*, f32, i32) override { }
};

// Pans, rotates or zooms the view.
class CMoveTool final : public CViewTool {
public:
    CMoveTool()
        : CViewTool(kToolMove)
    {
    }
};

class CRotateTool final : public CViewTool {
public:
    CRotateTool()
        : CViewTool(kToolRotate)
    {
    }
};

class CZoomTool final : public CViewTool {
public:
    CZoomTool()
        : CViewTool(kToolZoom)
    {
    }
};
