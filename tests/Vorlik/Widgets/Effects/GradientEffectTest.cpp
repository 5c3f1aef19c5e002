/*
 * Checks the gradient effect link by link: from a pixel's position to an index, from the index to
 * an entry of the colour table, and from that colour through a blend mode onto the target. On a
 * plain box the colours go straight to the target in Render, while an image holder has them in
 * preRendered as soon as SetEffect returns. A test that draws sets the effect on a widget first,
 * because Render is given the effect's own bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "support/Oracles.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"

using namespace effect_tests;

namespace {

// One gradient shape and the size it is drawn at. Type 0 is linear and turned by angle, type 1 is
// radial about (cx, cy), and type 2, the angular one, takes both.
struct GeometryCase {
    i32 type;
    f32 angle;
    f32 cx, cy;
    i32 w, h;
};

// Angles run negative and above 1, and one centre, (1.5, -0.5), lies outside the 0 to 1 range. No
// linear row has angle 0, which is why the pre-rendering test adds its own.
const GeometryCase kGeometry[] = {
    { 0, 0.25f, 0.5f, 0.5f, 100, 10 },
    { 0, 0.1f, 0.5f, 0.5f, 37, 23 },
    { 0, -0.4f, 0.5f, 0.5f, 20, 50 },
    { 0, 1.75f, 0.5f, 0.5f, 31, 17 },
    { 1, 0.0f, 0.5f, 0.5f, 100, 100 },
    { 1, 0.0f, 0.2f, 0.9f, 41, 29 },
    { 1, 0.0f, 1.5f, -0.5f, 20, 20 },
    { 2, 0.0f, 0.5f, 0.5f, 40, 30 },
    { 2, 0.3f, 0.25f, 0.6f, 33, 21 },
};

// The caller owns the result until SetEffect takes it: the index test keeps it in a unique_ptr,
// the others hand it to a widget and never delete it.
CWidgetEffectGradient* MakeGradient(const GeometryCase& c)
{
    CWidgetEffectGradient* g = new CWidgetEffectGradient;
    g->type = c.type;
    g->angle = c.angle;
    g->centreX = c.cx;
    g->centreY = c.cy;
    return g;
}

// Gives the target varied opaque colours that are the same in each run, so a blend meets many
// channel values. At x = 1, y = 2 the three colour bytes are 37 + 22 = 59, 5 + 58 + 64 = 127 and 2
// + 7 = 9.
void FillPattern(CImage& target)
{
    std::vector<u32> pixels = Pixels(target);
    for (size_t i = 0; i < pixels.size(); ++i) {
        u32 x = u32(i % size_t(target.width));
        u32 y = u32(i / size_t(target.width));
        pixels[i] = MakePixel(0xFF, (x * 37 + y * 11) & 0xFF, (x * 5 + y * 29 + 64) & 0xFF, (x * y + 7 * x) & 0xFF);
    }
    SetPixels(target, pixels);
}

}

// The three index formulas, pixel by pixel, against a NumPy model.
TEST(GradientEffect, IndexFormulasMatchTheModel)
{
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    TempFolder temp;
    for (const GeometryCase& c : kGeometry) {
        // IndexAt has two variants, chosen by its last argument: true is the one Render uses when
        // drawing, false the one behind preRendered.
        for (int drawing = 0; drawing < 2; ++drawing) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " angle " << c.angle << " drawing " << drawing);
            std::unique_ptr<CWidgetEffectGradient> g(MakeGradient(c));
            RunOracle({ "gradient_index", std::to_string(c.type), Num(c.angle), Num(c.cx), Num(c.cy),
                std::to_string(c.w), std::to_string(c.h), std::to_string(drawing), temp.Path("index.raw") });
            std::vector<u32> want = ReadRaw(temp.Path("index.raw"));
            ASSERT_EQ(want.size(), size_t(c.w) * size_t(c.h));
            for (i32 y = 0; y < c.h; ++y) {
                for (i32 x = 0; x < c.w; ++x) {
                    i64 got = g->IndexAt(x, y, c.w, c.h, drawing != 0);
                    // The raw file holds unsigned words, so both sides are cut to signed 32 bits
                    // and a negative index compares as itself. Nothing is clamped here, unlike in
                    // the drawing tests.
                    ASSERT_EQ(i32(got), i32(want[size_t(y) * size_t(c.w) + size_t(x)])) << x << ", " << y;
                }
            }
        }
    }
}

// Drawn normally at full opacity with opaque stops, every pixel takes the
// table entry of its index (pulled onto the table), for each geometry.
TEST(GradientEffect, DrawingLooksUpTheIndexOfEveryPixel)
{
    for (const GeometryCase& c : kGeometry) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " angle " << c.angle);
        std::unique_ptr<CCoWidget> box(MakeBox(c.w, c.h));
        CWidgetEffectGradient* g = MakeGradient(c);
        g->gradient.SetPoint(0xFF20E040, 0.3f);
        ASSERT_EQ(box->SetEffect(g, 0, 0), eSuccess);
        CImage target;
        // The alpha of 0x80 is there to be kept: a normal blend replaces the colour bytes and
        // leaves the target's alpha, as the comparison below demands.
        MakeTarget(target, c.w, c.h, 0, 0x80123456);
        ASSERT_EQ(g->Render(g->bounds, &target, 255), eSuccess);
        std::vector<u32> got = Pixels(target);
        for (i32 y = 0; y < c.h; ++y) {
            for (i32 x = 0; x < c.w; ++x) {
                // An index of -12 reads entry 0 and one past the end reads the last entry, so the
                // table is not read outside its bounds.
                i64 index = std::clamp<i64>(g->IndexAt(x, y, c.w, c.h, true), 0, CGradient::kTableEntries - 1);
                ASSERT_EQ(got[size_t(y * c.w + x)], (g->gradient.table[index] & 0xFFFFFF) | 0x80000000u)
                    << x << ", " << y;
            }
        }
    }
}

// On an image widget the gradient is rendered ahead, row by row, with the
// pre-rendering's start and precision: over an opaque image every pixel
// holds the table entry of its index, and the vertical gradient the colour
// of its row, for each geometry.
TEST(GradientEffect, PreRenderingLooksUpTheIndexOfEveryPixel)
{
    std::vector<GeometryCase> cases(std::begin(kGeometry), std::end(kGeometry));
    cases.push_back({ 0, 0.0f, 0.5f, 0.5f, 13, 40 });
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " angle " << c.angle);
        CImage image(c.w, c.h);
        {
            CImNav nav(&image);
            for (i32 y = 0; y < c.h; ++y)
                std::fill(nav.Row32(y), nav.Row32(y) + c.w, 0xFFFFFFFFu);
        }
        CImageHolderWidget holder;
        holder.rect = CIntRect(0, 0, c.w, c.h);
        holder.image = &image;
        CWidgetEffectGradient* g = MakeGradient(c);
        g->gradient.SetPoint(0xFF20E040, 0.3f);
        ASSERT_EQ(holder.SetEffect(g, 0, 0), eSuccess);
        ASSERT_NE(g->preRendered, nullptr);
        std::vector<u32> got = Pixels(*g->preRendered);
        for (i32 y = 0; y < c.h; ++y) {
            for (i32 x = 0; x < c.w; ++x) {
                i64 index = g->IndexAt(x, y, c.w, c.h, false);
                // The unturned linear gradient takes its colour from the row and the height
                // through GetColour instead of going through IndexAt and the table.
                u32 want = c.type == 0 && c.angle == 0.0f
                    ? g->gradient.GetColour(y, c.h)
                    : g->gradient.table[std::clamp<i64>(index, 0, CGradient::kTableEntries - 1)];
                ASSERT_EQ(got[size_t(y * c.w + x)], want) << x << ", " << y;
            }
        }
    }
}

// Linear and radial black-to-white gradients, drawn normally over black,
// against cairo's patterns.
TEST(GradientEffect, LinearAndRadialMatchCairo)
{
    SKIP_IF_MISSING(MissingPython({ "numpy", "cairo" }));
    TempFolder temp;
    for (const GeometryCase& c : kGeometry) {
        // Cairo has linear and radial gradient patterns but no angular one to compare with.
        if (c.type == 2)
            continue;
        SCOPED_TRACE(testing::Message() << "type " << c.type << " angle " << c.angle);
        std::unique_ptr<CCoWidget> box(MakeBox(c.w, c.h));
        CWidgetEffectGradient* g = MakeGradient(c);
        ASSERT_EQ(box->SetEffect(g, 0, 0), eSuccess);
        CImage target;
        MakeTarget(target, c.w, c.h, 0, 0xFF000000);
        ASSERT_EQ(g->Render(g->bounds, &target, 255), eSuccess);
        RunOracle({ "gradient_cairo", std::to_string(c.type), Num(c.angle), Num(c.cx), Num(c.cy), std::to_string(c.w),
            std::to_string(c.h), temp.Path("want.raw") });
        ChannelError e = CompareColour(Pixels(target), ReadRaw(temp.Path("want.raw")));
        // Up to 3 steps of 255 are allowed for rounding. The worst index is turned back into a
        // place: at width 100, index 250 is x = 50, y = 2.
        EXPECT_LE(e.largest, 3) << "at " << e.worstIndex % size_t(c.w) << ", " << e.worstIndex / size_t(c.w);
    }
}

// Leaves the effect's fields untouched and checks that each row has one colour, the one GetColour
// gives for its number. The first row must be exactly black, while the last need only be above
// 240, since row 49 of 50 may stop short of the white end.
TEST(GradientEffect, DefaultIsVerticalBlackToWhite)
{
    std::unique_ptr<CCoWidget> box(MakeBox(100, 50));
    CWidgetEffectGradient* g = new CWidgetEffectGradient;
    ASSERT_EQ(box->SetEffect(g, 0, 0), eSuccess);
    CImage target;
    MakeTarget(target, 100, 50, 0, 0xFF808080);
    ASSERT_EQ(g->Render(g->bounds, &target, 255), eSuccess);
    std::vector<u32> pixels = Pixels(target);
    for (i32 y = 0; y < 50; ++y) {
        CPixel row = g->gradient.GetColour(y, 50);
        for (i32 x = 0; x < 100; ++x)
            ASSERT_EQ(pixels[size_t(y * 100 + x)], row) << x << ", " << y;
    }
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_GT(PixelRed(pixels[size_t(49 * 100)]), 240u);
}

// Modes 1 to 3 against ImageMagick's compose operators with an opaque
// source; modes 0 and 4 to 6 against their integer formulas at a partial
// alpha.
TEST(GradientEffect, BlendModesMatchImageMagickAndTheFormulas)
{
    SKIP_IF_MISSING(MissingPython({ "numpy", "PIL" }));
    SKIP_IF_MISSING(MissingTool("convert"));
    const i32 w = 48;
    const i32 h = 24;
    TempFolder temp;
    struct ModeCase {
        i32 mode;
        u32 opacity;
        int tolerance;
    };
    // Modes 1 to 3 are allowed 2 steps because ImageMagick does its own rounding; the formula
    // modes must match exactly. Modes 4 and 6 appear at both opacities.
    const ModeCase cases[] = {
        { 1, 255, 2 }, { 2, 255, 2 }, { 3, 255, 2 }, { 0, 150, 0 }, { 4, 150, 0 }, { 5, 150, 0 }, { 6, 150, 0 },
        { 6, 255, 0 }, { 4, 255, 0 },
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " opacity " << c.opacity);
        std::unique_ptr<CCoWidget> box(MakeBox(w, h));
        CWidgetEffectGradient* g = new CWidgetEffectGradient;
        g->angle = 0.2f;
        g->gradient.SetPoint(0xFF20E040, 0.3f);
        g->gradient.SetPoint(0xFFE02080, 0.7f);
        ASSERT_EQ(box->SetEffect(g, 0, 0), eSuccess);
        // The source colours: the normal mode over anything, at full opacity.
        CImage source;
        // The blend field still has its default here, so this image holds the plain gradient
        // colours the oracle needs as its source.
        MakeTarget(source, w, h, 0, 0xFF000000);
        ASSERT_EQ(g->Render(g->bounds, &source, 255), eSuccess);
        CImage target;
        MakeTarget(target, w, h, 0, 0xFF000000);
        FillPattern(target);
        WriteRaw(temp.Path("before.raw"), Pixels(target));
        WriteRaw(temp.Path("source.raw"), Pixels(source));
        g->blend = c.mode;
        ASSERT_EQ(g->Render(g->bounds, &target, c.opacity), eSuccess);
        // The opacity scaled to the alpha an opaque stop ends up with: for 150, 0xFFFFFF × 151 >>
        // 24 is 150, and for 255 the product is 0xFFFFFF00, which still fits in 32 bits and gives
        // 255.
        u32 alpha = (0xFFFFFFu * (c.opacity + 1)) >> 24;
        RunOracle({ "compose", std::to_string(c.mode), std::to_string(w), std::to_string(h), std::to_string(alpha),
            temp.Path("before.raw"), temp.Path("source.raw"), temp.Path("want.raw") });
        std::vector<u32> got = Pixels(target);
        std::vector<u32> want = ReadRaw(temp.Path("want.raw"));
        ChannelError e = CompareColour(got, want);
        EXPECT_LE(e.largest, c.tolerance) << "at " << e.worstIndex % size_t(w) << ", " << e.worstIndex / size_t(w);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(PixelAlpha(got[i]), 0xFFu);
    }
}

// Checks BlendEffectPixel on single pixels with known results, then gives a whole effect blend and
// type values outside the known ones: Render must return eSuccess and leave the target as it was.
TEST(GradientEffect, SoftLightAndValuesOutsideTheTables)
{
    struct Case {
        CPixel source;
        u32 alpha;
        CPixel before;
        CPixel after;
    };
    // Mid-grey under opaque white and black moves a quarter of the range;
    // a transparent black source still computes and changes nothing.
    const Case cases[] = {
        { 0xFFFFFFFF, 255, 0xFF808080, 0xFFC0C0C0 },
        { 0xFF000000, 255, 0xFF808080, 0xFF404040 },
        { 0x00000000, 0, 0xFF808080, 0xFF808080 },
    };
    for (const Case& c : cases) {
        CPixel p = c.before;
        BlendEffectPixel(&p, c.source, c.alpha, eEffectBlendSoftLight);
        EXPECT_EQ(p, c.after);
    }
    // Multiply with white and screen with black leave the target as it is.
    CPixel p = 0xFF3A7BC4;
    BlendEffectPixel(&p, 0xFFFFFFFF, 255, eEffectBlendMultiply);
    EXPECT_EQ(p, 0xFF3A7BC4u);
    BlendEffectPixel(&p, 0xFF000000, 255, eEffectBlendScreen);
    EXPECT_EQ(p, 0xFF3A7BC4u);
    // Blend 7 or -1, and type 3, draw nothing.
    std::unique_ptr<CCoWidget> box(MakeBox(20, 10));
    CWidgetEffectGradient* g = new CWidgetEffectGradient;
    ASSERT_EQ(box->SetEffect(g, 0, 0), eSuccess);
    CImage target;
    MakeTarget(target, 20, 10, 0, 0xFF123456);
    std::vector<u32> before = Pixels(target);
    for (i32 blend : { 7, -1 }) {
        g->blend = blend;
        ASSERT_EQ(g->Render(g->bounds, &target, 255), eSuccess);
        EXPECT_EQ(Pixels(target), before);
    }
    // Angles and centres far outside anything sensible pull the index onto
    // the table's ends without overflowing.
    g->blend = 0;
    for (i32 type : { 0, 1, 2 }) {
        g->type = type;
        g->angle = 3.0e38f;
        g->centreX = -1.0e30f;
        g->centreY = 2.0e30f;
        ASSERT_EQ(g->Render(g->bounds, &target, 255), eSuccess);
    }
    // The loop above has drawn on the target, and the geometry is still extreme; both are put back
    // so that type 3 alone can be the reason nothing is drawn.
    SetPixels(target, before);
    g->angle = 0.0f;
    g->centreX = 0.5f;
    g->centreY = 0.5f;
    g->blend = 0;
    g->type = 3;
    ASSERT_EQ(g->Render(g->bounds, &target, 255), eSuccess);
    EXPECT_EQ(Pixels(target), before);
}

// The left half of the image is clear and the right half opaque, both with white colour bytes, so
// alpha alone decides what gets covered. Red at both ends makes the gradient one flat colour, so a
// pixel that differs points to the coverage and not to the ramp.
TEST(GradientEffect, OnAnImageWidgetOnlyTheShapeIsCovered)
{
    CImage image(16, 8);
    {
        CImNav nav(&image);
        for (i32 y = 0; y < 8; ++y) {
            for (i32 x = 0; x < 16; ++x)
                nav.Row32(y)[x] = x < 8 ? 0x00FFFFFF : 0xFFFFFFFF;
        }
    }
    CImageHolderWidget holder;
    holder.rect = CIntRect(0, 0, 16, 8);
    holder.image = &image;
    CWidgetEffectGradient* g = new CWidgetEffectGradient;
    g->gradient.SetPoint(0xFFFF0000, 0.0f);
    g->gradient.SetPoint(0xFFFF0000, 1.0f);
    ASSERT_EQ(holder.SetEffect(g, 0, 0), eSuccess);
    ASSERT_NE(g->preRendered, nullptr);
    CImage target;
    MakeTarget(target, 16, 8, 0, 0xFF00FF00);
    ASSERT_EQ(g->Render(g->bounds, &target, 255), eSuccess);
    std::vector<u32> pixels = Pixels(target);
    for (i32 y = 0; y < 8; ++y) {
        for (i32 x = 0; x < 16; ++x)
            ASSERT_EQ(pixels[size_t(y * 16 + x)], x < 8 ? 0xFF00FF00u : 0xFFFF0000u) << x << ", " << y;
    }
}
