#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCCmdTarget.h"

class CCanvas;
class CStrokePoint;
class vCStream;
struct CStrokeContext;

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
    virtual eResult SaveSettings(vCStream* stream) = 0;
    virtual eResult LoadSettings(vCStream* stream) = 0;

    // The hover call while no stroke runs; a non-zero answer goes back to
    // the caller.
    virtual u32 PrepareStroke(CCanvas* canvas, const CStrokePoint* point) = 0;
    // 0 lets the stroke go on.
    virtual u32 BeginStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point) = 0;
    virtual u32 ContinueStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point, u32 flag) = 0;
    virtual u32 EndStroke(CCanvas* canvas, CStrokeContext* context, const CStrokePoint* point) = 0;
};
