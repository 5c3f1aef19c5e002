// Renders shared among threads against the same renders on the calling
// thread alone: cut into bands, each with its own height ring started above
// its first row, they must give the very same pixels, lit-pixel counts and
// query answers, whatever the canvas, layers, modes, spans and path.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Document/Render/CCellRunReader.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "support/CountingHooks.h"
#include "support/PaintedCanvas.h"
#include "support/RenderFixtures.h"
#include "support/WakeEveryWorker.h"

using canvas_fixtures::Pixels;
using canvas_fixtures::PixelHooksTest;
using canvas_fixtures::MakeTarget;
using canvas_fixtures::PaintedCanvas;

namespace {

// Random spans inside a random dirty box: some rows left out, some spans
// reaching past the box (the renderer cuts them to it), some one pixel.
void MarkRandomSpans(CCanvas& canvas, std::mt19937& random)
{
    canvas.ResetDirtySpans();
    i32 top = i32(random() % u32(canvas.height)), bottom = top + i32(random() % u32(canvas.height - top));
    i32 left = i32(random() % u32(canvas.width)), right = left + i32(random() % u32(canvas.width - left));
    canvas.dirtyRowMin = top;
    canvas.dirtyRowMax = bottom;
    canvas.ExtendDirtyColumns(left, right);
    for (i32 y = top; y <= bottom; ++y) {
        u32 kind = random() % 8;
        if (kind == 0)
            continue;
        i32 a = left - 2 + i32(random() % u32(right - left + 5));
        i32 b = kind == 1 ? a : a + i32(random() % u32(right - left + 3));
        canvas.ExtendRowSpan(y, a, b);
    }
}

// What one render gives: its pixels, the pixels it lit and the query.
struct Rendered {
    std::vector<CPixel> pixels;
    u64 lit { 0 };
    CPaintCell query {};
    eResult result { eSuccess };
};

// Renders over a copy of `start` with the given thread count.
Rendered Render(PaintedCanvas& p, const CImage& start, i32 threads, bool whole, i32 layer, bool query)
{
    p.renderer.workers.SetWorkerCount(threads);
    std::unique_ptr<CImage> target(MakeTarget(p.canvas));
    for (i32 y = 0; y < start.height; ++y)
        std::copy(start.PixelRow(y), start.PixelRow(y) + start.width, target->PixelRow(y));
    Rendered r;
    u64 before = p.renderer.litPixels;
    r.query = CPaintCell { 0x12345678, 7, 7, 7, 7 };
    r.result = p.renderer.RenderRegion(target.get(), &p.canvas, whole, layer, query ? &r.query : nullptr);
    r.lit = p.renderer.litPixels - before;
    r.pixels = Pixels(*target);
    return r;
}

void ExpectSame(const Rendered& one, const Rendered& shared, const char* what)
{
    ASSERT_EQ(shared.result, one.result) << what;
    ASSERT_EQ(shared.lit, one.lit) << what;
    ASSERT_EQ(shared.query.colour, one.query.colour) << what;
    ASSERT_EQ(shared.query.valueLevel, one.query.valueLevel) << what;
    ASSERT_EQ(shared.query.thickness, one.query.thickness) << what;
    ASSERT_TRUE(shared.pixels == one.pixels) << what;
}

// A stack of `layers` with grain on the bottom (and on layer 2 when there
// is one), upper layers in random modes and opacities, random dabs.
void Paint(PaintedCanvas& p, std::mt19937& random, i32 dabs)
{
    i32 layers = p.canvas.LayerCount();
    p.GivePaper(0, random() % 3 == 0 ? 1.0f : 0.7f, 0.6f, 0.45f, random());
    if (layers > 2)
        p.GivePaper(2, 0.4f, -0.7f, 0.8f, random());
    for (i32 i = 1; i < layers; ++i) {
        CLayer* layer = p.canvas.GetLayer(i);
        layer->blendMode = u32(random() % kBlendModeCount);
        layer->opacity = random() % 3 == 0 ? 1.0f : f32(random() % 256) / 255.0f;
    }
    p.RandomDabs(dabs, random);
}

class RenderBandsTest : public PixelHooksTest { };

}

// Canvases from one pixel up, narrower and shorter than the thread count
// among them; 1 and 4 layers; lit and unlit; whole and by random spans;
// layers -1, -2 and one layer; every path this processor runs; 2, 3 and 8
// threads with every render cut (no least work), and the same canvases
// with the bottom layer an opaque base.
TEST_F(RenderBandsTest, SharedRendersGiveTheSingleThreadBits)
{
    struct Size {
        i32 width, height;
    };
    const Size sizes[] = { { 1, 1 }, { 1, 9 }, { 3, 2 }, { 5, 7 }, { 9, 3 }, { 61, 40 }, { 130, 97 } };
    std::mt19937 random(1234);
    i32 compared = 0;
    for (Size size : sizes)
        for (i32 layers : { 1, 4 }) {
            PaintedCanvas p(size.width, size.height, layers);
            Paint(p, random, 4 + size.width * size.height / 300);
            p.canvas.GetLayer(0)->paperFill = random() % 2;
            p.renderer.splitWork = 0;
            std::unique_ptr<CImage> start(MakeTarget(p.canvas));
            for (i32 path = kShadePathScalar; path <= BestShadePath(); ++path) {
                p.renderer.shadePath = path;
                for (u32 lit : { 1u, 0u })
                    for (i32 layer : { -1, -2, layers - 1 > 0 ? 1 : 0 })
                        for (i32 round = 0; round < 3; ++round) {
                            bool whole = round == 0;
                            if (!whole)
                                MarkRandomSpans(p.canvas, random);
                            p.renderer.lighting = lit;
                            bool query = !lit;
                            Rendered one = Render(p, *start, 1, whole, layer, query);
                            for (i32 threads : { 2, 3, 8 }) {
                                Rendered shared = Render(p, *start, threads, whole, layer, query);
                                ExpectSame(one, shared,
                                    ("size " + std::to_string(size.width) + "x" + std::to_string(size.height)
                                        + " layers " + std::to_string(layers) + " path " + std::to_string(path)
                                        + " lit " + std::to_string(lit) + " layer " + std::to_string(layer) + " round "
                                        + std::to_string(round) + " threads " + std::to_string(threads))
                                        .c_str());
                                ++compared;
                            }
                        }
            }
        }
    EXPECT_GT(compared, 500);
}

// Every blend mode on its own over a painted base, on a canvas big enough
// that the default least work cuts it: the shared render really runs on the
// workers, dissolve too, whose seed each thread sets for itself, and gives
// the same bits.
TEST_F(RenderBandsTest, EveryBlendModeGivesTheSameBitsWhenShared)
{
    std::mt19937 random(99);
    PaintedCanvas p(256, 200, 3);
    p.GivePaper(0, 1.0f, 0.5f, 0.5f, 5);
    p.RandomDabs(120, random);
    std::unique_ptr<CImage> start(MakeTarget(p.canvas));
    for (u32 mode = 0; mode < kBlendModeCount; ++mode) {
        p.canvas.GetLayer(1)->blendMode = mode;
        p.canvas.GetLayer(2)->blendMode = (mode * 7 + 3) % kBlendModeCount;
        p.canvas.GetLayer(2)->opacity = 0.7f;
        Rendered one = Render(p, *start, 1, true, -1, false);
        EXPECT_EQ(p.renderer.workers.RunningWorkers(), 0);
        Rendered shared = Render(p, *start, 4, true, -1, false);
        EXPECT_EQ(p.renderer.workers.RunningWorkers(), 3) << "mode " << mode;
        ExpectSame(one, shared, ("mode " + std::to_string(mode)).c_str());
    }
}

// Dabs one after another, each relit by its spans on the threads, end with
// the whole render of one thread; the lit pixels are the spans' area.
TEST_F(RenderBandsTest, DabsRelitOnThreadsEndAtTheWholeRender)
{
    std::mt19937 random(7);
    PaintedCanvas p(300, 260, 4);
    p.GivePaper(0, 1.0f, 0.6f, 0.5f, 3);
    p.RandomDabs(40, random);
    p.renderer.workers.SetWorkerCount(5);
    std::unique_ptr<CImage> target(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
    for (i32 i = 0; i < 30; ++i) {
        p.canvas.ResetDirtySpans();
        i32 radius = i % 3 == 0 ? 120 : i32(random() % 40 + 5);
        CIntRect touched = p.Dab(i32(random() % 4), i32(random() % 300), i32(random() % 260), radius,
            MakePixel(random() % 256, random() % 256, random() % 256, random() % 256), u16(random() % 3000),
            u8(random()));
        p.MarkDirty(touched);
        u64 area = 0;
        for (i32 y = p.canvas.dirtyRowMin; y <= p.canvas.dirtyRowMax; ++y)
            area += u64(p.canvas.rowMaxX.data[y] - p.canvas.rowMinX.data[y] + 1);
        u64 before = p.renderer.litPixels;
        ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, false, -1, nullptr), eSuccess);
        EXPECT_EQ(p.renderer.litPixels - before, area);
    }
    EXPECT_EQ(p.renderer.workers.RunningWorkers(), 4);
    p.renderer.workers.SetWorkerCount(1);
    std::unique_ptr<CImage> whole(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(whole.get(), &p.canvas, true, -1, nullptr), eSuccess);
    EXPECT_TRUE(Pixels(*whole) == Pixels(*target));
}

namespace {

// The spans of a round dab of radius r at (cx, cy), cut to the canvas.
void MarkDab(CCanvas& canvas, i32 cx, i32 cy, i32 r)
{
    canvas.ResetDirtySpans();
    canvas.dirtyRowMin = std::max(cy - r - 1, 0);
    canvas.dirtyRowMax = std::min(cy + r + 1, canvas.height - 1);
    canvas.ExtendDirtyColumns(std::max(cx - r - 1, 0), std::min(cx + r + 1, canvas.width - 1));
    for (i32 y = canvas.dirtyRowMin; y <= canvas.dirtyRowMax; ++y) {
        i32 dy = y - cy, half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= (r + 1) * (r + 1))
            ++half;
        canvas.ExtendRowSpan(y, std::max(cx - half, 0), std::min(cx + half, canvas.width - 1));
    }
}

} // namespace

// Renders too small to wake the workers for, with every worker asleep, all
// of them awake, and some (woken, then given a random while to fall
// asleep): 1 and 4 layers, every blend mode, dabs of random places and
// sizes. With all asleep the render stays on the caller and wakes nobody;
// awake workers take part in some; the bits, lit counts and query are
// always those of one thread.
TEST_F(RenderBandsTest, SmallRendersShareOnlyWithAwakeWorkers)
{
    std::mt19937 random(23);
    for (i32 layers : { 1, 4 }) {
        PaintedCanvas p(320, 240, layers);
        Paint(p, random, 60);
        CVL3Renderer reference;
        ASSERT_EQ(reference.SetupLights(), eSuccess);
        reference.workers.SetWorkerCount(1);
        p.renderer.workers.SetWorkerCount(6);
        std::unique_ptr<CImage> start(MakeTarget(p.canvas));
        std::unique_ptr<CImage> expected(MakeTarget(p.canvas)), target(MakeTarget(p.canvas));
        ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
        u64 sharedBefore = p.renderer.sharedRenders;
        for (i32 round = 0; round < 3 * i32(kBlendModeCount); ++round) {
            i32 state = round % 3;
            if (layers > 1)
                p.canvas.GetLayer(layers - 1)->blendMode = u32(round / 3) % kBlendModeCount;
            // Work (layers × span pixels, and a little a row) between the
            // least for the awake workers and the least for a wake-up.
            i32 radius = layers == 1 ? 30 + i32(random() % 40) : 10 + i32(random() % 30);
            MarkDab(p.canvas, i32(random() % 320), i32(random() % 240), radius);
            bool query = round % 4 == 3;
            p.renderer.lighting = reference.lighting = round % 5 != 4;
            for (CImage* image : { expected.get(), target.get() })
                for (i32 y = 0; y < start->height; ++y)
                    std::copy(start->PixelRow(y), start->PixelRow(y) + start->width, image->PixelRow(y));
            Rendered one, shared;
            one.query = shared.query = CPaintCell { 0x12345678, 7, 7, 7, 7 };
            one.result = reference.RenderRegion(expected.get(), &p.canvas, false, -1, query ? &one.query : nullptr);
            one.lit = reference.litPixels;
            reference.litPixels = 0;
            if (state == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            } else {
                ASSERT_TRUE(WakeEveryWorker(p.renderer.workers));
                if (state == 2)
                    std::this_thread::sleep_for(std::chrono::microseconds(random() % 120));
            }
            bool asleep = p.renderer.workers.AwakeWorkers() == 0;
            u64 sharedNow = p.renderer.sharedRenders, litNow = p.renderer.litPixels;
            shared.result
                = p.renderer.RenderRegion(target.get(), &p.canvas, false, -1, query ? &shared.query : nullptr);
            shared.lit = p.renderer.litPixels - litNow;
            if (state == 0 && asleep) {
                EXPECT_EQ(p.renderer.sharedRenders, sharedNow) << "round " << round;
                EXPECT_EQ(p.renderer.workers.AwakeWorkers(), 0) << "round " << round;
            }
            one.pixels = Pixels(*expected);
            shared.pixels = Pixels(*target);
            ExpectSame(one, shared,
                ("layers " + std::to_string(layers) + " round " + std::to_string(round) + " state "
                    + std::to_string(state))
                    .c_str());
        }
        // A busy machine may keep this thread from starting a render within
        // the workers' spin every time above, not many times over: woken
        // again and again, some render is shared, and gives the same bits.
        for (i32 tries = 0; tries < 500 && p.renderer.sharedRenders == sharedBefore; ++tries) {
            ASSERT_TRUE(WakeEveryWorker(p.renderer.workers));
            ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, false, -1, nullptr), eSuccess);
            ASSERT_EQ(reference.RenderRegion(expected.get(), &p.canvas, false, -1, nullptr), eSuccess);
            ASSERT_TRUE(Pixels(*target) == Pixels(*expected)) << "layers " << layers << " try " << tries;
        }
        EXPECT_GT(p.renderer.sharedRenders, sharedBefore) << "layers " << layers;
    }
}

// Threads that finish their bands take over the later rows of bands not
// yet done, each such range started with a height ring of its own: over
// many renders some rows change hands, and the bits stay those of one
// thread.
TEST_F(RenderBandsTest, RowsTakenOverFromOtherBandsGiveTheSameBits)
{
    std::mt19937 random(41);
    PaintedCanvas p(97, 400, 4);
    Paint(p, random, 150);
    p.renderer.splitWork = 0;
    std::unique_ptr<CImage> start(MakeTarget(p.canvas));
    u64 before = p.renderer.stolenRows;
    for (i32 round = 0; round < 40; ++round) {
        bool whole = round % 2 == 0;
        if (!whole)
            MarkRandomSpans(p.canvas, random);
        p.renderer.lighting = round % 5 != 4;
        Rendered one = Render(p, *start, 1, whole, -1, true);
        Rendered shared = Render(p, *start, 2 + round % 7, whole, -1, true);
        ExpectSame(one, shared, ("round " + std::to_string(round)).c_str());
    }
    EXPECT_GT(p.renderer.stolenRows, before);
}

// After the first shared render nothing more is taken from the hooks, and
// a render whose extra work rows cannot be had still draws, on the caller.
TEST_F(RenderBandsTest, SharedRendersAllocateOnlyOnceAndSurviveShortMemory)
{
    std::mt19937 random(17);
    PaintedCanvas p(200, 150, 3);
    p.GivePaper(0, 1.0f, 0.5f, 0.5f, 2);
    p.RandomDabs(60, random);
    p.renderer.splitWork = 0;
    p.renderer.workers.SetWorkerCount(1);
    std::unique_ptr<CImage> expected(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(expected.get(), &p.canvas, true, -1, nullptr), eSuccess);
    p.renderer.workers.SetWorkerCount(4);
    std::unique_ptr<CImage> target(MakeTarget(p.canvas));
    ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
    {
        CountingHooks hooks;
        ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, true, -1, nullptr), eSuccess);
        p.MarkDirty(CIntRect(20, 20, 150, 120));
        ASSERT_EQ(p.renderer.RenderRegion(target.get(), &p.canvas, false, -1, nullptr), eSuccess);
        EXPECT_EQ(hooks.allocations + hooks.reallocations, 0);
    }
    EXPECT_TRUE(Pixels(*target) == Pixels(*expected));
    bool failed = false;
    for (int fail = 0; fail < 60; ++fail) {
        CVL3Renderer renderer;
        ASSERT_EQ(renderer.SetupLights(), eSuccess);
        renderer.splitWork = 0;
        renderer.workers.SetWorkerCount(4);
        std::unique_ptr<CImage> out(MakeTarget(p.canvas));
        eResult result;
        {
            CountingHooks hooks;
            hooks.failAfter = fail;
            result = renderer.RenderRegion(out.get(), &p.canvas, true, -1, nullptr);
        }
        if (result != eSuccess) {
            failed = true;
            EXPECT_EQ(result, eOutOfMemory) << "failing after " << fail;
            continue;
        }
        EXPECT_TRUE(Pixels(*out) == Pixels(*expected)) << "failing after " << fail;
        if (renderer.workers.RunningWorkers() > 0)
            break;
    }
    EXPECT_TRUE(failed);
}

// The renderer's own cell walk reads what a read-only navigator reads:
// the same runs, the same cells, null for missing tiles and outside the
// map, from any start.
TEST(CellRunReader, ReadsTheRunsOfAReadOnlyNavigator)
{
    std::mt19937 random(3);
    for (auto [width, height] : { std::pair { 300, 260 }, std::pair { 128, 128 }, std::pair { 5, 3 } }) {
        CPaintCellMap map(width, height);
        CPaintCellNav writer(&map);
        for (i32 i = 0; i < 400; ++i) {
            i32 x = i32(random() % u32(width)), y = i32(random() % u32(height));
            writer.MoveTo(x, y);
            CPaintCell c { u32(random()) | 0x01000000, u16(random()), u16(random()), u8(random()), u8(random()) };
            writer.SetCell(&c);
        }
        writer.Unlock();
        const CPaintCellMap& readOnly = map;
        for (i32 trial = 0; trial < 300; ++trial) {
            i32 x = i32(random() % u32(width + 4)) - 2, y = i32(random() % u32(height + 4)) - 2;
            CPaintCellNav nav(&readOnly);
            CCellRunReader reader(&readOnly);
            nav.MoveTo(x, y);
            reader.MoveTo(x, y);
            i32 left = width + 300;
            while (left > 0) {
                i32 wanted = 1 + i32(random() % 200);
                i32 n1 = 0, n2 = 0;
                const CPaintCell* a = nav.NextRun(wanted, &n1, true);
                const CPaintCell* b = reader.NextRun(wanted, &n2);
                ASSERT_EQ(n2, n1);
                ASSERT_EQ(b, a) << "at " << x << ", " << y;
                left -= n1;
            }
        }
    }
}

// A renderer kept from render to render, its layers' opacities and paper
// parts changed between renders (and the layers reordered), gives what a
// new renderer gives: the per-layer tables it keeps follow the settings.
TEST_F(RenderBandsTest, AKeptRendererFollowsChangedOpacities)
{
    std::mt19937 random(61);
    PaintedCanvas p(120, 90, 4);
    Paint(p, random, 40);
    p.renderer.workers.SetWorkerCount(1);
    for (i32 round = 0; round < 12; ++round) {
        CLayer* layer = p.canvas.GetLayer(i32(random() % 4));
        if (round % 3 == 0)
            layer->opacity = f32(random() % 257) / 256.0f;
        else if (round % 3 == 1)
            layer->paperOpacity = f32(random() % 256) / 255.0f;
        else
            std::swap(p.canvas.layers.data[1], p.canvas.layers.data[3]);
        for (i32 path = kShadePathScalar; path <= BestShadePath(); ++path) {
            std::unique_ptr<CImage> kept(MakeTarget(p.canvas)), fresh(MakeTarget(p.canvas));
            p.renderer.shadePath = path;
            ASSERT_EQ(p.renderer.RenderRegion(kept.get(), &p.canvas, true, -1, nullptr), eSuccess);
            CVL3Renderer renderer;
            ASSERT_EQ(renderer.SetupLights(), eSuccess);
            renderer.workers.SetWorkerCount(1);
            renderer.shadePath = path;
            ASSERT_EQ(renderer.RenderRegion(fresh.get(), &p.canvas, true, -1, nullptr), eSuccess);
            ASSERT_TRUE(Pixels(*kept) == Pixels(*fresh)) << "round " << round << " path " << path;
        }
    }
}
