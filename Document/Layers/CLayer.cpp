/*
 * Keeps one layer's paint cells, display image and paper, and carries the paper settings in and
 * out through a message. Incoming settings are applied, the whole layer is rendered again, and the
 * application is then told that layers changed. The setters for opacity, visibility and paper
 * colour raise a flag that all layers share, as they share the display size. The layer owns its
 * paper image unless it is pooled, and owns the unshown paper field.
 */
#include "Document/Layers/CLayer.h"

#include <cstring>

#include "Document/Cells/CellArithmetic.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImage8.h"

CIntPoint CLayer::displaySize;
u32 CLayer::checkerColourA = 0xFFE0E0E0;
u32 CLayer::checkerColourB = 0xFFF0F0F0;
i32 CLayer::checkerSize = 4;
u32 CLayer::layersChanged = 0;

namespace {

// Calls visit(cellBytes) for every cell of every existing tile.
template<typename Visit>
void ForEachTileCell(CPaintCellMap& cells, Visit visit)
{
    for (i32 i = 0; i < cells.tiles.count; ++i) {
        CPaintCellMap::CPaintCellTile* tile = cells.tiles.data[i];
        if (!tile || !tile->pixels)
            continue;
        u8* p = tile->pixels;
        for (i32 c = 0; c < CPaintCellMap::kTileSide * CPaintCellMap::kTileSide; ++c, p += CPaintCellMap::kCellBytes)
            visit(p);
    }
}

void SetWetness(u8* cell, u16 wetness)
{
    // The cell is raw bytes, so the value is copied in rather than written through a typed
    // pointer, which would depend on alignment.
    memcpy(cell + offsetof(CPaintCell, wetness), &wetness, sizeof wetness);
}

}

CLayer::CLayer() = default;

CLayer::~CLayer()
{
    if (paperImage && !paperImage->pooled)
        delete paperImage;
    paperImage = nullptr;
    KeepUnshownPaper(nullptr, eSuccess);
}

// A pooled paper belongs to the pool and stays when the layer goes.
i64 CLayer::GetHeldBytes() const
{
    // One byte a pixel, widened before the product so that large sides cannot overflow 32 bits.
    i64 paper = paperImage && !paperImage->pooled ? i64(paperImage->width) * paperImage->height : 0;
    return cells.HeldBytes() + paper + (unshownPaper ? i64(unshownPaper->count) : 0);
}

u32 CLayer::HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64, u32 isSet)
{
    if (messageID != kLayerPaperInfoMessage)
        return 0;
    return ExchangePaperInfo(CanvasInfoFromSender(sender), isSet);
}

void CLayer::SetPaperColour(const u32& colour)
{
    paperColour = colour;
    layersChanged = 1;
}

void CLayer::SetPaperOpacity(f32 value)
{
    paperOpacity = value;
    layersChanged = 1;
}

void CLayer::SetOpacity(f32 value)
{
    opacity = value;
    layersChanged = 1;
}

void CLayer::SetVisible(u32 value)
{
    visible = value;
    layersChanged = 1;
}

eResult CLayer::ResizeCells(i32 width, i32 height)
{
    eResult result = cells.Resize(width, height);
    if (result != eSuccess)
        return result;
    // Until the shared display size has two sides of at least 1, the cells are resized alone.
    if (displaySize.x >= 1 && displaySize.y >= 1)
        return ResizeImage(displaySize.x, displaySize.y);
    return eSuccess;
}

eResult CLayer::ResizeImage(i32 width, i32 height)
{
    eResult result = displayImage.SetSize(width, height);
    dirtyRect = cells.rect;
    return result;
}

void CLayer::SetPaperImage(CImage8* image)
{
    // Going on with the same image would delete the paper and then keep its pointer; returning
    // here also leaves an unshown field in place.
    if (image == paperImage)
        return;
    if (paperImage && !paperImage->pooled)
        delete paperImage;
    paperImage = image;
    KeepUnshownPaper(nullptr, eSuccess);
}

void CLayer::KeepUnshownPaper(CMemBlock* field, eResult why)
{
    if (unshownPaper != field)
        delete unshownPaper;
    unshownPaper = field;
    // The reason lasts only as long as a field does: with none it falls back to eSuccess.
    unshownPaperWhy = field ? why : eSuccess;
}

eResult CLayer::Clear()
{
    cells.DeleteAllTiles();
    return InvalidateAll();
}

eResult CLayer::DryPaint()
{
    ForEachTileCell(cells, [](u8* cell) { SetWetness(cell, 0); });
    return eSuccess;
}

eResult CLayer::WetPaint()
{
    ForEachTileCell(cells, [](u8* cell) {
        CPaintCell c;
        memcpy(&c, cell, sizeof c);
        if (!IsEmptyPaintCell(c))
            SetWetness(cell, 65535);
    });
    return eSuccess;
}

eResult CLayer::ResizeContent(const CResizeParams& params)
{
    return cells.ResizeContent(params);
}

void CLayer::GrowDirtyRect(const CIntRect& area)
{
    if (!dirtyRect.IsEmpty())
        dirtyRect.Union(area);
    else
        dirtyRect = area;
}

eResult CLayer::InvalidateAll()
{
    // The dirty rectangle is in cells, while the rendered one covers the display image's pixels.
    dirtyRect = cells.rect;
    return RenderImage(CIntRect(0, 0, displayImage.width, displayImage.height));
}

eResult CLayer::ApplyCanvasInfo(const CCanvasInfo& info)
{
    grainScale = info.grainScale;
    if (info.paperColour != paperColour)
        SetPaperColour(info.paperColour);
    paperGloss = info.paperGloss;
    paperValueLevel = info.paperValueLevel;
    paperExtra = info.paperExtra;
    grainDepth = info.grainDepth;
    // A 128 taken in becomes about 0.502, is handed out again as 128, and so compares equal when
    // it returns: the flag is not raised.
    f32 shown = f32(info.paperOpacity) / 255.0f;
    if (shown != paperOpacity)
        SetPaperOpacity(shown);
    // Settings read from this layer carry back the paper it shows: that is
    // no new paper, and a paper image field it keeps unshown stays.
    const bool ownPaper = info.paperName.IsEmpty() && info.grainImage == paperImage;
    // A null image, whether chosen here or returned by the builder, leaves the present paper and
    // any unshown field alone; a different image replaces both.
    if (CImage8* image = unshownPaper && ownPaper ? nullptr : info.BuildPaperImage())
        SetPaperImage(image);
    name = info.paperName;
    return eSuccess;
}

eResult CLayer::ExchangePaperInfo(CCanvasInfo* info, u32 isSet)
{
    if (!info)
        return eSuccess;
    if (isSet) {
        // The settings go in before the rendering that uses them; if rendering fails they stay
        // applied and the application is not told.
        eResult result = ApplyCanvasInfo(*info);
        if (result == eSuccess)
            result = InvalidateAll();
        if (result != eSuccess)
            return result;
        u32 answer = SendToApp(kLayersChangedMessage, this, 0);
        return answer == eSuccess || answer == eHandled ? eSuccess : eResult(answer);
    }
    info->paperColour = paperColour;
    info->paperOpacity = RoundFloatToInt(255.0f * paperOpacity);
    info->grainScale = grainScale;
    info->paperExtra = paperExtra;
    info->grainDepth = grainDepth;
    info->paperGloss = paperGloss;
    info->paperValueLevel = paperValueLevel;
    info->paperName = name;
    // The layer still owns this image, and ApplyCanvasInfo recognises its own paper by this same
    // pointer.
    info->grainImage = paperImage;
    return eSuccess;
}
