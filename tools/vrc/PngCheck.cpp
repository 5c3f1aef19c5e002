/*
 * Proves that a PNG held in memory decodes from its signature to its end, and collects a few
 * header facts on the way. CheckPng tests the signature, then hands a plain state struct to
 * Decode, which lets libpng pull bytes and report errors through callbacks on that struct. An
 * error jumps back into Decode, which frees everything and returns false, leaving the message in
 * the state.
 */
#include "PngCheck.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>

namespace vrc {

namespace {

// Everything the libpng callbacks touch. Only plain data lives here: a
// decoding error unwinds with longjmp, past any destructor.
struct PngReadState {
    const uint8_t* data { nullptr };
    size_t size { 0 };
    size_t position { 0 };
    char message[256] {};
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    PngReadState* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    // position never passes size, so the subtraction cannot wrap, whereas position + count might.
    if (count > state->size - state->position)
        png_error(png, "the file ends inside a chunk");
    std::memcpy(out, state->data + state->position, count);
    state->position += count;
}

void OnError(png_structp png, png_const_charp message)
{
    PngReadState* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    // Copies at most 255 characters; the zeroed buffer supplies the terminator when a message is
    // cut.
    std::strncpy(state->message, message, sizeof state->message - 1);
    png_longjmp(png, 1);
}

// Warnings are dropped and do not fail the file; a null handler would make libpng print them.
void OnWarning(png_structp, png_const_charp)
{
}

// Plain C style throughout, so that the longjmp of an error skips nothing
// that needs destroying.
bool Decode(PngReadState* state, PngFacts* facts)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning);
    if (!png) {
        std::strcpy(state->message, "libpng cannot start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Assigned after setjmp and read after a longjmp, so without volatile its value there would be
    // indeterminate and the free unreliable.
    png_bytep volatile row = nullptr;
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, state, ReadFromMemory);
        png_read_info(png, info);
        facts->width = png_get_image_width(png, info);
        facts->height = png_get_image_height(png, info);
        facts->bitDepth = png_get_bit_depth(png, info);
        facts->colourType = png_get_color_type(png, info);
        facts->hasBackground = png_get_valid(png, info, PNG_INFO_bKGD) != 0;
        // Must precede png_read_update_info. It gives 7 passes for an interlaced image and 1
        // otherwise, and each pass goes over every row.
        int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        row = static_cast<png_bytep>(std::malloc(png_get_rowbytes(png, info)));
        if (!row)
            png_error(png, "out of memory");
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < facts->height; ++y)
                png_read_row(png, row, nullptr);
        png_read_end(png, nullptr);
        ok = true;
    }
    std::free(row);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

}

bool CheckPng(const std::vector<uint8_t>& bytes, PngFacts& facts, std::string& error)
{
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    PngReadState state;
    state.data = bytes.data();
    state.size = bytes.size();
    if (!Decode(&state, &facts)) {
        // The message is still empty when the info struct could not be created.
        error = state.message[0] ? state.message : "does not decode";
        return false;
    }
    return true;
}

}
