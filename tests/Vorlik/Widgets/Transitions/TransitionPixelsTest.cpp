#include <gtest/gtest.h>

#include "Vorlik/Widgets/Transitions/TransitionPixels.h"

// The paired-lane tint against the per-channel rule
// (c + (((K - c + 1) × k) >> 8)) & 255, with the shift toward minus
// infinity, for every channel value, every target value and every weight;
// each channel of the pixel carries a different value, and alpha stays.
TEST(TransitionPixels, TintMatchesThePerChannelRuleEverywhere)
{
    auto rule = [](i32 c, i32 K, i32 k) {
        const i32 moved = (K - c + 1) * k;
        const i32 floor = moved >= 0 ? moved / 256 : -((-moved + 255) / 256);
        return u32(c + floor) & 255;
    };
    for (u32 v = 0; v < 256; ++v) {
        const CPixel c = MakePixel(v ^ 0x3C, v, v ^ 0x5A, 255 - v);
        for (u32 kv = 0; kv < 256; ++kv) {
            const CPixel K = MakePixel(kv, 255 - kv, kv, kv ^ 0xA5);
            for (u32 k = 0; k < 256; ++k) {
                const CPixel got = TransitionPixels::Tint(c, K, k);
                CPixel want = c & kPixelAlphaMask;
                for (u32 channel = 0; channel < 3; ++channel)
                    want |= rule(i32(PixelChannel(c, channel)), i32(PixelChannel(K, channel)), i32(k)) << (8 * channel);
                if (got != want)
                    FAIL() << std::hex << c << " toward " << K << " by " << std::dec << k << ": " << std::hex << got
                           << " not " << want;
            }
        }
    }
}
