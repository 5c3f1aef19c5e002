/*
 * Wraps one tool behind the same interface and adds two callbacks around ContinueStroke. The calls
 * overridden here go to the inner tool with their arguments and answers untouched, so the stroke
 * code can hold the wrapper where it would hold the tool. A step runs in a fixed order: onStep,
 * the inner tool's painting, onStepEnd. That order lets a listener such as SamplePresentLog open
 * its step before the first redraw is asked for and close it after the last.
 */
#pragma once

#include <functional>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/vCToolServices.h"
#include "Vorlik/Core/CStrokePoint.h"

// Puts itself in front of a tool and passes every call on unchanged, telling
// `onStep` when each stroke step (ContinueStroke) begins, with the step's
// sample in the view's coordinates, and `onStepEnd` when it is over: a
// benchmark or test can so tell which sample a step's painting answers.
class StepWatchTool final : public vCToolServices {
public:
    // The inner tool is borrowed: nothing here deletes it, and the forwarding calls use the
    // pointer without a check, so it must be non-null and outlive the wrapper.
    explicit StepWatchTool(vCToolServices* inner)
        : m_inner(inner)
    {
    }

    // Either callback may be left empty. The place is a reference to a local of ContinueStroke, so
    // a listener that needs it after the call has to copy it.
    std::function<void(const CFloatPoint& viewPlace)> onStep;
    std::function<void()> onStepEnd;

    u32 GetToolID() const override { return m_inner->GetToolID(); }
    void ResetStrokeCount() override { m_inner->ResetStrokeCount(); }
    void MarkDirty() override { m_inner->MarkDirty(); }
    void SetStrokeCount(u32 count) override { m_inner->SetStrokeCount(count); }
    void SetSize(f32 size) override { m_inner->SetSize(size); }
    f32 GetPressureResponse() const override { return m_inner->GetPressureResponse(); }
    void SetPressureResponse(f32 response) override { m_inner->SetPressureResponse(response); }
    bool IsCleanable() const override { return m_inner->IsCleanable(); }
    bool GetReloadOnColour() const override { return m_inner->GetReloadOnColour(); }
    void SetReloadOnColour(bool reload) override { m_inner->SetReloadOnColour(reload); }
    u32 GetMirrored() const override { return m_inner->GetMirrored(); }
    void SetMirrored(u32 mirrored) override { m_inner->SetMirrored(mirrored); }
    f32 GetPaintedLength() const override { return m_inner->GetPaintedLength(); }
    void SetPaintedLength(f32 length) override { m_inner->SetPaintedLength(length); }
    u32 GetPaintedLengthWord() const override { return m_inner->GetPaintedLengthWord(); }
    void SetPaintedLengthWord(u32 length) override { m_inner->SetPaintedLengthWord(length); }
    f32 GetProperty(u32 stringID) const override { return m_inner->GetProperty(stringID); }
    bool GetStrokePoint(CStrokePoint& point) const override { return m_inner->GetStrokePoint(point); }
    void SetStrokePoint(const CStrokePoint& point) override { m_inner->SetStrokePoint(point); }
    void GetRandomWords(u32* first, u32* second) const override { m_inner->GetRandomWords(first, second); }
    void SetRandomWords(u32 first, u32 second) override { m_inner->SetRandomWords(first, second); }
    void SetHeadCentres(const CFloatPoint& previous, const CFloatPoint& current) override
    {
        m_inner->SetHeadCentres(previous, current);
    }
    void SetTrackingStarted(u32 started) override { m_inner->SetTrackingStarted(started); }
    // The stream is handed straight on, so the wrapper adds nothing of its own to what the inner
    // tool writes or reads.
    eResult SaveSettings(vCStream* stream) override { return m_inner->SaveSettings(stream); }
    eResult LoadSettings(vCStream* stream) override { return m_inner->LoadSettings(stream); }
    u32 Notify(vMessageID id, vCCmdTarget* sender, i64 param) override { return m_inner->Notify(id, sender, param); }
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        return m_inner->HandleMessage(id, sender, param, isSet);
    }

    // Preparing, beginning and ending a stroke are not reported as steps, so a listener sees no
    // step open while the inner tool works in them.
    u32 PrepareStroke(CCanvas* canvas, const CStrokePoint* point) override
    {
        return m_inner->PrepareStroke(canvas, point);
    }
    u32 BeginStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point) override
    {
        return m_inner->BeginStroke(canvas, context, point);
    }
    u32 ContinueStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point, u32 flag) override
    {
        // Without a canvas or a point there is no view place to give, so onStep is skipped while
        // the inner call and onStepEnd still happen. A listener must therefore accept an end with
        // no beginning; SamplePresentLog::EndStep then only resets its step state.
        if (onStep && canvas && point) {
            // The conversion changes its argument in place, so it works on a copy and the inner
            // tool still gets the point in canvas coordinates.
            CFloatPoint place = point->position;
            canvas->CanvasToView(place);
            onStep(place);
        }
        // The answer is kept so that onStepEnd can run after the painting and before the caller
        // goes on.
        u32 result = m_inner->ContinueStroke(canvas, context, point, flag);
        if (onStepEnd)
            onStepEnd();
        return result;
    }
    u32 EndStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point) override
    {
        return m_inner->EndStroke(canvas, context, point);
    }

private:
    vCToolServices* m_inner;
};
