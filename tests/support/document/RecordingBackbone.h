#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Document/Canvas/CLayerPair.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Cells/CPaintCellNav.h"

class CVL3Renderer;

// Stands in for the document controller: logs every undo hook the canvas
// calls, answers each with a code the test sets, and hands out the
// renderer the test gives it.
class RecordingBackbone final : public vCBackboneServices {
public:
    struct Call {
        std::string name;
        i64 a { 0 };
        i64 b { 0 };
        CIntRect rect;
    };
    std::vector<Call> calls;
    // The answer of the call of that name ("" for every call).
    std::string failing;
    eResult failure { eOutOfMemory };
    CVL3Renderer* renderer { nullptr };
    vCToolServices* tool { nullptr };
    CPixel colour { 0xFF6060FF };
    f32 colourValue { 0.0f };

    eResult Answer(const std::string& name, i64 a = 0, i64 b = 0, CIntRect rect = {})
    {
        calls.push_back({ name, a, b, rect });
        return failing == name || failing == "*" ? failure : eSuccess;
    }
    i32 Count(const std::string& name) const
    {
        i32 n = 0;
        for (const Call& c : calls)
            n += c.name == name;
        return n;
    }

    CVL3Renderer* GetRenderer() override { return renderer; }
    vCToolServices* GetCurrentTool() override { return tool; }
    CTabletState* GetPointerState() override { return nullptr; }
    CPixel GetColour() const override { return colour; }
    f32 GetColourValue() const override { return colourValue; }
    void SetColour(const CPixel& c, f32 value) override
    {
        colour = c;
        colourValue = value;
    }
    eResult BeginUndoRecord(u32 kind, u32 param, eUndoChange) override { return Answer("begin", kind, param); }
    eResult CommitUndoRecord() override { return Answer("commit"); }
    // Called when cells are saved, before the answer: a test may copy them.
    std::function<void(const CIntRect&)> onSaveRect;
    eResult SaveUndoRect(const CIntRect& rect, CPaintCellNav* cells) override
    {
        if (onSaveRect)
            onSaveRect(rect);
        return Answer("rect", cells ? cells->width : -1, cells ? cells->height : -1, rect);
    }
    eResult RecordLayer(i32 index, CLayer*, vCProgress*) override { return Answer("layer", index); }
    eResult RecordLayerAdded(i32 index) override { return Answer("added", index); }
    eResult RecordLayerMove(const CLayerPair* pair) override { return Answer("move", pair->from, pair->to); }
    eResult RecordLayerMerge(const CLayerPair* pair, CLayer*, CLayer*, vCProgress*) override
    {
        return Answer("merge", pair->from, pair->to);
    }
    eResult RecordLayerDuplicated(const CLayerPair* pair) override
    {
        return Answer("duplicate", pair->from, pair->to);
    }
    eResult RecordAllLayers(const vCArray<CLayer*>* layers, vCProgress*) override
    {
        return Answer("all", layers->count);
    }
    eResult RecordCanvasResize(const vCArray<CLayer*>* layers, const CResizeParams* params, vCProgress*) override
    {
        return Answer("resize", layers->count, params ? params->width : -1);
    }
    eResult DropLastUndoRecord() override { return Answer("drop"); }
    // Whether anything can be undone: with nothing, a whole-layer edit of
    // a layer without paint goes ahead should its record be refused; any
    // other waits for its record.
    bool HasUndoHistory() const override { return hasHistory; }
    bool hasHistory { true };
};
