/*
 * Checks the tables that map 8-bit levels to 12-bit linear values and back. The tests read the
 * shared gGammaTables, except the last, which also builds its own at gamma 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Vorlik/Imaging/Pixels/GammaTables.h"

namespace {

// A static object of another file, constructed at the default priority, must
// already find the tables built.
struct EarlyReader {
    u32 white;
    u32 mid;
    EarlyReader()
        : white(gGammaTables.toLinear[255])
        , mid(gGammaTables.fromLinear[2048])
    {
    }
};
// Its constructor copies both entries before main runs, so a later build of the tables could not
// hide a wrong order.
EarlyReader gEarlyReader;

}

TEST(GammaTables, BuiltBeforeOtherStaticObjects)
{
    EXPECT_EQ(gEarlyReader.white, 4095u);
    EXPECT_EQ(gEarlyReader.mid, 170u);
}

TEST(GammaTables, KnownEntriesAtGamma17)
{
    const GammaTables& t = gGammaTables;
    struct Case {
        u32 index;
        u32 value;
    };
    // Level 1 works out to about 0.33 and rounds to 0; level 2 gives about 1.08 and rounds to 1.
    for (Case c : { Case { 0, 0 }, { 1, 0 }, { 2, 1 }, { 128, 1269 }, { 255, 4095 } })
        EXPECT_EQ(t.toLinear[c.index], c.value) << "toLinear[" << c.index << "]";
    for (Case c : { Case { 0, 0 }, { 1, 2 }, { 2048, 170 }, { 4095, 255 } })
        EXPECT_EQ(t.fromLinear[c.index], c.value) << "fromLinear[" << c.index << "]";
}

TEST(GammaTables, EveryEntryIsTheNearestLevel)
{
    const GammaTables& t = gGammaTables;
    for (u32 i = 0; i < 256; ++i) {
        double exact = std::pow(i / 255.0, 1.7) * 4095.0;
        EXPECT_LE(std::fabs(t.toLinear[i] - exact), 0.5) << i;
        if (i > 0) {
            // Equal neighbours must pass, as levels 0 and 1 are both 0.
            EXPECT_GE(t.toLinear[i], t.toLinear[i - 1]) << i;
        }
    }
    for (u32 j = 0; j < 4096; ++j) {
        double exact = std::pow(j / 4095.0, 1.0 / 1.7) * 255.0;
        EXPECT_LE(std::fabs(t.fromLinear[j] - exact), 0.5) << j;
        if (j > 0) {
            EXPECT_GE(t.fromLinear[j], t.fromLinear[j - 1]) << j;
        }
    }
}

TEST(GammaTables, RoundTripLosesOnlyLevelOne)
{
    const GammaTables& t = gGammaTables;
    // Level 1 is stored as linear 0, which maps back to 0.
    for (u32 i = 0; i < 256; ++i)
        EXPECT_EQ(t.fromLinear[t.toLinear[i]], i == 1 ? 0u : i) << i;
}

TEST(GammaTables, OtherGammaBuildsIntoCallersTables)
{
    GammaTables linear;
    BuildGammaTables(&linear, 1.0);
    for (u32 i = 0; i < 256; ++i) {
        // Level 1 gives 16.06, stored as 16, so here it survives the round trip.
        EXPECT_EQ(linear.toLinear[i], u32(i * 4095 / 255.0 + 0.5));
        EXPECT_EQ(linear.fromLinear[linear.toLinear[i]], i);
    }
    // Building into another object must leave the global entries at gamma 1.7.
    EXPECT_EQ(gGammaTables.toLinear[128], 1269u);
}
