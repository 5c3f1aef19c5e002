#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCCmdTarget.h"

class CCanvas;
class CFloatPoint;
class CStrokePoint;
class vCStream;
struct CStrokeContext;

// The tools' thinning of stroke samples, in milliseconds.
constexpr u32 kSampleThinningMs = 18;

// What the canvas, the controller and the previews ask of a paint or view
// tool. The tool library derives its tool base from this.
class vCToolServices : public vCCmdTarget {
public:
    virtual u32 GetToolID() const = 0;
    virtual void ResetStrokeCount() = 0;
    virtual void MarkDirty() = 0;
    virtual void SetStrokeCount(u32 count) = 0;
    virtual void SetSize(f32 size) = 0;
    virtual f32 GetPressureResponse() const = 0;
    virtual void SetPressureResponse(f32 response) = 0;
    virtual bool IsCleanable() const = 0;
    virtual bool GetReloadOnColour() const = 0;
    virtual void SetReloadOnColour(bool reload) = 0;
    virtual u32 GetMirrored() const = 0;
    virtual void SetMirrored(u32 mirrored) = 0;
    virtual f32 GetPaintedLength() const = 0;
    virtual void SetPaintedLength(f32 length) = 0;
    // The painted length as the word it is kept in, so it comes back exact.
    virtual u32 GetPaintedLengthWord() const
    {
        f32 length = GetPaintedLength();
        return length > 0.0f && length < 4294967040.0f ? u32(length) : 0;
    }
    virtual void SetPaintedLengthWord(u32 length) { SetPaintedLength(f32(length)); }
    // A tool property by its string id; 0 for one the tool does not have.
    virtual f32 GetProperty(u32 stringID) const = 0;
    // The common part of the tool's current stroke sample, so a newly
    // chosen tool goes on from where the last one stopped; setting it
    // clears the sample's corner flag. A tool without one answers false.
    virtual bool GetStrokePoint(CStrokePoint& point) const
    {
        (void)point;
        return false;
    }
    virtual void SetStrokePoint(const CStrokePoint& point) { (void)point; }
    // What a preview stroke sets, and puts back where it must, so that a
    // preview looks the same every time and leaves the tool as it found it.
    // The two words of the tool's random generators.
    virtual void GetRandomWords(u32* first, u32* second) const
    {
        *first = 0;
        *second = 0;
    }
    virtual void SetRandomWords(u32 first, u32 second)
    {
        (void)first;
        (void)second;
    }
    // The two head centres the stroke engine measures the head's travel by.
    virtual void SetHeadCentres(const CFloatPoint& previous, const CFloatPoint& current)
    {
        (void)previous;
        (void)current;
    }
    // The flag after the strokes-since-load counter: whether hover samples
    // are being tracked.
    virtual void SetTrackingStarted(u32 started) { (void)started; }
    virtual eResult SaveSettings(vCStream* stream) = 0;
    virtual eResult LoadSettings(vCStream* stream) = 0;

    // The hover call while no stroke runs; a non-zero answer goes back to
    // the caller.
    virtual u32 PrepareStroke(CCanvas* canvas, const CStrokePoint* point) = 0;
    // 0 lets the stroke go on.
    virtual u32 BeginStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point) = 0;
    // With `flag` set the tool may merge away a sample that comes less than
    // kSampleThinningMs after the last one it took.
    virtual u32 ContinueStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point, u32 flag) = 0;
    virtual u32 EndStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point) = 0;
};
