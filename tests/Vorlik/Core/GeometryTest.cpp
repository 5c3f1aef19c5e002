/*
 * Pins down the arithmetic of the integer and float points and rectangles, mostly with small
 * worked cases. Rounding comes first, because the conversions from float and the scaling of
 * rectangles rest on it, and it is also compared with a plain second version over a wide sweep of
 * bit patterns. The rectangle tests then fix what is left in the object when an operation answers
 * false, and the float tests cover zero lengths and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Vorlik/Core/Geometry.h"

TEST(Geometry, RoundingIsHalfAwayFromZero)
{
    struct Case {
        f32 in;
        i32 out;
    } cases[] = {
        { 2.5f, 3 }, { -2.5f, -3 }, { 0.49f, 0 }, { -0.49f, 0 }, { 0.0f, 0 }, { 1.5f, 2 },
        { -0.5f, -1 }, { 1e20f, INT32_MAX }, { -1e20f, INT32_MIN },
        { std::numeric_limits<f32>::quiet_NaN(), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundFloatToInt(c.in), c.out) << c.in;
    CIntPoint p(CFloatPoint(2.5f, -2.5f));
    EXPECT_EQ(p, CIntPoint(3, -3));
}

namespace {
// The rounding rule written out with its three tests, as it stood before
// the truncation took the common case alone.
i32 RoundByTheRule(f32 value)
{
    // NaN fails the comparison and takes the second branch, where it stays NaN for the test below.
    f32 shifted = value > 0.0f ? value + 0.5f : value - 0.5f;
    if (!(shifted == shifted))
        return 0;
    // This is 2^31, one more than INT32_MAX. Both range tests must come before the cast, since
    // converting a float that does not fit is undefined.
    if (shifted >= 2147483648.0f)
        return INT32_MAX;
    if (shifted <= -2147483648.0f)
        return INT32_MIN;
    return i32(shifted);
}
}

TEST(Geometry, RoundingMatchesTheRuleOverEveryFloatPattern)
{
    // Every bit pattern in strides of 61 (which meets every exponent and
    // both signs many times over), and every pattern near the edges where
    // the answers change: zero, the halves, the ends of the 32-bit range,
    // the infinities and the NaNs.
    auto check = [](u32 bits) {
        f32 v;
        std::memcpy(&v, &bits, sizeof v);
        return RoundFloatToInt(v) == RoundByTheRule(v);
    };
    // The counter is 64 bits wide because a 32-bit one would wrap before passing the limit and
    // never end the loop.
    for (u64 bits = 0; bits <= 0xFFFFFFFFull; bits += 61)
        ASSERT_TRUE(check(u32(bits))) << std::hex << bits;
    const f32 edges[] = { 0.0f, 0.5f, 1.5f, 2147483648.0f, 2147483520.0f, 4294967296.0f,
        std::numeric_limits<f32>::infinity(), std::numeric_limits<f32>::quiet_NaN(), 8388608.0f, 16777216.0f };
    for (f32 edge : edges)
        for (f32 sign : { 1.0f, -1.0f }) {
            f32 e = edge * sign;
            u32 centre;
            std::memcpy(&centre, &e, sizeof centre);
            // Neighbouring patterns are neighbouring floats. Around pattern 0 the subtraction
            // wraps to 0xFFFFFFFF and below, which are NaNs with the sign set.
            for (u32 d = 0; d < 4096; ++d) {
                ASSERT_TRUE(check(centre + d)) << std::hex << centre + d;
                ASSERT_TRUE(check(centre - d)) << std::hex << centre - d;
            }
        }
}

TEST(Geometry, IntersectionIsHalfOpenButContainsIsInclusive)
{
    CIntRect a(0, 0, 10, 10);
    CIntRect touching(10, 0, 20, 10);
    EXPECT_FALSE(a.Intersects(touching));
    CIntRect r = a;
    // The result is stored even when the answer is false: left is max(0, 10) = 10 and right is
    // min(10, 20) = 10, an empty strip.
    EXPECT_FALSE(r.Intersect(touching));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 10);
    EXPECT_TRUE(a.Contains({ 10, 10 }));
    EXPECT_FALSE(a.Contains({ 11, 10 }));

    CIntRect inverted;
    // Rectangles that lie apart leave crossed edges: left is max(0, 7) = 7 and right is min(5, 9)
    // = 5.
    EXPECT_FALSE(inverted.SetIntersection({ 0, 0, 5, 5 }, { 7, 7, 9, 9 }));
    EXPECT_EQ(inverted, CIntRect(7, 7, 5, 5));
    EXPECT_EQ(CIntRect(0, 0, 10, 10) & CIntRect(5, -5, 15, 5), CIntRect(5, 0, 10, 5));
}

TEST(Geometry, UnionDoesNotSkipEmptyOperands)
{
    CIntRect r(5, 5, 10, 10);
    // The empty rectangle sits at the origin, so its zeros still pull left and top from 5 to 0.
    EXPECT_TRUE(r.Union(CIntRect()));
    EXPECT_EQ(r, CIntRect(0, 0, 10, 10));
    EXPECT_EQ(CIntRect(1, 2, 3, 4) | CIntRect(-1, 3, 2, 8), CIntRect(-1, 2, 3, 8));
}

TEST(Geometry, CentreScaleAndMove)
{
    CIntRect r(0, 0, 5, 4);
    // Half of the odd width 5 is cut to 2, so left is 10 - 2 = 8 and right is 8 + 5 = 13.
    r.CentreOn({ 10, 10 });
    EXPECT_EQ(r, CIntRect(8, 8, 13, 12));
    EXPECT_EQ(CIntRect(1, 1, 3, 3) * 0.5f, CIntRect(1, 1, 2, 2));
    // Each edge is rounded by itself, away from zero: -1.5 becomes -2 and -0.5 becomes -1.
    EXPECT_EQ(CIntRect(-3, -1, 3, 1) * 0.5f, CIntRect(-2, -1, 2, 1));
    r.MoveTo(-2, 3);
    EXPECT_EQ(r, CIntRect(-2, 3, 3, 7));
    EXPECT_EQ(r + CIntPoint(2, -3), CIntRect(0, 0, 5, 4));
    EXPECT_EQ(r - CIntPoint(1, 1), CIntRect(-3, 2, 2, 6));
    EXPECT_EQ(CIntRect(CFloatRect(0.5f, -0.5f, 2.49f, 3.5f)), CIntRect(1, -1, 2, 4));
}

TEST(Geometry, FloatPointNormaliseRotateAndNaN)
{
    CFloatPoint zero;
    // A zero vector has no length to divide by and must stay as it is, not turn into NaN.
    zero.Normalise();
    EXPECT_EQ(zero, CFloatPoint(0, 0));
    CFloatPoint p(3, 4);
    p.Normalise();
    EXPECT_FLOAT_EQ(p.x, 0.6f);
    EXPECT_FLOAT_EQ(p.y, 0.8f);

    CFloatPoint q(1, 0);
    q.Rotate(f32(M_PI / 2));
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 1.0f, 1e-6f);
    CFloatPoint about(2, 1);
    about.RotateAbout(f32(M_PI), { 1, 1 });
    EXPECT_NEAR(about.x, 0.0f, 1e-6f);
    EXPECT_NEAR(about.y, 1.0f, 1e-6f);

    CFloatPoint nan(std::numeric_limits<f32>::quiet_NaN(), 0);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    nan.Normalise();
    EXPECT_TRUE(std::isnan(nan.x));
}

TEST(Geometry, FloatRectNormaliseAndUnion)
{
    CFloatRect r(10, 10, 0, 0);
    r.Normalise();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 10);

    CFloatRect a(0, 0, 1, 1);
    EXPECT_TRUE(a.Union({ -1, 0.5f, 0.5f, 3 }));
    EXPECT_EQ(a.left, -1);
    EXPECT_EQ(a.bottom, 3);
    EXPECT_EQ(a.right, 1);

    f32 nan = std::numeric_limits<f32>::quiet_NaN();
    CFloatRect withNaN(nan, 0, 2, 2);
    // The NaN edge gives way to the other rectangle's number, so left becomes 1.
    EXPECT_TRUE(withNaN.Union({ 1, 1, 1.5f, 1.5f }));
    EXPECT_EQ(withNaN.left, 1);
    CFloatRect line(0, 0, 0, 0);
    // The union is stretched to a height of 5 but still has no width, hence false.
    EXPECT_FALSE(line.Union({ 0, 0, 0, 5 }));
}
