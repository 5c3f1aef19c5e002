#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"

// The bridge between libpng 1.6 and the toolkit's streams. libpng reports
// errors by jumping back to the function that armed its jump buffer; the
// functions below arm it themselves and keep nothing with a destructor in
// the frames the jump crosses.

// Everything libpng allocates while reading one file goes through the
// allocation hooks and is counted. No single request may exceed
// kPngMaxRequest, and what is held at once may not exceed
// PngReadMemoryBudget of the image's width: the library's structures, the
// chunks it keeps, and a few rows in its widest layout (16-bit RGBA). A file
// that would need more is refused like any damaged file.
constexpr u64 kPngMaxRequest = 8 * 1024 * 1024;
constexpr u64 kPngFixedMemory = 3 * kPngMaxRequest + 1024 * 1024;
u64 PngReadMemoryBudget(u64 width);

// Decodes the PNG file at the stream's position into the sink, 8 bits per
// sample: blue, green, red, alpha for a 4-byte sink (grey expanded, tRNS
// made alpha, a missing alpha filled with 255), one grey byte for a 1-byte
// sink (colour turned grey with the library's default weights, alpha
// dropped). A file with a bKGD chunk is composited onto that colour. A gamma
// other than 1.0 asks the library for gamma correction to that screen gamma.
// Answers 0; 5 when memory runs out (the library's structures, its buffers
// or the row table cannot be had); 16 for every other library error, every
// short read and a size beyond the limits; or the answer of the sink's
// `size`.
u32 PngDecodeStream(const CodecStreamCallbacks* io, const CodecPixelSink* sink, f32 gamma);

// Encodes the source, 8 bits per sample, as RGBA (from blue-green-red-alpha
// rows) or grey, with the text chunks "Title" (the given text), "Author" and
// "Description"; the library's memory comes through the allocation hooks.
// Answers 0; 5 when memory runs out, the library's or the stream's (a
// memory stream that cannot grow); 16 for another library error or a
// refused write.
u32 PngEncodeStream(CodecStreamCallbacks* io, const CodecPixelSource* source, const char* title);
