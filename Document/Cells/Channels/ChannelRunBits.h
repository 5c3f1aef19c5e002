#pragma once

// The run rule walked over a bit per neighbouring pair instead of value by
// value: the pair bits of a row, the runs they make, the bytes those runs
// code to and the coding itself, as the fast writers and the measurer use.
// Only the channel coder's own files include this. Its helpers stay in an
// unnamed namespace, as they were when the coder was one file: each file
// gets its own copy to inline, and no name reaches the rest of the program.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Document/Cells/Channels/ChannelCoding.h"

namespace {

// The run rule again, walked over a bit per neighbouring pair (bit i: values
// i and i + 1 are equal) rather than value by value. The rule is an
// equivalence, so a repeat run lasts while its pairs are equal and a
// literal run until the first equal pair, as ForEachRun finds them.
struct RunBits {
    explicit RunBits(i32 width)
        : words((width >> 6) + 1)
    {
    }
    CMemBlockT<u64> words;
};

inline u32 LoadU32(const u8* p)
{
    u32 v;
    memcpy(&v, p, 4);
    return v;
}

#if defined(__SSE2__)
// Lanes whose two values are equal by the run rule: two transparent
// colours are equal whatever their RGB.
template<i32 Channel>
inline __m128i EqualLanes(__m128i a, __m128i b)
{
    __m128i eq = _mm_cmpeq_epi32(a, b);
    if constexpr (Channel == eCellColour) {
        const __m128i alpha = _mm_set1_epi32(i32(0xFF000000u));
        eq = _mm_or_si128(eq, _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(a, b), alpha), _mm_setzero_si128()));
    }
    return eq;
}

// The bits of the 64 pairs from the u32 at values, built in a register:
// four pairs a step.
template<i32 Channel>
u64 PairWord(const u8* values)
{
    u64 word = 0;
    for (i32 k = 0; k < 64; k += 4) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4 * k));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4 * k + 4));
        word |= u64(u32(_mm_movemask_ps(_mm_castsi128_ps(EqualLanes<Channel>(a, b))))) << k;
    }
    return word;
}
#endif

// The pair bits of a row of u32 values at any address.
template<i32 Channel>
void FillPairBits(const u8* values, i32 width, u64* bits)
{
    memset(bits, 0, size_t((width >> 6) + 1) * sizeof *bits);
    i32 pairs = width - 1;
    i32 i = 0;
#if defined(__SSE2__)
    // Whole words of pairs (the last pair of a word reads one value past
    // it, which the row holds while a pair is left).
    for (; i + 64 <= pairs; i += 64)
        bits[i >> 6] = PairWord<Channel>(values + i64(i) * 4);
#endif
    for (; i < pairs; ++i)
        if (ChannelValuesEqual(Channel, LoadU32(values + i64(i) * 4), LoadU32(values + i64(i) * 4 + 4)))
            bits[i >> 6] |= u64(1) << (i & 63);
}

// The first pair from `from` whose bit is `want`, or end when none is.
inline i32 FindPair(const u64* bits, i32 from, i32 end, bool want)
{
    for (i32 j = from; j < end; j = (j | 63) + 1) {
        u64 w = want ? bits[j >> 6] : ~bits[j >> 6];
        w >>= (j & 63);
        if (w) {
            i32 k = j + __builtin_ctzll(w);
            return k < end ? k : end;
        }
    }
    return end;
}

template<typename Repeat, typename Literal>
void ForEachRunByBits(const u64* bits, i32 width, Repeat repeat, Literal literal)
{
    i32 end = width - 1;
    i32 x = 0;
    while (x < width) {
        if (x < end && ((bits[x >> 6] >> (x & 63)) & 1)) {
            i32 r = FindPair(bits, x, end, false) - x + 1;
            if (!repeat(x, r))
                return;
            x += r;
            continue;
        }
        i32 n = FindPair(bits, x, end, true) - x + 1;
        if (!literal(x, n))
            return;
        x += n;
    }
}

// The run-length bytes of a row from its pair bits, or -1 as soon as they
// pass budget.
inline i64 RunBytesByBits(const u64* bits, i32 width, i64 vw, i64 budget)
{
    i64 bytes = 0;
    ForEachRunByBits(
        bits, width,
        [&](i32, i32) {
            bytes += 4 + vw;
            return bytes <= budget;
        },
        [&](i32, i32 n) {
            bytes += 4 + n * vw;
            return bytes <= budget;
        });
    return bytes <= budget ? bytes : -1;
}

// Codes a row of u32 values (at any address) from its pair bits into out;
// answers the bytes.
template<i32 Channel>
i64 CodeRunsByBits(const u8* values, const u64* bits, i32 width, u8* out)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    u8* p = out;
    ForEachRunByBits(
        bits, width,
        [&](i32 x, i32 r) {
            p = PutCount(p, u32(r));
            p = PutValueOf<vw>(p, LoadU32(values + i64(x) * 4));
            return true;
        },
        [&](i32 x, i32 n) {
            p = PutCount(p, 0x80000000u | u32(n));
            if constexpr (vw == 4) {
                memcpy(p, values + i64(x) * 4, size_t(n) * 4);
                p += i64(n) * 4;
            } else {
                for (i32 i = 0; i < n; ++i)
                    p = PutValueOf<vw>(p, LoadU32(values + i64(x + i) * 4));
            }
            return true;
        });
    return p - out;
}

// The run-length half of CodeRowOf by the pair bits.
template<i32 Channel>
i64 CodeRowByBitsOf(const u32* values, i32 width, u8* out, RunBits& runBits)
{
    if (!runBits.words.data)
        return CodeRowOf<Channel>(values, width, false, out);
    FillPairBits<Channel>(reinterpret_cast<const u8*>(values), width, runBits.words.data);
    return CodeRunsByBits<Channel>(reinterpret_cast<const u8*>(values), runBits.words.data, width, out);
}

}
