#include <gtest/gtest.h>

#include "Vorlik/Core/vHeartbeatDemand.h"

namespace {

void QuietProc() { }
void OtherProc() { }

// Ends beats until the demand says the timer may rest; how many it took.
u32 BeatsUntilRest(u32 most = 20)
{
    for (u32 beat = 1; beat <= most; ++beat) {
        if (vHeartbeatDemand::EndBeat())
            return beat;
    }
    return 0;
}

}

// The timer may rest only after kQuietBeats beats in a row kept nothing; a
// Keep in any beat, or a wake-up, starts the count again.
TEST(HeartbeatDemand, RestsOnlyAfterEnoughQuietBeatsInARow)
{
    vHeartbeatDemand::EndBeat();
    vHeartbeatDemand::Restart();
    vHeartbeatDemand::Keep();
    EXPECT_FALSE(vHeartbeatDemand::EndBeat()) << "a beat that kept";
    EXPECT_EQ(BeatsUntilRest(), vHeartbeatDemand::kQuietBeats);
    EXPECT_TRUE(vHeartbeatDemand::EndBeat()) << "still quiet";

    for (u32 keptAt = 1; keptAt < vHeartbeatDemand::kQuietBeats; ++keptAt) {
        vHeartbeatDemand::Restart();
        for (u32 beat = 1; beat < keptAt; ++beat)
            EXPECT_FALSE(vHeartbeatDemand::EndBeat());
        vHeartbeatDemand::Keep();
        EXPECT_FALSE(vHeartbeatDemand::EndBeat());
        EXPECT_EQ(BeatsUntilRest(), vHeartbeatDemand::kQuietBeats) << "kept at beat " << keptAt;
    }

    // A Keep made between beats (in an event) counts for the next beat, even
    // across the wake-up that follows a rest.
    vHeartbeatDemand::Keep();
    vHeartbeatDemand::Restart();
    EXPECT_FALSE(vHeartbeatDemand::EndBeat());
    EXPECT_EQ(BeatsUntilRest(), vHeartbeatDemand::kQuietBeats);
}

TEST(HeartbeatDemand, ListsRestingProceduresOnce)
{
    EXPECT_FALSE(vHeartbeatDemand::IsRestingProc(&QuietProc));
    vHeartbeatDemand::AddResting(&QuietProc);
    vHeartbeatDemand::AddResting(&QuietProc);
    EXPECT_TRUE(vHeartbeatDemand::IsRestingProc(&QuietProc));
    EXPECT_FALSE(vHeartbeatDemand::IsRestingProc(&OtherProc));
    EXPECT_FALSE(vHeartbeatDemand::IsRestingProc(nullptr));
}
