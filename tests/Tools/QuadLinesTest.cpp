// The four-lane row crossing of a dab quad's edges against the scalar
// GetSegmentXAtY (front and back) and GetLineXAtY (sides) it stands in for,
// bit for bit: random quads and rows, edges of zero height, upright and
// level edges, zero-length edges, and rows exactly on the corners.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Tools/Base/CQuadLines.h"
#include "Vorlik/Core/MathUtils.h"

namespace {

struct Edges {
    CFloatPoint f0, f1, b0, b1, s0, s1, t0, t1;
};

bool SameBits(f32 a, f32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Both forms at row y against the scalar functions; the failure names the
// lane and the values.
::testing::AssertionResult CrossesAsTheScalarFunctions(const Edges& e, f32 y)
{
    const CQuadLines lines(e.f0, e.f1, e.b0, e.b1, e.s0, e.s1, e.t0, e.t1);
    const f32 expected[4] = { GetSegmentXAtY(e.f0, e.f1, y), GetSegmentXAtY(e.b0, e.b1, y),
        GetLineXAtY(e.s0, e.s1, y), GetLineXAtY(e.t0, e.t1, y) };
    const CFloatPoint ends[4][2] = { { e.f0, e.f1 }, { e.b0, e.b1 }, { e.s0, e.s1 }, { e.t0, e.t1 } };
    f32 wide[4], single[4];
    lines.At(y, wide);
    lines.AtOneByOne(y, single);
    for (int lane = 0; lane < 4; ++lane) {
        if (!SameBits(wide[lane], expected[lane]) || !SameBits(single[lane], expected[lane]))
            return ::testing::AssertionFailure()
                << "lane " << lane << " at y " << y << ": " << wide[lane] << " / " << single[lane] << " against "
                << expected[lane];
        const f32 a = ends[lane][0].y, b = ends[lane][1].y;
        const bool within = !((y < a && y < b) || (y > a && y > b));
        if (lines.Spans(lane, y) != within)
            return ::testing::AssertionFailure() << "lane " << lane << " spans y " << y << " wrongly";
    }
    return ::testing::AssertionSuccess();
}

}

TEST(QuadLines, RandomQuadsAndRowsCrossAsTheScalarFunctions)
{
    std::mt19937 random(22);
    std::uniform_real_distribution<f32> place(-300.0f, 300.0f);
    for (int n = 0; n < 4000; ++n) {
        Edges e { { place(random), place(random) }, { place(random), place(random) },
            { place(random), place(random) }, { place(random), place(random) }, { place(random), place(random) },
            { place(random), place(random) }, { place(random), place(random) }, { place(random), place(random) } };
        for (int r = 0; r < 8; ++r) {
            // Whole rows, as the fill asks, and any place between.
            const f32 y = r % 2 ? f32(i32(place(random))) : place(random);
            ASSERT_TRUE(CrossesAsTheScalarFunctions(e, y)) << "quad " << n;
        }
    }
}

TEST(QuadLines, DegenerateEdgesAndRowsOnCornersCrossAsTheScalarFunctions)
{
    // Each edge in turn level (zero height), upright, of zero length, or
    // tiny; the others ordinary. Rows on every end, just beside it, and
    // beyond both ends.
    const CFloatPoint a { 10.25f, 20.5f };
    const std::vector<std::pair<CFloatPoint, CFloatPoint>> shapes = {
        { a, { 40.0f, 20.5f } }, // level
        { a, { 10.25f, 60.0f } }, // upright
        { a, a }, // a point
        { a, { 10.25f, 20.500002f } }, // upright by one step of the float
        { a, { 1e6f, 20.500002f } }, // nearly level, far across
        { { 5.0f, 60.0f }, a }, // ends in falling order
        { { -0.0f, 0.0f }, { 0.0f, -0.0f } }, // signed zeros
        { { 3.0f, 1e30f }, { 4.0f, -1e30f } }, // a height beyond the float's range
    };
    const Edges plain { { 0.0f, 0.0f }, { 30.0f, 40.0f }, { 5.0f, 45.0f }, { 25.0f, -5.0f }, { 0.0f, 0.0f },
        { 5.0f, 45.0f }, { 30.0f, 40.0f }, { 25.0f, -5.0f } };
    for (int lane = 0; lane < 4; ++lane)
        for (const auto& shape : shapes) {
            Edges e = plain;
            CFloatPoint* ends[4][2]
                = { { &e.f0, &e.f1 }, { &e.b0, &e.b1 }, { &e.s0, &e.s1 }, { &e.t0, &e.t1 } };
            *ends[lane][0] = shape.first;
            *ends[lane][1] = shape.second;
            std::vector<f32> rows = { -1000.0f, 0.0f, -0.0f, 1e30f, -1e30f };
            for (const CFloatPoint* p : { &e.f0, &e.f1, &e.b0, &e.b1, &e.s0, &e.s1, &e.t0, &e.t1 })
                for (f32 y : { p->y, std::nextafter(p->y, -1e38f), std::nextafter(p->y, 1e38f), p->y + 0.5f })
                    rows.push_back(y);
            for (f32 y : rows)
                ASSERT_TRUE(CrossesAsTheScalarFunctions(e, y)) << "lane " << lane;
        }
}

// Corners on whole rows, as a head level with the rows gives: the row
// through each corner crosses there exactly.
TEST(QuadLines, RowsThroughCornersCrossAtTheCorners)
{
    const CFloatPoint p0 { 10.5f, 20.0f }, p1 { 10.5f, 24.0f }, c0 { 14.5f, 20.0f }, c1 { 14.5f, 24.0f };
    const CQuadLines lines(c0, c1, p0, p1, p0, c0, p1, c1);
    f32 x[4];
    lines.At(20.0f, x);
    EXPECT_EQ(x[0], 14.5f);
    EXPECT_EQ(x[1], 10.5f);
    EXPECT_EQ(x[2], kNoAnswer) << "a level side has no crossing";
    EXPECT_EQ(x[3], kNoAnswer);
    lines.At(24.0f, x);
    EXPECT_EQ(x[0], 14.5f);
    EXPECT_EQ(x[1], 10.5f);
    lines.At(25.0f, x);
    EXPECT_EQ(x[0], kNoAnswer) << "below the segments' ends";
    EXPECT_EQ(x[1], kNoAnswer);
}
