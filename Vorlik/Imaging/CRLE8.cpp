/*
 * Run-length codes single bytes, taken from an 8-bit image or from the alpha or green channel of a
 * 32-bit one. ByteRows hides the difference: it gives the first byte and the stride between
 * neighbouring pixels, so one estimator and one writer serve both sources. An encoded block opens
 * with a 4-byte offset per row, followed by runs with a one-byte header. EncodeRows chooses
 * between runs and plain bytes, and SetCursor reads both forms.
 */
#include "Vorlik/Imaging/CRLE8.h"

#include <algorithm>
#include <cstring>

#include "Vorlik/Imaging/CImNav.h"
#include "Vorlik/Imaging/CImNav8.h"
#include "Vorlik/Imaging/CImage.h"
#include "Vorlik/Imaging/CImage8.h"
#include "Vorlik/Imaging/RLERuns.h"

namespace {

CRLE8::ByteRows RowsOf(const CImNavBase& nav, i32 stride, i32 offset)
{
    // The offset moves only the start, and the stride does the rest: for alpha, pixel 2 is at 3 +
    // 2 * 4 = 11 bytes into its row. A null base stays null instead of becoming a small bad
    // address.
    return { nav.pixels ? nav.pixels + offset : nullptr, nav.rowBytes, stride, nav.width, nav.height };
}

// The byte of each pixel that channel coding keeps: alpha or green of a
// little-endian 0xAARRGGBB pixel.
i32 ChannelOffset(u32 useAlpha)
{
    return useAlpha ? 3 : 1;
}

}

CRLE8::CRLE8()
    : CMemBlockT<unsigned char>(0, false)
{
}

CRLE8::~CRLE8() = default;

void CRLE8::SetCursor(u32 x, i32 y)
{
    // Out-of-range positions are a caller's mistake; they are brought onto
    // the image rather than read outside the data.
    if (width <= 0 || height <= 0 || !data)
        return;
    x = std::min<u32>(x, u32(width - 1));
    y = std::clamp(y, 0, height - 1);
    if (!encoded) {
        pos = data + i64(y) * width + x;
        return;
    }
    u32 at = 0;
    // Copied byte by byte into a u32, as the block is made of bytes and is not read through a
    // wider pointer.
    memcpy(&at, data + 4 * i64(y), 4);
    u8* run = data + at;
    u32 passed = 0;
    for (;;) {
        // The low seven bits are the length and the top bit marks a literal run.
        u32 n = *run & 0x7F;
        bool isLiteral = (*run & 0x80) != 0;
        if (x < passed + n) {
            // For x = 12 after a repeat of 10, a literal of 6 leaves 6 - 2 = 4 bytes, starting at
            // its third one.
            remaining = i32(n - (x - passed));
            literal = isLiteral;
            pos = isLiteral ? run + 1 + (x - passed) : run + 1;
            return;
        }
        passed += n;
        run += isLiteral ? 1 + n : 2;
    }
}

i64 CRLE8::EstimateRows(const ByteRows& rows)
{
    i64 plain = i64(rows.width) * rows.height;
    if (rows.width < 9 || rows.height < 9)
        return plain;
    i64 limit = plain - 10;
    // The row table alone takes four bytes a row, so narrow images gain little: 10 by 10 with one
    // repeat run per row comes to 40 + 20, answered as 61 against 100.
    i64 size = 4 * i64(rows.height);
    for (i32 y = 0; y < rows.height && size < limit; ++y) {
        const u8* row = rows.Row(y);
        i32 stride = rows.stride;
        // Runs are capped because the length must fit in seven bits; kMaxRun may not go above 127,
        // or the length would spill into the literal flag.
        SplitRowIntoRuns(rows.width, kMaxRun,
            [row, stride](i32 a, i32 b) { return row[a * stride] == row[b * stride]; },
            [&size, limit](bool repeat, i32, i32 length) {
                size += repeat ? 2 : 1 + length;
                return size < limit;
            });
    }
    return size >= limit ? plain : size + 1;
}

i32 CRLE8::EstimateNav(const CImNav8& nav)
{
    return i32(EstimateRows(RowsOf(nav, 1, 0)));
}

i32 CRLE8::EstimateChannelNav(const CImNav& nav, u32 useAlpha)
{
    const CImNavBase& base = static_cast<const CImNavBase&>(nav);
    return i32(EstimateRows(RowsOf(base, 4, ChannelOffset(useAlpha))));
}

i32 CRLE8::Estimate(const CImage8& image)
{
    CImNav8 nav(const_cast<CImage8*>(&image));
    if (!nav.locked)
        return i32(i64(image.width) * image.height);
    return EstimateNav(nav);
}

// Fills a block that already has its size and reports eBadParameter when the runs do not fit.
// `encoded` is set only after the last row, so a half-written block is not marked as runs by this
// call.
eResult CRLE8::WriteRuns(const ByteRows& rows)
{
    i64 size = count;
    i64 at = 4 * i64(rows.height);
    if (at > size)
        return eBadParameter;
    bool fits = true;
    for (i32 y = 0; y < rows.height && fits; ++y) {
        // Offsets count from the start of the block, table included, so the first row's runs begin
        // at 4 * height.
        u32 start = u32(at);
        memcpy(data + 4 * i64(y), &start, 4);
        const u8* row = rows.Row(y);
        i32 stride = rows.stride;
        SplitRowIntoRuns(rows.width, kMaxRun,
            [row, stride](i32 a, i32 b) { return row[a * stride] == row[b * stride]; },
            [&](bool repeat, i32 first, i32 length) {
                i64 need = repeat ? 2 : 1 + length;
                // Checked before writing, so a run that does not fit leaves nothing past the end
                // of the block.
                if (at + need > size) {
                    fits = false;
                    return false;
                }
                if (repeat) {
                    data[at] = u8(length);
                    data[at + 1] = row[first * stride];
                } else {
                    data[at] = u8(0x80 | length);
                    // Copied one at a time, since a channel's bytes lie a stride apart in the
                    // source while the literal is packed.
                    for (i32 i = 0; i < length; ++i)
                        data[at + 1 + i] = row[(first + i) * stride];
                }
                at += need;
                return true;
            });
    }
    if (!fits)
        return eBadParameter;
    encoded = 1;
    return eSuccess;
}

eResult CRLE8::EncodeRuns(const CImNav8& nav)
{
    if (!nav.locked)
        return eBadParameter;
    return WriteRuns(RowsOf(nav, 1, 0));
}

eResult CRLE8::EncodeChannelRuns(const CImNav& nav, u32 useAlpha)
{
    const CImNavBase& base = static_cast<const CImNavBase&>(nav);
    if (!base.locked)
        return eBadParameter;
    return WriteRuns(RowsOf(base, 4, ChannelOffset(useAlpha)));
}

eResult CRLE8::EncodeRows(const ByteRows& rows, bool locked)
{
    if (!locked)
        return eOutOfMemory;
    i64 plain = i64(rows.width) * rows.height;
    i64 estimate = EstimateRows(rows);
    // For 10 by 10 pixels the limit is 80: an estimate of 79 is written as runs, 80 is stored
    // plainly.
    if (FourFifthsOf(plain) <= estimate) {
        if (!SetSize(i32(plain), true))
            return eOutOfMemory;
        encoded = 0;
        for (i32 y = 0; y < rows.height; ++y) {
            const u8* row = rows.Row(y);
            // The plain form is packed to the width, whatever the source's row length, because
            // SetCursor steps by width.
            u8* out = data + i64(y) * rows.width;
            if (rows.stride == 1)
                memcpy(out, row, size_t(rows.width));
            else
                for (i32 x = 0; x < rows.width; ++x)
                    out[x] = row[x * rows.stride];
        }
    } else {
        if (!SetSize(i32(estimate), true))
            return eOutOfMemory;
        // Cleared before the runs are written, so that a failure does not leave the flag of an
        // earlier encoding.
        encoded = 0;
        eResult result = WriteRuns(rows);
        if (result != eSuccess)
            return result;
    }
    width = rows.width;
    height = rows.height;
    return eSuccess;
}

eResult CRLE8::EncodeNav(const CImNav8& nav)
{
    return EncodeRows(RowsOf(nav, 1, 0), nav.locked);
}

eResult CRLE8::EncodeChannelNav(const CImNav& nav, u32 useAlpha)
{
    const CImNavBase& base = static_cast<const CImNavBase&>(nav);
    // A navigator without a lock is turned away in EncodeRows before any row is read.
    return EncodeRows(RowsOf(base, 4, ChannelOffset(useAlpha)), base.locked);
}

eResult CRLE8::Encode(const CImage8& image)
{
    CImNav8 nav(const_cast<CImage8*>(&image));
    if (!nav.locked)
        return eOutOfMemory;
    return EncodeNav(nav);
}

i32 CRLE8::EstimateChannel(const CImage& image, u32 useAlpha)
{
    CImNav nav(const_cast<CImage*>(&image));
    // With no lock the channel's plain size is the answer, one byte per pixel.
    if (!nav.locked)
        return i32(i64(image.width) * image.height);
    return EstimateChannelNav(nav, useAlpha);
}

eResult CRLE8::EncodeChannel(const CImage& image, u32 useAlpha)
{
    // The navigator takes a non-const image, hence the cast; the coding itself only reads the
    // pixels.
    CImNav nav(const_cast<CImage*>(&image));
    if (!nav.locked)
        return eOutOfMemory;
    return EncodeChannelNav(nav, useAlpha);
}
