#pragma once

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CImage;
class CImage8;
class CImNav;
class CImNav8;

// An 8-bit image (or one byte channel of a 32-bit image) held run-length
// coded, or plain when runs would not save a fifth of the size.
//
// Run form: a row table of height u32 byte indexes, then each row's runs:
// a header byte n (2..126) and one value for a repeat, or m + 0x80 (m in
// 1..126) and m values for a literal; one spare 0 byte ends the data.
class CRLE8 : public CMemBlockT<unsigned char> {
public:
    static constexpr i32 kMaxRun = 126;

    CRLE8();
    ~CRLE8() override;

    void SetCursor(u32 x, i32 y);
    u8 ReadNext()
    {
        u8 value = *pos;
        if (!encoded) {
            ++pos;
            return value;
        }
        if (literal)
            ++pos;
        if (--remaining == 0) {
            if (!literal)
                ++pos;
            u8 header = *pos++;
            remaining = header & 0x7F;
            literal = header >> 7;
        }
        return value;
    }

    static i32 EstimateNav(const CImNav8& nav);
    static i32 Estimate(const CImage8& image);
    static i32 EstimateChannelNav(const CImNav& nav, u32 useAlpha);
    static i32 EstimateChannel(const CImage& image, u32 useAlpha);

    eResult EncodeNav(const CImNav8& nav);
    eResult Encode(const CImage8& image);
    eResult EncodeChannelNav(const CImNav& nav, u32 useAlpha);
    eResult EncodeChannel(const CImage& image, u32 useAlpha);
    eResult EncodeRuns(const CImNav8& nav);
    eResult EncodeChannelRuns(const CImNav& nav, u32 useAlpha);

    i32 width { 0 };
    i32 height { 0 };
    u32 encoded { 0 };
    u8* pos { nullptr };
    u32 literal { 0 };
    i32 remaining { 0 };

    // A view of byte rows: an 8-bit navigator, or one byte of every pixel
    // of a 32-bit navigator.
    struct ByteRows {
        const u8* first;
        i64 rowBytes;
        i32 stride;
        i32 width;
        i32 height;
        const u8* Row(i32 y) const { return first + y * rowBytes; }
    };

private:
    static i64 EstimateRows(const ByteRows& rows);
    eResult EncodeRows(const ByteRows& rows, bool locked);
    eResult WriteRuns(const ByteRows& rows);
};
