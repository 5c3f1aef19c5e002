#pragma once

#include <gtest/gtest.h>

#include "Vorlik/Core/vHeartbeatDemand.h"

// Beats the heartbeat (tick) from a fresh count until it may rest, at most
// 100 times, checking at every beat that it never rests before arrived()
// holds; answers how many beats that took, or -1 when it never rested.
template<typename Tick, typename Arrived>
int BeatsUntilRest(Tick tick, Arrived arrived)
{
    vHeartbeatDemand::EndBeat();
    vHeartbeatDemand::Restart();
    for (int beats = 1; beats <= 100; ++beats) {
        tick();
        const bool done = arrived();
        const bool rests = vHeartbeatDemand::EndBeat();
        EXPECT_TRUE(done || !rests) << "rested before the work had arrived, beat " << beats;
        if (rests)
            return beats;
    }
    return -1;
}
