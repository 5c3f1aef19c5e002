#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class vCStream;

// What an image file says of itself before its pixels: enough to know the
// size of the image it decodes to, and what its reader will hold beside
// that image while it decodes. A painter's image is measured from this
// before any of it is decoded, since under a memory control group a block
// that does not fit is not refused: the program is ended when it is written.
struct ImageHeader {
    // As DetectImageFormat answers: 5 PNG, 4 JPEG, 3 BMP, 6 PSD.
    i32 type { 0 };
    i64 width { 0 };
    i64 height { 0 };
    // Colour components (JPEG) or channels (PSD); 0 where the reader's
    // holdings do not depend on them.
    u32 components { 0 };
    // The bits a pixel takes in a PNG's rows before they are compressed;
    // 0 for the other formats.
    u32 bitsPerPixel { 0 };
    // A JPEG whose first scan does not hold every component (a progressive
    // file, or one of separate component scans): its reader keeps every
    // coefficient of the image until the last scan.
    bool multipleScans { false };
    // The bytes of those coefficients, as the JPEG library lays them out.
    u64 coefficientBytes { 0 };
};

// Reads the header of the image file at the stream's position and leaves
// the stream where it was: 0; 6 for no stream or no image format this
// program reads; 17 for a header that ends early or does not hold together
// (a side of 0, a JPEG without its frame). Only the header is read: for a
// JPEG, the segments up to its first scan.
eResult ReadImageHeader(vCStream* stream, ImageHeader* header);

// Whether the readers open an image of this header at all: its sides and
// pixels within the readers' limits (ImageFileSizeAllowed), a JPEG's
// coefficients counted as its reader counts them.
bool ImageHeaderWithinLimits(const ImageHeader& header);

// What decoding the image takes at most while it runs, in two parts: the
// image made, width × height × bytesPerPixel in one block, and what the
// reader holds beside it until it is done (a codec's rows, tables and
// buffers, a JPEG's coefficients).
struct ImageDecodeBytes {
    u64 image { 0 };
    u64 reader { 0 };
};
ImageDecodeBytes ImageDecodeNeed(const ImageHeader& header, u32 bytesPerPixel);
