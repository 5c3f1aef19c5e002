#pragma once

#include "Tools/Base/CGrainRow.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/Types.h"

class CPaintCellNav;
class CToolBase;

// One row of a dab quad as the scan conversion leaves it: the cells from
// left to right − 1, the edge ramps, the running (u, v) before the first
// cell and its step, and the paper position of the first cell.
struct CDabRow {
    i32 y { 0 };
    i32 left { 0 };
    i32 right { 0 };
    i32 innerLeft { 0 };
    i32 innerRight { 0 };
    f32 minX { 0.0f };
    f32 maxX { 0.0f };
    f32 leftScale { 1.0f };
    f32 rightScale { 1.0f };
    f32 u { 0.0f };
    f32 v { 0.0f };
    f32 du { 0.0f };
    f32 dv { 0.0f };
    i64 gx { 0 };
    CGrainRow grain;

    i32 EdgeAt(i32 x) const;
};

// Makes a dab's cell calls row after row, the same calls in the same order
// as a walk that steps (u, v) and the paper once per fetched cell, works out
// the width and grain and calls the tool.
//
// A cell call keeps no float in a register, so a running (u, v) stepped
// beside the calls goes through memory once per cell and each addition
// waits on the last. Here the (u, v) of several rows are stepped together,
// a row per lane, ahead of their calls (the same additions, in the same
// order within a row), and the width and clamping are worked out with them;
// the calls then read them. The cells go a tile stretch at a time.
class CDabRowPainter {
public:
    static constexpr i32 kLanes = 4;
    static constexpr i32 kLaneCells = 512;
    static constexpr i32 kChunk = 256;
    // Rows this short, with no rows waiting, are painted as they come.
    static constexpr i32 kShortRow = 4;

    CDabRowPainter(CToolBase* tool, CPaintCellNav* cells, const CFloatPoint& back, const CFloatPoint& spread,
        bool hasGrain, i64 grainStep, i64 grainWidth);
    CDabRowPainter(const CDabRowPainter&) = delete;
    CDabRowPainter& operator=(const CDabRowPainter&) = delete;

    // Rows must come in painting order; a row may be painted later, but
    // always before any row added after it.
    void Add(const CDabRow& row);
    // Paints the rows still waiting.
    void Finish();

private:
    void LayLanes(i32 cells);
    void PaintLane(i32 lane);
    void PaintLong(CDabRow row);
    void PaintShort(const CDabRow& row);
    void LayGrain(const CDabRow& row, i32 count);
    // The cells of a row from its navigator: calls with entry 0 onward for
    // fetched cells, at most `limit` entries, the entries kStride apart;
    // answers how many it used and moves *x past the cells it went over.
    template <i32 kStride>
    i32 PaintCells(const CDabRow& row, i32* x, i32 limit, const CFloatPoint* uv, const f32* width);
    template <i32 kStride, bool kRamp>
    void PaintStretch(
        const CDabRow& row, u8* cell, i32 x, i32 count, const i32* grain, const CFloatPoint* uv, const f32* width);

    CToolBase* m_tool;
    CPaintCellNav* m_cells;
    CFloatPoint m_back;
    CFloatPoint m_spread;
    bool m_hasGrain;
    i64 m_step;
    i64 m_grainWidth;
    i32 m_waiting { 0 };
    // Rows and laid-out values, written before they are read: left without
    // initialisation, which would cost a small dab more than its cells.
    union {
        CDabRow m_rows[kLanes];
    };
    // The laid-out arrays start on cache lines: where the frame happened to
    // put them, a lane's stores could straddle two lines.
    union {
        alignas(64) CFloatPoint m_uv[kLaneCells * kLanes];
    };
    alignas(64) f32 m_width[kLaneCells * kLanes];
    alignas(64) f32 m_rawU[kChunk];
    alignas(64) f32 m_rawV[kChunk];
    // Room for a last group of eight grains past the longest row.
    static constexpr i32 kGrainRoom = kLaneCells + 8;
    alignas(64) i32 m_grains[kGrainRoom];
};
