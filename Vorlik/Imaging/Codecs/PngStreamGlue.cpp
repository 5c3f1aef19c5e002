#include "Vorlik/Imaging/Codecs/PngStreamGlue.h"

#include <cstring>

#include <png.h>

#include "Vorlik/Core/MemHooks.h"

namespace {

// Ancillary chunks the library keeps in memory (profiles) are capped, so a
// forged length cannot make it allocate without bound.
constexpr png_alloc_size_t kPngChunkMemoryLimit = kPngMaxRequest;

// The memory the library holds for one file, counted as it is taken and
// given back. Each block carries its size in front of it, at a distance
// that keeps the block as aligned as the hooks deliver it. `refused` tells
// a request the allocation hooks refused (the program is out of memory)
// from one the budget refused (a file that asks too much).
struct PngMemoryBudget {
    u64 limit;
    u64 inUse;
    bool refused;
};

// What a writer may hold: any amount the hooks give.
constexpr u64 kPngUnbounded = ~u64(0) >> 1;

constexpr size_t kPngBlockHeader = 16;

png_voidp PngAllocate(png_structp png, png_alloc_size_t bytes)
{
    PngMemoryBudget* budget = static_cast<PngMemoryBudget*>(png_get_mem_ptr(png));
    u64 taken = u64(bytes) + kPngBlockHeader;
    if (bytes > kPngMaxRequest || budget->inUse + taken > budget->limit)
        return nullptr;
    u8* block = static_cast<u8*>(MemHookAlloc(size_t(taken)));
    if (!block) {
        budget->refused = true;
        return nullptr;
    }
    memcpy(block, &taken, sizeof(taken));
    budget->inUse += taken;
    return block + kPngBlockHeader;
}

void PngRelease(png_structp png, png_voidp memory)
{
    if (!memory)
        return;
    PngMemoryBudget* budget = static_cast<PngMemoryBudget*>(png_get_mem_ptr(png));
    u8* block = static_cast<u8*>(memory) - kPngBlockHeader;
    u64 taken;
    memcpy(&taken, block, sizeof(taken));
    budget->inUse -= taken;
    MemHookFree(block);
}

// Chunks the reader has no use for are skipped unread, whatever their
// length says; those that change the pixels (PLTE, tRNS, bKGD, gAMA, sRGB,
// cHRM, iCCP) are still read.
void IgnoreUnusedChunks(png_structp png)
{
    static const png_byte kUnused[] = {
        'e', 'X', 'I', 'f', 0, 'h', 'I', 'S', 'T', 0, 'i', 'T', 'X', 't', 0, 'o', 'F', 'F', 's', 0,
        'p', 'C', 'A', 'L', 0, 'p', 'H', 'Y', 's', 0, 's', 'B', 'I', 'T', 0, 's', 'C', 'A', 'L', 0,
        's', 'P', 'L', 'T', 0, 's', 'T', 'E', 'R', 0, 't', 'E', 'X', 't', 0, 't', 'I', 'M', 'E', 0,
        'z', 'T', 'X', 't', 0,
    };
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, int(sizeof(kUnused) / 5));
}

// The library would print its messages on the console; the codec answers a
// result code instead and shows nothing.
[[noreturn]] void PngErrorSilently(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarnSilently(png_structp, png_const_charp)
{
}

void PngReadFromStream(png_structp png, png_bytep buffer, png_size_t length)
{
    const CodecStreamCallbacks* io = static_cast<const CodecStreamCallbacks*>(png_get_io_ptr(png));
    if ((*io->read)(io->stream, buffer, i64(length)) != i64(length))
        png_error(png, "Read Error");
}

void PngWriteToStream(png_structp png, png_bytep buffer, png_size_t length)
{
    CodecStreamCallbacks* io = static_cast<CodecStreamCallbacks*>(png_get_io_ptr(png));
    if (!CodecWriteWent(io, (*io->write)(io->stream, buffer, i64(length)), i64(length)))
        png_error(png, "Write Error");
}

void PngFlushStream(png_structp)
{
}

bool HasColour(int colourType)
{
    return (colourType & PNG_COLOR_MASK_COLOR) != 0;
}

// Colour turned grey is composited onto the background's grey field, which a
// colour file leaves 0; it is filled with the background's own grey, by the
// same weights the library uses for the pixels.
void SetBackgroundGrey(png_structp png, png_infop info, int colourType, png_color_16* colour)
{
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &palette, &count) || colour->index >= count)
            return;
        colour->red = palette[colour->index].red;
        colour->green = palette[colour->index].green;
        colour->blue = palette[colour->index].blue;
    }
    colour->gray = png_uint_16((6968u * colour->red + 23434u * colour->green + 2366u * colour->blue + 16384u) >> 15);
}

// The transformations that turn any file into the sink's layout.
void AskForTransformations(png_structp png, png_infop info, u32 bytesPerPixel, f32 gamma)
{
    png_uint_32 width, height;
    int bitDepth, colourType;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    bool grey = colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;

    if (bitDepth == 16)
        png_set_strip_16(png);
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background) && background) {
        png_color_16 colour = *background;
        if (bytesPerPixel == 1 && HasColour(colourType))
            SetBackgroundGrey(png, info, colourType, &colour);
        png_set_background(png, &colour, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);

    if (bytesPerPixel == 4) {
        if (grey && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (grey)
            png_set_gray_to_rgb(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        if (HasColour(colourType))
            png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        if (grey && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        // A colour key becomes alpha first, so that a bKGD colour shows
        // through it as through any alpha, whatever the depth and type.
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        if (HasColour(colourType))
            png_set_rgb_to_gray_fixed(png, 1, -1, -1);
        png_set_strip_alpha(png);
    }
    if (gamma != 1.0f)
        png_set_gamma(png, gamma, 1.0);
}

} // namespace

u32 PngDecodeStream(const CodecStreamCallbacks* io, const CodecPixelSink* sink, f32 gamma)
{
    // Until the header gives the width, rows as wide as any allowed image.
    PngMemoryBudget budget { PngReadMemoryBudget(u64(kImageFileMaxSide)), 0, false };
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngErrorSilently, PngWarnSilently,
        &budget, PngAllocate, PngRelease);
    if (!png)
        return 5;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 5;
    }
    // Read again after a jump, so they live in memory, not in registers.
    png_bytepp volatile rows = nullptr;
    // Once the image is sized, the rows from rowsDone on are those the
    // library has not written; a failure clears them.
    volatile png_uint_32 rowsDone = 0, rowsSized = 0, sizedWidth = 0;
    if (setjmp(png_jmpbuf(png))) {
        for (png_uint_32 y = rowsDone; y < rowsSized; ++y)
            memset((*sink->row)(sink->context, y), 0, size_t(sizedWidth) * sink->bytesPerPixel);
        if (rows)
            MemHookFree(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return budget.refused ? 5 : 16;
    }
    png_set_read_fn(png, const_cast<CodecStreamCallbacks*>(io), PngReadFromStream);
    png_set_user_limits(png, png_uint_32(kImageFileMaxSide), png_uint_32(kImageFileMaxSide));
    png_set_chunk_malloc_max(png, kPngChunkMemoryLimit);
    png_set_sig_bytes(png, 0);
    IgnoreUnusedChunks(png);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!ImageFileSizeAllowed(width, height))
        png_error(png, "Image too large");
    budget.limit = PngReadMemoryBudget(width);
    u32 sized = (*sink->size)(sink->context, width, height);
    if (sized != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return sized;
    }
    sizedWidth = width;
    rowsSized = height;
    AskForTransformations(png, info, sink->bytesPerPixel, gamma);
    png_read_update_info(png, info);
    // The rows are decoded straight into the image, so the library must
    // deliver exactly the image's row size; anything else is refused rather
    // than written past a row.
    if (png_get_rowbytes(png, info) != png_size_t(width) * sink->bytesPerPixel)
        png_error(png, "Unexpected row layout");

    rows = static_cast<png_bytepp>(MemHookAllocArray(height, sizeof(png_bytep)));
    if (!rows) {
        budget.refused = true;
        png_error(png, "Out of memory");
    }
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = (*sink->row)(sink->context, y);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        // Each pass writes some pixels of many rows; the rows start cleared
        // so that a file that ends early leaves zeroes where its passes
        // did not reach.
        for (png_uint_32 y = 0; y < height; ++y)
            memset(rows[y], 0, png_size_t(width) * sink->bytesPerPixel);
        rowsDone = height;
        png_read_image(png, rows);
    } else {
        // Whole rows in order: a failure leaves the rows from rowsDone on
        // unwritten.
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, rows[y], nullptr);
            rowsDone = y + 1;
        }
    }
    png_read_end(png, nullptr);
    MemHookFree(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

u32 PngEncodeStream(CodecStreamCallbacks* io, const CodecPixelSource* source, const char* title)
{
    PngMemoryBudget budget { kPngUnbounded, 0, false };
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngErrorSilently, PngWarnSilently,
        &budget, PngAllocate, PngRelease);
    if (!png)
        return 5;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 5;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return budget.refused || io->refusal == 5 ? 5 : 16;
    }
    png_set_write_fn(png, io, PngWriteToStream, PngFlushStream);
    bool colour = source->bytesPerPixel == 4;
    png_set_IHDR(png, info, source->width, source->height, 8, colour ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    png_text text[3];
    memset(text, 0, sizeof(text));
    text[0].compression = PNG_TEXT_COMPRESSION_NONE;
    text[0].key = const_cast<char*>("Title");
    text[0].text = const_cast<char*>(title ? title : "");
    text[1].compression = PNG_TEXT_COMPRESSION_NONE;
    text[1].key = const_cast<char*>("Author");
    text[1].text = const_cast<char*>("Quillmoor LTD");
    text[2].compression = PNG_TEXT_COMPRESSION_zTXt;
    text[2].key = const_cast<char*>("Description");
    text[2].text = const_cast<char*>("Image written with Quillmoor LTD Vorlik application toolkit.");
    png_set_text(png, info, text, 3);
    png_write_info(png, info);
    if (colour)
        png_set_bgr(png);
    for (u32 y = 0; y < source->height; ++y)
        png_write_row(png, (*source->row)(source->context, y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
}

u64 PngReadMemoryBudget(u64 width)
{
    return kPngFixedMemory + 8 * (width * 8 + 64);
}
