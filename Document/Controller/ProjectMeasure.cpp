#include "Document/Controller/ProjectMeasure.h"

#include <algorithm>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/ImageRoom.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellSlab.h"
#include "Document/Files/ProjectFormat.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

// A small object from malloc: its size and the allocator's header,
// rounded to the allocator's granule.
i64 ObjectBytes(size_t size)
{
    return i64((size + 16 + 15) & ~size_t(15));
}

}

MemoryAmount HeldByPainting(const CCanvas* canvas)
{
    if (!canvas)
        return MemoryAmount {};
    const CImage* tracing = canvas->tracingImage;
    i64 image = tracing && !tracing->pooled ? i64(tracing->width) * tracing->height * 4 : 0;
    // A slab's slots that were never handed out were never written: only
    // the tiles are sure to give memory back.
    i64 written = image;
    for (i32 i = 0; i < canvas->LayerCount(); ++i) {
        if (const CLayer* layer = canvas->GetLayer(i)) {
            const CPaintCellMap* cells = &layer->cells;
            written += layer->GetHeldBytes() - cells->HeldBytes() + cells->CountTiles() * CPaintCellMap::kTileBytes;
        }
    }
    return MemoryAmount { canvas->GetHeldBytes() + image, written };
}

MemoryAmount RoomForPainting(const CCanvas* inHand, i32 width, i32 height)
{
    const MemoryAmount own { CCanvas::GetPaintingBytes(width, height), CCanvas::GetPaintingTouchedBytes(width, height) };
    return CCanvas::GetRoomForPaint(HeldByPainting(inHand)) - own;
}

CProjectMeasure::CProjectMeasure(i32 width, i32 height, bool older)
    : width(width)
    , height(height)
    , older(older)
{
}

MemoryAmount CProjectMeasure::TilesNeed(i64 tiles)
{
    const i64 objects = tiles * ObjectBytes(sizeof(CPaintCellMap::CPaintCellTile));
    MemoryAmount need { objects, objects };
    for (i32 slab = 0; tiles > 0; ++slab) {
        const i32 slots = CPaintCellMap::SlabTilesAfter(slab);
        need.addressSpace += i64(MemHookFootprint(size_t(CPaintCellSlab::BlockBytesFor(CPaintCellMap::kTileBytes, slots))))
            + ObjectBytes(sizeof(CPaintCellSlab));
        // Each slab is granted as the room for paint grants it, full: a
        // last slab counted by its tiles alone could be refused part way
        // through a read that was let through.
        need.memory += CPaintCellSlab::NeedFor(CPaintCellMap::kTileBytes, slots).memory
            + ObjectBytes(sizeof(CPaintCellSlab));
        tiles -= slots;
    }
    return need;
}

MemoryAmount CProjectMeasure::ImageNeed(i64 pixels, i32 bytesPerPixel)
{
    if (pixels <= 0)
        return MemoryAmount {};
    const size_t bytes = size_t(pixels * bytesPerPixel);
    return MemoryAmount { i64(MemHookFootprint(bytes)), i64(MemHookTouched(bytes)) };
}

eResult CProjectMeasure::AddField(vCStream* stream, u32 tag, i64 start, i64 length)
{
    if (!older && tag == kLayerTag)
        return AddLayer(stream, start);
    if (tag == kTracingImageTag)
        AddTracingImage(stream, length);
    else if (older && (tag == kOlderColourImageTag || tag == kOlderReliefImageTag || tag == kOlderGlossImageTag))
        AddOlderImage(stream, length);
    return eSuccess;
}

eResult CProjectMeasure::Check(i64 budget, const MemoryAmount& room) const
{
    return paint > budget || !Peak().FitsIn(room) ? eOutOfMemory : eSuccess;
}

// The tiles that hold paint, in the slabs that hold them, and the paper.
eResult CProjectMeasure::AddLayer(vCStream* stream, i64 start)
{
    i64 bytes = 0;
    i64 tiles = 0;
    eResult result = CLayer::MeasureRecord(stream, start, width, height, &bytes, &tiles);
    const i64 cells = tiles * CPaintCellMap::kTileBytes;
    paint += bytes;
    held += TilesNeed(tiles);
    held += ImageNeed(bytes - cells, 1);
    return result;
}

// The decoded image stays with the painting, and the codec's holdings are
// taken beside it while it decodes; its field is held while it is decoded,
// and kept in its place should it not decode. A header the reader will not
// decode counts only the field.
void CProjectMeasure::AddTracingImage(vCStream* stream, i64 length)
{
    ImageHeader header;
    if (ReadImageClaim(stream, length, &header) == eImageClaim::kDecodable)
        held += ImageDecodeRoomNeed(header, 4);
    held += ImageNeed(length, 1);
}

// Each image fills the one layer's cells, which then take every tile of
// it; the image and its field are given back before the next is read.
void CProjectMeasure::AddOlderImage(vCStream* stream, i64 length)
{
    // Decoded before its size is checked against the painting's, and sized
    // before its rows are read, whether or not its bytes hold them.
    ImageHeader claimed;
    ReadImageClaim(stream, length, &claimed);
    const i64 pixels = std::max(i64(width) * height, claimed.width * claimed.height);
    if (!olderTiles) {
        const i64 tiles = CPaintCellMap::TilesCovering(width, height);
        paint += tiles * CPaintCellMap::kTileBytes;
        held += TilesNeed(tiles);
        olderTiles = true;
    }
    const MemoryAmount image = ImageNeed(pixels, 4) + ImageNeed(length, 1);
    passing.addressSpace = std::max(passing.addressSpace, image.addressSpace);
    passing.memory = std::max(passing.memory, image.memory);
}
