#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Platform/MemoryRoom.h"

// Whether a print job can be finished in the room the program has. cairo
// does not survive an allocation that fails while it writes a page out,
// and under a memory control group no allocation fails at all: the kernel
// ends the program as the pages are written. So a job is measured whole
// before anything of it is handed to cairo, and one that does not fit is
// refused rather than begun.
class vPrintRoom {
public:
    // The page's own picture: the painting's pixels, premultiplied.
    static constexpr i64 kPictureBytesPerPixel = 4;
    // What the print surface holds of the picture until the page ends,
    // and what writing it out takes: a copy of the pixels it keeps once the
    // picture is let go, their colour and alpha planes converted, and the
    // compressed stream. PostScript, the hungriest of the formats a print
    // goes out in, peaks near 9.5 bytes a pixel; PDF near 4.
    static constexpr i64 kSurfaceBytesPerPixel = 10;
    // The page's and the document's own structures, whatever the picture.
    static constexpr i64 kJobBytes = i64(16) << 20;
    // Kept back from a job: what the program needs afterwards to tell the
    // painter, show the painting and save it.
    static constexpr i64 kReserveBytes = i64(64) << 20;

    // What printing a width × height picture takes of each kind of room:
    // every block is written, so its address space and memory alike.
    static MemoryAmount Need(i32 width, i32 height);
    // Whether that fits in the room there is now, the reserve left over.
    static bool Fits(i32 width, i32 height);
    // Where the room is read from; null: the running system.
    static void SetSources(const MemoryRoomSources* sources);
};
