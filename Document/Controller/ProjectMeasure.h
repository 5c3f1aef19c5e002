#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CCanvas;
class vCStream;

// What giving up the painting in hand gives back: its layers and its
// tracing image.
i64 HeldByPainting(const CCanvas* canvas);

// What reading a painting's file will take in memory, found from the file
// alone, so that a painting that cannot fit is refused before the painting
// in hand is given up for it. Every block is counted as the allocator
// really gives it, slack and alignment included: a measure that counts
// less lets a reading start that the memory cannot finish.
class CProjectMeasure {
public:
    CProjectMeasure(i32 width, i32 height, bool older);

    // Counts one field of the file (its tag at `start`, its payload of
    // `length` bytes after the field's header). The stream's position is
    // left anywhere.
    eResult AddField(vCStream* stream, u32 tag, i64 start, i64 length);
    // 5 when the paint is more than a painting of its size may hold, or
    // the whole reading more than `room` (what the program can get beside
    // the painting's own display and renderer share).
    eResult Check(i64 budget, i64 room) const;

    // The address space the reading takes at its peak.
    i64 Peak() const { return held + passing; }

    // The address space `tiles` tiles take in the slabs a layer's map makes
    // for them one after another, with the tiles' own objects.
    static i64 TilesAddressSpace(i64 tiles);
    // The address space a decoded image of `pixels` pixels of
    // `bytesPerPixel` bytes takes.
    static i64 ImageAddressSpace(i64 pixels, i32 bytesPerPixel);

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
    i64 held { 0 };
    // The most taken at once on top of that while a field is read: an
    // older image and its field while its cells are filled.
    i64 passing { 0 };
};
