// The oil brush's staged pick-up against the base pick-up that calls
// MixPickedCell entry by entry: the same load, bit for bit, over random
// layers, heads, loads and settings, and its noise against SmoothNoise16.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Document/Canvas/CStrokeContext.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellArithmetic.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/COilPaintNew.h"
#include "Tools/Paint/OilPickUpMath.h"
#include "support/document/RecordingBackbone.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Noise/SmoothNoise.h"

namespace {

// A layer of 300 × 260 cells in 3 × 3 tiles, some left missing, the rest
// holding random paint: wet and dry, clear and opaque, thin and thick.
struct RandomLayer {
    // At 128 cells a side, this size gives partial tiles at the right and bottom edges: the third
    // column holds 44 cells of each row and the third row only 4 rows.
    static constexpr i32 kWidth = 300;
    static constexpr i32 kHeight = 260;
    CPaintCellMap map { kWidth, kHeight };

    explicit RandomLayer(std::mt19937& random)
    {
        CPaintCellNav cells(&map);
        bool missing[9];
        for (bool& m : missing)
            m = random() % 4 == 0;
        for (i32 y = 0; y < kHeight; ++y) {
            // The row start is set once here; the inner loop relies on SetCell stepping to the
            // next column, so it has to run for empty cells too, or the paint after them would
            // shift left.
            cells.MoveTo(0, y);
            for (i32 x = 0; x < kWidth; ++x) {
                CPaintCell v {};
                // The shift by 7 turns a cell into its tile, so cell (130, 5) looks up missing[1].
                // One cell in eight is also left zeroed inside the tiles that do hold paint.
                if (!missing[(y >> 7) * 3 + (x >> 7)] && random() % 8 != 0) {
                    u32 kind = random() % 4;
                    v.colour = u32(random());
                    if (kind == 0)
                        v.colour &= 0x00FFFFFFu;
                    else if (kind == 1)
                        v.colour |= 0xFF000000u;
                    v.thickness = u16(random() % 2 ? random() % 600 : random());
                    v.wetness = u16(random() % 2 ? 0 : random());
                    v.gloss = u8(random());
                    v.valueLevel = u8(random());
                }
                cells.SetCell(&v);
            }
        }
    }
};

// A random tool state from the seed: the same seed gives the same state,
// so one copy can take each way.
void RandomTool(COilPaintNew& oil, u32 seed)
{
    // The generator is local and starts from the seed, so nothing drawn for one tool shifts the
    // values of the next. Adding or reordering a draw below changes every later value of each
    // case.
    std::mt19937 r(seed);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    oil.SetSize(unit(r));
    oil.SetProperty(kPropertyDilution, r() % 3 == 0 ? 0.25f : unit(r));
    oil.SetProperty(kPropertyDryDeposit, f32(r() % 4 == 0));
    oil.SetProperty(kPropertyLoadAmount, r() % 3 == 0 ? 0.0f : unit(r));
    oil.mirrored = r() % 2;
    oil.currentHead.sample.point.pressure = r() % 8 == 0 ? 1.0f : unit(r);
    oil.paintedLength = r() % 4 == 0 ? u32(r()) : u32(r() % 100000);
    oil.randomState[0] = u32(r());
    // Heads inside the layer, across its edges and tile seams, and too
    // short to pick up.
    f32 x = -30.0f + 360.0f * unit(r);
    // Starts run from -30 to 330 across a width of 300 and from -30 to 290 down a height of 260,
    // so a head can begin outside on any side.
    f32 y = -30.0f + 320.0f * unit(r);
    f32 length = r() % 10 == 0 ? 1.0005f * unit(r) : 200.0f * unit(r);
    f32 angle = 6.2831853f * unit(r);
    oil.currentHead.end0 = { x, y };
    oil.currentHead.end1 = { x + length * std::cos(angle), y + length * std::sin(angle) };
    // About one head in forty has an end that is not finite. Both pick-ups then have to leave the
    // same load, whatever they make of such a head.
    if (r() % 40 == 0)
        oil.currentHead.end1.y = r() % 2 ? NAN : INFINITY;
    for (CLoadCell& e : oil.currentHead.load) {
        e.colour = u32(r());
        if (r() % 5 == 0)
            e.colour &= 0x00FFFFFFu;
        e.thickness = u32(r());
        e.gloss = r() % 256;
        // Now and then a level past a byte, as smoothing never makes.
        e.valueLevel = r() % 50 == 0 ? 256 + r() % 100 : r() % 256;
    }
}

bool SameLoads(const CToolBase& a, const CToolBase& b)
{
    // Raw bytes are compared, so a difference of one bit in any field counts. The previous head is
    // included to catch a pick-up that leaves the two tools' older loads different.
    return std::memcmp(a.currentHead.load, b.currentHead.load, sizeof a.currentHead.load) == 0
        && std::memcmp(a.previousHead.load, b.previousHead.load, sizeof a.previousHead.load) == 0;
}

}

TEST(OilPickUp, StagedPickUpGivesTheEntryByEntryLoad)
{
    RecordingBackbone backbone;
    backbone.colour = 0xC03070B0u;
    SetToolBackbone(&backbone);
    // A fixed seed makes a failure repeatable: the layer and case numbers in the message lead back
    // to the same inputs.
    std::mt19937 random(2301);
    for (i32 layerCase = 0; layerCase < 6; ++layerCase) {
        RandomLayer layer(random);
        // The whole layer, and a walked area that starts inside it.
        CIntRect area(37, 21, 290, 250);
        CPaintCellNav whole(&layer.map);
        CPaintCellNav part(&layer.map, &area);
        for (CPaintCellNav* cells : { &whole, &part }) {
            CStrokeContext context;
            // Both tools read through this one navigator, so the position the staged pick-up
            // leaves it in must have no effect on the reference pick-up that follows.
            context.cells = cells;
            for (i32 n = 0; n < 150; ++n) {
                u32 seed = u32(random());
                COilPaintNew staged;
                COilPaintNew reference;
                RandomTool(staged, seed);
                RandomTool(reference, seed);
                ASSERT_EQ(staged.PickUpPaint(nullptr, &context), 0u);
                // The qualified call below goes past the oil brush's own PickUpPaint, so the
                // streak scale is set by hand first. Size 0.5 at pressure 1 gives 1.5 * 10650 +
                // 21300 = 37275. The formula has to match the brush's float for float, as the
                // scales are compared exactly.
                reference.streakScale = (1.0f + reference.size) * 10650.0f
                    + 21300.0f * reference.currentHead.sample.point.pressure;
                ASSERT_EQ(reference.CToolBase::PickUpPaint(nullptr, &context), 0u);
                EXPECT_EQ(staged.streakScale, reference.streakScale);
                ASSERT_TRUE(SameLoads(staged, reference)) << "layer " << layerCase << " case " << n;
            }
        }
    }
    SetToolBackbone(nullptr);
}

TEST(OilPickUp, NoiseColumnsGiveSmoothNoise)
{
    std::mt19937 random(77);
    // Values on both sides of zero and of 0x10000, and the ends of the 32-bit range. 0x7FFF0000 is
    // the last multiple of 0x10000 that fits, so a step of that size beyond it wraps.
    const i32 edges[] = { 0, 1, 0xFFFF, 0x10000, 0x7FFFFFFF, INT32_MIN, -1, -0x10000, 0x7FFF0000 };
    for (i32 n = 0; n < 4000; ++n) {
        u32 seed[2] = { n < 10 ? u32(n) : u32(random()), 0 };
        i32 x = n < 100 ? edges[n % 9] : i32(random());
        // One object answers all forty values of y, in no order, so anything it keeps from one
        // call must not leak into the next.
        oil_pickup::CNoiseColumns columns(seed[0], x);
        for (i32 k = 0; k < 40; ++k) {
            // With the nine edges for x in the first hundred rounds, these nine meet every pairing
            // of edges.
            i32 y = k < 9 ? edges[k] : i32(random());
            ASSERT_EQ(columns.At(y), SmoothNoise16(seed, x, y)) << seed[0] << " " << x << " " << y;
        }
    }
}

TEST(OilPickUp, LaneRoundingGivesRoundFloatToInt)
{
    // 0.49999997 is the float just below a half, and adding 0.5 to it in float gives 1. 8388607.5
    // is the largest float with a fraction. 2147483520 is the largest float an i32 can hold;
    // 2147483648 is already too big, while its negative just fits.
    std::vector<f32> values { 0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -2.5f, 0.49999997f, -0.49999997f, 8388607.5f,
        8388608.0f, 2147483520.0f, 2147483648.0f, -2147483520.0f, -2147483648.0f, -2147483904.0f, 1e30f, -1e30f,
        INFINITY, -INFINITY, NAN, -NAN, 1e-45f, -1e-45f };
    for (i32 k = -300; k <= 300; ++k)
        for (f32 half : { f32(k) + 0.5f, f32(k) - 0.5f })
            for (f32 v : { half, std::nextafter(half, -INFINITY), std::nextafter(half, INFINITY) })
                values.push_back(v);
    std::mt19937 random(5);
    for (i32 i = 0; i < 200000; ++i) {
        // Random bits reach every kind of float, including denormals and NaNs with odd payloads,
        // but seldom an ordinary tie. The multiples of 1/64 pushed below add values up to about
        // 4700, one in 64 of them an exact half.
        u32 bits = u32(random());
        f32 v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        values.push_back(f32(i32(random() % 600000) - 300000) / 64.0f);
    }
    // Load4 takes four floats at a time, so the count is padded to a multiple of four to keep the
    // last load inside the vector.
    while (values.size() % 4 != 0)
        values.push_back(0.0f);
    for (size_t i = 0; i < values.size(); i += 4) {
        oil_pickup::f32x4 lanes = oil_pickup::Load4(&values[i]);
        oil_pickup::i32x4 rounded = oil_pickup::RoundFloatToInt4(lanes);
        for (i32 l = 0; l < 4; ++l)
            ASSERT_EQ(rounded[l], RoundFloatToInt(values[i + l])) << std::hexfloat << values[i + l];
    }
}

TEST(OilPickUp, SmoothingGivesTheBaseSmoothing)
{
    std::mt19937 random(2302);
    for (i32 n = 0; n < 8000; ++n) {
        COilPaintNew oil;
        // Runs of one colour, colours without alpha, and now and then
        // gloss and level words far past a byte, so sums wrap alike.
        u32 colour = u32(random());
        // Style 0 gives each entry its own colour. Styles 1 to 3 keep a running colour that
        // changes with odds of one in 3, 4 or 5, so higher styles make longer runs. Alpha cleared
        // from the running colour stays cleared until the next change.
        u32 style = random() % 4;
        for (CLoadCell& e : oil.currentHead.load) {
            if (random() % (style + 2) == 0)
                colour = u32(random());
            if (random() % 7 == 0)
                colour &= 0x00FFFFFFu;
            e.colour = style == 0 ? u32(random()) : colour;
            e.thickness = u32(random());
            bool wide = random() % 30 == 0;
            e.gloss = wide ? u32(random()) : random() % 256;
            e.valueLevel = wide ? u32(random()) : random() % 256;
        }
        COilPaintNew reference;
        // The load must be copied before either smoothing runs, since both work in place. The rest
        // of the two tools is as constructed.
        std::memcpy(reference.currentHead.load, oil.currentHead.load, sizeof oil.currentHead.load);
        oil.SmoothLoad();
        reference.CToolBase::SmoothLoad();
        ASSERT_EQ(std::memcmp(oil.currentHead.load, reference.currentHead.load, sizeof oil.currentHead.load), 0)
            << "case " << n;
    }
}

TEST(OilPickUp, InlineBilerpGivesBilerpPaintCells)
{
    std::mt19937 random(2303);
    for (i32 n = 0; n < 300000; ++n) {
        CPaintCell quad[4];
        for (CPaintCell& c : quad) {
            // Extremes of each field, clear and opaque colours.
            u32 pick = random() % 4;
            // Each cell takes at most one forced extreme, and the four cells choose separately, so
            // extremes are blended with ordinary values as well as with each other.
            c.colour = u32(random());
            if (pick == 0)
                c.colour &= 0x00FFFFFFu;
            c.thickness = u16(pick == 1 ? 65535 : random());
            c.wetness = u16(pick == 2 ? 0 : random());
            c.gloss = u8(pick == 3 ? 255 : random());
            c.valueLevel = u8(random());
        }
        // Even quads, clear and not, and quads with one cell off.
        if (n % 7 == 0) {
            // Every seventh quad is even. In a third of those, one gloss bit of one cell is then
            // flipped, so a shortcut for even quads that overlooked gloss would show up here.
            quad[1] = quad[2] = quad[3] = quad[0];
            if (n % 3 == 0)
                quad[random() % 4].gloss ^= u8(1u << (random() % 8));
        }
        // The first 256 cases walk the weights from (0, 255) to (255, 0), so each value of fx and
        // fy is met at least once before random pairs take over.
        u32 fx = n < 256 ? u32(n) : random() % 256;
        u32 fy = n < 256 ? 255 - u32(n) : random() % 256;
        // Both results start zeroed because the comparison covers the whole cell, including any
        // byte a blend might leave unwritten.
        CPaintCell inline_ {};
        CPaintCell reference {};
        oil_pickup::BilerpCells(&inline_, quad, fx, fy);
        BilerpPaintCells(&reference, quad[0], quad[1], quad[2], quad[3], u8(fx), u8(fy));
        ASSERT_EQ(std::memcmp(&inline_, &reference, sizeof reference), 0) << n;
    }
}

TEST(OilPickUp, LaneFloorIsFloor)
{
    // No value is negative, so this says nothing of the floor below zero. The last one is 2^51
    // less a half, where a double still has room for a fraction.
    std::vector<f64> values { 0.0, 0.5, 1.0, 1.5, 2.5, 65535.0, 65535.99999999999, 65536.0, 2251799813685247.5 };
    std::mt19937_64 random(2304);
    std::uniform_real_distribution<f64> spread(0.0, 131072.0);
    // Each whole number is tried with its nearest doubles: just below 3 must give 2, while 3 and
    // just above it must give 3.
    for (i32 k = 0; k < 70000; ++k)
        for (f64 v : { f64(k), std::nextafter(f64(k), 0.0), std::nextafter(f64(k), 1e9), spread(random) })
            values.push_back(v);
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        oil_pickup::f64x2 floors = oil_pickup::Floor2(oil_pickup::f64x2 { values[i], values[i + 1] });
        ASSERT_EQ(floors[0], std::floor(values[i])) << std::hexfloat << values[i];
        ASSERT_EQ(floors[1], std::floor(values[i + 1])) << std::hexfloat << values[i + 1];
    }
}

TEST(OilPickUp, NoiseRowsSharedAcrossPositionsGiveSmoothNoise)
{
    // Positions along the head as the pick-up spaces them, packed into few
    // rows or spread past the shared rows, wrapping at the ends of the
    // 32-bit range.
    std::mt19937 random(2305);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    // 10650 and 42600 are the streak scales for size and pressure both 0 and both 1. Step 0 puts
    // all 120 positions in one place, and the negative step walks backwards.
    const f32 steps[] = { 0.0f, 1.0f, 10650.0f, 42600.0f, 65536.0f, 90000.0f, 2e6f, -30000.0f };
    // At a step of 65536, the second start crosses zero and the third passes INT32_MAX after 40
    // positions, so the wrap falls in the middle of a batch.
    const i32 starts[] = { 0, -65536 * 3, INT32_MAX - 65536 * 40, INT32_MIN, 0x7FFF0000 };
    for (i32 n = 0; n < 3000; ++n) {
        u32 seed[2] = { u32(random()), 0 };
        i32 x = i32(random());
        oil_pickup::CNoiseColumns columns(seed[0], x);
        f32 step = n < 40 ? steps[n % 8] : 100000.0f * (unit(random) - 0.2f);
        i32 start = n % 3 == 0 ? starts[random() % 5] : i32(random());
        i32 y[120];
        // The sum is made in u32, where wrapping is defined, and the offset goes through i64
        // because a negative float cannot be cast straight to u32. From start 0, a step of -30000
        // gives -30000 at k = 1.
        for (i32 k = 0; k < 120; ++k)
            y[k] = i32(u32(start) + u32(i64(f32(k) * step)));
        u32 values[120];
        columns.Across(y, 120, values);
        for (i32 k = 0; k < 120; ++k)
            ASSERT_EQ(values[k], SmoothNoise16(seed, x, y[k])) << n << " " << k;
    }
}
