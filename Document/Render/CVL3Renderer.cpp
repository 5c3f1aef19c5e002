// The relight: a region of the canvas rendered in bands of rows, each band
// on a thread of its own stealing rows from the others when it is done, a
// row built from every layer's heights (CVL3RendererHeights.cpp) and colours
// (CVL3RendererComposite.cpp), then lit (CVL3RendererLight.cpp), over the
// checkerboard where nothing covers it. The set-up before the bands is in
// CVL3RendererSetup.cpp.
#include "Document/Render/CVL3Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Document/Render/CCellRunReader.h"
#include "Document/Render/CVL3RenderPass.h"
#include "Document/Render/CellGlossRow.h"
#include "Document/Render/HeightRow.h"
#include "Document/Render/LitRow.h"
#include "Document/Render/OverOpaqueRow.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#include "Document/Render/Avx512Section.h"
#endif

u32 DarkCheckerGrey = 0xFFE0E0E0;
u32 LightCheckerGrey = 0xFFF0F0F0;

namespace {

bool IsOpaqueNormalBase(const CLayer* layer)
{
    return layer && layer->visible && layer->paperFill && layer->opacity == 1.0f && layer->paperOpacity == 1.0f
        && layer->blendMode == 0;
}

CPixel CheckerColour(i32 row, i32 column, i32 halfWidth, i32 halfHeight)
{
    return (((row + halfHeight) ^ (column + halfWidth)) & 8) == 0 ? DarkCheckerGrey : LightCheckerGrey;
}

}

eResult CVL3Renderer::RenderRegion(CImage* target, CCanvas* canvas, bool whole, i32 layer, CPaintCell* query)
{
    if (disabled)
        return eSuccess;
    if (!target || !canvas || canvas->layers.count == 0)
        return eBadParameter;
    i32 width = std::min(target->width, canvas->width);
    i32 height = std::min(target->height, canvas->height);
    if (width < 1 || height < 1)
        return eSuccess;
    eResult result = SizeWorkRows(1, canvas->width);
    if (result != eSuccess)
        return result;
    bool allLayers = layer < 0;
    i32 top = allLayers ? canvas->layers.count - 1 : std::min(layer, canvas->layers.count - 1);
    bool opaqueBase = IsOpaqueNormalBase(canvas->layers.data[0]);
    CImNav targetNav(target);
    if (!targetNav.pixels)
        return eOutOfMemory;

    CRenderPass pass {};
    pass.canvas = canvas;
    pass.target = targetNav.Row32(0);
    pass.targetRowPixels = targetNav.rowBytes / 4;
    pass.width = width;
    pass.height = height;
    pass.top = top;
    pass.allLayers = allLayers;
    pass.checker = layer == -1 && !opaqueBase;
    pass.whole = whole;
    pass.query = query != nullptr;
    pass.halfWidth = canvas->width / 2;
    pass.halfHeight = canvas->height / 2;
    u32 compositeKind = layer == -1 && opaqueBase ? 1 : 2;

    pass.firstRow = 0;
    pass.lastRow = height - 1;
    pass.colMin = 0;
    pass.colMax = width - 1;
    if (!whole) {
        pass.firstRow = std::max(canvas->dirtyRowMin, 0);
        pass.lastRow = std::min(canvas->dirtyRowMax, height - 1);
        pass.colMin = std::max(canvas->dirtyColMin, 0);
        pass.colMax = std::min(canvas->dirtyColMax, width - 1);
        if (pass.firstRow > pass.lastRow || pass.colMin > pass.colMax)
            return eSuccess;
    }
    pass.heightX0 = std::max(pass.colMin - 1, 0);
    pass.heightX1 = std::min(width - 1, pass.colMax + 1);

    result = PrepareLayers(canvas, top, allLayers, compositeKind);
    if (result != eSuccess) {
        ReleaseLayers();
        return result;
    }
    // Every thread that may take part needs its own rows; short of them,
    // the caller renders alone.
    i64 start = vCWorkerPool::NowMicroseconds();
    bool wake = true, alone = false;
    i32 bands = PlanBands(pass, &wake, &alone);
    i32 sets = bands > 1 ? std::max(workers.WorkerCount(), 1) : 1;
    if (sets > 1 && SizeWorkRows(sets, canvas->width) != eSuccess)
        sets = bands = 1;
    for (i32 i = 0; i < sets; ++i) {
        workRows.data[i]->litPixels = 0;
        workRows.data[i]->stolenRows = 0;
        workRows.data[i]->queryRow = -1;
    }
    if (bands == 1) {
        RenderBand(pass, workRows.data[0], pass.firstRow, pass.lastRow, nullptr);
        if (alone)
            workers.RanAlone(start);
    } else {
        bool steal = PrepareRanges(bands);
        auto band = [&](i32 band, i32 slot) {
            CWorkRows* rows = workRows.data[slot];
            std::atomic<u64>* range = steal ? &ranges[band] : nullptr;
            RenderBand(pass, rows, bandStarts.data[band], bandStarts.data[band + 1] - 1, range);
            if (steal)
                StealRows(pass, rows);
        };
        if (wake)
            workers.Run(bands, band);
        else
            workers.RunAwake(bands, band);
        ++sharedRenders;
    }
    // The query takes the last row that answered it, as one thread would.
    i32 queryRow = -1;
    for (i32 i = 0; i < sets; ++i) {
        const CWorkRows* rows = workRows.data[i];
        litPixels += rows->litPixels;
        stolenRows += rows->stolenRows;
        if (query && rows->queryRow > queryRow) {
            queryRow = rows->queryRow;
            query->colour = rows->query.colour;
            query->valueLevel = rows->query.valueLevel;
        }
    }
    ReleaseLayers();
    return eSuccess;
}

i32 CVL3Renderer::PlanBands(const CRenderPass& pass, bool* wake, bool* alone)
{
    i32 threads = workers.WorkerCount();
    i32 rowCount = pass.lastRow - pass.firstRow + 1;
    if (threads <= 1 || rowCount <= 1)
        return 1;
    u64 layers = 0;
    for (i32 i = 0; i <= pass.top; ++i) {
        const CLayerSetup& s = setups.data[i];
        if (s.skip)
            continue;
        ++layers;
    }
    // Each row's span, and a share for the row's own costs (its heights'
    // grain, the lighting's set-up) so that rows with little or nothing
    // to colour still count.
    const u64 kRowCost = 16;
    auto rowWork = [&](i32 y) -> u64 {
        if (pass.whole)
            return u64(pass.colMax - pass.colMin + 1) + kRowCost;
        i32 x0 = std::max(pass.colMin, pass.canvas->rowMinX.data[y]);
        i32 x1 = std::min(pass.colMax, pass.canvas->rowMaxX.data[y]);
        return (x0 <= x1 ? u64(x1 - x0 + 1) : 0) + kRowCost;
    };
    u64 total = 0;
    for (i32 y = pass.firstRow; y <= pass.lastRow; ++y)
        total += rowWork(y);
    u64 work = total * std::max<u64>(layers, 1);
    if (work < splitWork) {
        // Waking a sleeping worker takes longer than such a render: it is
        // shared only with those awake (the count may fall before they
        // start, which leaves their bands to the others). With none awake
        // the pool hears of it, to wake them if such renders come back to
        // back.
        if (work < awakeSplitWork)
            return 1;
        i32 awake = std::min(workers.AwakeWorkers(), threads - 1);
        if (awake < 1) {
            *alone = true;
            return 1;
        }
        threads = awake + 1;
        *wake = false;
    }
    // A few bands a thread, so that a thread held up by others on the
    // machine leaves its share to the rest; cut where the work before
    // reaches each band's part of the whole.
    i32 wanted = std::min(rowCount, threads * kBandsPerWorker);
    if (bandStarts.SetSize(wanted + 1) != eSuccess)
        return 1;
    bandStarts.data[0] = pass.firstRow;
    i32 bands = 1;
    u64 done = 0;
    for (i32 y = pass.firstRow; y <= pass.lastRow && bands < wanted; ++y) {
        if (y > bandStarts.data[bands - 1] && done * u64(wanted) >= total * u64(bands))
            bandStarts.data[bands++] = y;
        done += rowWork(y);
    }
    bandStarts.data[bands] = pass.lastRow + 1;
    return bands;
}

namespace {

u64 PackRange(i32 next, i32 end)
{
    return u64(u32(next)) << 32 | u32(end);
}

i32 RangeNext(u64 range)
{
    return i32(u32(range >> 32));
}

i32 RangeEnd(u64 range)
{
    return i32(u32(range));
}

// The band's claim of row y: false once the range ends at or before it.
bool ClaimRow(std::atomic<u64>* range, i32 y)
{
    u64 seen = range->load(std::memory_order_acquire);
    for (;;) {
        if (y >= RangeEnd(seen))
            return false;
        if (range->compare_exchange_weak(seen, PackRange(y + 1, RangeEnd(seen)), std::memory_order_acq_rel))
            return true;
    }
}

// Fewer rows than this left to a band are not worth a second height ring.
constexpr i32 kLeastStolenRows = 4;

}

bool CVL3Renderer::PrepareRanges(i32 bands)
{
    // Each theft adds a range and halves another's rows: a few dozen per
    // band are more than a render ever takes; past them, a thief renders
    // what it took without offering it on.
    i32 capacity = bands * 32;
    if (capacity > rangeCapacity) {
        void* block = MemHookAllocArray(u64(capacity), sizeof(std::atomic<u64>));
        if (!block)
            return false;
        if (ranges)
            MemHookFree(ranges);
        ranges = static_cast<std::atomic<u64>*>(block);
        rangeCapacity = capacity;
        for (i32 i = 0; i < capacity; ++i)
            new (&ranges[i]) std::atomic<u64>(0);
    }
    for (i32 i = 0; i < rangeCapacity; ++i)
        ranges[i].store(i < bands ? PackRange(bandStarts.data[i], bandStarts.data[i + 1]) : 0,
            std::memory_order_relaxed);
    rangeCount.store(bands, std::memory_order_release);
    return true;
}

void CVL3Renderer::StealRows(const CRenderPass& pass, CWorkRows* rows)
{
    for (;;) {
        i32 count = std::min(rangeCount.load(std::memory_order_acquire), rangeCapacity);
        i32 best = -1, most = 0;
        u64 bestRange = 0;
        for (i32 i = 0; i < count; ++i) {
            u64 range = ranges[i].load(std::memory_order_acquire);
            i32 left = RangeEnd(range) - RangeNext(range);
            if (left > most) {
                best = i;
                most = left;
                bestRange = range;
            }
        }
        if (most < kLeastStolenRows)
            return;
        i32 next = RangeNext(bestRange), end = RangeEnd(bestRange);
        i32 cut = next + (end - next + 1) / 2;
        if (!ranges[best].compare_exchange_strong(bestRange, PackRange(next, cut), std::memory_order_acq_rel))
            continue;
        i32 slot = rangeCount.fetch_add(1, std::memory_order_acq_rel);
        std::atomic<u64>* mine = nullptr;
        if (slot < rangeCapacity) {
            mine = &ranges[slot];
            mine->store(PackRange(cut, end), std::memory_order_release);
        }
        rows->stolenRows += u64(end - cut);
        RenderBand(pass, rows, cut, end - 1, mine);
    }
}

void CVL3Renderer::RenderBand(const CRenderPass& shared, CWorkRows* rows, i32 bandFirst, i32 bandLast,
    std::atomic<u64>* range) const
{
    CRenderPass pass = shared;
    pass.rows = rows;
    pass.heights = reinterpret_cast<i32*>(rows->heightRows.pixels);
    pass.grain = reinterpret_cast<i32*>(rows->grainRows.pixels);
    pass.gloss = reinterpret_cast<i32*>(rows->glossRow.pixels);
    const CCanvas* canvas = pass.canvas;
    i32 width = pass.width;
    i32 height = pass.height;
    // The rows above the band's first only build its heights: the ring
    // then holds, at the first row lit, the rows one thread would have.
    for (i32 y = std::max(bandFirst - 2, -1); y <= bandLast; ++y) {
        if (range && y >= bandFirst && !ClaimRow(range, y))
            return;
        i32 x0 = pass.colMin, x1 = pass.colMax;
        if (!pass.whole && y >= bandFirst) {
            x0 = std::max(x0, canvas->rowMinX.data[y]);
            x1 = std::min(x1, canvas->rowMaxX.data[y]);
        }
        bool colours = y >= bandFirst && x0 <= x1;
        bool buildNext = lighting && y + 1 < height;
        if (buildNext && !pass.whole) {
            // Only the columns the lit rows around it read: their spans
            // widened by the one column each side the gradients reach.
            i32 from = width, to = -1;
            for (i32 r = y; r <= y + 2; ++r) {
                if (r < pass.firstRow || r > pass.lastRow)
                    continue;
                from = std::min(from, std::max(pass.colMin, canvas->rowMinX.data[r]));
                to = std::max(to, std::min(pass.colMax, canvas->rowMaxX.data[r]));
            }
            pass.heightX0 = std::max(from - 1, 0);
            pass.heightX1 = std::min(to + 1, width - 1);
            buildNext = pass.heightX0 <= pass.heightX1 && from <= to;
        }
        CPixel* out = pass.target + i64(std::max(y, 0)) * pass.targetRowPixels;
        if (colours) {
            if (pass.checker) {
                for (i32 x = x0; x <= x1; ++x)
                    out[x] = CheckerColour(y, x, pass.halfWidth, pass.halfHeight);
            } else {
                std::fill(out + x0, out + x1 + 1, 0);
            }
            std::fill(pass.gloss + x0, pass.gloss + x1 + 1, 0);
        }
        if (buildNext) {
            i32 slot = ((y + 1) % 3) * width;
            std::fill(pass.heights + slot + pass.heightX0, pass.heights + slot + pass.heightX1 + 1, 0);
            std::fill(pass.grain + slot + pass.heightX0, pass.grain + slot + pass.heightX1 + 1, 0);
        }
        for (i32 i = 0; i <= pass.top; ++i) {
            const CLayerSetup& s = setups.data[i];
            if (s.skip)
                continue;
            if (buildNext)
                BuildHeights(pass, s, y + 1);
            if (colours) {
                if (shadePath == kShadePathScalar)
                    CompositeRow(pass, s, i, y, x0, x1);
                else
                    CompositeRowFast(pass, s, i, y, x0, x1);
            }
        }
        if (!colours)
            continue;
        if (pass.checker) {
            for (i32 x = x0; x <= x1; ++x) {
                CPixel square = CheckerColour(y, x, pass.halfWidth, pass.halfHeight);
                BlendPixelOverTo(&out[x], &square, &out[x]);
            }
        }
        if (lighting) {
            LightRow(pass, y, x0, x1);
        } else if (pass.query && y > rows->queryRow) {
            // A thread may take earlier rows after later ones.
            rows->queryRow = y;
            rows->query.colour = out[x0];
            rows->query.valueLevel = u8(pass.gloss[x0] & 255);
        }
    }
}

CPaintCell CVL3Renderer::SampleCell(CImage* target, CCanvas* canvas, const CFloatPoint& point, bool activeLayerOnly,
    bool lit)
{
    CPaintCell answer {};
    if (!target || !canvas || target->width < 1 || target->height < 1 || canvas->layers.count == 0)
        return answer;
    i32 px = std::min(std::max(RoundFloatToInt(point.x), 0), target->width - 1);
    i32 py = std::min(std::max(RoundFloatToInt(point.y), 0), target->height - 1);
    CIntRect saved(std::max(px - 3, 0), std::max(py - 3, 0), std::min(px + 4, target->width),
        std::min(py + 4, target->height));
    CPixel keep[49];
    CImNav nav(target);
    if (!nav.pixels)
        return answer;
    for (i32 y = saved.top; y < saved.bottom; ++y)
        memcpy(keep + (y - saved.top) * 7, nav.Row32(y) + saved.left, size_t(saved.Width()) * 4);
    u32 oldLighting = lighting;
    lighting = lit;
    if (lit) {
        canvas->ResetDirtySpans();
        canvas->ExtendDirtyColumns(saved.left, saved.right - 1);
        canvas->dirtyRowMin = saved.top;
        canvas->dirtyRowMax = saved.bottom - 1;
        for (i32 y = saved.top; y < saved.bottom; ++y)
            canvas->ExtendRowSpan(y, saved.left, saved.right - 1);
        RenderRegion(target, canvas, false, activeLayerOnly ? canvas->activeLayer : -2, nullptr);
        answer.colour = nav.Row32(py)[px];
    } else if (activeLayerOnly) {
        CLayer* layer = canvas->GetLayer(canvas->activeLayer);
        if (layer) {
            CPaintCellNav cells(static_cast<const CPaintCellMap*>(layer->GetCellMap()));
            cells.MoveTo(px, py);
            if (const CPaintCell* cell = cells.CurrentCell(true))
                answer = *cell;
        }
    } else {
        canvas->ResetDirtySpans();
        canvas->ExtendDirtyColumns(px, px);
        canvas->dirtyRowMin = py;
        canvas->dirtyRowMax = py;
        canvas->ExtendRowSpan(py, px, px);
        RenderRegion(target, canvas, false, -2, &answer);
    }
    for (i32 y = saved.top; y < saved.bottom; ++y)
        memcpy(nav.Row32(y) + saved.left, keep + (y - saved.top) * 7, size_t(saved.Width()) * 4);
    lighting = oldLighting;
    return answer;
}
