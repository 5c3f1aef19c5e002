#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Platform/MemoryRoom.h"

class CCanvas;
class vCStream;

// What giving up the painting in hand gives back: its layers and its
// tracing image, in address space as their blocks are mapped, and in
// memory at least what their tiles and images have written.
MemoryAmount HeldByPainting(const CCanvas* canvas);
// The room a painting of this size has for its paint and images, of each
// kind: what the program can really get with what giving up the painting
// in hand gives back, less the new painting's own display, undo and
// renderer share. An open and a new painting are both measured against it.
MemoryAmount RoomForPainting(const CCanvas* inHand, i32 width, i32 height);

// What reading a painting's file will take, found from the file alone, so
// that a painting that cannot fit is refused before the painting in hand
// is given up for it. Every block is counted as the allocator really gives
// it, in address space with its slack and alignment, in memory with the
// pages its writing may bring in: a measure that counts less lets a
// reading start that the memory cannot finish, one that counts the address
// space against a control group's memory refuses paintings that fit.
class CProjectMeasure {
public:
    CProjectMeasure(i32 width, i32 height, bool older);

    // Counts one field of the file (its tag at `start`, its payload of
    // `length` bytes after the field's header). The stream's position is
    // left anywhere.
    eResult AddField(vCStream* stream, u32 tag, i64 start, i64 length);
    // 5 when the paint is more than a painting of its size may hold, or
    // the whole reading more of either kind than `room` has (what the
    // program can get beside the painting's own display and renderer
    // share).
    eResult Check(i64 budget, const MemoryAmount& room) const;

    // What the reading takes at its peak, of each kind.
    MemoryAmount Peak() const { return held + passing; }

    // What `tiles` tiles take in the slabs a layer's map makes for them one
    // after another, with the tiles' own objects: in memory, each slab as
    // if all its slots were written, as the room for paint grants it.
    static MemoryAmount TilesNeed(i64 tiles);
    static i64 TilesAddressSpace(i64 tiles) { return TilesNeed(tiles).addressSpace; }
    // What a decoded image of `pixels` pixels of `bytesPerPixel` bytes
    // takes, written whole.
    static MemoryAmount ImageNeed(i64 pixels, i32 bytesPerPixel);

private:
    eResult AddLayer(vCStream* stream, i64 start);
    void AddTracingImage(vCStream* stream, i64 length);
    void AddOlderImage(vCStream* stream, i64 length);

    i32 width;
    i32 height;
    bool older;
    bool olderTiles { false };
    // The cells' bytes of the layers' paint, which the painting's size
    // allows at most CCanvas::GetMaxPaintBytes of.
    i64 paint { 0 };
    // What stays taken once read: the layers' slabs and papers, the
    // tracing image.
    MemoryAmount held;
    // The most taken at once on top of that while a field is read: an
    // older image and its field while its cells are filled.
    MemoryAmount passing;
};
