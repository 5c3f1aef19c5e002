// Images moving into and out of a painting: the tracing image, a picture
// pasted or painted into the active layer, and one layer rendered alone
// into an image of its own.

#include <algorithm>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/ImageRoom.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellTransfer.h"
#include "Document/Layers/CLayer.h"
#include "Document/Undo/UndoAlert.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Widgets/CWidget.h"

eResult CCanvas::SetTracingImage(CImage* image)
{
    if (tracingImage && tracingImage != image && !tracingImage->pooled)
        delete tracingImage;
    tracingImage = image;
    KeepUnshownTracing(nullptr);
    Refresh(true);
    return eSuccess;
}

void CCanvas::ClearTracingImage(bool blit)
{
    if (tracingImage && !tracingImage->pooled)
        delete tracingImage;
    tracingImage = nullptr;
    KeepUnshownTracing(nullptr);
    Refresh(blit);
}

void CCanvas::KeepUnshownTracing(CMemBlock* field)
{
    if (unshownTracing != field)
        delete unshownTracing;
    unshownTracing = field;
}

eResult CCanvas::LoadTracingImage(vCFRef* path)
{
    vCProgress progress(100, vCString(), 0);
    vCFRef empty;
    vCFile file;
    OpenFileWithDialog(file, path ? *path : empty, nullptr, 1);
    if (!file.IsOpen())
        return eFileIOError;
    // Measured from its header before any of it is decoded; an image past
    // what the readers open answers 12, so the caller can say so.
    ImageHeader header;
    if (eResult measured = CheckImageDecodeRoom(&file, &header); measured != eSuccess)
        return measured == eOutOfMemory || measured == eOutOfRange ? measured : eFileIOError;
    CImage* image = new CImage;
    if (!image)
        return eOutOfMemory;
    progress.SetProgress(0.3f);
    eResult loaded = LoadImageFromStream(&file, image);
    if (loaded != eSuccess || !image->pixels) {
        delete image;
        // Memory that ran out is told as memory, anything else as the
        // file's fault.
        return loaded == eOutOfMemory ? eOutOfMemory : eFileIOError;
    }
    progress.SetProgress(0.9f);
    vCCmdTarget* app = GetAppTarget();
    u32 answer = app ? app->HandleMessage(0xFF00002C, this, i64(reinterpret_cast<intptr_t>(image)), 1) : eBadParameter;
    if (answer != 0)
        delete image;
    return eResult(answer);
}

namespace {

// The image laid into the cells of an empty map as the fit mode places it;
// the cells it does not reach stay empty. 5 when a tile cannot be had.
eResult LayImageInto(CPaintCellMap& map, const CImage& image, u32 fitMode)
{
    CImage* pixels = const_cast<CImage*>(&image);
    const i32 W = map.Width(), H = map.Height(), iw = image.width, ih = image.height;
    auto copyInto = [&](const CIntRect& cellRect, const CIntRect& imageRect) {
        CPaintCellNav cells(&map, &cellRect);
        CImNav from(pixels, &imageRect);
        return from.pixels ? CopyImageToCells(cells, from) : eOutOfMemory;
    };
    auto scaleInto = [&](const CIntRect& cellRect, const CIntRect& imageRect) {
        CPaintCellNav cells(&map, &cellRect);
        CImNav from(pixels, &imageRect);
        return from.pixels ? ScaleImageToCells(cells, from) : eOutOfMemory;
    };
    const CIntRect all(0, 0, W, H), whole(0, 0, iw, ih);
    if (iw == W && ih == H)
        return copyInto(all, whole);
    const f32 rx = f32(W) / f32(iw), ry = f32(H) / f32(ih);
    switch (fitMode) {
    case 0:
        return scaleInto(all, whole);
    case 1:
        if (rx > ry)
            return scaleInto(
                CIntRect(RoundFloatToInt((f32(W) - f32(iw) * ry) / 2), 0, RoundFloatToInt((f32(W) + f32(iw) * ry) / 2), H),
                whole);
        return scaleInto(
            CIntRect(0, RoundFloatToInt((f32(H) - f32(ih) * rx) / 2), W, RoundFloatToInt((f32(H) + f32(ih) * rx) / 2)),
            whole);
    case 2:
        if (rx > ry)
            return scaleInto(all,
                CIntRect(0, RoundFloatToInt((f32(ih) - f32(H) / rx) / 2), iw, RoundFloatToInt((f32(ih) + f32(H) / rx) / 2)));
        return scaleInto(all,
            CIntRect(RoundFloatToInt((f32(iw) - f32(W) / ry) / 2), 0, RoundFloatToInt((f32(iw) + f32(W) / ry) / 2), ih));
    case 3: {
        i32 cw = std::min(W, iw), ch = std::min(H, ih);
        return copyInto(CIntRect((W - cw) / 2, (H - ch) / 2, (W - cw) / 2 + cw, (H - ch) / 2 + ch),
            CIntRect((iw - cw) / 2, (ih - ch) / 2, (iw - cw) / 2 + cw, (ih - ch) / 2 + ch));
    }
    case 4: {
        CPaintCellNav cells(&map);
        CImNav from(pixels);
        return from.pixels ? FillCellsTiled(cells, from, 4) : eOutOfMemory;
    }
    default:
        return eSuccess;
    }
}

}

// The active layer's paint becomes the image as flat colour. The image is
// laid into cells of their own first, so a paste that runs out of memory
// part way leaves the layer and its history as they were; then the layer's
// old paint goes into one paint record, so the paste can be undone, and the
// new cells take the old ones' place. No walk holds a tile of the layer
// while its old tiles go, nor while the tiles left empty are dropped.
eResult CCanvas::PasteImageIntoLayer(const CImage* image, u32 fitMode)
{
    CLayer* layer = GetLayer(activeLayer);
    if (!layer || !image || !image->pixels || image->width < 1 || image->height < 1)
        return eSuccess;
    CPaintCellMap* map = layer->GetCellMap();
    CPaintCellMap placed;
    eResult result = placed.Resize(map->Width(), map->Height());
    if (result == eSuccess)
        result = LayImageInto(placed, *image, fitMode);
    if (result != eSuccess)
        return result;
    {
        CPaintCellNav cells(map);
        CStrokeContext context;
        context.cells = &cells;
        result = RecordWholeLayer(activeLayer, context, kImageNotPastedText);
    }
    if (result != eSuccess)
        return result;
    map->AdoptTiles(placed);
    result = layer->RaisePaintRelief(60);
    if (result != eSuccess)
        return result;
    map->Compact();
    layer->SetVisible(1);
    return eSuccess;
}

CPixel CCanvas::SampleForPaint(const CImage* image, const CTracingPlacement& place, i32 x, i32 y)
{
    i32 w = image->width, h = image->height;
    i64 X = place.ox + i64(x) * place.sx, Y = place.oy + i64(y) * place.sy;
    if (place.wrap) {
        X %= i64(w) << 16;
        Y %= i64(h) << 16;
        X += X < 0 ? i64(w) << 16 : 0;
        Y += Y < 0 ? i64(h) << 16 : 0;
    }
    i64 ix = X >> 16, iy = Y >> 16;
    u32 fx = u32((X >> 8) & 255), fy = u32((Y >> 8) & 255);
    auto at = [&](i64 c, i64 r) {
        if (place.wrap) {
            c = c >= w ? 0 : c;
            r = r >= h ? 0 : r;
        }
        return image->PixelRow(i32(std::clamp<i64>(r, 0, h - 1)))[std::clamp<i64>(c, 0, w - 1)];
    };
    if (place.wrap || (ix >= 0 && ix < w - 1 && iy >= 0 && iy < h - 1))
        return BilinearPixelAlpha(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy);
    if (ix < -1 || iy < -1 || ix > w - 1 || iy > h - 1)
        return 0;
    CPixel colour;
    u32 factor;
    bool left = ix == -1, right = ix == w - 1, top = iy == -1, bottom = iy == h - 1;
    if ((left || right) && (top || bottom)) {
        colour = at(left ? 0 : w - 1, top ? 0 : h - 1);
        if (left && top)
            factor = ((fx * (fy + 1)) >> 8) + 1;
        else if (right && top)
            factor = (((256 - fx) * fy) >> 8) + 1;
        else if (left)
            factor = ((fx * (256 - fy)) >> 8) + 1;
        else
            factor = (((256 - fx) * (255 - fy)) >> 8) + 1;
    } else if (top || bottom) {
        CPixel a = at(ix, top ? 0 : h - 1), b = at(ix + 1, top ? 0 : h - 1);
        LerpPixelAlphaAware(&colour, &a, &b, fx);
        factor = top ? fy + 1 : 256 - fy;
    } else {
        CPixel a = at(left ? 0 : w - 1, iy), b = at(left ? 0 : w - 1, iy + 1);
        LerpPixelAlphaAware(&colour, &a, &b, fy);
        factor = left ? fx + 1 : 256 - fx;
    }
    u32 alpha = (PixelAlpha(colour) * factor) >> 8;
    return (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
}

// The tiles of the map the image paints into that the map lacks yet, made
// blank and marked in `early` (one entry a tile): laying the image then
// takes no memory. 5, with the tiles made so far left blank, when one
// cannot be had.
eResult CCanvas::MakeTilesToPaint(
    CPaintCellMap& map, const CImage* image, const CTracingPlacement& place, CMemBlockT<u8>& early)
{
    const i32 across = map.TilesPerRow(), tiles = map.TileCount();
    if (early.count != tiles)
        return eOutOfMemory;
    for (i32 index = 0; index < tiles; ++index) {
        if (map.PeekTile(index))
            continue;
        const i32 left = (index % across) << CPaintCellMap::kTileShift;
        const i32 top = (index / across) << CPaintCellMap::kTileShift;
        const i32 right = std::min(left + CPaintCellMap::kTileSide, map.Width());
        const i32 bottom = std::min(top + CPaintCellMap::kTileSide, map.Height());
        bool painted = false;
        for (i32 y = top; y < bottom && !painted; ++y)
            for (i32 x = left; x < right && !painted; ++x)
                painted = PixelAlpha(SampleForPaint(image, place, x, y)) != 0;
        if (!painted)
            continue;
        if (!map.GetTile(index, false))
            return eOutOfMemory;
        early.data[index] = 1;
    }
    return eSuccess;
}

// The image laid over the active layer's paint as wet paint, placed as
// the tracing image is. The tiles it paints into are made first and the
// layer goes into one paint record, so a layer short of memory for either
// is left as it was, with its history, and the painter is told; laying the
// image then takes no memory and cannot stop part way.
eResult CCanvas::PaintImageIntoLayer(const CImage* image, u32 mode, f32 scale, const CIntPoint* offset)
{
    CLayer* layer = GetLayer(activeLayer);
    if (!layer || !image)
        return eSuccess;
    if (!image->pixels || image->width < 1 || image->height < 1)
        return eOutOfMemory;
    CTracingPlacement place = PlaceImage(mode, scale, offset ? *offset : CIntPoint(), image->width, image->height, width, height);
    CPaintCellMap* map = layer->GetCellMap();
    CMemBlockT<u8> early(map->TileCount(), true);
    eResult result = MakeTilesToPaint(*map, image, place, early);
    if (result != eSuccess) {
        map->Compact();
        ReportShortOfMemory(kImageNotPaintedShortText);
        return result;
    }
    CPaintCellNav cells(map);
    CStrokeContext context;
    context.cells = &cells;
    result = RecordWholeLayer(activeLayer, context, kImageNotPaintedText);
    if (result != eSuccess) {
        cells.Unlock();
        map->Compact();
        return result;
    }
    const i32 across = map->TilesPerRow();
    for (i32 y = 0; y < height; ++y) {
        for (i32 x = 0; x < width; ++x) {
            CPixel sample = SampleForPaint(image, place, x, y);
            u32 a = PixelAlpha(sample);
            // A tile made for the image is painted from its first sample
            // that is not transparent on, as if made there; a transparent
            // sample makes no tile of its own.
            u8& unreached = early.data[(y >> CPaintCellMap::kTileShift) * across + (x >> CPaintCellMap::kTileShift)];
            if (a != 0)
                unreached = 0;
            cells.MoveTo(x, y);
            CPaintCell* cell = unreached ? nullptr : cells.CurrentCell(a != 0 ? false : true);
            if (!cell)
                continue;
            CPixel colour = cell->colour;
            BlendPixelOverGamma(&colour, &sample, &gGammaTables);
            cell->colour = colour;
            cell->thickness = u16((u32(cell->thickness) * (256 - a)) >> 8);
            cell->gloss = u8((u32(cell->gloss) * (256 - a)) >> 8);
            cell->valueLevel = u8((u32(cell->valueLevel) * (256 - a)) >> 8);
            cell->wetness = 65535;
        }
    }
    result = layer->RaisePaintRelief(60);
    if (result == eSuccess)
        layer->SetVisible(1);
    return result;
}

// A new image of the canvas's size holding one layer; the whole canvas is
// then marked dirty, as rendering one layer leaves the display stale.
eResult CCanvas::RenderLayerIntoNewImage(CLayerImageRequest* request)
{
    if (!request)
        return eBadParameter;
    request->image = new CImage(width, height);
    if (request->image && request->image->pixels && RenderLayerToImage(request) == eSuccess && displayImage) {
        i32 w = displayImage->width, h = displayImage->height;
        dirtyRowMin = 0;
        dirtyRowMax = h - 1;
        dirtyColMin = 0;
        dirtyColMax = w - 1;
        for (i32 y = 0; y < h && y < rowMinX.count; ++y) {
            rowMinX.data[y] = 0;
            rowMaxX.data[y] = w - 1;
        }
        return eSuccess;
    }
    delete request->image;
    request->image = nullptr;
    return eSuccess;
}

eResult CCanvas::SetThumbnailSize(CIntPoint* size, u32 isSet)
{
    if (!size)
        return eSuccess;
    if (!isSet) {
        *size = CLayer::displaySize;
        return eSuccess;
    }
    CLayer::displaySize = *size;
    eResult first = eSuccess;
    for (CLayer* layer : layers) {
        eResult result = layer->ResizeImage(size->x, size->y);
        if (result != eSuccess && first == eSuccess)
            first = result;
        layer->InvalidateAll();
    }
    CLayer::layersChanged = 0;
    return first;
}
