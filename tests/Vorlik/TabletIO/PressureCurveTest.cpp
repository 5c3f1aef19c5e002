/*
 * Follows a tablet sample from its making, through the stored state, to the filtered sample a tool
 * reads, and checks the pressure curve on its own. Bias, response and the eraser flag are
 * program-wide, so the fixture puts them back to neutral values before and after its tests. The
 * curve is compared with exact fractions worked out by a Python script, and the tilt with a table
 * of known inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "support/ShellCommands.h"

namespace {

// Restores the program-wide settings a test changes.
class PressureSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPressureBias(0.5f);
        SetToolPressureResponse(0.5f);
        SetEraserInProximity(0);
    }
    void TearDown() override { SetUp(); }
};

// The coordinates 12.5 and 40.25 have exact binary values, so the position can be compared for
// equality after its conversion to f32.
CStrokePoint PenAt(f32 pressure)
{
    CStrokePoint p = MakePenSample(12.5, 40.25, pressure, 0.0, 0.0);
    return p;
}

}

TEST_F(PressureSettings, FilteredSamplesFollowTheCurveAndFlagPenData)
{
    // A response of one half passes 0.3 through unchanged. Above one half the pressure rises (0.4
    // to 0.6, and 0.8 to the ceiling of 1.0), and below it the pressure falls (0.8 to 0.5).
    struct Case {
        f32 response;
        f32 pen;
        f32 expected;
    };
    // Bias 0.5 makes the curve value equal to the response.
    const Case cases[] = {
        { 0.5f, 0.3f, 0.3f },
        { 0.75f, 0.8f, 1.0f },
        { 0.75f, 0.4f, 0.6f },
        { 0.25f, 0.8f, 0.5f },
    };
    CTabletState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "response " << c.response << " pen " << c.pen);
        SetToolPressureResponse(c.response);
        StoreTabletSample(&state, PenAt(c.pen));
        CStrokePoint out;
        EXPECT_EQ(GetPointerFilteredSample(&state, out), 0u);
        EXPECT_NEAR(out.pressure, c.expected, 1e-6);
        EXPECT_EQ(out.penFlag, 1u);
        EXPECT_EQ(out.position, CFloatPoint(12.5f, 40.25f));
    }
}

TEST_F(PressureSettings, MouseSampleAnswersTheCurveValueAndClearsTheEraser)
{
    CTabletState state;
    SetEraserInProximity(1);
    StoreTabletSample(&state, MakeMouseSample(300.0, 200.0));
    CStrokePoint out;
    EXPECT_EQ(GetPointerFilteredSample(&state, out), 1u);
    EXPECT_FLOAT_EQ(out.pressure, 0.5f);
    EXPECT_EQ(out.penFlag, 0u);
    EXPECT_EQ(out.position, CFloatPoint(300.0f, 200.0f));
    EXPECT_EQ(EraserInProximity, 0u);

    // A pen sample leaves the eraser flag alone.
    SetEraserInProximity(1);
    StoreTabletSample(&state, PenAt(0.5f));
    EXPECT_EQ(GetPointerFilteredSample(&state, out), 0u);
    EXPECT_EQ(EraserInProximity, 1u);
}

TEST_F(PressureSettings, NewStateHoldsAMouseSampleAndIsMadeOnce)
{
    CTabletState* slot = nullptr;
    ASSERT_EQ(CreateTabletState(slot), eSuccess);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->sample.pressure, kNoPenPressure);
    EXPECT_EQ(slot->sample.tilt, 1.0f);
    EXPECT_EQ(slot->textEntryFlag, 0u);
    CTabletState* first = slot;
    // The slot is no longer null, so this call must succeed without replacing the state, which
    // would leak the first one.
    EXPECT_EQ(CreateTabletState(slot), eSuccess);
    EXPECT_EQ(slot, first);
    SetTabletStateFlag(slot, 1);
    EXPECT_EQ(slot->textEntryFlag, 1u);
    delete slot;
}

TEST_F(PressureSettings, SettersKeepValuesWithinRangeAndRefuseNonFinite)
{
    SetPressureBias(1.7f);
    EXPECT_EQ(PressureBias, 1.0f);
    SetPressureBias(-0.2f);
    EXPECT_EQ(PressureBias, 0.0f);
    SetPressureBias(NAN);
    EXPECT_EQ(PressureBias, 0.0f);
    // Infinity is refused, not clamped to 1, so the 0.5 from SetUp stays. The NaN above likewise
    // leaves the 0 set just before it.
    SetToolPressureResponse(INFINITY);
    EXPECT_EQ(ToolPressureResponse, 0.5f);
    SetToolPressureResponse(2.0f);
    EXPECT_EQ(ToolPressureResponse, 1.0f);
    SetEraserInProximity(7);
    EXPECT_EQ(EraserInProximity, 1u);
}

// The curve over a grid of bias and response, corners included, against the
// formula evaluated in exact rational arithmetic by Python.
TEST(PressureCurve, MatchesTheFormulaEverywhereAndIsNeverNaN)
{
    // Eighths are exact both as fractions and as floats, so no input error enters the comparison.
    // For b = 1/4 and r = 1/2 the formula gives (1/2) / (2 * 1/2 + 1) = 1/4. The corners need
    // their own branches: b = 0 would divide by zero, and b = 1 with r = 0 would be 0/0.
    const std::string script = R"(
from fractions import Fraction as F
steps = [F(i, 8) for i in range(9)]
for b in steps:
    for r in steps:
        if b == 0:
            k = F(1) if r == 1 else F(0)
        elif b == 1:
            k = F(1)
        else:
            k = r / ((1 / b - 2) * (1 - r) + 1)
        k = min(max(k, F(0)), F(1))
        print(float(b), float(r), float(k))
)";
    int status = -1;
    std::istringstream lines(RunPythonCode(script, {}, &status));
    ASSERT_EQ(status, 0);
    int rows = 0;
    f64 b, r, k;
    while (lines >> b >> r >> k) {
        ++rows;
        f32 value = PressureCurveValue(f32(b), f32(r));
        ASSERT_FALSE(std::isnan(value)) << b << " " << r;
        EXPECT_NEAR(value, k, 1e-6) << "bias " << b << " response " << r;
    }
    // Nine biases times nine responses. Without this count, a script that printed nothing would
    // pass.
    EXPECT_EQ(rows, 81);
    EXPECT_EQ(PressureCurveValue(NAN, NAN), 0.5f);
}

TEST(PenSample, TiltAndDirectionFollowTheDriverFormula)
{
    // The expected values agree with tilt = 1 - the length of (x, y) / 65535, floored at 0: two
    // halves give 1 - 0.7071 = 0.2929. The direction agrees with 1.25 less the angle in turns, so
    // 45 degrees gives 1.125 and -135 degrees gives 1.625.
    struct Case {
        f64 tiltX, tiltY;
        f32 tilt, direction;
    };
    const Case cases[] = {
        { 32767, 32767, 0.29290f, 1.125f },
        { 0, 0, 1.0f, 1.25f },
        { 65535, 0, 0.0f, 1.25f },
        { 0, 65535, 0.0f, 1.0f },
        { -65535, -65535, 0.0f, 1.625f },
    };
    for (const Case& c : cases) {
        CStrokePoint p = MakePenSample(1.0, 2.0, 0.25, c.tiltX, c.tiltY);
        EXPECT_NEAR(p.tilt, c.tilt, 1e-5) << c.tiltX << "," << c.tiltY;
        EXPECT_NEAR(p.tiltDirection, c.direction, 1e-6) << c.tiltX << "," << c.tiltY;
        EXPECT_EQ(p.pressure, 0.25f);
        EXPECT_EQ(p.penFlag, 0u);
    }
}
