#pragma once

#include <cstring>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Images/CRLEBaseT.h"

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
class CRLE8 : public CRLEBaseT<u8> {
public:
    static constexpr i32 kMaxRun = 126;

    CRLE8();
    ~CRLE8() override;

    static i32 EstimateNav(const CImNav8& nav);
    static i32 Estimate(const CImage8& image);
    static i32 EstimateChannelNav(const CImNav& nav, u32 useAlpha);
    static i32 EstimateChannel(const CImage& image, u32 useAlpha);

    eResult EncodeNav(const CImNav8& nav);
    // A known estimate (Estimate's answer for the image) is not worked out
    // again.
    eResult Encode(const CImage8& image, i64 knownEstimate = -1);
    eResult EncodeChannelNav(const CImNav& nav, u32 useAlpha);
    eResult EncodeChannel(const CImage& image, u32 useAlpha);
    eResult EncodeRuns(const CImNav8& nav);
    eResult EncodeChannelRuns(const CImNav& nav, u32 useAlpha);

    // A view of byte rows: an 8-bit navigator, or one byte of every pixel
    // of a 32-bit navigator. Runs pair equal bytes.
    struct ByteRows {
        static constexpr i32 kLongestRun = kMaxRun;

        const u8* first;
        i64 rowBytes;
        i32 stride;
        i32 width;
        i32 height;
        const u8* Row(i32 y) const { return first + y * rowBytes; }

        bool Pairs(const u8* row, i32 a, i32 b) const { return row[a * stride] == row[b * stride]; }
        u8 At(const u8* row, i32 i) const { return row[i * stride]; }
        void Copy(u8* out, const u8* row, i32 from, i32 length) const
        {
            if (stride == 1) {
                memcpy(out, row + from, size_t(length));
                return;
            }
            for (i32 i = 0; i < length; ++i)
                out[i] = row[(from + i) * stride];
        }
    };
};
