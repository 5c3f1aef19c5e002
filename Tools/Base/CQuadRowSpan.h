#pragma once

#include <algorithm>
#include <cmath>

#include "Tools/Base/CDabRowPainter.h"
#include "Tools/Base/CQuadFrame.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/MathUtils.h"

// One row of a dab quad from its crossings with the quad's edges, gathered
// from the left and the right as they are found, and the row of cells they
// make: worked out the one way for every painter of a quad, so the small
// quads, the row painter and the per-cell reference paint the same cells.
// Inline throughout: it runs once a row of every dab.
struct CQuadRowSpan {
    f32 minX { 100000.0f };
    f32 maxX { -100000.0f };
    f32 innerLeft { 100000.0f };
    f32 innerRight { -100000.0f };
    f32 leftScale { 1.0f };
    f32 rightScale { 1.0f };
    bool leftSide { false };
    bool rightSide { false };
    i32 count { 0 };
    CFloatPoint leftUV;
    CFloatPoint rightUV;

    // The back and front lines' crossings with row fy: lanes 1 and 0 of the
    // four-lane row crossing.
    [[gnu::always_inline]] void AddEnds(const CQuadFrame& f, f32 fy, const f32* crossed)
    {
        const f32 xf = crossed[0], xb = crossed[1];
        if (xb != kNoAnswer) {
            minX = maxX = innerLeft = innerRight = xb;
            // Both ends from one value, written whole: two halves written
            // apart and read back as one would stall the read.
            const CFloatPoint uv { 0.0f, (fy - f.p0.y) * f.rb };
            leftUV = uv;
            rightUV = uv;
            count = 1;
        }
        if (xf != kNoAnswer) {
            CFloatPoint uv { 1.0f, (fy - f.c0.y) * f.rf };
            if (minX >= xf)
                leftUV = uv;
            if (xf >= maxX)
                rightUV = uv;
            minX = std::min(minX, xf);
            maxX = std::max(maxX, xf);
            innerLeft = minX;
            innerRight = maxX;
            ++count;
        }
    }

    // A side crossing at x (kNoAnswer for none), with its (u, v), the
    // side's slope and its edge scale.
    [[gnu::always_inline]] void AddSide(f32 x, const CFloatPoint& uv, f32 slope, f32 edgeScale)
    {
        if (x == kNoAnswer)
            return;
        if (count == 0) {
            leftUV = rightUV = uv;
            minX = maxX = x;
            innerLeft = x + slope;
            innerRight = x - slope;
            leftScale = rightScale = edgeScale;
            leftSide = rightSide = true;
        } else if (minX >= x) {
            leftUV = uv;
            minX = x;
            innerLeft = x + slope;
            leftScale = edgeScale;
            leftSide = true;
        } else {
            rightUV = uv;
            maxX = x;
            innerRight = x - slope;
            rightScale = edgeScale;
            rightSide = true;
        }
        ++count;
    }

    // Row y's cells and ramps and its (u, v) before the first cell and its
    // step, with the side lines' crossings (lanes 2 and 3) for the ends near
    // a corner; false for a row with nothing to paint. The paper position
    // and grain are left to the caller.
    [[gnu::always_inline]] bool SetRow(const CQuadFrame& f, i32 y, const f32* crossed, CDabRow* row)
    {
        const f32 spanMin = minX, spanMax = maxX;
        const bool nearCorner = std::abs(y - f.cornerRow1) <= 1 || std::abs(y - f.cornerRow2) <= 1;
        const f32 x0 = crossed[2], x1 = crossed[3];
        i32 L = RoundFloatToInt(minX);
        i32 innerL = RoundFloatToInt(innerLeft);
        if (leftSide) {
            L = RoundFloatToInt(minX - 0.5f);
            innerL = RoundFloatToInt(innerLeft + 1.5f);
        } else if (nearCorner) {
            if (x0 + f.k0 + 0.5f >= minX && minX > x0) {
                innerL = RoundFloatToInt(x0 + f.k0 + 1.5f);
                leftScale = f.e0;
                minX = x0;
            } else if (x1 + f.k1 + 0.5f >= minX && minX > x1) {
                innerL = RoundFloatToInt(x1 + f.k1 + 1.5f);
                leftScale = f.e1;
                minX = x1;
            }
        }
        i32 R = RoundFloatToInt(maxX);
        i32 innerR = RoundFloatToInt(innerRight);
        if (rightSide) {
            R = RoundFloatToInt(maxX + 0.5f);
            innerR = RoundFloatToInt(innerRight - 1.0f);
        } else if (nearCorner) {
            if (maxX >= x0 - f.k0 - 0.5f && x0 > maxX) {
                innerR = RoundFloatToInt(x0 - f.k0 - 1.0f);
                rightScale = f.e0;
                maxX = x0;
            } else if (maxX >= x1 - f.k1 - 0.5f && x1 > maxX) {
                innerR = RoundFloatToInt(x1 - f.k1 - 1.0f);
                rightScale = f.e1;
                maxX = x1;
            }
        }
        L = std::max(L, 0);
        R = std::min(R, f.width);
        innerR = std::min(innerR, f.width);
        innerL = std::min(innerL, innerR);
        if (L >= R)
            return false;
        f32 du = 0.0f, dv = 0.0f;
        if (spanMin != spanMax) {
            // Divided one by one: each lane of a two-lane division gives the
            // same quotient.
            du = (rightUV.x - leftUV.x) / (spanMax - spanMin);
            dv = (rightUV.y - leftUV.y) / (spanMax - spanMin);
        }
        row->y = y;
        row->left = L;
        row->right = R;
        row->innerLeft = innerL;
        row->innerRight = innerR;
        row->minX = minX;
        row->maxX = maxX;
        row->leftScale = leftScale;
        row->rightScale = rightScale;
        row->u = leftUV.x + du * (f32(L) - 1.0f - spanMin);
        row->v = leftUV.y + dv * (f32(L) - 1.0f - spanMin);
        row->du = du;
        row->dv = dv;
        return true;
    }
};
