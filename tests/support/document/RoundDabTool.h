/*
 * Paints simple strokes on a canvas and records the samples it was given. Begin, continue and end
 * all go through Dab, which logs the call and, unless that call is set to fail, clips the dab's
 * box to the canvas, saves it for undo, sets the cells inside the circle, marks the changed spans
 * and renders the box. PrepareStroke only logs.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Vorlik/Core/CStrokePoint.h"

// A paint tool for tests: a round dab of `width` × pressure cells at every
// sample, in one colour, with its dirty rows and columns marked, its
// cells saved for undo and its rectangle rendered, as the real tools do.
// It logs every call and can fail the call named in `failing`.
class RoundDabTool : public vCToolServices {
public:
    struct Call {
        std::string name;
        CStrokePoint point;
    };
    std::vector<Call> calls;
    u32 toolID { 4905 };
    f32 width { 8.0f };
    CPixel colour { 0xFF2040C0 };
    f32 pressureResponse { 0.5f };
    u32 mirrored { 1 };
    std::string failing;
    // Must not be 0: Dab takes a 0 from Log as leave to go on painting.
    u32 failure { 7 };
    // How many cells the dabs set.
    i64 painted { 0 };
    // Called after every continuing dab: a test may send the next input.
    std::function<void()> afterContinue;

    std::vector<CStrokePoint> Points(const std::string& name) const
    {
        std::vector<CStrokePoint> out;
        for (const Call& c : calls)
            if (c.name == name)
                out.push_back(c.point);
        return out;
    }

    u32 GetToolID() const override { return toolID; }
    void ResetStrokeCount() override { }
    void MarkDirty() override { }
    void SetStrokeCount(u32) override { }
    void SetSize(f32 size) override { width = size; }
    f32 GetPressureResponse() const override { return pressureResponse; }
    void SetPressureResponse(f32 r) override { pressureResponse = r; }
    bool IsCleanable() const override { return false; }
    bool GetReloadOnColour() const override { return false; }
    void SetReloadOnColour(bool) override { }
    u32 GetMirrored() const override { return mirrored; }
    void SetMirrored(u32 m) override { mirrored = m; }
    f32 GetPaintedLength() const override { return 0; }
    void SetPaintedLength(f32) override { }
    f32 GetProperty(u32) const override { return 0; }
    eResult SaveSettings(vCStream*) override { return eSuccess; }
    eResult LoadSettings(vCStream*) override { return eSuccess; }

    u32 PrepareStroke(CCanvas*, const CStrokePoint* point) override { return Log("prepare", *point); }
    u32 BeginStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point) override
    {
        return Dab("begin", canvas, context, *point);
    }
    u32 ContinueStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point, u32) override
    {
        u32 answer = Dab("continue", canvas, context, *point);
        // Runs whatever Dab answered; the answer is already taken, so the callback cannot change
        // it.
        if (afterContinue)
            afterContinue();
        return answer;
    }
    u32 EndStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point) override
    {
        return Dab("end", canvas, context, *point);
    }

private:
    u32 Log(const std::string& name, const CStrokePoint& p)
    {
        calls.push_back({ name, p });
        return failing == name ? failure : 0;
    }

    u32 Dab(const std::string& name, CCanvas* canvas, CStrokeContext* context, const CStrokePoint& p)
    {
        if (u32 answer = Log(name, p))
            return answer;
        f32 r = width * std::max(p.pressure, 0.0f) / 2.0f;
        // Written as a negation so that a NaN radius leaves here too, along with a pressure of 0
        // or less.
        if (!(r > 0.0f))
            return 0;
        // Rounded outwards to hold the whole circle, with right and bottom exclusive: at x 10,
        // width 8 and pressure 1, r is 4 and the box runs from 6 to 14.
        CIntRect box(i32(std::floor(p.position.x - r)), i32(std::floor(p.position.y - r)),
            i32(std::ceil(p.position.x + r)), i32(std::ceil(p.position.y + r)));
        box.Intersect(CIntRect(0, 0, canvas->width, canvas->height));
        if (box.IsEmpty())
            return 0;
        // The call gets a copy, so `box` stays as clipped whatever happens to it. Saving has to
        // come before the first SetCell, while the old paint is still there.
        CIntRect saved = box;
        canvas->SaveUndoRect(context, &saved);
        // Each batch marks only its own rows, as the tools do.
        canvas->ResetDirtySpans();
        CPaintCell cell { colour, 1000, 65535, 0, 0 };
        for (i32 y = box.top; y < box.bottom; ++y) {
            for (i32 x = box.left; x < box.right; ++x) {
                // Measured from the cell's centre: with the point at (10, 10) and r 4, cell (6, 6)
                // lies at (-3.5, -3.5), and 24.5 > 16 leaves it out.
                f32 dx = f32(x) + 0.5f - p.position.x, dy = f32(y) + 0.5f - p.position.y;
                if (dx * dx + dy * dy > r * r)
                    continue;
                context->cells->MoveTo(x, y);
                context->cells->SetCell(&cell);
                // Counts settings, not distinct cells: a cell under two dabs counts twice.
                ++painted;
            }
            // Marks the box's full width, even where the circle is narrower; the last column is
            // inclusive, hence the - 1.
            canvas->ExtendRowSpan(y, box.left, box.right - 1);
        }
        canvas->ExtendDirtyColumns(box.left, box.right - 1);
        canvas->dirtyRowMin = std::min(canvas->dirtyRowMin, box.top);
        canvas->dirtyRowMax = std::max(canvas->dirtyRowMax, box.bottom - 1);
        // Edges 6 to 14 in `box` become 6 to 13 here.
        CIntRect inclusive(box.left, box.top, box.right - 1, box.bottom - 1);
        return canvas->RenderRect(inclusive, true);
    }
};
