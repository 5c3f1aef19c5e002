#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"

// The bridge between libjpeg-turbo and the toolkit's streams: a source and a
// destination manager that move data in 4096-byte blocks through
// CodecStreamCallbacks, and an error manager that turns every library error
// into a jump back into the calling function, which then answers 1. Nothing
// here holds a C++ object with a destructor, so the jumps skip no cleanup.

// A progressive file may carry any number of scans, and every scan makes
// the library pass over the whole coefficient buffer again; past this many
// the file is refused as hostile.
constexpr i32 kJpegMaxScans = 500;

// All of libjpeg's memory comes through the allocation hooks. What it holds
// while reading one file may not exceed JpegReadMemoryBudget of the file's
// declared size, component count and whether it has several scans (which
// keep the whole image's coefficients); before the header is read, only
// kJpegFixedMemory. A file that would need more is refused with 1.
constexpr u64 kJpegFixedMemory = 4 * 1024 * 1024;
u64 JpegReadMemoryBudget(u64 width, u64 height, u64 components, bool multipleScans);

// Decodes the JPEG file at the stream's position into the sink: 0; 5 when
// the allocation hooks refuse the library memory; 1 for every other library
// error (not a JPEG file, corrupt data, empty input, a size beyond the
// limits or the budget, an unsupported feature, too many scans); or the
// answer of the sink's `size`. A stream that ends in the middle of the
// compressed data still gives a whole image: the library completes the
// missing rows.
u32 JpegDecodeStream(const CodecStreamCallbacks* io, const CodecPixelSink* sink);

// Encodes the source as a baseline JPEG with the library's default settings
// (quality 75): colour from 4-byte rows (alpha ignored), greyscale from 1-byte
// rows. Answers 0; 5 when memory runs out, the library's or the stream's
// (a memory stream that cannot grow); 1 for another library error or a
// refused write.
u32 JpegEncodeStream(CodecStreamCallbacks* io, const CodecPixelSource* source);
