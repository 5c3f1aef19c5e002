// A dab quad's slopes, edge scales and reciprocals worked out four lanes at
// a time against the same worked out one division at a time, bit for bit:
// random quads, sides of zero and minus-zero height, slopes of exactly 1,
// tiny and huge extents. And the falloff weights the grain range looks up
// against the conversion they stand in for, over the whole table.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Tools/Base/CQuadFrame.h"
#include "Tools/Base/CToolBase.h"
#include "Vorlik/Core/RoundFloat.h"

namespace {

bool SameBits(f32 a, f32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult SlopesAsOneByOne(
    const CFloatPoint& back, const CFloatPoint& front, const CFloatPoint& side0, const CFloatPoint& side1)
{
    CQuadFrame wide, single;
    wide.SetSlopes(back, front, side0, side1);
    single.SetSlopesOneByOne(back, front, side0, side1);
    const f32 a[] = { wide.k0, wide.k1, wide.e0, wide.e1, wide.rb, wide.rf, wide.r0, wide.r1 };
    const f32 b[] = { single.k0, single.k1, single.e0, single.e1, single.rb, single.rf, single.r0, single.r1 };
    const char* names[] = { "k0", "k1", "e0", "e1", "rb", "rf", "r0", "r1" };
    for (int i = 0; i < 8; ++i)
        if (!SameBits(a[i], b[i]))
            return ::testing::AssertionFailure()
                << names[i] << ": " << a[i] << " against " << b[i] << " for back (" << back.x << "," << back.y
                << ") front (" << front.x << "," << front.y << ") sides (" << side0.x << "," << side0.y << ") ("
                << side1.x << "," << side1.y << ")";
    return ::testing::AssertionSuccess();
}

}

TEST(QuadFrame, SlopesOfRandomQuadsMatchTheOneByOneForm)
{
    std::mt19937 random(6104);
    std::uniform_real_distribution<f32> extent(-400.0f, 400.0f);
    std::uniform_real_distribution<f32> small(-2.0f, 2.0f);
    for (int n = 0; n < 20000; ++n) {
        auto pick = [&]() { return n % 2 ? extent(random) : small(random); };
        const CFloatPoint back { pick(), pick() }, front { pick(), pick() }, side0 { pick(), pick() },
            side1 { pick(), pick() };
        ASSERT_TRUE(SlopesAsOneByOne(back, front, side0, side1)) << "quad " << n;
    }
}

TEST(QuadFrame, SlopesOfLevelSteepAndExtremeSidesMatchTheOneByOneForm)
{
    const f32 big = std::numeric_limits<f32>::max();
    const f32 tiny = std::numeric_limits<f32>::denorm_min();
    const f32 values[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 3.0f, -7.25f, 1e-30f, -1e-30f, tiny, -tiny, 1e30f, big,
        -big, 1.0000001f, 0.99999994f };
    std::vector<CFloatPoint> points;
    for (f32 x : values)
        for (f32 y : values)
            points.push_back({ x, y });
    // Every pair of points as the sides, with the back and front taken from
    // the list in turn, so each height meets each width.
    size_t turn = 0;
    for (const CFloatPoint& s0 : points)
        for (const CFloatPoint& s1 : points) {
            const CFloatPoint& back = points[turn++ % points.size()];
            const CFloatPoint& front = points[(turn * 7) % points.size()];
            ASSERT_TRUE(SlopesAsOneByOne(back, front, s0, s1));
        }
}

TEST(QuadFrame, FalloffWeightsAreTheTablesEntriesRoundedOn256)
{
    CToolBase::BuildFalloffTable();
    for (i32 k = 0; k < kFalloffEntries; ++k)
        ASSERT_EQ(i32(FalloffWeights[k]), RoundFloatToInt(256.0f * FalloffTable[k])) << k;
    EXPECT_EQ(FalloffWeights[0], 256);
}
