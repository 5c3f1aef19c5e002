#include "Vorlik/Core/vHeartbeatDemand.h"

namespace {

// Main thread only, as the heartbeat.
bool gKept = false;
u32 gQuietBeats = 0;

// The resting procedures; a handful, listed once each.
constexpr i32 kMaxRestingProcs = 64;
vHeartbeatDemand::AnyProc gRestingProcs[kMaxRestingProcs] = {};
i32 gRestingCount = 0;

}

void vHeartbeatDemand::Keep()
{
    gKept = true;
}

bool vHeartbeatDemand::IsKept()
{
    return gKept;
}

void vHeartbeatDemand::AddRestingProc(AnyProc proc)
{
    // A full list leaves the procedure keeping the beat, as before it was
    // listed.
    if (!proc || IsRestingProc(proc) || gRestingCount == kMaxRestingProcs)
        return;
    gRestingProcs[gRestingCount++] = proc;
}

bool vHeartbeatDemand::IsRestingProc(AnyProc proc)
{
    for (i32 i = 0; i < gRestingCount; ++i) {
        if (gRestingProcs[i] == proc)
            return true;
    }
    return false;
}

bool vHeartbeatDemand::EndBeat()
{
    gQuietBeats = gKept ? 0 : gQuietBeats + 1;
    gKept = false;
    return gQuietBeats >= kQuietBeats;
}

void vHeartbeatDemand::Restart()
{
    gQuietBeats = 0;
}
