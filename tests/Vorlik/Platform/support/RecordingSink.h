/*
 * Stores a window's input events and file drops in public vectors, in order of arrival, so a test
 * can compare them after driving the window.
 */
#pragma once

#include <string>
#include <vector>

#include "Vorlik/Platform/vInputEvent.h"

// A window's input sink that keeps everything it is given.
class RecordingSink : public vInputSink {
public:
    void OnInput(const vInputEvent& event) override { events.push_back(event); }
    void OnDropFiles(const std::vector<std::string>& paths) override { drops.push_back(paths); }

    // Returns copies, so input that arrives later does not change them.
    std::vector<vInputEvent> OfKind(eInputKind kind) const
    {
        std::vector<vInputEvent> found;
        for (const vInputEvent& event : events) {
            if (event.kind == kind)
                found.push_back(event);
        }
        return found;
    }

    std::vector<vInputEvent> events;
    std::vector<std::vector<std::string>> drops;
};
