#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "Document/Cells/CPaintCellNav.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/ToolRegistry.h"

// What the dab benchmarks share: a quad as long as the head is wide, and the
// plain navigator walk over as many cells that they are measured against.

// The tool the benchmark's first argument names, at the size its second
// gives in hundredths; none, and the run marked skipped, when there is no
// such tool.
inline std::unique_ptr<CToolBase> ToolFromArgs(benchmark::State& state)
{
    RegisterTools();
    std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(i32(state.range(0)))));
    if (!tool) {
        state.SkipWithError("no such tool");
        return nullptr;
    }
    tool->SetSize(f32(state.range(1)) / 100.0f);
    return tool;
}

// Both heads at (c, c) at full pressure, moving along x.
inline void AimHeads(CToolBase& tool, f32 c)
{
    for (CHeadState* h : { &tool.previousHead, &tool.currentHead }) {
        h->sample = CStrokeSample(c, c, 1.0f, 1.0f, 0.0f, 1);
        h->direction = { 1.0f, 0.0f };
        h->perpendicular = { 0.0f, 1.0f };
    }
}

// The head's ends for one dab: a head × head square centred on (c, c).
inline void SetSquareQuad(CToolBase& tool, f32 c, f32 head)
{
    tool.previousHead.end0 = { c - head / 2, c - head / 2 };
    tool.previousHead.end1 = { c - head / 2, c + head / 2 };
    tool.currentHead.end0 = { c + head / 2, c - head / 2 };
    tool.currentHead.end1 = { c + head / 2, c + head / 2 };
}

// The side × side cells from (start, start) walked with NextCell, each
// written once: the reference a dab's ns_per_cell is held to.
inline void WalkSquare(CPaintCellNav& cells, i32 start, i32 side)
{
    for (i32 y = start; y < start + side; ++y) {
        cells.MoveTo(start, y);
        for (i32 x = 0; x < side; ++x) {
            CPaintCell* cell = cells.NextCell(false);
            CPaintCell c = *cell;
            c.thickness = u16(x);
            *cell = c;
        }
    }
    benchmark::ClobberMemory();
}

// Time per cell when each iteration goes over `cells` cells.
inline benchmark::Counter PerCell(f64 cells)
{
    return benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
