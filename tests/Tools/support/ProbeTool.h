#pragma once

#include <functional>
#include <vector>

#include "Tools/Base/CToolBase.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"

// A paint tool for tests: a linear size curve and spacing the test sets, a
// flat tip, and a PaintCell that stores the edge coverage it is given in the
// cell's thickness (keeping the largest) and counts the cell, so a test can
// read what each dab covered from the real cell map.
class ProbeTool : public CToolBase {
public:
    struct Dab {
        i32 kind;
        CFloatPoint position;
        f32 pressure;
    };
    struct CellCall {
        i32 grain;
        CFloatPoint uv;
        f32 headWidth;
        i32 edge;
    };

    explicit ProbeTool(i32 id = kToolPencil)
    {
        toolID = id;
        RebuildTip();
    }

    void RebuildTip() override
    {
        ++rebuilds;
        for (i32 i = 0; i < kHeadEntries; ++i)
            tip[i] = { 1.0f, 0.5f };
    }
    f32 GetMinSize() override { return minSize; }
    // With pressureSized the dab grows with pressure from the minimum to
    // the maximum instead of following the size setting.
    f32 GetDabSize(f32 pressure) override
    {
        return pressureSized ? minSize + (maxSize - minSize) * pressure : CToolBase::GetDabSize(pressure);
    }
    f32 GetMaxSize() override { return maxSize; }
    f32 GetSpacing(f32 dabSize) override { return spacing > 0.0f ? spacing : dabSize * spacingFraction; }
    u32 PaintsWhenStill() override { return still; }
    u32 PicksUpPaint() override { return picks; }

    u32 MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index) override
    {
        picked ? ++pickedCells : ++pickedNulls;
        (void)entry;
        lastPickedIndex = index;
        return 0;
    }

    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edge) override
    {
        CPaintCell c = *cell;
        if (edge > c.thickness)
            c.thickness = u16(edge);
        c.colour = 0xFF000000u | (c.colour + 1);
        *cell = c;
        if (recordCells)
            cellCalls.push_back({ grain, *uv, headWidth, edge });
        ++paintedCells;
        if (onPaint)
            onPaint();
    }

    u32 FillDabQuad(CDabTarget* target, i32 crossing, const CFloatPoint* crossPoint) override
    {
        crossings.push_back(crossing);
        return CToolBase::FillDabQuad(target, crossing, crossPoint);
    }

    u32 PaintFirstDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override
    {
        Record(kDabFirst);
        return CToolBase::PaintFirstDab(canvas, target, dirty);
    }
    u32 PaintNextDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override
    {
        Record(kDabOrdinary);
        return CToolBase::PaintNextDab(canvas, target, dirty);
    }
    u32 PaintLastDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty) override
    {
        Record(kDabLast);
        return CToolBase::PaintLastDab(canvas, target, dirty);
    }

    using CToolBase::GrainAt;

    void Record(i32 kind)
    {
        dabs.push_back({ kind, currentHead.sample.Position(), currentHead.sample.point.pressure });
        if (onDab)
            onDab();
    }

    f32 minSize { 2.0f };
    f32 maxSize { 20.0f };
    f32 spacing { 0.0f };
    f32 spacingFraction { 0.25f };
    u32 still { 0 };
    u32 picks { 0 };
    bool recordCells { false };
    bool pressureSized { false };
    int rebuilds { 0 };
    int pickedCells { 0 };
    int pickedNulls { 0 };
    i32 lastPickedIndex { -1 };
    long paintedCells { 0 };
    std::vector<i32> crossings;
    std::vector<Dab> dabs;
    std::vector<CellCall> cellCalls;
    std::function<void()> onPaint;
    std::function<void()> onDab;
};
