#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Tools/Base/CToolBase.h"
#include "Vorlik/Core/CStrokeRecording.h"
#include "support/ManualClock.h"
#include "support/document/StrokeRig.h"

// The name of every recording in tests/data/strokes.
inline constexpr const char* kStrokeFiles[] = { "line", "scurve", "reversal", "circle", "spiral", "tap", "still",
    "fast", "mouse", "ramp", "tilt" };

// Replays recorded strokes into a tool as the canvas's stroke loop drives
// it: hovers to PrepareStroke, a touch to BeginStroke, samples to
// ContinueStroke with the filter on, the lift to EndStroke, the clock set
// from each event's time. A mouse sample reaches the tool at full pressure.
class StrokePlayer {
public:
    // Reads tests/data/strokes/<name>.stroke; false (with the line in
    // `error`) when it is refused.
    bool Load(const std::string& name);
    bool LoadText(const std::string& text);

    // A rig of the recording's canvas size and grain, with a paper image
    // drawn by a fixed formula when the recording has grain.
    std::unique_ptr<StrokeRig> MakeRig() const;

    // The first non-zero answer of the tool, or 0.
    u32 Play(CToolBase& tool, StrokeRig& rig, ManualClock& clock) const;

    CStrokeRecording recording;
    std::string error;
    // Called before each lift reaches the tool.
    std::function<void()> beforeLift;
};
