/*
 * Renders a shadow widget into a transparent image and checks the alpha of each pixel, first
 * against a Python script's table and then against values worked out from the Gaussian formula.
 * RenderAlphas and OracleAlphas both return rows of columns, so two whole tables can be compared
 * with one exact EXPECT_EQ. The sides and the radius must be set before RenderAlphas, which sizes
 * the widget and draws it at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/Shapes/CShadWidget.h"

namespace {

const std::string kScript = std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/Shapes/shadow_profile.py";

// The widget's alphas, rendered at full opacity into a transparent image
// through the destination-alpha blend, which hands the drawn alpha through.
std::vector<std::vector<u32>> RenderAlphas(CShadWidget& shadow, i32 w, i32 h)
{
    shadow.rect = CIntRect(0, 0, w, h);
    // Setting rect directly goes round the layout, so the size change is reported by hand before
    // drawing.
    shadow.OnSizeChanged();
    CImage target(w, h);
    target.Clear();
    CWidgetBlendAlphaScope scope;
    EXPECT_EQ(shadow.Render(CIntRect(0, 0, w, h), &target, 255), eSuccess);
    std::vector<std::vector<u32>> rows { size_t(h), std::vector<u32>(size_t(w)) };
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            rows[size_t(y)][size_t(x)] = PixelAlpha(target.PixelRow(y)[x]);
    return rows;
}

std::vector<std::vector<u32>> OracleAlphas(i32 w, i32 h, u32 sides, f32 radius)
{
    int status = -1;
    std::ostringstream r;
    // Nine significant digits are enough to carry any 32-bit float through text unchanged, so the
    // script works with the same radius as the widget.
    r.precision(9);
    r << radius;
    std::string out = RunPythonScript(kScript, { std::to_string(w), std::to_string(h), std::to_string(sides), r.str() },
        &status);
    EXPECT_EQ(status, 0);
    // One output line becomes one row. A script that prints nothing gives an empty table, which
    // fails the comparison.
    std::vector<std::vector<u32>> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<u32> row;
        u32 v = 0;
        while (words >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

struct ProfileCase {
    i32 w;
    i32 h;
    u32 sides;
    f32 radius;
};

}

TEST(ShadWidget, AlphaMatchesFloat32Profiles)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    // Besides ordinary sizes, the cases cover opposite and adjoining sides together, a negative
    // radius, a radius far below a pixel, a single column and no sides at all.
    const ProfileCase cases[] = {
        { 7, 100, eShadowBottom, -1.0f },
        { 20, 6, eShadowRight, 2.0f },
        { 10, 9, eShadowLeft | eShadowRight, 2.0f },
        { 33, 17, eShadowTop | eShadowLeft, -1.0f },
        { 25, 31, eShadowTop | eShadowBottom | eShadowLeft | eShadowRight, -1.0f },
        { 12, 40, eShadowTop, 3.3f },
        { 9, 9, eShadowRight | eShadowBottom, 0.1f },
        { 1, 5, eShadowLeft | eShadowRight | eShadowBottom, -1.0f },
        { 6, 6, 0, 4.0f },
    };
    for (const ProfileCase& c : cases) {
        CShadWidget shadow;
        ASSERT_EQ(shadow.SetSides(c.sides, 0), eSuccess);
        ASSERT_EQ(shadow.SetRadius(c.radius, 0), eSuccess);
        EXPECT_EQ(RenderAlphas(shadow, c.w, c.h), OracleAlphas(c.w, c.h, c.sides, c.radius))
            << c.w << "x" << c.h << " sides " << c.sides << " radius " << c.radius;
    }
}

TEST(ShadWidget, DefaultShadowFallsFromSolidToNearlyClear)
{
    CShadWidget shadow;
    auto rows = RenderAlphas(shadow, 4, 100);
    EXPECT_EQ(rows[0][0], 255u);
    // The last row lies 3.5 deviations out: 255 * exp(-6.125) is about 0.56, which rounds to 1.
    EXPECT_EQ(rows[99][3], u32(std::lround(255 * std::exp(-3.5 * 3.5 / 2))));
    // Only the bottom side is on by default, so the alpha varies by row and is the same across a
    // row.
    for (u32 a : rows[50])
        EXPECT_EQ(a, rows[50][0]);
}

TEST(ShadWidget, RightSideFallOffHasItsPlateauAndGaussianTail)
{
    CShadWidget shadow;
    ASSERT_EQ(shadow.SetSides(eShadowRight, 0), eSuccess);
    ASSERT_EQ(shadow.SetRadius(2.0f, 0), eSuccess);
    auto rows = RenderAlphas(shadow, 20, 2);
    for (i32 x = 0; x <= 12; ++x)
        EXPECT_EQ(rows[0][size_t(x)], 255u) << x;
    // The last seven of the 20 columns fade, with i / 2 deviations at column 13 + i: i = 0 is
    // still 255, i = 2 gives about 155 and i = 6 about 3. A tolerance just over one half accepts
    // the nearest whole number and no other.
    for (i32 i = 0; i < 7; ++i)
        EXPECT_NEAR(double(rows[0][size_t(13 + i)]), 255 * std::exp(-(i / 2.0) * (i / 2.0) / 2), 0.5001) << i;
}

TEST(ShadWidget, SingleEntryAndTinyRadiusStaySolid)
{
    for (f32 radius : { -1.0f, 0.1f }) {
        CShadWidget shadow;
        ASSERT_EQ(shadow.SetSides(eShadowLeft | eShadowRight | eShadowTop, 0), eSuccess);
        ASSERT_EQ(shadow.SetRadius(radius, 0), eSuccess);
        // The negative radius is tried on a single pixel, the tiny one on eight rows, none of
        // which may fade even though the top side is on.
        auto rows = RenderAlphas(shadow, 1, radius < 0 ? 1 : 8);
        for (const auto& row : rows)
            for (u32 a : row)
                EXPECT_EQ(a, 255u) << radius;
    }
}

TEST(ShadWidget, ColourAlphaAndOpacityAndNoSides)
{
    CShadWidget shadow;
    shadow.colour = 0x10336699;
    ASSERT_EQ(shadow.RemoveSides(eShadowBottom, 0), eSuccess);
    shadow.rect = CIntRect(0, 0, 5, 5);
    CImage target(5, 5);
    target.Clear();
    CWidgetBlendAlphaScope scope;
    ASSERT_EQ(shadow.Render(CIntRect(0, 0, 5, 5), &target, 100), eSuccess);
    // The alpha is the opacity passed to Render, 100 or 0x64; the 0x10 in the colour's own alpha
    // does not show, while its red, green and blue pass unchanged.
    for (i32 y = 0; y < 5; ++y)
        for (i32 x = 0; x < 5; ++x)
            EXPECT_EQ(target.PixelRow(y)[x], 0x64336699u);
}
