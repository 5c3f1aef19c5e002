/*
 * Turns a stroke recording into a timed run of calls on a tool. Loading parses the text into
 * `recording`, which MakeRig and Play then read, so a load has to succeed before either is used.
 * Play makes one tool call per event and stops at the first non-zero answer, so a lift after that
 * point never reaches the tool.
 */
#include "support/StrokePlayer.h"

#include "support/WholeFiles.h"

bool StrokePlayer::Load(const std::string& name)
{
    std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/data/strokes/" + name + ".stroke";
    if (!PathExists(path)) {
        error = "no file " + path;
        return false;
    }
    return LoadText(ReadFileText(path));
}

bool StrokePlayer::LoadText(const std::string& text)
{
    eResult r = recording.Read(text.data(), i64(text.size()));
    error = r == eSuccess ? "" : "refused at line " + std::to_string(recording.errorLine);
    // Window pixels carry no canvas to build a rig from, nor cell places.
    if (r == eSuccess && recording.space != kStrokeSpaceCells) {
        error = "not in canvas cells";
        return false;
    }
    return r == eSuccess;
}

std::unique_ptr<StrokeRig> StrokePlayer::MakeRig() const
{
    const CStrokeRecording& r = recording;
    i32 paper = r.grainDepth != 0 ? 64 : 0;
    auto rig = std::make_unique<StrokeRig>(r.width, r.height, paper, paper, r.grainDepth);
    rig->context.grainStep = r.grainStep;
    // The formula makes the same paper on each run: at x = 3, y = 2 it gives 111 + 182 + 6 = 299,
    // stored as 43.
    for (i32 y = 0; y < paper; ++y)
        for (i32 x = 0; x < paper; ++x)
            rig->paper.Row8(y)[x] = u8((x * 37 + y * 91 + x * y) & 255);
    rig->canvas.zoom = r.zoom;
    return rig;
}

u32 StrokePlayer::Play(CToolBase& tool, StrokeRig& rig, ManualClock& clock) const
{
    const u64 start = clock.now;
    for (const CStrokeEvent& e : recording.events) {
        // Counted from the start time, not from the previous event, so an event at 8 ms sets the
        // clock to start + 8000.
        clock.now = start + u64(e.timeMs) * 1000;
        CStrokePoint p = e.point;
        if (!p.penFlag && p.pressure < 0.0f)
            p.pressure = 1.0f;
        u32 r = 0;
        switch (e.kind) {
        case kStrokeHover:
            r = tool.PrepareStroke(&rig.canvas, &p);
            break;
        case kStrokeDown:
            r = tool.BeginStroke(&rig.canvas, &rig.context, &p);
            break;
        case kStrokeMove:
            r = tool.ContinueStroke(&rig.canvas, &rig.context, &p, 1);
            break;
        default:
            if (beforeLift)
                beforeLift();
            r = tool.EndStroke(&rig.canvas, &rig.context, &p);
            break;
        }
        if (r != 0)
            return r;
    }
    return 0;
}
