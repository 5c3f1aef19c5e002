#pragma once

#include "Vorlik/Core/CStrokePoint.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"

// A recorded pen session: the tool and view it was drawn with, then pointer
// events with their times. The stroke input player and the tools' tests
// read the same text files (tests/data/strokes/README.md has the format).
enum eStrokeEventKind : u32 {
    kStrokeHover = 0,
    kStrokeDown = 1,
    kStrokeMove = 2,
    kStrokeUp = 3,
};

// What a recording's coordinates are measured in: canvas cells for the
// tools, or pixels of the window's content area for the pointer input.
enum eStrokeSpace : u32 {
    kStrokeSpaceCells = 0,
    kStrokeSpaceWindow = 1,
};

struct CStrokeEvent {
    u32 kind { kStrokeHover };
    // Milliseconds since the recording started; never decreasing.
    u32 timeMs { 0 };
    // In cells, point.tilt and point.tiltDirection hold the pen's tilt; in
    // window pixels the host's own tilt axes are kept here instead, -1..1
    // each, so a replay hands the window what the host gave.
    CStrokePoint point;
    f32 tiltX { 0.0f };
    f32 tiltY { 0.0f };
    // 1 when the sample came from the pen's eraser end.
    u32 eraser { 0 };
};

class CStrokeRecording : public vCBaseObject {
public:
    CStrokeRecording() = default;
    CStrokeRecording(const CStrokeRecording&) = delete;
    CStrokeRecording& operator=(const CStrokeRecording&) = delete;

    // Reads a whole file's text. A malformed file answers 17 with
    // errorLine set to the first line at fault (1-based); nothing read is
    // kept then.
    eResult Read(const char* text, i64 length);

    u32 space { kStrokeSpaceCells };
    i32 toolID { 0 };
    f32 size { 0.5f };
    f32 pressureResponse { 0.5f };
    u32 colour { 0xFF000000 };
    f32 zoom { 1.0f };
    i32 width { 0 };
    i32 height { 0 };
    // Paper grain: the layer's depth × 512 and the 16.16 step per cell; a
    // depth of 0 means no paper.
    i32 grainDepth { 0 };
    i32 grainStep { 0x10000 };
    i32 strokeCount { 0 };
    vCArray<CStrokeEvent> events;
    i32 errorLine { 0 };

private:
    bool ReadLine(char* line);
    bool ReadHeader(char* line);
    bool ReadEvent(char* line);
    bool HeaderComplete() const;
    u32 seen { 0 };
    bool inEvents { false };
    bool inStroke { false };
    i32 downs { 0 };
};
