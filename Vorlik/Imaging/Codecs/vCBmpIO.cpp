/*
 * Reads and writes BMP files on a stream. Read takes the headers, checks the plain data's length,
 * sizes and locks the image, loads the palette, then seeks to the pixels and hands them to the
 * plain or the run-length decoder. The decoders depend on the inherited fileBitsPerPixel and
 * palette, so both are set before a pixel is converted. Writing runs straight down the file:
 * headers, a grey palette for 8-bit images, then rows from the bottom up. Offsets in the file
 * count from where the stream stood when reading began.
 */
#include "Vorlik/Imaging/Codecs/vCBmpIO.h"

#include <cstring>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"

const char* const vCBmpIO::kHeaderCutText = "Unexpected end of file (header was unable to be fully read).";
const char* const vCBmpIO::kNotBmpText = "This file is not a valid BMP image file.";
const char* const vCBmpIO::kHeaderSizeText = "BMP header size is invalid";
const char* const vCBmpIO::kUnsupportedText = "This BMP format not supported.";
const char* const vCBmpIO::kImageSizeText = "BMP image size is invalid.";
const char* const vCBmpIO::kRowCutText = "Error reading BMP file - pixel row read cut off before end of row.";
const char* const vCBmpIO::kFileEndedText = "Corrupt BMP - file ended before all image data read.";

namespace {

constexpr u32 kCompressionNone = 0;
constexpr u32 kCompressionRle8 = 1;
constexpr u32 kCompressionRle4 = 2;

u16 Get16(const u8* p)
{
    return u16(p[0] | (p[1] << 8));
}

u32 Get32(const u8* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // shift into the sign bit.
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

void Put16(u8* p, u32 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

void Put32(u8* p, u32 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

eResult Refuse(const char* detail)
{
    // The alert is raised here, so a caller refuses a file with one return statement. Running out
    // of memory does not pass through here and is answered without this alert.
    ReportError(eGenericFailure, detail);
    return eGenericFailure;
}

// Bytes of one stored row: the packed pixels raised to a multiple of 4.
u64 StoredRowBytes(u64 bits, u64 width)
{
    // Counted in 64 bits. Five pixels at 24 bits are 120 bits: (120 + 31) / 32 = 4 words, so 15
    // bytes of pixels are stored as 16.
    return (bits * width + 31) / 32 * 4;
}

// Run-length data is read two bytes at a time; a small buffer in front of
// the stream keeps that from becoming one stream call per byte.
class RunReader {
public:
    explicit RunReader(vCStream* stream_)
        : stream(stream_)
    {
    }

    bool AtEnd()
    {
        // The data has ended when the buffer is used up and the stream holds nothing more; bytes
        // still buffered count as data.
        return next == filled && StreamRemaining(stream) == 0;
    }

    bool Take(u8* value)
    {
        if (next == filled && !Refill())
            return false;
        *value = buffer[next++];
        return true;
    }

private:
    bool Refill()
    {
        // The request is cut to what the stream still holds, so a file shorter than the buffer is
        // not asked for bytes it lacks.
        i64 wanted = StreamRemaining(stream);
        if (wanted > i64(sizeof(buffer)))
            wanted = sizeof(buffer);
        if (wanted <= 0)
            return false;
        i32 got = 0;
        if (stream->Read(buffer, i32(wanted), &got) != eSuccess || got <= 0)
            return false;
        // The indexes change after a successful read, so a failed refill leaves the buffer looking
        // empty and Take answers false again.
        next = 0;
        filled = got;
        return true;
    }

    vCStream* stream;
    u8 buffer[4096];
    i32 next { 0 };
    i32 filled { 0 };
};

// Writes palette colours straight into image rows; pixels outside the image
// are dropped.
struct IndexWriter {
    // The codec's palette must be loaded and the navigator locked before the first Put.
    const vCImageFormat* codec;
    CImNavBase* nav;
    bool wide;

    void Put(i64 x, i64 row, u32 index) const
    {
        // Deltas can carry the position below row 0 or past the right edge. The 64-bit coordinates
        // are compared before they are narrowed for PixelAt.
        if (row < 0 || row >= nav->height || x < 0 || x >= nav->width)
            return;
        CPixel colour = codec->PaletteColour(index);
        u8* out = nav->PixelAt(i32(x), i32(row));
        if (wide) {
            colour |= kPixelAlphaMask;
            // Grey is the plain average of the three colours: pure red (255, 0, 0) becomes 85.
            memcpy(out, &colour, 4);
        } else {
            *out = u8((PixelRed(colour) + PixelGreen(colour) + PixelBlue(colour)) / 3);
        }
    }
};

} // namespace

// The header fields the reader needs, brought to one form for both header kinds, so later steps
// need not know which kind the file had.
struct vCBmpIO::Header {
    // Stream position of the 'B'; dataOffset is added to this, which lets a bitmap begin partway
    // through a stream.
    i64 start;
    u32 dataOffset;
    u32 headerSize;
    i32 width;
    // Keeps its sign, because ReadPlainRows takes the row order from it.
    i32 height;
    u32 bits;
    u32 compression;
    // Zero means the full palette for the bit count.
    u32 coloursUsed;
    u32 paletteEntryBytes;
};

vCBmpIO::vCBmpIO() = default;

vCBmpIO::~vCBmpIO() = default;

eResult vCBmpIO::ReadImage(vCStream* stream, CImage* image)
{
    return Read(stream, image);
}

eResult vCBmpIO::ReadImage8(vCStream* stream, CImage8* image)
{
    return Read(stream, image);
}

eResult vCBmpIO::ReadHeader(vCStream* stream, Header* header)
{
    // Taken before the first read, since every later read moves the position.
    header->start = stream->GetPosition();
    u8 fileHeader[14];
    if (ReadExact(stream, fileHeader, sizeof(fileHeader)) != eSuccess)
        return Refuse(kHeaderCutText);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return Refuse(kNotBmpText);
    header->dataOffset = Get32(fileHeader + 10);

    u8 sizeField[4];
    if (ReadExact(stream, sizeField, 4) != eSuccess)
        return Refuse(kHeaderCutText);
    header->headerSize = Get32(sizeField);
    header->compression = kCompressionNone;
    header->coloursUsed = 0;
    // The 12-byte header has 16-bit unsigned sides, so its height cannot be negative, and its
    // palette entries are 3 bytes. Its size field is already read, which leaves 8 bytes.
    if (header->headerSize == 12) {
        u8 core[8];
        if (ReadExact(stream, core, sizeof(core)) != eSuccess)
            return Refuse(kHeaderCutText);
        header->width = Get16(core);
        header->height = Get16(core + 2);
        header->bits = Get16(core + 6);
        header->paletteEntryBytes = 3;
    } else if (header->headerSize < 40) {
        return Refuse(kHeaderSizeText);
    } else {
        // The 40-byte header less the 4 size bytes already read, so each offset below is 4 less
        // than in the header: the bit count at 14 is found at 10.
        u8 info[36];
        if (ReadExact(stream, info, sizeof(info)) != eSuccess)
            return Refuse(kHeaderCutText);
        header->width = i32(Get32(info));
        header->height = i32(Get32(info + 4));
        header->bits = Get16(info + 10);
        header->compression = Get32(info + 12);
        header->coloursUsed = Get32(info + 28);
        // Longer headers start with the same 40 bytes, and the rest is passed over so that the
        // stream stands at the palette. A size of exactly 40 skips nothing.
        if (SkipBytes(stream, i64(header->headerSize) - 40) != eSuccess)
            return Refuse(kHeaderCutText);
        header->paletteEntryBytes = 4;
    }

    u32 bits = header->bits;
    u32 compression = header->compression;
    // Each run-length method goes with one bit count: 4-bit runs with 4-bit files, 8-bit runs with
    // 8-bit files. Later code relies on this when it tells the two apart by the bit count.
    bool accepted = (bits == 1 && compression == kCompressionNone)
        || (bits == 4 && (compression == kCompressionNone || compression == kCompressionRle4))
        || (bits == 8 && (compression == kCompressionNone || compression == kCompressionRle8))
        || (bits == 24 && compression == kCompressionNone);
    if (!accepted)
        return Refuse(kUnsupportedText);
    // Sides are checked before anything is allocated: a negative height
    // means rows from the top, and its magnitude is taken in 64 bits.
    i64 rows = header->height < 0 ? -i64(header->height) : i64(header->height);
    if (!ImageFileSizeAllowed(header->width, rows))
        return Refuse(kImageSizeText);
    return eSuccess;
}

eResult vCBmpIO::ReadPalette(vCStream* stream, const Header& header)
{
    // The palette always has room for every index the bit count can
    // express; entries the file does not give stay opaque black.
    paletteSize = header.bits <= 8 ? (1 << header.bits) : 0;
    if (ResizePalette() != eSuccess)
        return eOutOfMemory;
    for (i32 i = 0; i < palette.count; ++i)
        palette.data[i] = MakePixel(0xFF, 0, 0, 0);
    if (paletteSize == 0)
        return eSuccess;
    // With 8 bits, 0 means 256 entries, and 300 is cut to 256. With 4 bits, 10 reads ten entries
    // and leaves 10 to 15 black.
    u32 given = header.coloursUsed != 0 ? header.coloursUsed : u32(paletteSize);
    if (given > u32(paletteSize))
        given = u32(paletteSize);
    // Room for the largest case, 256 entries of 4 bytes; the cut above keeps the read within it.
    u8 entries[256 * 4];
    if (ReadExact(stream, entries, i64(given) * header.paletteEntryBytes) != eSuccess)
        return Refuse(kHeaderCutText);
    for (u32 i = 0; i < given; ++i) {
        // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored and
        // the colour made opaque.
        const u8* e = entries + i * header.paletteEntryBytes;
        palette.data[i] = MakePixel(0xFF, e[2], e[1], e[0]);
    }
    return eSuccess;
}

eResult vCBmpIO::Read(vCStream* stream, CImageBase* image)
{
    if (!stream || !image)
        return eBadParameter;
    Header header;
    eResult result = ReadHeader(stream, &header);
    if (result != eSuccess)
        return result;

    i64 rows = header.height < 0 ? -i64(header.height) : i64(header.height);
    bool runLength = header.compression != kCompressionNone;
    // Plain rows must all be in the file; a header that promises more than
    // the file holds is refused before the image is sized for it.
    if (!runLength) {
        // A 10 by 10 image at 24 bits with its data at 54 needs 54 + 32 * 10 = 374 bytes, counted
        // from the header's start. Run-length data has no size known beforehand, so its decoder
        // finds a short file as it goes.
        u64 needed = u64(header.dataOffset) + StoredRowBytes(header.bits, u64(header.width)) * u64(rows);
        i64 available = stream->GetLength() - header.start;
        if (available < 0 || needed > u64(available))
            return Refuse(kRowCutText);
    }

    // PaletteIndex uses this to unpack indices, so it must be set before any row is converted.
    fileBitsPerPixel = i32(header.bits);
    // Sizing comes before the navigator below, which works on the image's pixels at their new
    // size.
    result = image->SetSize(header.width, i32(rows));
    if (result != eSuccess)
        return result;
    CImNavBase nav(image);
    if (!nav.locked)
        return eOutOfMemory;
    bool wide = image->bitsPerPixel == 32;

    result = ReadPalette(stream, header);
    if (result != eSuccess)
        return result;
    // Pixels are found by the header's offset, not by where the palette ended, so a gap or surplus
    // palette entries are passed over.
    i64 pixelStart = header.start + i64(header.dataOffset);
    if (pixelStart > stream->GetLength() || stream->Seek(pixelStart) != eSuccess)
        return Refuse(runLength ? kFileEndedText : kRowCutText);
    if (runLength)
        return ReadRunLength(stream, header, nav, wide);
    return ReadPlainRows(stream, header, nav, wide);
}

eResult vCBmpIO::ReadPlainRows(vCStream* stream, const Header& header, CImNavBase& nav, bool wide)
{
    i32 width = header.width;
    u64 stride = StoredRowBytes(header.bits, u64(width));
    // One buffer serves all rows. A failed read leaves the loop with break, not return, so that
    // the buffer is freed below.
    u8* row = static_cast<u8*>(MemHookAlloc(size_t(stride)));
    if (!row)
        return eOutOfMemory;
    memset(row, 0, size_t(stride));
    bool topDown = header.height < 0;
    i32 rows = nav.height;
    eResult result = eSuccess;
    for (i32 i = 0; i < rows; ++i) {
        // In a bottom-up file of 3 rows, the first stored row goes to y = 2 and the last to y = 0.
        i32 y = topDown ? i : rows - 1 - i;
        if (ReadExact(stream, row, i64(stride)) != eSuccess) {
            result = Refuse(kRowCutText);
            break;
        }
        u8* out = nav.Row(y);
        if (header.bits == 24) {
            const u8* in = row;
            if (wide) {
                for (i32 x = 0; x < width; ++x, in += 3) {
                    CPixel p = MakePixel(0xFF, in[2], in[1], in[0]);
                    memcpy(out + 4 * x, &p, 4);
                }
            } else {
                for (i32 x = 0; x < width; ++x, in += 3)
                    out[x] = u8((u32(in[0]) + in[1] + in[2]) / 3);
            }
        } else if (wide) {
            // The packed row is unpacked through the palette; 1, 4 and 8 bits all take this path.
            ConvertRowToARGB(row, reinterpret_cast<CPixel*>(out), width);
        } else {
            ConvertRowToGrey(row, out, width);
        }
    }
    MemHookFree(row);
    return result;
}

// Run-length data is decoded straight into the image, from the bottom row
// up. Runs, absolute runs and deltas that leave the image are clipped to it;
// pixels the file never sets keep the cleared image's value.
eResult vCBmpIO::ReadRunLength(vCStream* stream, const Header& header, CImNavBase& nav, bool wide)
{
    RunReader reader(stream);
    IndexWriter writer { this, &nav, wide };
    bool fourBit = header.bits == 4;
    i64 row = nav.height - 1;
    i64 x = 0;
    for (;;) {
        // Data that stops without the end code is refused, though the pixels decoded so far stay
        // in the image.
        if (reader.AtEnd())
            return Refuse(kFileEndedText);
        u8 count, value;
        if (!reader.Take(&count) || !reader.Take(&value))
            return Refuse(kFileEndedText);
        if (count > 0) {
            // Only the part of the run inside the image is walked, so runs
            // that land outside it cost nothing.
            if (row >= 0 && row < nav.height) {
                // At x = 8 in a 10-pixel row, a run of 5 ends at 10, so two pixels are written. If
                // x is already past the edge the loop does not run.
                i64 end = x + count < nav.width ? x + count : nav.width;
                for (i64 px = x; px < end; ++px) {
                    // The two 4-bit indices alternate from the run's start, not from the image
                    // column: value 0x5A with count 3 gives 5, A, 5.
                    i64 i = px - x;
                    u32 index = fourBit ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value;
                    writer.Put(px, row, index);
                }
            }
            // x moves by the whole count even when the run was clipped, so later runs keep their
            // place in the file's own row.
            x += count;
            continue;
        }
        // A zero count makes the second byte a code: 0 ends the row, 1 ends the image, 2 moves the
        // position, and 3 or more starts an absolute run.
        if (value == 0) {
            --row;
            x = 0;
            continue;
        }
        // The one successful way out of the loop.
        if (value == 1)
            return eSuccess;
        if (value == 2) {
            u8 dx, dy;
            if (!reader.Take(&dx) || !reader.Take(&dy))
                return Refuse(kFileEndedText);
            // Both distances are unsigned: the position moves right and up the image, and x is
            // kept rather than reset.
            x += dx;
            row -= dy;
            continue;
        }
        // An absolute run of `value` pixels, padded to an even byte count.
        i32 n = value;
        // Five 4-bit pixels take (5 + 1) / 2 = 3 bytes, and a pad byte then makes 4.
        i32 bytes = fourBit ? (n + 1) / 2 : n;
        for (i32 i = 0; i < bytes; ++i) {
            u8 b;
            if (!reader.Take(&b))
                return Refuse(kFileEndedText);
            if (fourBit) {
                writer.Put(x + 2 * i, row, b >> 4);
                // With an odd count the last byte's low half is no pixel and must not be written.
                if (2 * i + 1 < n)
                    writer.Put(x + 2 * i + 1, row, b & 0x0F);
            } else {
                writer.Put(x + i, row, b);
            }
        }
        // The pad byte has to be consumed, or every following count and value pair would be read
        // one byte off.
        if (bytes & 1) {
            u8 pad;
            if (!reader.Take(&pad))
                return Refuse(kFileEndedText);
        }
        x += n;
    }
}

namespace {

// Writes the navigator's rows bottom first, as the file stores them; `fill`
// puts each row into file form in a buffer of `stride` bytes whose padding
// stays zero.
template<typename Fill>
eResult WriteRowsBottomUp(vCStream* stream, const CImNavBase& nav, u32 stride, Fill fill)
{
    u8* row = static_cast<u8*>(MemHookAlloc(stride));
    if (!row)
        return eOutOfMemory;
    memset(row, 0, stride);
    eResult result = eSuccess;
    // The first failed write ends the loop, and its result is returned once the buffer is freed.
    for (i32 y = nav.height - 1; y >= 0 && result == eSuccess; --y) {
        fill(row, nav.Row(y));
        result = stream->Write(row, i32(stride));
    }
    MemHookFree(row);
    return result;
}

}

eResult vCBmpIO::WriteHeaders(vCStream* stream, i32 width, i32 height, i32 bits, u32 stride, u32 dataOffset)
{
    // 14 bytes of file header and 40 of info header. Fields left zero carry meaning for the
    // reader: no compression, and a full palette where the bit count has one.
    u8 header[54];
    memset(header, 0, sizeof(header));
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, u32(u64(stride) * u64(height) + dataOffset));
    Put32(header + 10, dataOffset);
    Put32(header + 14, 40);
    Put32(header + 18, u32(width));
    // A positive height declares rows from the bottom up, which must match WriteRowsBottomUp.
    Put32(header + 22, u32(height));
    Put16(header + 26, 1);
    Put16(header + 28, u32(bits));
    return stream->Write(header, sizeof(header));
}

eResult vCBmpIO::WriteImage(vCStream* stream, CImage* image)
{
    if (!stream || !image)
        return eBadParameter;
    CImNav nav(image);
    if (!nav.locked)
        return eOutOfMemory;
    fileBitsPerPixel = 24;
    paletteSize = 0;
    i32 width = nav.width;
    u32 stride = u32(StoredRowBytes(24, u64(width)));
    // There is no palette at 24 bits, so the pixels follow the 54 header bytes directly.
    eResult result = WriteHeaders(stream, width, nav.height, 24, stride, 54);
    if (result != eSuccess)
        return result;
    return WriteRowsBottomUp(stream, nav, stride, [width](u8* out, const u8* in) {
        // Source pixels are 4 bytes with blue first; the alpha byte is stepped over and lost.
        for (i32 x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    });
}

eResult vCBmpIO::WriteImage8(vCStream* stream, CImage8* image)
{
    if (!stream || !image)
        return eBadParameter;
    CImNav8 nav(image);
    if (!nav.locked)
        return eOutOfMemory;
    fileBitsPerPixel = 8;
    i32 width = nav.width;
    u32 stride = u32(StoredRowBytes(8, u64(width)));
    // The pixels begin after the headers and the palette: 54 + 256 * 4 = 1078.
    eResult result = WriteHeaders(stream, width, nav.height, 8, stride, 1078);
    if (result != eSuccess)
        return result;
    u8 greys[1024];
    // Entry i is the grey (i, i, i), so a stored byte is its own grey level. Reading back gives (i
    // + i + i) / 3 = i, which returns the same value.
    for (u32 i = 0; i < 256; ++i) {
        greys[4 * i] = greys[4 * i + 1] = greys[4 * i + 2] = u8(i);
        greys[4 * i + 3] = 0xFF;
    }
    result = stream->Write(greys, sizeof(greys));
    if (result != eSuccess)
        return result;
    // Only the pixel bytes are copied; the padding keeps the zeros the row buffer was cleared to.
    return WriteRowsBottomUp(stream, nav, stride, [width](u8* out, const u8* in) { memcpy(out, in, size_t(width)); });
}
