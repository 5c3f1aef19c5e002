#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Platform/MemoryRoom.h"

class vCStream;
class CImageBase;
struct ImageHeader;

// Images taken in and written out whole are measured before their blocks
// are taken: in a memory control group a block too large for the room is
// not refused but ends the program as it is written, the painting with it.

// What decoding the image of this header takes of each kind of room: its
// block as the allocation hooks lay it out, and what the reader holds
// beside it (counted whole in both kinds: a reader's buffers are written).
MemoryAmount ImageDecodeRoomNeed(const ImageHeader& header, u32 bytesPerPixel);

// Reads the header of the image the stream holds (leaving the stream where
// it was) and answers whether it may be decoded now, with `alsoNeeded`
// taken beside it: 0; 12 for an image past what the readers open (header
// holds its size); 5 when it would leave less than the program keeps back
// of either kind of room; else the header's fault (6 not an image this
// program reads, 17 a damaged header).
eResult CheckImageDecodeRoom(vCStream* stream, ImageHeader* header, u32 bytesPerPixel = 4,
    const MemoryAmount& alsoNeeded = MemoryAmount());

// What writing the image as `type` into a memory file takes: the file
// grows half as large again at a time, each step a new block the old one is
// copied into, so at the last step the old block and the new one are held
// at once. Nothing for the compressing types, whose files stay small.
MemoryAmount ImageFileRoomNeed(CImageBase* image, i32 type);

// True when `need` leaves the program's reserve of both kinds of room,
// with `freed` given back first.
bool FitsInRoomForPaint(const MemoryAmount& need, const MemoryAmount& freed = MemoryAmount());
