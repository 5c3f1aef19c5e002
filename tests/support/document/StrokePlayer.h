#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/Core/CStrokeRecording.h"
#include "Vorlik/Platform/vInputEvent.h"

// Recordings in window pixels (tests/data/strokes/README.md, `space window`)
// read through CStrokeRecording into samples, and played into the platform
// layer: a headless window's injected input, or any sink that takes one
// sample at a time.
struct StrokeSample {
    u32 time { 0 };
    eInputKind kind { eInputKind::kMotion };
    f64 x { 0 };
    f64 y { 0 };
    // -1 for a mouse sample.
    f64 pressure { -1 };
    f64 tiltX { 0 };
    f64 tiltY { 0 };
    bool eraser { false };
    bool IsPen() const { return pressure >= 0.0; }
};

class StrokePlayer {
public:
    std::vector<StrokeSample> samples;
    std::string error;

    bool Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "cannot open " + path;
            return false;
        }
        return Parse(in);
    }

    bool Parse(std::istream& in)
    {
        samples.clear();
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CStrokeRecording recording;
        if (recording.Read(text.data(), i64(text.size())) != eSuccess) {
            error = "refused at line " + std::to_string(recording.errorLine);
            return false;
        }
        // Cells would land in the window at the wrong place and scale.
        if (recording.space != kStrokeSpaceWindow) {
            error = "not in window pixels";
            return false;
        }
        for (i32 i = 0; i < recording.events.count; ++i) {
            const CStrokeEvent& e = recording.events[i];
            StrokeSample s;
            s.time = e.timeMs;
            s.kind = e.kind == kStrokeDown ? eInputKind::kButtonDown
                : e.kind == kStrokeUp      ? eInputKind::kButtonUp
                                           : eInputKind::kMotion;
            s.x = e.point.position.x;
            s.y = e.point.position.y;
            // A hover carries no pen fields: it is a plain pointer move.
            s.pressure = e.kind == kStrokeHover ? -1.0 : f64(e.point.pressure);
            s.tiltX = e.tiltX;
            s.tiltY = e.tiltY;
            s.eraser = e.eraser != 0;
            samples.push_back(s);
        }
        return true;
    }

    // Each sample, in order, handed to sink(sample), offset by (dx, dy).
    template<typename Sink>
    void Play(Sink sink, f64 dx = 0, f64 dy = 0) const
    {
        for (StrokeSample s : samples) {
            s.x += dx;
            s.y += dy;
            sink(s);
        }
    }

    // Into a headless window (vWindowHeadless or anything with its Inject
    // calls): pens as pen events with their axes, mice as buttons and motion.
    template<typename Host>
    void PlayInto(Host& host, f64 dx = 0, f64 dy = 0) const
    {
        Play(
            [&host](const StrokeSample& s) {
                if (s.IsPen())
                    host.InjectPen(s.kind, s.x, s.y, s.pressure, s.tiltX, s.tiltY, s.eraser);
                else if (s.kind == eInputKind::kMotion)
                    host.InjectMotion(s.x, s.y);
                else
                    host.InjectButton(1, s.kind == eInputKind::kButtonDown, s.x, s.y);
            },
            dx, dy);
    }
};
