// The relight's heights: a layer's cell heights and paper grain for one row,
// into the three-row ring the lighting reads.
#include "Document/Render/CVL3Renderer.h"

#include "Document/Render/CCellRunReader.h"
#include "Document/Render/CVL3RenderPass.h"
#include "Document/Render/HeightRow.h"
#include "Vorlik/Imaging/Images/CImage8.h"

void CVL3Renderer::BuildHeights(const CRenderPass& pass, const CLayerSetup& s, i32 row) const
{
    i32 slot = (row % 3) * pass.width;
    i32* h = pass.heights + slot;
    i32* gr = pass.grain + slot;
    i32 x0 = pass.heightX0, x1 = pass.heightX1;
    if (s.pa > 0 && s.paperPixels) {
        i64 vpos = (i64(row) * s.grainStep) % (i64(s.paperHeight) << 16);
        i32 r0 = i32(vpos >> 16);
        i32 r1 = r0 + 1 == s.paperHeight ? 0 : r0 + 1;
        CGrainRow grain { s.paperPixels + i64(r0) * s.paperRowBytes, s.paperPixels + i64(r1) * s.paperRowBytes,
            s.paperWidth, i32(vpos >> 8) & 255, s.grainStep, s.depth, s.heightWeight };
        GrainRow(grain, gr, x0, x1, shadePath);
    }
    // The height below is kept in keep/256 parts, in 64 bits: a thick cell's
    // height times 256 passes 2^31. keep = 256 (no paper) leaves it as it is.
    CCellRunReader cells(s.cells);
    cells.MoveTo(x0, row);
    i32 x = x0;
    while (x <= x1) {
        i32 n = 0;
        const CPaintCell* cell = cells.NextRun(x1 - x + 1, &n);
        i32* run = h + x;
        x += n;
        if (!cell) {
            KeepHeightRow(run, n, s.keep, shadePath);
            continue;
        }
        // The cells of the next row, in the same tile, are read by the next
        // row's heights; asking for them now hides their fetch. Below a
        // tile's last row the address is outside it, which a prefetch may
        // name: it never faults and reads nothing into the program.
        uintptr_t below = reinterpret_cast<uintptr_t>(cell) + CPaintCellMap::kTileRowBytes;
        for (i32 i = 0; i < n * CPaintCellMap::kCellBytes; i += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(below + uintptr_t(i)));
        CellHeightRow(cell, n, run, s.pa, u32(s.op), s.keep, shadePath);
    }
}
