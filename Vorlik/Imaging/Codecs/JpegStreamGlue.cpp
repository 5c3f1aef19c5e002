#include "Vorlik/Imaging/Codecs/JpegStreamGlue.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "Vorlik/Core/MemHooks.h"

namespace {

// What the library holds for the file a coder reads or writes, counted
// against a budget (an encoder's is unbounded). The coder makes its budget
// the thread's active one while it runs; the library's allocations for any
// other record (another program's use of the library) are not counted.
// `refused` tells a request the allocation hooks refused (the program is
// out of memory) from one the budget refused (a file that asks too much).
struct JpegMemoryBudget {
    j_common_ptr owner;
    u64 limit;
    u64 inUse;
    u64 peak;
    bool refused;
};

constexpr u64 kJpegUnbounded = ~u64(0) >> 1;

thread_local JpegMemoryBudget* tActiveBudget = nullptr;

JpegMemoryBudget* BudgetOf(j_common_ptr cinfo)
{
    JpegMemoryBudget* budget = tActiveBudget;
    return budget && budget->owner == cinfo ? budget : nullptr;
}

void* JpegTake(j_common_ptr cinfo, size_t bytes)
{
    JpegMemoryBudget* budget = BudgetOf(cinfo);
    if (budget && budget->inUse + bytes > budget->limit)
        return nullptr;
    void* block = MemHookAlloc(bytes);
    if (!block && budget)
        budget->refused = true;
    if (block && budget) {
        budget->inUse += bytes;
        if (budget->inUse > budget->peak)
            budget->peak = budget->inUse;
    }
    return block;
}

void JpegGive(j_common_ptr cinfo, void* block, size_t bytes)
{
    JpegMemoryBudget* budget = BudgetOf(cinfo);
    if (block && budget)
        budget->inUse -= bytes;
    MemHookFree(block);
}

} // namespace

// The library takes all its memory from the system through these four,
// called through its own symbol table, so the program's definitions stand
// in for the library's: the memory comes through the allocation hooks and
// a null answer is the library's own out-of-memory error.
extern "C" {
void* jpeg_get_small(j_common_ptr cinfo, size_t bytes)
{
    return JpegTake(cinfo, bytes);
}

void jpeg_free_small(j_common_ptr cinfo, void* block, size_t bytes)
{
    JpegGive(cinfo, block, bytes);
}

void* jpeg_get_large(j_common_ptr cinfo, size_t bytes)
{
    return JpegTake(cinfo, bytes);
}

void jpeg_free_large(j_common_ptr cinfo, void* block, size_t bytes)
{
    JpegGive(cinfo, block, bytes);
}
}

u64 JpegReadMemoryBudget(u64 width, u64 height, u64 components, bool multipleScans)
{
    // Sample rows: the main buffer's context rows, the upsampler's and the
    // converter's rows, at most 128 rows of every component.
    u64 rows = 128 * (width + 64) * components;
    // A file of several scans holds every coefficient of the image: 64
    // 16-bit values per 8 × 8 block, blocks rounded up to whole MCUs.
    u64 coefficients = multipleScans ? components * ((width + 7) / 8 + 4) * ((height + 7) / 8 + 4) * 128 : 0;
    return kJpegFixedMemory + rows + coefficients;
}

namespace {

constexpr size_t kJpegBufferSize = 4096;

// The library's error manager first, so a j_common_ptr's err can be cast to
// the whole record.
struct JpegErrorRecord {
    jpeg_error_mgr pub;
    jmp_buf jump;
    void* codec;
};

struct JpegStreamDestination {
    jpeg_destination_mgr pub;
    CodecStreamCallbacks* callbacks;
    JOCTET* buffer;
};

struct JpegStreamSource {
    jpeg_source_mgr pub;
    const CodecStreamCallbacks* callbacks;
    JOCTET* buffer;
    u32 startOfFile;
};

struct JpegProgress {
    jpeg_progress_mgr pub;
};

void JpegOutputMessage(j_common_ptr cinfo)
{
    // Composed as the library would print it, then dropped: no library text
    // reaches the user or the console.
    char text[JMSG_LENGTH_MAX + 16];
    memcpy(text, "LibJPEG Error: ", 16);
    (*cinfo->err->format_message)(cinfo, text + 15);
    (void)text;
}

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    JpegErrorRecord* record = reinterpret_cast<JpegErrorRecord*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    longjmp(record->jump, 1);
}

// Clears a compress or decompress record and routes its errors to `err`,
// whose jump buffer the caller then sets in its own frame.
template<typename Info>
void AttachErrorRecord(Info* cinfo, JpegErrorRecord* err)
{
    memset(cinfo, 0, sizeof(*cinfo));
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = JpegErrorExit;
    err->pub.output_message = JpegOutputMessage;
    err->codec = nullptr;
}

// The coefficient buffer of a file of several scans, which holds the whole
// image until its last scan is read: 64 16-bit values per 8 × 8 block of
// every component, rounded up to whole MCUs as the library allocates it.
// Its header alone decides it, whatever the scans really hold.
u64 JpegCoefficientBytes(j_decompress_ptr cinfo)
{
    if (!jpeg_has_multiple_scans(cinfo))
        return 0;
    u64 bytes = 0;
    for (int ci = 0; ci < cinfo->num_components; ++ci) {
        const jpeg_component_info& component = cinfo->comp_info[ci];
        u64 across = u64(component.h_samp_factor);
        u64 down = u64(component.v_samp_factor);
        u64 wide = (u64(component.width_in_blocks) + across - 1) / across * across;
        u64 high = (u64(component.height_in_blocks) + down - 1) / down * down;
        bytes += wide * high * sizeof(JBLOCK);
    }
    return bytes;
}

void JpegLimitScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    j_decompress_ptr dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kJpegMaxScans) {
        // No message code of the library fits; the text is dropped anyway.
        cinfo->err->msg_code = JERR_NOT_COMPILED;
        (*cinfo->err->error_exit)(cinfo);
    }
}

void InitStreamDestination(j_compress_ptr cinfo)
{
    JpegStreamDestination* dest = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
}

boolean EmptyStreamOutputBuffer(j_compress_ptr cinfo)
{
    JpegStreamDestination* dest = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    CodecStreamCallbacks* io = dest->callbacks;
    if (!CodecWriteWent(io, (*io->write)(io->stream, dest->buffer, kJpegBufferSize), i64(kJpegBufferSize)))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
    return TRUE;
}

void TermStreamDestination(j_compress_ptr cinfo)
{
    JpegStreamDestination* dest = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    CodecStreamCallbacks* io = dest->callbacks;
    i64 filled = i64(kJpegBufferSize - dest->pub.free_in_buffer);
    if (filled > 0 && !CodecWriteWent(io, (*io->write)(io->stream, dest->buffer, filled), filled))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

void SetJpegStreamDestination(j_compress_ptr cinfo, CodecStreamCallbacks* callbacks)
{
    if (!cinfo->dest) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStreamDestination)));
    }
    JpegStreamDestination* dest = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    dest->pub.init_destination = InitStreamDestination;
    dest->pub.empty_output_buffer = EmptyStreamOutputBuffer;
    dest->pub.term_destination = TermStreamDestination;
    dest->callbacks = callbacks;
    dest->buffer = nullptr;
}

void InitStreamSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<JpegStreamSource*>(cinfo->src)->startOfFile = 1;
}

boolean FillStreamInputBuffer(j_decompress_ptr cinfo)
{
    JpegStreamSource* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    const CodecStreamCallbacks* io = src->callbacks;
    i64 count = (*io->read)(io->stream, src->buffer, kJpegBufferSize);
    if (count <= 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // A fake end-of-image marker lets the library finish the image.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        count = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(count);
    src->startOfFile = 0;
    return TRUE;
}

void SkipStreamInputData(j_decompress_ptr cinfo, long n)
{
    if (n <= 0)
        return;
    JpegStreamSource* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    while (n > long(src->pub.bytes_in_buffer)) {
        n -= long(src->pub.bytes_in_buffer);
        FillStreamInputBuffer(cinfo);
    }
    src->pub.next_input_byte += size_t(n);
    src->pub.bytes_in_buffer -= size_t(n);
}

void TermStreamSource(j_decompress_ptr)
{
}

void SetJpegStreamSource(j_decompress_ptr cinfo, const CodecStreamCallbacks* callbacks)
{
    if (!cinfo->src) {
        j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
        JpegStreamSource* src = static_cast<JpegStreamSource*>(
            (*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(JpegStreamSource)));
        src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, kJpegBufferSize));
        cinfo->src = &src->pub;
    }
    JpegStreamSource* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    src->pub.init_source = InitStreamSource;
    src->pub.fill_input_buffer = FillStreamInputBuffer;
    src->pub.skip_input_data = SkipStreamInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermStreamSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->callbacks = callbacks;
}

// Pixel conversions of the decoded scanlines that the library cannot write
// straight into the image.

void RgbLineToGrey(const JSAMPLE* in, u8* out, u32 width)
{
    for (u32 x = 0; x < width; ++x, in += 3)
        out[x] = u8((u32(in[0]) + in[1] + in[2]) / 3);
}

// Four-component files are CMYK (YCCK is turned into CMYK by the library).
// Adobe's writers store the inks inverted, so a stored 255 is no ink; other
// writers store ink amounts directly.
inline void CmykToRgb(const JSAMPLE* in, bool inverted, u32* r, u32* g, u32* b)
{
    u32 c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    *r = (c * k + 127) / 255;
    *g = (m * k + 127) / 255;
    *b = (y * k + 127) / 255;
}

void CmykLineToBgra(const JSAMPLE* in, u8* out, u32 width, bool inverted)
{
    for (u32 x = 0; x < width; ++x, in += 4, out += 4) {
        u32 r, g, b;
        CmykToRgb(in, inverted, &r, &g, &b);
        out[0] = u8(b);
        out[1] = u8(g);
        out[2] = u8(r);
        out[3] = 0xFF;
    }
}

void CmykLineToGrey(const JSAMPLE* in, u8* out, u32 width, bool inverted)
{
    for (u32 x = 0; x < width; ++x, in += 4) {
        u32 r, g, b;
        CmykToRgb(in, inverted, &r, &g, &b);
        out[x] = u8((r + g + b) / 3);
    }
}

// Components other than 1, 3 and 4 (files the library passes through as
// they are): the first width samples become grey.
void SamplesToBgra(const JSAMPLE* in, u8* out, u32 width)
{
    for (u32 x = 0; x < width; ++x, out += 4) {
        out[0] = out[1] = out[2] = in[x];
        out[3] = 0xFF;
    }
}

// Zeroes rows `first` to the end of a sized image, which the decoder did
// not write.
void ClearRowsFrom(const CodecPixelSink* sink, u32 first, u32 width, u32 height)
{
    for (u32 y = first; y < height; ++y)
        memset((*sink->row)(sink->context, y), 0, size_t(width) * sink->bytesPerPixel);
}

enum class JpegLineKind : u8 { Direct, RgbToGrey, CmykToBgra, CmykToGrey, SamplesToBgra, SamplesToGrey };

// Chooses what the library delivers. Colour and grey files go straight into
// the image rows in the image's own layout; the rest come through a scanline
// buffer and one of the conversions above.
JpegLineKind ChooseOutput(j_decompress_ptr cinfo, u32 bytesPerPixel)
{
    bool wide = bytesPerPixel == 4;
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo->out_color_space = wide ? JCS_EXT_BGRA : JCS_GRAYSCALE;
        return JpegLineKind::Direct;
    case JCS_YCbCr:
    case JCS_RGB:
        cinfo->out_color_space = wide ? JCS_EXT_BGRA : JCS_RGB;
        return wide ? JpegLineKind::Direct : JpegLineKind::RgbToGrey;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo->out_color_space = JCS_CMYK;
        return wide ? JpegLineKind::CmykToBgra : JpegLineKind::CmykToGrey;
    default:
        return wide ? JpegLineKind::SamplesToBgra : JpegLineKind::SamplesToGrey;
    }
}

} // namespace

u32 JpegDecodeStream(const CodecStreamCallbacks* io, const CodecPixelSink* sink)
{
    // Everything the error path needs lives in plain structures declared
    // before setjmp; nothing in this frame has a destructor.
    jpeg_decompress_struct cinfo;
    JpegErrorRecord err;
    JpegProgress progress;
    // Until the header is read, only the library's records and tables.
    JpegMemoryBudget budget { reinterpret_cast<j_common_ptr>(&cinfo), kJpegFixedMemory, 0, 0, false };
    JpegMemoryBudget* const outer = tActiveBudget;
    // The image's size once the sink has it; read again after a jump.
    volatile u32 sizedWidth = 0, sizedHeight = 0;
    AttachErrorRecord(&cinfo, &err);
    tActiveBudget = &budget;
    if (setjmp(err.jump)) {
        // Rows come in order, so the rows from the one being read onwards
        // are those not written.
        ClearRowsFrom(sink, cinfo.output_scanline, sizedWidth, sizedHeight);
        jpeg_destroy_decompress(&cinfo);
        tActiveBudget = outer;
        return budget.refused ? 5 : 1;
    }
    jpeg_create_decompress(&cinfo);
    progress.pub.progress_monitor = JpegLimitScans;
    cinfo.progress = &progress.pub;
    SetJpegStreamSource(&cinfo, io);
    jpeg_read_header(&cinfo, TRUE);

    // A progressive file's coefficients come on top of the image it makes.
    if (!ImageFileSizeAllowed(cinfo.image_width, cinfo.image_height, JpegCoefficientBytes(&cinfo)))
        ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
    budget.limit = JpegReadMemoryBudget(cinfo.image_width, cinfo.image_height, u64(cinfo.num_components),
        jpeg_has_multiple_scans(&cinfo));
    cinfo.mem->max_memory_to_use = long(budget.limit);
    JpegLineKind kind = ChooseOutput(&cinfo, sink->bytesPerPixel);
    jpeg_start_decompress(&cinfo);

    u32 width = cinfo.output_width;
    u32 height = cinfo.output_height;
    u32 sized = (*sink->size)(sink->context, width, height);
    if (sized != 0) {
        jpeg_destroy_decompress(&cinfo);
        tActiveBudget = outer;
        return sized;
    }
    sizedWidth = width;
    sizedHeight = height;
    JSAMPARRAY scanline = nullptr;
    if (kind != JpegLineKind::Direct) {
        scanline = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
            width * JDIMENSION(cinfo.output_components), 1);
    }
    bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < height) {
        u8* row = (*sink->row)(sink->context, cinfo.output_scanline);
        if (kind == JpegLineKind::Direct) {
            JSAMPROW rows[1] = { row };
            jpeg_read_scanlines(&cinfo, rows, 1);
            continue;
        }
        jpeg_read_scanlines(&cinfo, scanline, 1);
        const JSAMPLE* in = scanline[0];
        switch (kind) {
        case JpegLineKind::RgbToGrey:
            RgbLineToGrey(in, row, width);
            break;
        case JpegLineKind::CmykToBgra:
            CmykLineToBgra(in, row, width, inverted);
            break;
        case JpegLineKind::CmykToGrey:
            CmykLineToGrey(in, row, width, inverted);
            break;
        case JpegLineKind::SamplesToBgra:
            SamplesToBgra(in, row, width);
            break;
        case JpegLineKind::SamplesToGrey:
            memcpy(row, in, width);
            break;
        case JpegLineKind::Direct:
            break;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    tActiveBudget = outer;
    return 0;
}

u32 JpegEncodeStream(CodecStreamCallbacks* io, const CodecPixelSource* source)
{
    jpeg_compress_struct cinfo;
    JpegErrorRecord err;
    JpegMemoryBudget budget { reinterpret_cast<j_common_ptr>(&cinfo), kJpegUnbounded, 0, 0, false };
    JpegMemoryBudget* const outer = tActiveBudget;
    AttachErrorRecord(&cinfo, &err);
    tActiveBudget = &budget;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        tActiveBudget = outer;
        return budget.refused || io->refusal == 5 ? 5 : 1;
    }
    jpeg_create_compress(&cinfo);
    SetJpegStreamDestination(&cinfo, io);
    cinfo.image_width = source->width;
    cinfo.image_height = source->height;
    if (source->bytesPerPixel == 4) {
        // The library reads the image's blue-green-red-alpha rows itself
        // and skips the alpha byte.
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_BGRX;
    } else {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = { const_cast<JSAMPLE*>((*source->row)(source->context, cinfo.next_scanline)) };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    tActiveBudget = outer;
    return 0;
}
