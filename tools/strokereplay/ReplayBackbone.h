/*
 * Stands in for the canvas's controller and for the system clock while a stroke is replayed. The
 * backbone hands out the renderer and the current colour, answers null for the tool and the
 * tablet, and answers eSuccess to every undo call without storing anything. The clock returns
 * whatever time was last put in its public field, so time moves only when the replay moves it.
 */
#pragma once

#include "Document/Canvas/vCBackboneServices.h"
#include "Vorlik/Core/vCClock.h"

// The controller's part in a replay: the renderer and the recording's
// colour, and undo records that are taken and kept nowhere.
class ReplayBackbone final : public vCBackboneServices {
public:
    // Borrowed, not owned; it stays null until the replay sets it.
    CVL3Renderer* renderer { nullptr };
    CPixel colour { 0xFF000000 };
    f32 colourValue { 0.0f };

    CVL3Renderer* GetRenderer() override { return renderer; }
    vCToolServices* GetCurrentTool() override { return nullptr; }
    CTabletState* GetPointerState() override { return nullptr; }
    CPixel GetColour() const override { return colour; }
    f32 GetColourValue() const override { return colourValue; }
    void SetColour(const CPixel& value, f32 level) override;
    eResult BeginUndoRecord(u32, u32, eUndoChange) override { return eSuccess; }
    eResult CommitUndoRecord() override { return eSuccess; }
    eResult SaveUndoRect(const CIntRect&, CPaintCellNav*) override { return eSuccess; }
    eResult RecordLayer(i32, CLayer*, vCProgress*) override { return eSuccess; }
    eResult RecordLayerAdded(i32) override { return eSuccess; }
    eResult RecordLayerMove(const CLayerPair*) override { return eSuccess; }
    eResult RecordLayerMerge(const CLayerPair*, CLayer*, CLayer*, vCProgress*) override { return eSuccess; }
    eResult RecordLayerDuplicated(const CLayerPair*) override { return eSuccess; }
    eResult RecordAllLayers(const vCArray<CLayer*>*, vCProgress*) override { return eSuccess; }
    eResult DropLastUndoRecord() override { return eSuccess; }
};

// The clock the tools time their slices by, set from each event's time.
class ReplayClock final : public vCClock {
public:
    // Installs this object as the current clock; the destructor sets null, not an earlier clock.
    ReplayClock() { SetClock(this); }
    ~ReplayClock() override { SetClock(nullptr); }
    // A copy's destructor would take the installed clock away too.
    ReplayClock(const ReplayClock&) = delete;
    ReplayClock& operator=(const ReplayClock&) = delete;
    u64 GetMicroseconds() override { return now; }
    u64 now { 5000000 };
};
