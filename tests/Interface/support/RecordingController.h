#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Document/Canvas/CProjectInfo.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCCmdTarget.h"

// Stands in for the document controller: records every message the
// interface sends it and answers the few the interface reads (the
// modified flag, the current painting, the view pan) from its own fields.
// A test may answer any message with `answer` (called first; -1 goes on to
// the built-in answers).
class RecordingController final : public vCCmdTarget {
public:
    struct Call {
        vMessageID id;
        i64 param;
        u32 isSet;
        // The painting a save or open carried, copied at the call.
        std::string path;
        std::string name;
    };

    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // The calls of one message, in order.
    std::vector<Call> CallsOf(vMessageID id) const;
    int Count(vMessageID id) const { return int(CallsOf(id).size()); }

    std::vector<Call> calls;
    std::function<i64(const Call&)> answer;
    u32 modified { 0 };
    // What the current-painting query answers; null for none.
    CProjectInfo* current { nullptr };
    CIntPoint pan;
    // What save and open answer; a save or open that succeeds clears the
    // modified flag and, for an open, names the painting.
    u32 saveResult { 0 };
    u32 openResult { 0 };
    CProjectInfo painting;
};
