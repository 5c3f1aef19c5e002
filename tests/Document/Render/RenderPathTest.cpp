// The renderer's fast paths against its scalar reference: each must give the
// same bits, whatever the gradients, layers, blend modes and paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "support/PaintedCanvas.h"
#include "support/RenderFixtures.h"

using canvas_fixtures::Pixels;
using canvas_fixtures::PixelHooksTest;
using canvas_fixtures::MakeTarget;
using canvas_fixtures::PaintedCanvas;

namespace {

std::vector<i32> FastPaths()
{
    std::vector<i32> paths;
    for (i32 path = kShadePathScalar + 1; path <= BestShadePath(); ++path)
        paths.push_back(path);
    return paths;
}

// Lets go of a held path however the test ends.
struct HeldShadePath {
    explicit HeldShadePath(i32 most) { HoldShadePath(most); }
    ~HeldShadePath() { HoldShadePath(kShadePathAVX512); }
};

// Gradients as the height rings give them: flat, tiny, paper-grain sized and
// the largest a 16-bit thickness over two opaque layers reaches.
std::vector<f64> Gradients(std::mt19937& random, i32 count)
{
    std::vector<f64> out;
    const i64 scales[] = { 0, 1, 3, 300, 70000, 1 << 20, 70000000 };
    for (i32 i = 0; i < count; ++i) {
        i64 scale = scales[random() % 7];
        i64 value = scale == 0 ? 0 : i64(random() % u64(2 * scale + 1)) - scale;
        out.push_back(f64(value));
    }
    return out;
}

// A rectangle of one layer painted with one colour and random thickness.
void Patch(PaintedCanvas& p, i32 layer, CIntRect area, CPixel colour, std::mt19937& random)
{
    CPaintCellNav nav(p.canvas.GetLayer(layer)->GetCellMap());
    for (i32 y = area.top; y < area.bottom; ++y) {
        nav.MoveTo(area.left, y);
        for (i32 x = area.left; x < area.right; ++x) {
            CPaintCell c { colour, u16(random() % 5000), 0, u8(random()), u8(random()) };
            nav.SetCell(&c);
        }
    }
}

class RenderPathTest : public PixelHooksTest { };

}

// A processor with AVX-512 stands in for one with AVX2 alone: while the
// path is held, the renderers made take AVX2, and after it the widest again.
TEST_F(RenderPathTest, AHeldPathIsTheWidestARendererTakes)
{
    const i32 widest = DetectShadePath();
    for (i32 most : { kShadePathScalar, kShadePathAVX2 }) {
        {
            HeldShadePath held(most);
            EXPECT_EQ(BestShadePath(), std::min(widest, most));
            CVL3Renderer renderer;
            EXPECT_EQ(renderer.shadePath, std::min(widest, most));
        }
        EXPECT_EQ(BestShadePath(), widest);
        CVL3Renderer renderer;
        EXPECT_EQ(renderer.shadePath, widest);
    }
}

TEST_F(RenderPathTest, ShadingTermsOfEveryPathEqualTheScalarOnes)
{
    if (FastPaths().empty())
        GTEST_SKIP() << "this processor has no fast shading path";
    std::mt19937 random(31);
    CVL3Renderer standard;
    ASSERT_EQ(standard.SetupLights(), eSuccess);
    // The standard pair, and four odd lights: one without specular level,
    // one from behind the paper, one grazing.
    std::vector<CRenderLight> odd(4);
    odd[0].SetDirection(0.0f, 0.0f, 1.0f);
    odd[1].specularLevel = 0;
    odd[1].SetDirection(3.0f, -7.0f, 2.0f);
    odd[2].SetDirection(1.0f, 1.0f, -4.0f);
    odd[2].shininessF = 3.5f;
    odd[3].SetDirection(1.0f, 0.0f, 0.01f);
    odd[3].colour = 0x01FFFFFF;
    odd[3].specularScale = 250.0f;
    struct LightSet {
        const CRenderLight* lights;
        i32 count;
    };
    for (LightSet set : { LightSet { standard.lights.data, standard.lights.count }, LightSet { odd.data(), 4 },
             LightSet { odd.data() + 1, 3 }, LightSet { odd.data() + 2, 1 } }) {
        // Odd lengths leave tails for the scalar loop after the lanes.
        for (i32 count : { 1, 2, 3, 7, 1021 }) {
            std::vector<f64> dx = Gradients(random, count), dy = Gradients(random, count);
            // Packed gloss/level entries; a third without gloss.
            std::vector<i32> glossLevel(static_cast<size_t>(count));
            for (i32& entry : glossLevel)
                entry = random() % 3 == 0 ? i32(random() & 255) : i32(random() & 0x00FF00FF);
            std::vector<i32> weight(static_cast<size_t>(count)), specular(static_cast<size_t>(count));
            ShadeTermsRow(set.lights, set.count, dx.data(), dy.data(), glossLevel.data(), count, weight.data(),
                specular.data(), kShadePathScalar);
            for (i32 path : FastPaths()) {
                std::vector<i32> fastWeight(size_t(count), -1), fastSpecular(size_t(count), -1);
                ShadeTermsRow(set.lights, set.count, dx.data(), dy.data(), glossLevel.data(), count, fastWeight.data(),
                    fastSpecular.data(), path);
                EXPECT_EQ(fastWeight, weight) << "path " << path << " lights " << set.count << " count " << count;
                EXPECT_EQ(fastSpecular, specular) << "path " << path << " lights " << set.count << " count " << count;
            }
        }
    }
}

// Every gradient of a grid around the flat normal, and the same grid at
// larger scales: the lanes that take the length's quotients as products must
// round each normal component to the reference float, near float midpoints
// too, which among this many quotients some lie.
TEST_F(RenderPathTest, NormalsOfEveryPathEqualTheScalarOnesOverAGradientGrid)
{
    if (FastPaths().empty())
        GTEST_SKIP() << "this processor has no fast shading path";
    CVL3Renderer renderer;
    ASSERT_EQ(renderer.SetupLights(), eSuccess);
    struct Grid {
        i64 scale;
        i32 half;
    };
    for (Grid grid : { Grid { 1, 600 }, Grid { 97, 200 }, Grid { 65537, 200 }, Grid { (i64(1) << 24) + 3, 200 } }) {
        i32 side = 2 * grid.half + 1;
        size_t count = size_t(side) * size_t(side);
        std::vector<f64> dx(count), dy(count);
        std::vector<i32> glossLevel(count);
        for (size_t i = 0; i < count; ++i) {
            dx[i] = f64((i64(i % size_t(side)) - grid.half) * grid.scale);
            dy[i] = f64((i64(i / size_t(side)) - grid.half) * grid.scale);
            glossLevel[i] = i32((i * 37) & 255) << 16;
        }
        std::vector<i32> weight(count), specular(count);
        ShadeTermsRow(renderer.lights.data, renderer.lights.count, dx.data(), dy.data(), glossLevel.data(), i32(count),
            weight.data(), specular.data(), kShadePathScalar);
        for (i32 path : FastPaths()) {
            std::vector<i32> fastWeight(count, -1), fastSpecular(count, -1);
            ShadeTermsRow(renderer.lights.data, renderer.lights.count, dx.data(), dy.data(), glossLevel.data(),
                i32(count), fastWeight.data(), fastSpecular.data(), path);
            ASSERT_EQ(fastWeight, weight) << "scale " << grid.scale << " path " << path;
            ASSERT_EQ(fastSpecular, specular) << "scale " << grid.scale << " path " << path;
        }
    }
}

namespace render_path_tables {

// Gradients whose normal components lie within a few units in the last
// place of a float midpoint, where a quotient off by a few units would round
// to the other float: built from `tries` chosen midpoints and kept where the
// reference's own division lands near one. Every path's normals are the
// reference floats there, and over a plain grid.
void ExpectNormalsNearFloatMidpoints(u32 seed, i32 tries)
{
    std::mt19937 random(seed);
    const f64 depth = 112680.0;
    auto nearMidpoint = [](f64 q) {
        u64 bits = 0;
        memcpy(&bits, &q, 8);
        i64 below = i64(bits & ((u64(1) << 29) - 1)) - (i64(1) << 28);
        return below >= -24 && below <= 24;
    };
    std::vector<f64> dx, dy;
    for (i32 i = 0; i < tries; ++i) {
        // A float, and the midpoint above it.
        f32 f = std::uniform_real_distribution<f32>(0.001f, 0.999f)(random);
        f64 m = (f64(f) + f64(std::nextafter(f, 2.0f))) / 2.0;
        f64 sign = random() % 2 ? 1.0 : -1.0;
        // An x component of m, a y component of m, or a z component of -m.
        f64 across = sign * depth * m / std::sqrt(1.0 - m * m);
        f64 flat = depth * std::sqrt(1.0 / (m * m) - 1.0);
        f64 candidates[3][2] = { { across, 0.0 }, { 0.0, across }, { flat * 0.6, sign * flat * 0.8 } };
        for (const auto& c : candidates) {
            f64 length = std::sqrt(c[0] * c[0] + c[1] * c[1] + 12696782400.0);
            if (nearMidpoint(c[0] / length) || nearMidpoint(c[1] / length) || nearMidpoint(-depth / length)) {
                dx.push_back(c[0]);
                dy.push_back(c[1]);
            }
        }
    }
    std::vector<f64> gridX, gridY;
    for (i64 gy = -300; gy <= 300; gy += 7)
        for (i64 gx = -300; gx <= 300; gx += 3) {
            gridX.push_back(f64(gx * 1009));
            gridY.push_back(f64(gy));
        }
    ASSERT_GE(dx.size(), size_t(tries) / 200) << "too few gradients near a midpoint";
    dx.insert(dx.end(), gridX.begin(), gridX.end());
    dy.insert(dy.end(), gridY.begin(), gridY.end());
    i32 count = i32(dx.size());
    std::vector<CFloatVector3> expected(size_t(count), CFloatVector3 {}), got(size_t(count), CFloatVector3 {});
    NormalsRow(dx.data(), dy.data(), count, expected.data(), kShadePathScalar);
    for (i32 i = 0; i < count; ++i) {
        CFloatVector3 n = NormalFromGradient(dx[size_t(i)], dy[size_t(i)]);
        ASSERT_TRUE(n.x == expected[size_t(i)].x && n.y == expected[size_t(i)].y && n.z == expected[size_t(i)].z);
    }
    for (i32 path : FastPaths()) {
        NormalsRow(dx.data(), dy.data(), count, got.data(), path);
        for (i32 i = 0; i < count; ++i) {
            const CFloatVector3& a = got[size_t(i)];
            const CFloatVector3& b = expected[size_t(i)];
            ASSERT_TRUE(memcmp(&a.x, &b.x, 4) == 0 && memcmp(&a.y, &b.y, 4) == 0 && memcmp(&a.z, &b.z, 4) == 0)
                << "gradient " << dx[size_t(i)] << ", " << dy[size_t(i)] << " path " << path;
        }
    }
}

}

TEST_F(RenderPathTest, NormalsOfEveryPathAreTheReferenceFloatsNearFloatMidpoints)
{
    render_path_tables::ExpectNormalsNearFloatMidpoints(41, 200000);
}

// Ten times as many midpoints.
TEST(RenderPathExhaustive, NormalsOfEveryPathAreTheReferenceFloatsNearFloatMidpoints)
{
    render_path_tables::ExpectNormalsNearFloatMidpoints(43, 2000000);
}

// The lights' terms times their weights rounded half away: every path gives
// the doubles' integers at and around exact halves (where a float product
// alone cannot tell), over random terms, tiny ones, and products past 2^30.
TEST_F(RenderPathTest, RoundedTermsOfEveryPathEqualTheDoubleRounding)
{
    std::mt19937 random(61);
    std::vector<f32> values;
    std::vector<i32> weights;
    auto add = [&](f32 v, i32 w) {
        values.push_back(v);
        weights.push_back(w);
    };
    for (i32 w = 1; w <= 256; ++w)
        for (i32 k = 0; k < 300; k += 1 + i32(random() % 7)) {
            // The float nearest (k + 1/2) / w and the floats around it: their
            // products lie on, just below and just above the half.
            f32 v = f32((f64(k) + 0.5) / f64(w));
            add(v, w);
            add(std::nextafter(v, 0.0f), w);
            add(std::nextafter(v, 1e9f), w);
            add(std::nextafter(std::nextafter(v, 1e9f), 1e9f), w);
        }
    for (i32 i = 0; i < 20000; ++i)
        add(std::uniform_real_distribution<f32>(0.0f, 300.0f)(random), 1 + i32(random() % 256));
    // Products from 2^23 up to past 2^30: a float product keeps no fraction
    // there, and its error may reach the half that decides.
    for (i32 i = 0; i < 2000; ++i)
        add(std::uniform_real_distribution<f32>(32768.0f, 8388608.0f)(random), 1 + i32(random() % 256));
    for (f32 v : { 0.0f, 1e-30f, 1e-40f, 0.5f, 1.0f, 5e6f, 8e6f })
        for (i32 w : { 1, 2, 255, 256 })
            add(v, w);
    i32 count = i32(values.size());
    std::vector<i32> expected(static_cast<size_t>(count));
    RoundedTimesRow(values.data(), weights.data(), count, expected.data(), kShadePathScalar);
    for (i32 path : FastPaths()) {
        std::vector<i32> got(static_cast<size_t>(count), -1);
        RoundedTimesRow(values.data(), weights.data(), count, got.data(), path);
        for (i32 i = 0; i < count; ++i)
            ASSERT_EQ(got[size_t(i)], expected[size_t(i)])
                << "value " << values[size_t(i)] << " weight " << weights[size_t(i)] << " path " << path;
    }
}

namespace render_path_tables {

// For every weight, the floats nearest every half from 0 to 1024 over it
// and the two floats each side, then halves further apart up to past 2^24
// (so across 2^23, where a float product keeps its last fraction): every
// path rounds them as the doubles do. The sanitizer build tries every
// seventeenth weight.
void ExpectRoundedTermsTable(bool wholeTable)
{
    std::vector<f32> values;
    std::vector<i32> weights;
    for (i32 w = 1; w <= 256; ++w) {
        if (!wholeTable && w % 17 != 0)
            continue;
        for (i64 k = 0; k < (i64(1) << 25); k += k < 1024 ? 1 : 1 + k / 64) {
            f32 v = f32((f64(k) + 0.5) / f64(w));
            for (f32 near : { std::nextafter(std::nextafter(v, 0.0f), 0.0f), std::nextafter(v, 0.0f), v,
                     std::nextafter(v, 1e9f), std::nextafter(std::nextafter(v, 1e9f), 1e9f) }) {
                values.push_back(near);
                weights.push_back(w);
            }
        }
    }
    i32 count = i32(values.size());
    std::vector<i32> expected(static_cast<size_t>(count));
    RoundedTimesRow(values.data(), weights.data(), count, expected.data(), kShadePathScalar);
    for (i32 path : FastPaths()) {
        std::vector<i32> got(static_cast<size_t>(count), -1);
        RoundedTimesRow(values.data(), weights.data(), count, got.data(), path);
        for (i32 i = 0; i < count; ++i)
            ASSERT_EQ(got[size_t(i)], expected[size_t(i)])
                << "value " << values[size_t(i)] << " weight " << weights[size_t(i)] << " path " << path;
    }
}

}

TEST_F(RenderPathTest, RoundedTermsOfEveryPathEqualTheDoubleRoundingOverASampleOfEveryWeight)
{
    render_path_tables::ExpectRoundedTermsTable(false);
}

TEST(RenderPathExhaustive, RoundedTermsOfEveryPathEqualTheDoubleRoundingForEveryWeight)
{
    render_path_tables::ExpectRoundedTermsTable(true);
}

// The row weights light a colour as ShadeCell lights it from the normal.
TEST_F(RenderPathTest, RowWeightsLightAsShadeCellDoes)
{
    std::mt19937 random(3);
    CVL3Renderer renderer;
    ASSERT_EQ(renderer.SetupLights(), eSuccess);
    const i32 count = 4000;
    std::vector<f64> dx = Gradients(random, count), dy = Gradients(random, count);
    std::vector<i32> glossLevel(count);
    for (i32& entry : glossLevel)
        entry = i32(random() & 0x00FF00FF);
    std::vector<i32> weight(count), specular(count);
    i32 compared = 0;
    for (i32 path = kShadePathScalar; path <= BestShadePath(); ++path) {
        ShadeTermsRow(renderer.lights.data, renderer.lights.count, dx.data(), dy.data(), glossLevel.data(), count,
            weight.data(), specular.data(), path);
        for (i32 x = 0; x < count; ++x) {
            CPixel colour = CPixel(random()) | 0x01000000;
            u32 gloss = u32(glossLevel[size_t(x)]) >> 16;
            CPixel expected = renderer.ShadeCell(NormalFromGradient(dx[size_t(x)], dy[size_t(x)]), colour, gloss);
            // Below any spill, each channel is c × weight + 768 × specular.
            i64 lift = 768 * i64(specular[size_t(x)]), w = weight[size_t(x)];
            i64 sums[3] = { PixelRed(colour) * w + lift, PixelGreen(colour) * w + lift, PixelBlue(colour) * w + lift };
            if (std::max({ sums[0], sums[1], sums[2] }) > 0xFFFFFF)
                continue;
            ++compared;
            ASSERT_EQ(expected, MakePixel(PixelAlpha(colour), u32(sums[0] >> 16), u32(sums[1] >> 16),
                                    u32(sums[2] >> 16)))
                << "path " << path << " pixel " << x;
        }
    }
    EXPECT_GT(compared, count);
}

// Random stacks in every blend mode, with and without grain, paint of every
// alpha class (none, partial, opaque), rendered whole and by dirty spans, lit
// and unlit, in all three layer modes: every path gives the reference bits.
TEST_F(RenderPathTest, EveryPathRendersTheReferenceBits)
{
    if (FastPaths().empty())
        GTEST_SKIP() << "this processor has no fast path";
    std::mt19937 random(77);
    for (u32 firstMode = 0; firstMode < kBlendModeCount; firstMode += 3) {
        PaintedCanvas p(83, 41, 4);
        // Grain on the bottom and one upper layer; the others without.
        p.GivePaper(0, random() % 2 ? 1.0f : 0.6f, 0.6f, 0.5f, firstMode + 1);
        p.GivePaper(2, 0.35f, -0.8f, 0.9f, firstMode + 2);
        for (i32 i = 1; i < 4; ++i) {
            CLayer* layer = p.canvas.GetLayer(i);
            layer->blendMode = (firstMode + u32(i) - 1) % kBlendModeCount;
            layer->opacity = (random() % 4 == 0) ? 1.0f : f32(random() % 256) / 255.0f;
        }
        for (CPixel alphaClass : { 0x00000000u, 0x5A000000u, 0xFF000000u })
            for (i32 k = 0; k < 3; ++k) {
                i32 left = i32(random() % 70), top = i32(random() % 30);
                Patch(p, i32(random() % 4), CIntRect(left, top, left + 13, top + 11),
                    alphaClass | (random() & 0xFFFFFF), random);
            }
        p.RandomDabs(25, random);
        for (i32 layer : { -1, -2, 2 })
            for (u32 lit : { 1u, 0u }) {
                std::unique_ptr<CImage> reference(MakeTarget(p.canvas));
                p.renderer.lighting = lit;
                p.renderer.shadePath = kShadePathScalar;
                ASSERT_EQ(p.renderer.RenderRegion(reference.get(), &p.canvas, true, layer, nullptr), eSuccess);
                for (i32 path : FastPaths()) {
                    p.renderer.shadePath = path;
                    std::unique_ptr<CImage> fast(MakeTarget(p.canvas));
                    ASSERT_EQ(p.renderer.RenderRegion(fast.get(), &p.canvas, true, layer, nullptr), eSuccess);
                    ASSERT_EQ(Pixels(*fast), Pixels(*reference))
                        << "mode " << firstMode << " layer " << layer << " lit " << lit << " path " << path;
                    // A dab relit by its spans over the reference image.
                    p.canvas.ResetDirtySpans();
                    p.MarkDirty(CIntRect(20, 10, 45, 30));
                    ASSERT_EQ(p.renderer.RenderRegion(reference.get(), &p.canvas, false, layer, nullptr), eSuccess);
                    ASSERT_EQ(Pixels(*reference), Pixels(*fast)) << "dirty, path " << path;
                }
            }
    }
}

// Canvases as narrow as one column and of widths around the lanes' groups:
// the edge columns, which lack a neighbour, and the columns after the last
// whole group give the reference bits too, whole and from a dirty column.
TEST_F(RenderPathTest, NarrowCanvasesRenderTheReferenceBits)
{
    if (FastPaths().empty())
        GTEST_SKIP() << "this processor has no fast path";
    std::mt19937 random(5);
    for (i32 width : { 1, 2, 3, 4, 5, 6, 9, 10, 11, 17 }) {
        PaintedCanvas p(width, 7, 2);
        p.GivePaper(0, 1.0f, 0.7f, 0.4f, u32(width));
        p.RandomDabs(6, random);
        std::unique_ptr<CImage> reference(MakeTarget(p.canvas));
        p.renderer.shadePath = kShadePathScalar;
        ASSERT_EQ(p.renderer.RenderRegion(reference.get(), &p.canvas, true, -1, nullptr), eSuccess);
        for (i32 path : FastPaths()) {
            p.renderer.shadePath = path;
            std::unique_ptr<CImage> fast(MakeTarget(p.canvas));
            ASSERT_EQ(p.renderer.RenderRegion(fast.get(), &p.canvas, true, -1, nullptr), eSuccess);
            ASSERT_EQ(Pixels(*fast), Pixels(*reference)) << "width " << width << " path " << path;
            p.canvas.ResetDirtySpans();
            p.MarkDirty(CIntRect(width / 2, 1, width, 5));
            ASSERT_EQ(p.renderer.RenderRegion(fast.get(), &p.canvas, false, -1, nullptr), eSuccess);
            ASSERT_EQ(Pixels(*fast), Pixels(*reference)) << "dirty, width " << width << " path " << path;
        }
    }
}
