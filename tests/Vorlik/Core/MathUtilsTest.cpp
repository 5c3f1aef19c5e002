#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Vorlik/Core/MathUtils.h"

namespace {

constexpr f32 kPi = 3.14159265f;

// Linear interpolation over steps of h = 2π / 7999 misses a sine by at most
// h² / 8 ≈ 7.7e-8. Single precision adds up to 6e-8 per stored entry and
// about 3 ulp in the entry position f ≈ 8000 (1.5e-3 of a step, so 1.2e-6),
// and the table's 2π differs from the true one by 1.7e-7 at the full turn.
constexpr f64 kTableBound = 2e-6;

void ExpectMatchesLibm(f32 angle)
{
    SinCosEntry e = LookupSinCos(angle);
    EXPECT_NEAR(e.sin, std::sin(f64(angle)), kTableBound) << "angle " << angle;
    EXPECT_NEAR(e.cos, std::cos(f64(angle)), kTableBound) << "angle " << angle;
}

}

TEST(MathUtils, SegmentAndLineXAtY)
{
    struct Case {
        CFloatPoint a, b;
        f32 y;
        f32 segment;
        f32 line;
    };
    const Case cases[] = {
        { { 0, 0 }, { 10, 10 }, 5, 5, 5 },
        { { 0, 0 }, { 10, 10 }, 10, 10, 10 },
        { { 0, 0 }, { 10, 10 }, 0, 0, 0 },
        { { 0, 0 }, { 10, 10 }, 11, kNoAnswer, 11 },
        { { 0, 0 }, { 10, 10 }, 20, kNoAnswer, 20 },
        { { 10, 10 }, { 0, 0 }, -1, kNoAnswer, -1 },
        { { 0, 5 }, { 10, 5 }, 5, kNoAnswer, kNoAnswer },
        { { 2, 0 }, { 4, 8 }, 2, 2.5f, 2.5f },
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(GetSegmentXAtY(c.a, c.b, c.y), c.segment) << c.y;
        EXPECT_FLOAT_EQ(GetLineXAtY(c.a, c.b, c.y), c.line) << c.y;
    }
}

TEST(MathUtils, IntersectSegments)
{
    struct Case {
        CFloatPoint p1, p2, q1, q2;
        CFloatPoint expected;
    };
    const CFloatPoint none(kNoAnswer, kNoAnswer);
    const Case cases[] = {
        { { 0, 0 }, { 10, 10 }, { 0, 10 }, { 10, 0 }, { 5, 5 } },
        { { 10, 10 }, { 0, 0 }, { 10, 0 }, { 0, 10 }, { 5, 5 } },
        { { 0, 0 }, { 10, 0 }, { 10, 0 }, { 20, 5 }, { 10, 0 } },   // touching ends
        { { 0, 0 }, { 10, 0 }, { 0, 1 }, { 10, 1 }, none },          // parallel
        { { 0, 0 }, { 10, 0 }, { 2, 0 }, { 5, 0 }, none },           // collinear
        { { 0, 0 }, { 1, 1 }, { 2, 0 }, { 3, 1 }, none },            // boxes apart
        { { 0, 0 }, { 4, 4 }, { 0, 3 }, { 1, 2 }, none },            // lines cross beyond q
        { { 0, 0 }, { 4, 0 }, { 1, -2 }, { 1, 2 }, { 1, 0 } },
    };
    for (const Case& c : cases) {
        CFloatPoint r = IntersectSegments(c.p1, c.p2, c.q1, c.q2);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
    }
}

TEST(MathUtils, SineTableEntriesAndLandmarks)
{
    BuildSinCosTable();
    EXPECT_EQ(SinCosTable[0].sin, 0.0f);
    EXPECT_EQ(SinCosTable[0].cos, 1.0f);
    EXPECT_NEAR(SinCosTable[7999].sin, 0.0, 1e-6);
    EXPECT_NEAR(SinCosTable[8000].sin, std::sin(2 * M_PI / 7999), 1e-6) << "one step past the full turn";
    SinCosEntry up = LookupSinCos(kPi / 2);
    EXPECT_NEAR(up.sin, 1.0, 1e-6);
    EXPECT_NEAR(up.cos, 0.0, 1e-6);
    SinCosEntry down = LookupSinCos(-kPi / 2);
    EXPECT_NEAR(down.sin, -1.0, 1e-6);
    EXPECT_NEAR(down.cos, 0.0, 1e-6);
    // Not-a-number and infinities read as 0 rather than indexing anywhere.
    for (f32 odd : { NAN, INFINITY, -INFINITY }) {
        SinCosEntry e = LookupSinCos(odd);
        EXPECT_EQ(e.sin, 0.0f);
        EXPECT_EQ(e.cos, 1.0f);
    }
}

TEST(MathUtils, SineTableAgreesWithLibmOverTheWholeCircleAndFarBeyond)
{
    BuildSinCosTable();
    // Every table step, at its entries and between them.
    for (i32 i = 0; i < 7999 * 4; ++i)
        ExpectMatchesLibm(f32(f64(i) * 2 * M_PI / (7999 * 4)));
    // Just around the ends of the first turn, where the index is at its edges.
    const f32 twoPi = 6.2831855f;
    for (f32 edge : { 0.0f, -0.0f, twoPi, std::nextafter(twoPi, 0.0f), std::nextafter(twoPi, 10.0f), -1e-30f,
             -twoPi, std::nextafter(-twoPi, 0.0f), std::nextafter(-twoPi, -10.0f), 6.2831852f }) {
        ExpectMatchesLibm(edge);
    }
    std::mt19937 random(7);
    for (f32 range : { 10.0f, 1000.0f, 1e5f, 5e6f, 1e9f, 1e20f, 3e38f }) {
        std::uniform_real_distribution<f32> pick(0.0f, range);
        for (int n = 0; n < 20000; ++n)
            ExpectMatchesLibm(n % 2 ? pick(random) : -pick(random));
    }
}

TEST(MathUtils, OvershootCurve)
{
    struct Case {
        f32 t;
        f32 value;
    };
    const Case cases[] = { { 0, 0 }, { 0.4f, 0.5375f }, { 0.8f, 1.075f }, { 0.92f, 0.9625f }, { 1, 1 } };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(OvershootCurve(c.t, 0.75f), c.value) << "t " << c.t;
    // The pieces meet: no jump at either joint.
    for (f32 joint : { 0.8f, 0.92f }) {
        f32 below = OvershootCurve(std::nextafter(joint, 0.0f), 0.75f);
        EXPECT_NEAR(below, OvershootCurve(joint, 0.75f), 1e-5) << joint;
    }
    EXPECT_FLOAT_EQ(OvershootCurve(0.8f, 0.0f), 1.0f);
}
