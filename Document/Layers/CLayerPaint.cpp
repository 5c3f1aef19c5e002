// The layer's operations on its own cells and on its display image.
#include <algorithm>
#include <cstring>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

constexpr u32 kCoveredAlpha = 253;

bool IsCovered(const CPaintCellMap& cells)
{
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
    return (columnPhase < size) == (rowPhase < size) ? CLayer::checkerColourA : CLayer::checkerColourB;
}

}

eResult CLayer::CopyFrom(const CLayer& source)
{
    eResult result = ResizeCells(source.GetWidth(), source.GetHeight());
    if (result != eSuccess)
        return result;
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
    CImage8* image = source.paperImage;
    if (image && !image->pooled) {
        vCAppServices* app = GetAppServices();
        CResourcePool* pool = app ? app->GetResourcePool(kImagePool) : nullptr;
        result = pool ? pool->Add(image) : eOutOfMemory;
        if (result != eSuccess)
            return result;
    }
    SetPaperImage(image);
    result = cells.CopyCompactFrom(source.cells);
    if (result != eSuccess)
        return result;
    dirtyRect = cells.rect;
    return InvalidateAll();
}

eResult CLayer::RaisePaintRelief(u32 baseThickness)
{
    if (!IsCovered(cells))
        return eSuccess;
    i32 depth512 = RoundFloatToInt(grainDepth * 512.0f);
    i64 step = GrainStepForScale(grainScale);
    CImage8* image = paperImage;
    void* base = nullptr;
    const u8* grain = nullptr;
    if (image && image->width > 0 && image->height > 0 && image->Lock(&base) == eSuccess && base)
        grain = static_cast<const u8*>(base);
    i32 maxGrain = 0;
    if (grain && depth512 >= 0) {
        for (i32 y = 0; y < image->height; ++y) {
            const u8* row = grain + i64(y) * image->rowBytes;
            maxGrain = std::max<i32>(maxGrain, *std::max_element(row, row + image->width));
        }
    }
    i64 top = i64(baseThickness) + ((i64(depth512) * maxGrain) >> 8);
    CPaintCellNav nav(&cells);
    for (i32 y = 0; y < cells.Height(); ++y) {
        nav.MoveTo(0, y);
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
                i32 r0 = i32(vpos >> 16), r1 = r0 + 1 == ph ? 0 : r0 + 1;
                i32 c0 = i32(hpos >> 16), c1 = c0 + 1 == pw ? 0 : c0 + 1;
                i32 fx = i32(hpos >> 8) & 255, fy = i32(vpos >> 8) & 255;
                const u8* a = grain + i64(r0) * image->rowBytes;
                const u8* b = grain + i64(r1) * image->rowBytes;
                i32 upper = a[c0] + (((a[c1] - a[c0]) * fx) >> 8);
                i32 lower = b[c0] + (((b[c1] - b[c0]) * fx) >> 8);
                i32 v = (upper + (((lower - upper) * fy) >> 8)) & 255;
                relief = (depth512 < 0 ? i64(255 - v) * depth512 : i64(depth512) * v) >> 8;
                hpos += step;
                while (hpos >= (i64(pw) << 16))
                    hpos -= i64(pw) << 16;
            }
            u32 alpha = PixelAlpha(c.colour);
            if (alpha >= kCoveredAlpha) {
                i64 raised = (grain ? top - relief : i64(baseThickness));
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

eResult CLayer::RenderImage(const CIntRect& displayArea)
{
    i32 dw = displayImage.width, dh = displayImage.height;
    i32 mw = cells.Width(), mh = cells.Height();
    if (!displayImage.pixels || !cells.valid || dw < 1 || dh < 1 || mw < 1 || mh < 1)
        return eSuccess;
    CIntRect area = displayArea;
    if (!area.Intersect(CIntRect(0, 0, dw, dh)))
        return eSuccess;
    CImNav nav(&displayImage);
    if (!nav.pixels)
        return eOutOfMemory;
    f32 sx = f32(dw) / f32(mw), sy = f32(dh) / f32(mh);
    i64 stepX = RoundFloatToInt(65536.0f / sx), stepY = RoundFloatToInt(65536.0f / sy);
    CPixel paper = paperFill ? paperColour : 0;
    if (paperOpacity < 1.0f)
        paper = PixelWithAlpha(paper, ((u32(RoundFloatToInt(paperOpacity * 255.0f)) + 1) * PixelAlpha(paper)) >> 8);
    i32 size = std::max(checkerSize, 1);
    i32 period = 2 * size;
    i32 rowPhase = (dh / 2 + area.top) % period;
    i32 columnStart = (dw / 2 + area.left) % period;
    auto background = [&](i32 columnPhase) {
        CPixel p = CheckerSquare(columnPhase, rowPhase, size);
        BlendPixelOverOpaque(&p, &paper);
        return p;
    };
    if (stepX > 0x14000 && stepY > 0x14000) {
        CIntRect box(i32((i64(area.left) * stepX) >> 16), i32((i64(area.top) * stepY) >> 16),
            i32((i64(area.right + 1) * stepX) >> 16), i32((i64(area.bottom + 1) * stepY) >> 16));
        box.Intersect(cells.rect);
        i32 columns = area.Width();
        CMemBlockT<u64> sums(columns * 4, true);
        if (!sums.data)
            return eOutOfMemory;
        CPaintCellNav walk(static_cast<const CPaintCellMap*>(&cells));
        i64 ypos = 0;
        for (i32 py = area.top; py < area.bottom; ++py, ypos += stepY) {
            i32 y0 = i32(ypos >> 16), y1 = std::min(i32((ypos + stepY) >> 16), box.Height());
            std::fill_n(sums.data, columns * 4, u64(0));
            for (i32 cy = y0; cy < y1; ++cy) {
                walk.MoveTo(box.left, box.top + cy);
                i64 xpos = 0;
                i32 cx = 0;
                for (i32 px = 0; px < columns; ++px, xpos += stepX) {
                    i32 x0 = i32(xpos >> 16), x1 = std::min(i32((xpos + stepX) >> 16), box.Width());
                    u64* s = sums.data + px * 4;
                    for (; cx < x0; ++cx)
                        walk.NextCell(true);
                    for (; cx < x1; ++cx) {
                        const CPaintCell* cell = walk.NextCell(true);
                        if (!cell)
                            continue;
                        CPixel c = cell->colour;
                        u64 a = PixelAlpha(c);
                        s[0] += a;
                        s[1] += a * PixelRed(c);
                        s[2] += a * PixelGreen(c);
                        s[3] += a * PixelBlue(c);
                    }
                }
            }
            CPixel* out = nav.Row32(py);
            i64 xpos = 0;
            i32 columnPhase = columnStart;
            for (i32 px = 0; px < columns; ++px, xpos += stepX) {
                i32 x0 = i32(xpos >> 16), x1 = std::min(i32((xpos + stepX) >> 16), box.Width());
                i64 boxArea = i64(std::max(x1 - x0, 0)) * std::max(y1 - y0, 0);
                if (boxArea <= 0)
                    continue;
                CPixel p = background(columnPhase);
                const u64* s = sums.data + px * 4;
                if (s[0] != 0) {
                    CPixel avg = MakePixel(u32(s[0] / u64(boxArea)), u32(s[1] / s[0]), u32(s[2] / s[0]), u32(s[3] / s[0]));
                    BlendPixelOverOpaque(&p, &avg);
                }
                out[area.left + px] = p;
                columnPhase = columnPhase + 1 == period ? 0 : columnPhase + 1;
            }
            rowPhase = rowPhase + 1 == period ? 0 : rowPhase + 1;
        }
        return eSuccess;
    }
    CPaintCellNav probe(static_cast<const CPaintCellMap*>(&cells));
    auto cellAt = [&](i32 x, i32 y) -> CPixel {
        probe.MoveTo(x, y);
        const CPaintCell* cell = probe.CurrentCell(true);
        return cell ? cell->colour : 0;
    };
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
        i32 columnPhase = columnStart;
        for (i32 px = area.left; px < area.right; ++px) {
            i32 xa, xb;
            u32 fx;
            locate(px, sx, mw, &xa, &xb, &fx);
            if (xb == mw - 1 && fx == 255)
                xa = xb;
            CPixel p = background(columnPhase);
            CPixel c = BilinearPixel(cellAt(xa, ya), cellAt(xb, ya), cellAt(xa, yb), cellAt(xb, yb), fx, fy);
            BlendPixelOverOpaque(&p, &c);
            out[px] = p;
            columnPhase = columnPhase + 1 == period ? 0 : columnPhase + 1;
        }
        rowPhase = rowPhase + 1 == period ? 0 : rowPhase + 1;
    }
    return eSuccess;
}

eResult CLayer::UpdateImage(CLayerImageTarget& target)
{
    bool redraw = true;
    if (layersChanged) {
        dirtyRect = cells.rect;
    } else if (dirtyRect.IsEmpty() || target.forceAll) {
        // The thumbnail is current: it is only shown again, whole.
        dirtyRect = cells.rect;
        redraw = false;
    }
    CImage* shown = target.widget ? target.widget->GetImage() : nullptr;
    if (!shown || !shown->pixels)
        return eSuccess;
    i64 dw = displayImage.width, dh = displayImage.height;
    i64 mw = cells.Width(), mh = cells.Height();
    if (mw < 1 || mh < 1)
        return eSuccess;
    // Display pixels, widened by one on each side for the filtering.
    CIntRect area(i32(dw * dirtyRect.left / mw - 1), i32(dh * dirtyRect.top / mh - 1),
        i32(dw * dirtyRect.right / mw + 1), i32(dh * dirtyRect.bottom / mh + 1));
    dirtyRect = CIntRect();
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
