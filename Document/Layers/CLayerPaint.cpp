// The layer's operations on its own cells and on its display image.
#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// Works on a layer's own cells and keeps its small display image in step with them. Copying and
// taking over paper go through the shared look copy and through SetPaperImage followed by
// KeepUnshownPaper. RaisePaintRelief rewrites the cells of a fully covered layer. For the display
// image, RenderImageIn picks between averaging boxes of cells and interpolating between
// neighbours, and blends the result over a checkerboard and the paper colour. RenderImageOver maps
// changed cells to display pixels, while UpdateImage turns dirtyRect into a display area, redraws
// it if needed and copies it into the widget. dirtyRect is in cells, the render areas are in
// display pixels.
constexpr u32 kCoveredAlpha = 253;
// Steps above this (more than 1.25 cells per display pixel both ways) take
// box averages; others interpolate.
constexpr i64 kBoxAverageStep = 0x14000;

// An alpha of 253 or more counts as covered, so paint a step or two short of opaque still passes.
// A map without any cells passes too, as neither loop finds a gap.
bool IsCovered(const CPaintCellMap& cells)
{
    // A missing tile means uncovered cells, so this pass over the tile list settles most sparse
    // layers before the far longer walk over single cells.
    for (i32 i = 0; i < cells.tiles.count; ++i) {
        const CPaintCellMap::CPaintCellTile* tile = cells.tiles.data[i];
        if (!tile || !tile->pixels)
            return false;
    }
    CPaintCellNav nav(&cells);
    for (i32 y = 0; y < cells.Height(); ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < cells.Width(); ++x) {
            const CPaintCell* cell = nav.NextCell(true);
            if (!cell || PixelAlpha(cell->colour) < kCoveredAlpha)
                return false;
        }
    }
    return true;
}

// The checkerboard square of a pixel given its two phases.
CPixel CheckerSquare(i32 columnPhase, i32 rowPhase, i32 size)
{
    // Equal halves of the two periods give colour A, differing halves colour B, which makes the
    // squares alternate both ways. With size 8, phases 3 and 12 fall in different halves and give
    // B.
    return (columnPhase < size) == (rowPhase < size) ? CLayer::checkerColourA : CLayer::checkerColourB;
}

// The sums of a box: alpha, and red, green and blue each weighted by alpha.
struct CBoxSums {
    // Thirty-two bits hold one run only; AddColours moves each run into 64-bit sums before
    // starting the next.
    u32 a { 0 }, r { 0 }, g { 0 }, b { 0 };
};

// Adds count ≤ 128 cells from p to sums, which then stay within 32 bits
// (128 × 255 × 255).
void AddColourRun(const u8* p, i32 count, CBoxSums& sums)
{
    i32 i = 0;
#if defined(__SSE2__)
    constexpr i32 cb = CPaintCellMap::kCellBytes;
    const __m128i low8 = _mm_set1_epi32(0xFF), low16 = _mm_set1_epi32(0xFFFF);
    const __m128i redBlue = _mm_set1_epi32(0x00FF00FF), oneHigh = _mm_set1_epi32(0x10000);
    __m128i sa = _mm_setzero_si128(), sr = sa, sg = sa, sb = sa;
    // Four cells a round. Each product is at most 255 × 255 = 65025, so it fits its unsigned
    // 16-bit half and the low half of the multiplication loses nothing.
    for (; i + 4 <= count; i += 4, p += 4 * cb) {
        u32 c[4];
        for (i32 k = 0; k < 4; ++k)
            memcpy(&c[k], p + k * cb + offsetof(CPaintCell, colour), 4);
        __m128i colours = _mm_setr_epi32(i32(c[0]), i32(c[1]), i32(c[2]), i32(c[3]));
        __m128i alpha = _mm_srli_epi32(colours, 24);
        // Alpha stands in both halves of each lane, so that one 16-bit multiplication weights two
        // channels at once.
        __m128i alphaTwice = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        // Sixteen-bit products: blue × alpha low, red × alpha high; then
        // green × alpha low and alpha itself (1 × alpha) high.
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(colours, redBlue), alphaTwice);
        __m128i green = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(colours, 8), low8), oneHigh);
        __m128i ga = _mm_mullo_epi16(green, alphaTwice);
        sb = _mm_add_epi32(sb, _mm_and_si128(rb, low16));
        sr = _mm_add_epi32(sr, _mm_srli_epi32(rb, 16));
        sg = _mm_add_epi32(sg, _mm_and_si128(ga, low16));
        sa = _mm_add_epi32(sa, _mm_srli_epi32(ga, 16));
    }
    u32 lanes[4][4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[0]), sa);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[1]), sr);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[2]), sg);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[3]), sb);
    for (i32 k = 0; k < 4; ++k) {
        sums.a += lanes[0][k];
        sums.r += lanes[1][k];
        sums.g += lanes[2][k];
        sums.b += lanes[3][k];
    }
#endif
    // Takes the up to three cells left over by the vector loop, or the whole run where SSE2 is not
    // available. Both ways give the same integer sums.
    for (; i < count; ++i, p += CPaintCellMap::kCellBytes) {
        u32 c;
        memcpy(&c, p + offsetof(CPaintCell, colour), sizeof c);
        u32 alpha = c >> 24;
        sums.a += alpha;
        sums.r += ((c >> 16) & 0xFF) * alpha;
        sums.g += ((c >> 8) & 0xFF) * alpha;
        sums.b += (c & 0xFF) * alpha;
    }
}

// Adds the next n cells of the walk to a box's sums, a tile's stretch at a
// time (missing cells add nothing).
void AddColours(CPaintCellNav& walk, i32 n, u64* s)
{
    while (n > 0) {
        i32 count = 0;
        const u8* p = reinterpret_cast<const u8*>(walk.NextRun(n, &count, true));
        // Counted before the null test: a missing stretch has used up its cells as well, and
        // without this the loop would add too many cells to the box.
        n -= count;
        if (!p)
            continue;
        CBoxSums run;
        AddColourRun(p, count, run);
        s[0] += run.a;
        s[1] += run.r;
        s[2] += run.g;
        s[3] += run.b;
    }
}

// Cells per display pixel in 16.16 along one side.
i64 ThumbnailStep(i32 displayPixels, i32 cellCount)
{
    // Needs both counts to be at least 1, which the callers check first. 256 pixels over 1024
    // cells give a scale of 0.25 and a step of 262144, which is 4 cells per pixel.
    f32 scale = f32(displayPixels) / f32(cellCount);
    return RoundFloatToInt(65536.0f / scale);
}

// The first display pixel whose box, counted from the image's corner, ends
// past cell `first`, and the end of those whose box starts before cell
// `end`: the pixels a whole redraw takes cells [first, end) into.
i32 FirstBoxOver(i32 first, i64 step)
{
    // Rounds (first + 1) / step up, then takes one off. At 4 cells per pixel, cell 5 gives 6 / 4,
    // rounded up to 2, so pixel 1, whose box holds cells 4 to 7.
    return i32(((i64(first + 1) << 16) + step - 1) / step - 1);
}

// The result is an exclusive end. At 4 cells per pixel, an end of 9 gives 3, as box 2 starts at
// cell 8; an end of 8 gives 2.
i32 BoxesBefore(i32 end, i64 step)
{
    return i32(((i64(end) << 16) + step - 1) / step);
}

}

// Leaves out the name, the cells, the paper image and any unshown paper field. A new look setting
// must be added here to reach both CopyFrom and CopyResized.
void CLayer::CopyLookFrom(const CLayer& source)
{
    paperColour = source.paperColour;
    paperGloss = source.paperGloss;
    grainDepth = source.grainDepth;
    paperValueLevel = source.paperValueLevel;
    grainScale = source.grainScale;
    paperExtra = source.paperExtra;
    opacity = source.opacity;
    paperOpacity = source.paperOpacity;
    visible = source.visible;
    paperFill = source.paperFill;
    blendMode = source.blendMode;
}

// Nothing is rolled back on failure: the size and look may already be the source's while the paper
// or cells are not. The name is not copied.
eResult CLayer::CopyFrom(const CLayer& source)
{
    eResult result = ResizeCells(source.GetWidth(), source.GetHeight());
    if (result != eSuccess)
        return result;
    CopyLookFrom(source);
    CImage8* image = source.paperImage;
    // Pooling comes before this layer takes the pointer, because a private image held by two
    // layers would be deleted by both. If it cannot be pooled, the copy stops with the image still
    // the source's alone.
    if (image && !image->pooled) {
        vCAppServices* app = GetAppServices();
        CResourcePool* pool = app ? app->GetResourcePool(kImagePool) : nullptr;
        result = pool ? pool->Add(image) : eOutOfMemory;
        if (result != eSuccess)
            return result;
    }
    SetPaperImage(image);
    // Must follow SetPaperImage, which drops any unshown field the layer holds.
    result = CopyUnshownPaperOf(source);
    if (result != eSuccess)
        return result;
    result = cells.CopyCompactFrom(source.cells);
    if (result != eSuccess)
        return result;
    dirtyRect = cells.rect;
    return InvalidateAll();
}

// Leaves this layer's own paper image alone; a caller that replaces the source by the resized copy
// moves the paper over with TakePaperImage.
eResult CLayer::CopyResized(const CLayer& source, const CResizeParams& params)
{
    eResult result = ResizeCells(params.width, params.height);
    if (result != eSuccess)
        return result;
    CopyLookFrom(source);
    result = cells.ResizedCopyOf(source.cells, params);
    if (result != eSuccess)
        return result;
    dirtyRect = cells.rect;
    return InvalidateAll();
}

// Ownership moves with the pointers: both are cleared in the giving layer so that its deletion
// cannot free what this one now holds. The unshown field goes second, since SetPaperImage would
// drop it.
void CLayer::TakePaperImage(CLayer& from)
{
    SetPaperImage(from.paperImage);
    from.paperImage = nullptr;
    KeepUnshownPaper(from.unshownPaper, from.unshownPaperWhy);
    from.unshownPaper = nullptr;
}

// The copy stands for the same record as its source, the paper image field
// that could not be shown included.
eResult CLayer::CopyUnshownPaperOf(const CLayer& source)
{
    const CMemBlock* field = source.unshownPaper;
    // A source without a field also clears the one held here, so that a later save does not write
    // a field belonging to another record.
    if (!field || !field->data) {
        KeepUnshownPaper(nullptr, eSuccess);
        return eSuccess;
    }
    // Each layer owns its field, hence a copy of the bytes. The old field is replaced only once
    // the copy exists, so running out of memory leaves it in place.
    CMemBlock* copy = new CMemBlock(field->count, false);
    if (!copy || !copy->data) {
        delete copy;
        return eOutOfMemory;
    }
    memcpy(copy->data, field->data, size_t(field->count));
    KeepUnshownPaper(copy, source.unshownPaperWhy);
    return eSuccess;
}

// Fills the hollows of the grain so that paper and paint together come out level, with
// baseThickness left over the highest grain. Colours do not change, so the display image stays
// valid and dirtyRect is not touched.
eResult CLayer::RaisePaintRelief(u32 baseThickness)
{
    if (!IsCovered(cells))
        return eSuccess;
    // With the shift by 8 further down, a depth of 0.5 becomes 256 and makes the relief equal to
    // the grain value itself.
    i32 depth512 = RoundFloatToInt(grainDepth * 512.0f);
    i64 step = GrainStepForScale(grainScale);
    CImage8* image = paperImage;
    void* base = nullptr;
    const u8* grain = nullptr;
    // Without a paper image, or when it cannot be locked, grain stays null and the paint gets the
    // flat baseThickness.
    if (image && image->width > 0 && image->height > 0 && image->Lock(&base) == eSuccess && base)
        grain = static_cast<const u8*>(base);
    i32 maxGrain = 0;
    // Only a depth of zero or more needs the highest grain. For a negative depth the relief is
    // zero or below, so subtracting it from baseThickness alone already raises the paint.
    if (grain && depth512 >= 0) {
        for (i32 y = 0; y < image->height; ++y) {
            const u8* row = grain + i64(y) * image->rowBytes;
            maxGrain = std::max<i32>(maxGrain, *std::max_element(row, row + image->width));
        }
    }
    // With a base of 100, a depth of 0.5 and a highest grain of 200, top is 300: a cell on grain
    // 200 gets 100, one on grain 50 gets 250.
    i64 top = i64(baseThickness) + ((i64(depth512) * maxGrain) >> 8);
    CPaintCellNav nav(&cells);
    for (i32 y = 0; y < cells.Height(); ++y) {
        nav.MoveTo(0, y);
        // Paper position in 16.16, wrapped at the image height so that the grain repeats down the
        // layer.
        i64 vpos = grain ? (i64(y) * step) % (i64(image->height) << 16) : 0;
        i64 hpos = 0;
        for (i32 x = 0; x < cells.Width(); ++x) {
            CPaintCell* cell = nav.NextCell(false);
            if (!cell)
                continue;
            CPaintCell c = *cell;
            i64 relief = 0;
            if (grain) {
                i32 pw = image->width, ph = image->height;
                // The neighbour past the last row is row 0, and likewise for columns below, so the
                // repeated grain interpolates without a seam.
                i32 r0 = i32(vpos >> 16), r1 = r0 + 1 == ph ? 0 : r0 + 1;
                i32 c0 = i32(hpos >> 16), c1 = c0 + 1 == pw ? 0 : c0 + 1;
                i32 fx = i32(hpos >> 8) & 255, fy = i32(vpos >> 8) & 255;
                const u8* a = grain + i64(r0) * image->rowBytes;
                const u8* b = grain + i64(r1) * image->rowBytes;
                i32 upper = a[c0] + (((a[c1] - a[c0]) * fx) >> 8);
                i32 lower = b[c0] + (((b[c1] - b[c0]) * fx) >> 8);
                i32 v = (upper + (((lower - upper) * fy) >> 8)) & 255;
                // A negative depth inverts the grain: at -0.5 a value of 55 gives a relief of
                // -200, which adds 200 to the thickness.
                relief = (depth512 < 0 ? i64(255 - v) * depth512 : i64(depth512) * v) >> 8;
                hpos += step;
                // A loop rather than a single test, since one step can be longer than a narrow
                // paper image is wide.
                while (hpos >= (i64(pw) << 16))
                    hpos -= i64(pw) << 16;
            }
            u32 alpha = PixelAlpha(c.colour);
            if (alpha >= kCoveredAlpha) {
                i64 raised = (grain ? top - relief : i64(baseThickness));
                // Paint that is already thicker keeps its height; the clamp keeps the result
                // within the 16-bit field.
                c.thickness = u16(std::clamp<i64>(std::max<i64>(c.thickness, raised), 0, 65535));
                c.gloss = 250;
            } else {
                c.gloss = u8((alpha * 125) >> 7);
            }
            c.valueLevel = 0;
            c.wetness = 65535;
            *cell = c;
        }
    }
    if (grain)
        image->Unlock();
    return eSuccess;
}

// The centred checkerboard under the paper, walked a pixel at a time from
// the corner of the area being drawn.
class CLayer::CThumbnailBackground {
public:
    // Phases depend on the image size and the area's corner, so a partial redraw continues the
    // pattern of a whole one. For a width of 100 and size 8, column 0 has phase 2 and column 20
    // phase 6. Without paper fill the paper is transparent and the checkerboard shows.
    CThumbnailBackground(const CLayer& layer, i32 dw, i32 dh, const CIntRect& area)
        : paper(layer.paperFill ? layer.paperColour : 0)
        , size(std::max(checkerSize, 1))
        , period(2 * size)
        , rowPhase((dh / 2 + area.top) % period)
        , columnStart((dw / 2 + area.left) % period)
    {
        if (layer.paperOpacity < 1.0f)
            paper = PixelWithAlpha(paper,
                ((u32(RoundFloatToInt(layer.paperOpacity * 255.0f)) + 1) * PixelAlpha(paper)) >> 8);
    }
    // Call order per row: StartRow, Next once for each pixel from left to right, then EndRow.
    // Skipping a pixel in mid-row would shift the squares after it.
    void StartRow() { columnPhase = columnStart; }
    CPixel Next()
    {
        CPixel p = CheckerSquare(columnPhase, rowPhase, size);
        BlendPixelOverOpaque(&p, &paper);
        columnPhase = columnPhase + 1 == period ? 0 : columnPhase + 1;
        return p;
    }
    void EndRow() { rowPhase = rowPhase + 1 == period ? 0 : rowPhase + 1; }

private:
    CPixel paper;
    // size, period and the phases are initialised from one another in declaration order, so these
    // fields must not be reordered.
    i32 size;
    i32 period;
    i32 rowPhase;
    i32 columnStart;
    i32 columnPhase { 0 };
};

eResult CLayer::RenderImage(const CIntRect& displayArea)
{
    return RenderImageIn(displayArea, nullptr);
}

eResult CLayer::RenderImageIn(const CIntRect& displayArea, const CIntRect* frame)
{
    i32 dw = displayImage.width, dh = displayImage.height;
    i32 mw = cells.Width(), mh = cells.Height();
    // An image or cell map with nothing in it is not an error; this also keeps zero out of the
    // divisions in ThumbnailStep.
    if (!displayImage.pixels || !cells.valid || dw < 1 || dh < 1 || mw < 1 || mh < 1)
        return eSuccess;
    CIntRect area = displayArea;
    if (!area.Intersect(CIntRect(0, 0, dw, dh)))
        return eSuccess;
    CImNav nav(&displayImage);
    if (!nav.pixels)
        return eOutOfMemory;
    CThumbnailBackground background(*this, dw, dh, area);
    i64 stepX = ThumbnailStep(dw, mw), stepY = ThumbnailStep(dh, mh);
    // Both directions must shrink enough; a layer shrunk in only one of them is interpolated.
    if (stepX > kBoxAverageStep && stepY > kBoxAverageStep)
        return RenderBoxAverages(nav, area, frame ? *frame : area, stepX, stepY, background);
    RenderInterpolated(nav, area, background);
    return eSuccess;
}

eResult CLayer::RenderBoxAverages(CImNav& nav, const CIntRect& area, const CIntRect& frame, i64 stepX, i64 stepY,
    CThumbnailBackground& background)
{
    // The cells under the frame; box positions count from its rounded-down corner. At 1.5 cells
    // per pixel, a frame starting at pixel 3 starts at cell 4 and gives that pixel cell 4 alone,
    // while a frame starting at 0 gives it cells 4 and 5.
    CIntRect box(i32((i64(frame.left) * stepX) >> 16), i32((i64(frame.top) * stepY) >> 16),
        i32((i64(frame.right + 1) * stepX) >> 16), i32((i64(frame.bottom + 1) * stepY) >> 16));
    box.Intersect(cells.rect);
    i32 columns = area.Width();
    // Four sums per display column, in the order alpha, red, green, blue, reused for each display
    // row.
    CMemBlockT<u64> sums(columns * 4, true);
    if (!sums.data)
        return eOutOfMemory;
    CPaintCellNav walk(static_cast<const CPaintCellMap*>(&cells));
    const i64 firstX = i64(area.left - frame.left) * stepX;
    i64 ypos = i64(area.top - frame.top) * stepY;
    for (i32 py = area.top; py < area.bottom; ++py, ypos += stepY) {
        i32 y0 = i32(ypos >> 16), y1 = std::min(i32((ypos + stepY) >> 16), box.Height());
        std::fill_n(sums.data, columns * 4, u64(0));
        i32 firstCell = std::clamp(i32(firstX >> 16), 0, std::max(box.Width(), 0));
        // Walks each row of cells once across all columns, adding to every column's sums on the
        // way, instead of jumping back for each box.
        for (i32 cy = y0; cy < y1; ++cy) {
            walk.MoveTo(box.left + firstCell, box.top + cy);
            i64 xpos = firstX;
            i32 cx = firstCell;
            for (i32 px = 0; px < columns; ++px, xpos += stepX) {
                i32 x0 = i32(xpos >> 16), x1 = std::min(i32((xpos + stepX) >> 16), box.Width());
                u64* s = sums.data + px * 4;
                for (; cx < x0; ++cx)
                    walk.NextCell(true);
                if (cx < x1) {
                    AddColours(walk, x1 - cx, s);
                    cx = x1;
                }
            }
        }
        CPixel* out = nav.Row32(py);
        i64 xpos = firstX;
        background.StartRow();
        for (i32 px = 0; px < columns; ++px, xpos += stepX) {
            i32 x0 = i32(xpos >> 16), x1 = std::min(i32((xpos + stepX) >> 16), box.Width());
            i64 boxArea = i64(std::max(x1 - x0, 0)) * std::max(y1 - y0, 0);
            // A step is longer than one cell, so a box is empty only past the right or bottom edge
            // of the cells. Such pixels end the row or fill it, so leaving out Next does not
            // disturb the pattern.
            if (boxArea <= 0)
                continue;
            CPixel p = background.Next();
            const u64* s = sums.data + px * 4;
            // Alpha is averaged over the whole box, colour over its alpha only, so empty cells
            // thin the paint without darkening it. One opaque red cell among four gives alpha 63
            // and red 255. A sum of zero would divide by zero and leaves the background.
            if (s[0] != 0) {
                CPixel avg = MakePixel(u32(s[0] / u64(boxArea)), u32(s[1] / s[0]), u32(s[2] / s[0]), u32(s[3] / s[0]));
                BlendPixelOverOpaque(&p, &avg);
            }
            out[area.left + px] = p;
        }
        background.EndRow();
    }
    return eSuccess;
}

void CLayer::RenderInterpolated(CImNav& nav, const CIntRect& area, CThumbnailBackground& background)
{
    i32 dw = displayImage.width, dh = displayImage.height;
    i32 mw = cells.Width(), mh = cells.Height();
    f32 sx = f32(dw) / f32(mw), sy = f32(dh) / f32(mh);
    CPaintCellNav probe(static_cast<const CPaintCellMap*>(&cells));
    // A missing cell reads as fully transparent.
    auto cellAt = [&](i32 x, i32 y) -> CPixel {
        probe.MoveTo(x, y);
        const CPaintCell* cell = probe.CurrentCell(true);
        return cell ? cell->colour : 0;
    };
    // Finds the two neighbouring cells and the weight of the second in 256ths. At scale 2, pixel 3
    // lies at 1.5, giving cells 1 and 2 and 128. From the last cell on, the last two cells and 255
    // are used; a single cell serves as both.
    auto locate = [](i32 pixel, f32 scale, i32 count, i32* first, i32* second, u32* fraction) {
        i64 pos = RoundFloatToInt(f32(pixel) / scale * 65536.0f);
        if (pos < 0) {
            *first = *second = 0;
            *fraction = 0;
            return;
        }
        i32 index = i32(pos >> 16);
        *fraction = u32(pos >> 8) & 255;
        if (index >= count - 1) {
            *first = std::max(count - 2, 0);
            *second = count - 1;
            *fraction = 255;
            return;
        }
        *first = index;
        *second = index + 1;
    };
    for (i32 py = area.top; py < area.bottom; ++py) {
        i32 ya, yb;
        u32 fy;
        locate(py, sy, mh, &ya, &yb, &fy);
        CPixel* out = nav.Row32(py);
        background.StartRow();
        for (i32 px = area.left; px < area.right; ++px) {
            i32 xa, xb;
            u32 fx;
            locate(px, sx, mw, &xa, &xb, &fx);
            // At the right edge both columns become the last one, so the column before it no
            // longer mixes in.
            if (xb == mw - 1 && fx == 255)
                xa = xb;
            CPixel p = background.Next();
            CPixel c = BilinearPixel(cellAt(xa, ya), cellAt(xb, ya), cellAt(xa, yb), cellAt(xb, yb), fx, fy);
            BlendPixelOverOpaque(&p, &c);
            out[px] = p;
        }
        background.EndRow();
    }
}

eResult CLayer::RenderImageOver(const CRegion& changed)
{
    i32 dw = displayImage.width, dh = displayImage.height;
    i32 mw = cells.Width(), mh = cells.Height();
    if (!displayImage.pixels || !cells.valid || dw < 1 || dh < 1 || mw < 1 || mh < 1 || changed.IsEmpty())
        return eSuccess;
    const CIntRect whole(0, 0, dw, dh);
    i64 stepX = ThumbnailStep(dw, mw), stepY = ThumbnailStep(dh, mh);
    // A thumbnail that interpolates has few more pixels than it has cells:
    // it is drawn whole.
    if (stepX <= kBoxAverageStep || stepY <= kBoxAverageStep)
        return RenderImage(whole);
    CRegion pixels;
    for (const CIntRect& r : changed.rects) {
        CIntRect area(FirstBoxOver(r.left, stepX), FirstBoxOver(r.top, stepY), BoxesBefore(r.right, stepX),
            BoxesBefore(r.bottom, stepY));
        // If the region cannot take another rectangle, drawing the whole image still covers every
        // changed cell.
        if (area.Intersect(whole) && pixels.AddRect(area) != eSuccess)
            return RenderImage(whole);
    }
    for (const CIntRect& r : pixels.rects) {
        // The whole image is the frame because FirstBoxOver and BoxesBefore count boxes from its
        // corner; any other frame could redraw pixels from different cells.
        eResult result = RenderImageIn(r, &whole);
        if (result != eSuccess)
            return result;
    }
    // An update still waiting to copy a stale area into a widget must copy
    // these pixels too.
    if (!dirtyRect.IsEmpty())
        GrowDirtyRect(changed.bounds);
    return eSuccess;
}

eResult CLayer::UpdateImage(CLayerImageTarget& target)
{
    bool redraw = true;
    // The flag is shared by all layers and is not cleared here, so it forces a full redraw of each
    // layer updated while it is set.
    if (layersChanged) {
        dirtyRect = cells.rect;
    } else if (dirtyRect.IsEmpty() || target.forceAll) {
        // The thumbnail is current: it is only shown again, whole.
        dirtyRect = cells.rect;
        redraw = false;
    }
    CImage* shown = target.widget ? target.widget->GetImage() : nullptr;
    // dirtyRect stays set on this way out, so a later update with a picture to draw into still
    // finds the area stale.
    if (!shown || !shown->pixels)
        return eSuccess;
    // Sixty-four bits keep the products of pixels and cells below from overflowing. With 100
    // pixels over 1000 cells, stale columns 250 to 300 become pixels 24 to 31, widening included.
    i64 dw = displayImage.width, dh = displayImage.height;
    i64 mw = cells.Width(), mh = cells.Height();
    if (mw < 1 || mh < 1)
        return eSuccess;
    // Display pixels, widened by one on each side for the filtering.
    CIntRect area(i32(dw * dirtyRect.left / mw - 1), i32(dh * dirtyRect.top / mh - 1),
        i32(dw * dirtyRect.right / mw + 1), i32(dh * dirtyRect.bottom / mh + 1));
    dirtyRect = CIntRect();
    // Clipped to both images, since the same rectangle addresses source and destination: pixels
    // are copied to the same position, without scaling.
    if (!area.Intersect(CIntRect(0, 0, i32(dw), i32(dh))) || !area.Intersect(CIntRect(0, 0, shown->width, shown->height)))
        return eSuccess;
    if (redraw) {
        eResult result = RenderImage(area);
        if (result != eSuccess)
            return result;
    }
    CImNav from(&displayImage, &area);
    CImNav into(shown, &area);
    if (!from.pixels || !into.pixels)
        return eOutOfMemory;
    eResult copied = CopyNav(&into, &from);
    if (copied != eSuccess)
        return copied;
    target.drawnRect = area;
    return target.widget->RedrawRect(area, 1);
}
