#pragma once

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/Platform/vInputEvent.h"

// Recorded strokes (tests/data/strokes/window/README.md) read into samples, and
// played into the platform layer: a headless window's injected input, or
// any sink that takes one sample at a time.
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
        std::ifstream in(path);
        if (!in) {
            error = "cannot open " + path;
            return false;
        }
        return Parse(in);
    }

    bool Parse(std::istream& in)
    {
        samples.clear();
        std::string line;
        if (!std::getline(in, line) || line != "velmora-stroke 1") {
            error = "not a stroke file";
            return false;
        }
        u32 lastTime = 0;
        for (int number = 2; std::getline(in, line); ++number) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            StrokeSample s;
            std::string event, extra;
            if (!(fields >> s.time >> event >> s.x >> s.y >> s.pressure >> s.tiltX >> s.tiltY)
                || !std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.pressure) || !std::isfinite(s.tiltX)
                || !std::isfinite(s.tiltY) || s.time < lastTime) {
                error = "bad line " + std::to_string(number);
                return false;
            }
            if (event == "down")
                s.kind = eInputKind::kButtonDown;
            else if (event == "up")
                s.kind = eInputKind::kButtonUp;
            else if (event == "move")
                s.kind = eInputKind::kMotion;
            else {
                error = "bad event on line " + std::to_string(number);
                return false;
            }
            if (fields >> extra) {
                if (extra != "eraser") {
                    error = "bad word on line " + std::to_string(number);
                    return false;
                }
                s.eraser = true;
            }
            lastTime = s.time;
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
