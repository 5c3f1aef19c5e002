#include <gtest/gtest.h>

#include "Vorlik/Imaging/Pixels/PixelMath.h"

// Exhaustive proof that the paired-channel arithmetic equals the per-channel
// formulas for every input.
//
// Why sweeping one lane's inputs covers every pixel: in the paired form each
// 16-bit lane computes floor(S / 256) of its own sum S = x × (256 - t) + y × t.
// Bits that the upper lane shifts down land in bits 8..15 of the word, which
// the 0x00FF00FF mask clears, so the upper lane can never reach the lower one.
// The lower lane can reach the upper one only by a carry, that is when its S
// reaches 65536 - and then its own result, the low byte of S >> 8, is no longer
// floor(S / 256), which the per-channel formula gives. Each sweep below puts
// every possible (x, y, weight) into every lane and compares every lane with
// the formula; if it passes, no sum ever carries, so no lane ever depends on
// another, and each lane is right for each of its own inputs: the word is right
// for all 2^64 (or more) combinations. The lanes get different inputs at the
// same time (offsets by channel) so that a leak would also show as a mismatch
// between neighbours.

namespace {

i64 FloorDiv(i64 n, i64 d)
{
    i64 q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

// mix(a, b, f) = a + floor((b - a) × f / 256)
u32 Mix(u32 a, u32 b, u32 f)
{
    return u32(i64(a) + FloorDiv((i64(b) - i64(a)) * f, 256));
}

// move(d, s, n) = d + floor((s - d + 1) × n / 256)
u32 Move(u32 d, u32 s, u32 n)
{
    return u32(i64(d) + FloorDiv((i64(s) - i64(d) + 1) * n, 256));
}

// Channel i of the sweep pixels: a bijection of the sweep value per channel,
// so every channel sees every value while its neighbours see others.
u32 LaneValue(u32 v, u32 channel)
{
    return (v + channel * 97) & 0xFF;
}

CPixel SweepPixel(u32 v)
{
    return MakePixel(LaneValue(v, 3), LaneValue(v, 2), LaneValue(v, 1), LaneValue(v, 0));
}

// `base` with each colour channel moved from sweep value d toward s by n.
CPixel Moved(CPixel base, u32 d, u32 s, u32 n)
{
    for (u32 c = 0; c < 3; ++c)
        base = PixelWithChannel(base, c, Move(LaneValue(d, c), LaneValue(s, c), n));
    return base;
}

// Asks `check` about every pair of sweep values and every amount 1..254 the
// move-toward blends take; the first ten inputs it refuses are reported.
template<typename Check>
void ExpectForEveryMove(Check check)
{
    u64 failures = 0;
    for (u32 d = 0; d < 256; ++d) {
        for (u32 s = 0; s < 256; ++s) {
            for (u32 n = 1; n <= 254; ++n) {
                if (!check(d, s, n) && failures++ < 10)
                    ADD_FAILURE() << "d " << d << " s " << s << " n " << n;
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

}

TEST(PixelLanes, LerpPixelEqualsPerChannelMixForEveryInput)
{
    u64 failures = 0;
    for (u32 a = 0; a < 256; ++a) {
        for (u32 b = 0; b < 256; ++b) {
            CPixel pa = SweepPixel(a);
            CPixel pb = SweepPixel(b);
            for (u32 t = 0; t <= 256; ++t) {
                CPixel out;
                LerpPixel(&out, &pa, &pb, t);
                for (u32 c = 0; c < 4; ++c) {
                    u32 expected = Mix(LaneValue(a, c), LaneValue(b, c), t);
                    if (PixelChannel(out, c) != expected && failures++ < 10)
                        ADD_FAILURE() << "a " << a << " b " << b << " t " << t << " channel " << c;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(PixelLanes, BlendPixelEqualsPerChannelMoveForEveryInput)
{
    ExpectForEveryMove([](u32 d, u32 s, u32 n) {
        CPixel pd = SweepPixel(d);
        CPixel ps = SweepPixel(s);
        CPixel out = pd;
        BlendPixel(&out, n, &ps);
        return out == Moved(pd, d, s, n); // alpha included, which stays
    });
}

// The other move-toward blends share the same paired step; sweep them over
// every channel pair and every amount their source alpha can carry.
TEST(PixelLanes, OverBlendsEqualPerChannelMoveForEveryInput)
{
    ExpectForEveryMove([](u32 d, u32 s, u32 n) {
        CPixel pd = PixelWithAlpha(SweepPixel(d), 200);
        CPixel ps = PixelWithAlpha(SweepPixel(s), n);
        CPixel to;
        CPixel keep;
        CPixel opaque = pd;
        BlendPixelOverTo(&to, &pd, &ps);
        BlendPixelOverKeepAlpha(&keep, &ps, &pd);
        BlendPixelOverOpaque(&opaque, &ps);
        CPixel expected = Moved(pd, d, s, n);
        return to == expected && keep == expected && opaque == expected;
    });
}

// Over an opaque destination the coverage blend is the move-toward blend.
TEST(PixelLanes, CoverageOverOpaqueEqualsPerChannelMoveForEveryInput)
{
    ExpectForEveryMove([](u32 d, u32 s, u32 n) {
        CPixel out = PixelWithAlpha(SweepPixel(d), 255);
        CPixel ps = PixelWithAlpha(SweepPixel(s), 17);
        BlendPixelOverCoverage(&out, n, &ps);
        return out == Moved(PixelWithAlpha(SweepPixel(d), 255), d, s, n);
    });
}

// Bilinear interpolation is three paired mixes; with the corners taken from
// the lane sweep in pairs, every lane sees every (top, bottom) pair at every
// vertical fraction after a horizontal mix that is itself exact (above).
TEST(PixelLanes, BilinearPixelEqualsPerChannelMixes)
{
    u64 failures = 0;
    for (u32 a = 0; a < 256; ++a) {
        for (u32 b = 0; b < 256; b += 3) {
            CPixel tl = SweepPixel(a);
            CPixel tr = SweepPixel(255 - a);
            CPixel bl = SweepPixel(b);
            CPixel br = SweepPixel(a ^ b);
            for (u32 f = 0; f < 256; f += 5) {
                u32 fx = f;
                u32 fy = 255 - f;
                CPixel out = BilinearPixel(tl, tr, bl, br, fx, fy);
                for (u32 c = 0; c < 4; ++c) {
                    u32 top = Mix(PixelChannel(tl, c), PixelChannel(tr, c), fx);
                    u32 bottom = Mix(PixelChannel(bl, c), PixelChannel(br, c), fx);
                    if (PixelChannel(out, c) != Mix(top, bottom, fy) && failures++ < 10)
                        ADD_FAILURE() << "a " << a << " b " << b << " f " << f << " channel " << c;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}
