#pragma once

#include "Vorlik/Core/Types.h"

// Bounds every image reader applies to the sizes a file announces, before any
// pixel memory is taken. A file is outside input: a header may claim any size,
// so both sides and their product are checked in 64 bits.
constexpr i64 kImageFileMaxSide = 30000;

// The default budget of pixels one decoded image may have: 2^27, that is
// 512 MB of 32-bit pixels (a 16384 × 8192 image, or 11585 × 11585).
constexpr u64 kImageFileDefaultMaxPixels = u64(1) << 27;

// The budget in force. Fuzzing harnesses lower it so that a forged header
// cannot spend the whole run in one huge allocation.
u64 GetImageFileMaxPixels();
void SetImageFileMaxPixels(u64 pixels);

// True when a width × height image may be decoded: both sides 1 to
// kImageFileMaxSide and the product within the budget. A decoder that keeps
// `decoderBytes` of its own for the whole image beside it (the coefficients
// of a progressive JPEG) counts them in the budget as 32-bit pixels.
bool ImageFileSizeAllowed(i64 width, i64 height, u64 decoderBytes = 0);

// The byte transport between a codec library and a toolkit stream. The
// library glue knows the stream only as an opaque pointer, so that the code
// which runs between setjmp and longjmp never holds a C++ object.
struct CodecStreamCallbacks {
    // Writes n bytes; answers n, or when the stream refuses them its result
    // code negated (-5 for a stream that ran out of memory).
    i64 (*write)(void* stream, const u8* buffer, i64 n);
    // Delivers at most n bytes, as many as the stream still holds; answers
    // the count, 0 at the end of the stream or on a read error.
    i64 (*read)(void* stream, u8* buffer, i64 n);
    void* stream;
    // Set by the codec glue to the result code of the first write the
    // stream refused, so that an encoder's failure answers why.
    u32 refusal { 0 };
};

// Whether a write's answer says that all n bytes went; if not, the first
// refusal's code is kept in io (16 for a short write that gave none).
inline bool CodecWriteWent(CodecStreamCallbacks* io, i64 answer, i64 n)
{
    if (answer == n)
        return true;
    if (io->refusal == 0)
        io->refusal = answer < 0 ? u32(-answer) : 16u;
    return false;
}

// Where a decoder puts its pixels. `size` is called once the file's size is
// known and has passed ImageFileSizeAllowed; it sizes the image and answers 0
// or the result code that ends the read. `row` then gives the first byte of
// image row y: width × 4 bytes (blue, green, red, alpha) when `bytesPerPixel`
// is 4, width grey bytes when it is 1. The rows may hold anything when
// `size` answers: a decoder writes every byte of every row, and when it
// fails part way it zeroes the rows it did not finish.
struct CodecPixelSink {
    void* context;
    u32 (*size)(void* context, u32 width, u32 height);
    u8* (*row)(void* context, u32 y);
    u32 bytesPerPixel;
};

// Where an encoder takes its pixels from: rows of width × bytesPerPixel
// bytes, laid out as for CodecPixelSink.
struct CodecPixelSource {
    void* context;
    const u8* (*row)(void* context, u32 y);
    u32 width;
    u32 height;
    u32 bytesPerPixel;
};
