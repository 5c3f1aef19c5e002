#include "Vorlik/Imaging/Pixels/GammaBlendRowsWide.h"

#include "Vorlik/Imaging/Pixels/GammaBlendLevel.h"

// GCC 12 warns inside its own AVX-512 headers, whose "undefined" register
// helpers initialise a variable from itself on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <cstdint>
#include <immintrin.h>

// Only the functions marked here use AVX-512; the rest of the program is
// built for the baseline processor, and Available() decides at run time.
#define WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))

namespace gamma_blend_wide {

bool Available()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("avx512vbmi");
    }();
    return available;
}

bool InUse()
{
    return gamma_blend_level::InUse() != GammaBlendLevel::Scalar;
}

void SetInUse(bool inUse)
{
    gamma_blend_level::Force(inUse ? GammaBlendLevel::Avx512 : GammaBlendLevel::Scalar);
}

namespace {

// toLinear split into its low and high bytes, each 256 entries in four
// registers, so that a byte permute looks up 64 channel values at once.
struct WideTables {
    __m512i low[4];
    __m512i high[4];
    __m512i channelIndex[3];
    const char* fromLinearWord;
};

WIDE_TARGET void LoadTables(WideTables* w, const GammaTables* t)
{
    for (int k = 0; k < 4; ++k) {
        __m512i a = _mm512_loadu_si512(t->toLinear + 64 * k);
        __m512i b = _mm512_loadu_si512(t->toLinear + 64 * k + 32);
        w->low[k] = _mm512_inserti64x4(
            _mm512_castsi256_si512(_mm512_cvtepi16_epi8(a)), _mm512_cvtepi16_epi8(b), 1);
        w->high[k] = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(_mm512_srli_epi16(a, 8))),
            _mm512_cvtepi16_epi8(_mm512_srli_epi16(b, 8)), 1);
    }
    // Byte 0 of dword i takes channel c of pixel i from the low bytes, byte
    // 1 the same from the high bytes (indices from 64 pick the second table).
    __m512i fourI = _mm512_slli_epi32(_mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), 2);
    for (int c = 0; c < 3; ++c) {
        __m512i v = _mm512_add_epi32(fourI, _mm512_set1_epi32(c));
        w->channelIndex[c] = _mm512_or_si512(v, _mm512_slli_epi32(_mm512_add_epi32(v, _mm512_set1_epi32(64)), 8));
    }
    // A dword read at fromLinear + l - 3 holds fromLinear[l] in its top
    // byte and stays inside the tables (toLinear lies before fromLinear).
    w->fromLinearWord = reinterpret_cast<const char*>(t->fromLinear) - 3;
}

// The linear values of blue, green and red of sixteen pixels, one 32-bit
// lane a pixel.
WIDE_TARGET inline void ToLinear(__m512i pixels, const WideTables& w, __m512i linear[3])
{
    __mmask64 upper = _mm512_movepi8_mask(pixels);
    __m512i low = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(w.low[0], pixels, w.low[1]),
        _mm512_permutex2var_epi8(w.low[2], pixels, w.low[3]));
    __m512i high = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(w.high[0], pixels, w.high[1]),
        _mm512_permutex2var_epi8(w.high[2], pixels, w.high[3]));
    const __mmask64 lowWords = 0x3333333333333333ull;
    for (int c = 0; c < 3; ++c)
        linear[c] = _mm512_maskz_permutex2var_epi8(lowWords, low, w.channelIndex[c], high);
}

WIDE_TARGET inline __m512i FromLinear(__m512i l, const WideTables& w)
{
    return _mm512_srli_epi32(_mm512_i32gather_epi32(l, w.fromLinearWord, 1), 24);
}

// floor(n / g) for n below 2^28, g from 1 to 65535 and a quotient below
// 4096. A float estimate through rcp14 (within 2^-14 of 1/g) is within a
// quarter of the quotient, so truncating it gives q - 1, q or q + 1; the
// exact remainder n - q × g then says which and puts it right.
struct Reciprocal {
    __m512i divisor;
    __m512 estimate;
};

WIDE_TARGET inline Reciprocal ReciprocalsOf(__m512i g)
{
    return { g, _mm512_rcp14_ps(_mm512_cvtepi32_ps(g)) };
}

WIDE_TARGET inline __m512i Divide(__m512i n, const Reciprocal& r)
{
    __m512i q = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(n), r.estimate));
    __m512i rest = _mm512_sub_epi32(n, _mm512_mullo_epi32(q, r.divisor));
    q = _mm512_mask_sub_epi32(q, _mm512_cmplt_epi32_mask(rest, _mm512_setzero_si512()), q, _mm512_set1_epi32(1));
    return _mm512_mask_add_epi32(q, _mm512_cmpge_epi32_mask(rest, r.divisor), q, _mm512_set1_epi32(1));
}

// The mixing weights of the lanes that need arithmetic, which the paint
// cells reuse for their gloss and level. When some lane divides by its
// combined coverage, every lane mixes as (x × α + y × weight) / divisor:
// over an opaque destination that is ld + ((ls - ld) × α >> 16) written as
// (ls × α + ld × (65536 - α)) / 65536, the same floor, so one division
// serves both kinds of lane.
struct Weights {
    bool divided;
    __m512i alpha;
    __m512i weight;
    Reciprocal r;
};

// The mixed colour of the lanes in `mixed`: over an opaque destination for
// the lanes outside partialDst, divided by the combined coverage for those
// in it. The destination weight is β × (65536 - α) >> 16 for pixels and
// β × (65535 - α) >> 16 for paint cells.
template<bool CellWeight>
WIDE_TARGET __attribute__((always_inline)) inline __m512i MixSixteen(__m512i d, __m512i s, __m512i a, __m512i b,
    __mmask16 mixed, __mmask16 partialDst, const WideTables& w, Weights* k)
{
    const __m512i full = _mm512_set1_epi32(65535);
    const __m512i whole = _mm512_set1_epi32(65536);
    k->alpha = _mm512_or_si512(a, _mm512_slli_epi32(a, 8));
    __m512i ls[3], ld[3], l[3];
    ToLinear(s, w, ls);
    ToLinear(d, w, ld);
    __m512i alphaOut = _mm512_set1_epi32(i32(kPixelAlphaMask));
    __mmask16 partialLanes = mixed & partialDst;
    k->divided = partialLanes != 0;
    if (!k->divided) {
        for (int c = 0; c < 3; ++c) {
            __m512i delta = _mm512_mullo_epi32(_mm512_sub_epi32(ls[c], ld[c]), k->alpha);
            l[c] = _mm512_add_epi32(ld[c], _mm512_srai_epi32(delta, 16));
        }
    } else {
        __m512i beta = _mm512_or_si512(b, _mm512_slli_epi32(b, 8));
        __m512i gamma = _mm512_sub_epi32(full,
            _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(full, beta), _mm512_sub_epi32(full, k->alpha)), 16));
        __m512i opaqueWeight = _mm512_sub_epi32(whole, k->alpha);
        __m512i rest = CellWeight ? _mm512_sub_epi32(full, k->alpha) : opaqueWeight;
        k->weight = _mm512_mask_blend_epi32(
            partialLanes, opaqueWeight, _mm512_srli_epi32(_mm512_mullo_epi32(beta, rest), 16));
        k->r = ReciprocalsOf(_mm512_mask_blend_epi32(partialLanes, whole, gamma));
        const __m512i top = _mm512_set1_epi32(4095);
        for (int c = 0; c < 3; ++c) {
            __m512i n = _mm512_add_epi32(_mm512_mullo_epi32(ls[c], k->alpha), _mm512_mullo_epi32(ld[c], k->weight));
            l[c] = _mm512_min_epu32(Divide(n, k->r), top);
        }
        alphaOut = _mm512_mask_blend_epi32(partialLanes, alphaOut, _mm512_slli_epi32(_mm512_srli_epi32(gamma, 8), 24));
    }
    __m512i result = _mm512_or_si512(alphaOut, FromLinear(l[0], w));
    result = _mm512_or_si512(result, _mm512_slli_epi32(FromLinear(l[1], w), 8));
    return _mm512_or_si512(result, _mm512_slli_epi32(FromLinear(l[2], w), 16));
}

// Lanes that need the blend arithmetic are few in a block (clear and
// opaque source pixels, and clear destinations, need none), so the rows
// are done in two passes over chunks of kChunk pixels: the first writes
// every pixel that needs no arithmetic and packs the others, with their
// positions, into short queues; the second blends the queues sixteen at a
// time, every lane busy, and puts the results back in their places.
constexpr i32 kChunk = 512;

// A hint to fetch the line `ahead` bytes past p, which may lie past the
// end of the row (a prefetch never faults), so the address is formed as an
// integer.
inline void PrefetchAhead(const void* p, size_t ahead)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + ahead), _MM_HINT_T0);
}

// The queues of one chunk: destination, source (and for paint cells the
// dword at byte 6 of the cell: wetness, gloss, level) and position of each
// lane that needs arithmetic, with room for a block past the end.
struct Queue {
    alignas(64) u32 dst[kChunk + 16];
    alignas(64) u32 src[kChunk + 16];
    alignas(64) u32 extra[kChunk + 16];
    alignas(64) i32 at[kChunk + 16];

    WIDE_TARGET void Push(__m512i d, __m512i s, __m512i e, __m512i positions, __mmask16 mask, i32& count)
    {
        _mm512_storeu_si512(dst + count, _mm512_maskz_compress_epi32(mask, d));
        _mm512_storeu_si512(src + count, _mm512_maskz_compress_epi32(mask, s));
        _mm512_storeu_si512(extra + count, _mm512_maskz_compress_epi32(mask, e));
        _mm512_storeu_si512(at + count, _mm512_maskz_compress_epi32(mask, positions));
        count += __builtin_popcount(mask);
    }

    WIDE_TARGET void Push(__m512i d, __m512i s, __mmask16 mask, i32& count)
    {
        _mm512_storeu_si512(dst + count, _mm512_maskz_compress_epi32(mask, d));
        _mm512_storeu_si512(src + count, _mm512_maskz_compress_epi32(mask, s));
        count += __builtin_popcount(mask);
    }

    // Lanes past the end of the queue get a destination and source that
    // need the arithmetic, so the last block computes nothing undefined.
    static void Pad(Queue* q, i32 count)
    {
        for (i32 k = 0; k < 16; ++k) {
            q->dst[count + k] = 0x80808080u;
            q->src[count + k] = 0x80808080u;
            q->extra[count + k] = 0;
        }
    }

    static WIDE_TARGET __mmask16 LanesFrom(i32 j, i32 count)
    {
        return count - j >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - j)) - 1);
    }
};

// The blocks of a chunk that have queued lanes, and which lanes, so that
// the blends can be spread back into them in order.
struct QueuedBlocks {
    i32 at[kChunk / 16];
    __mmask16 lanes[kChunk / 16];
};

// The second pass over pixels: the queued lanes blended (the results
// written over the queue's sources) and spread back into their blocks.
template<bool OpaqueDst>
WIDE_TARGET void BlendQueue(
    CPixel* out, Queue* q, i32 count, const QueuedBlocks* blocks, i32 blockCount, const WideTables& w)
{
    Queue::Pad(q, count);
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    for (i32 j = 0; j < count; j += 16) {
        __m512i d = _mm512_load_si512(q->dst + j);
        __m512i s = _mm512_load_si512(q->src + j);
        __m512i a = _mm512_srli_epi32(s, 24);
        __m512i b = _mm512_srli_epi32(d, 24);
        __mmask16 partialDst = OpaqueDst ? __mmask16(0) : _mm512_cmpneq_epi32_mask(b, byteMask);
        Weights k;
        _mm512_store_si512(q->src + j, MixSixteen<false>(d, s, a, b, 0xFFFF, partialDst, w, &k));
    }
    const u32* results = q->src;
    for (i32 k = 0; k < blockCount; ++k) {
        __mmask16 lanes = blocks->lanes[k];
        _mm512_mask_storeu_epi32(
            out + blocks->at[k], lanes, _mm512_maskz_expand_epi32(lanes, _mm512_loadu_si512(results)));
        results += __builtin_popcount(lanes);
    }
}

template<bool OpaqueDst>
WIDE_TARGET i32 OverRowOf(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t)
{
    WideTables w;
    LoadTables(&w, t);
    // A block of clear source pixels blended in place leaves its pixels as
    // they are, so it is neither written nor its destination read: a layer
    // mostly empty costs little more than reading it.
    const bool inPlace = out == dst;
    const __m512i alphaMask = _mm512_set1_epi32(i32(kPixelAlphaMask));
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    const __m512i zero = _mm512_setzero_si512();
    Queue q;
    QueuedBlocks queued;
    const i32 blocks = n / 16 * 16;
    for (i32 start = 0; start < blocks; start += kChunk) {
        const i32 end = blocks - start < kChunk ? blocks : start + kChunk;
        i32 count = 0;
        i32 blockCount = 0;
        for (i32 i = start; i < end; i += 16) {
            // The next chunk is fetched while this one is blended, which
            // the memory would otherwise sit out; in place, only the
            // destinations of source blocks that are not clear (their
            // sources, fetched half a chunk ago, say which).
            PrefetchAhead(src + i, kChunk * sizeof(CPixel));
            if (!inPlace)
                PrefetchAhead(dst + i, kChunk * sizeof(CPixel));
            else if (i + kChunk / 2 + 16 <= blocks
                && _mm512_test_epi32_mask(_mm512_loadu_si512(src + i + kChunk / 2), alphaMask) != 0)
                PrefetchAhead(dst + i, kChunk / 2 * sizeof(CPixel));
            __m512i s = _mm512_loadu_si512(src + i);
            if (inPlace && _mm512_test_epi32_mask(s, alphaMask) == 0)
                continue;
            __m512i d = _mm512_loadu_si512(dst + i);
            __m512i a = _mm512_srli_epi32(s, 24);
            __mmask16 clear = _mm512_cmpeq_epi32_mask(a, zero);
            __mmask16 settled = clear | _mm512_cmpeq_epi32_mask(a, byteMask);
            if constexpr (!OpaqueDst)
                settled |= _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(d, 24), zero);
            // Queued lanes get the source for now; the second pass puts
            // their blends over it.
            _mm512_storeu_si512(out + i, _mm512_mask_blend_epi32(clear, s, d));
            __mmask16 mixed = __mmask16(~settled);
            if (mixed) {
                q.Push(d, s, mixed, count);
                queued.at[blockCount] = i;
                queued.lanes[blockCount++] = mixed;
            }
        }
        BlendQueue<OpaqueDst>(out, &q, count, &queued, blockCount, w);
    }
    return blocks;
}

// Sixteen paint cells are 160 bytes, read as three registers (the last
// half full). Byte permutes take the colours and the dwords at byte 6
// (wetness, gloss and level) out into one 32-bit lane a cell and put the
// new ones back, leaving thickness as it lies.
struct CellBytes {
    __m512i colourLow;  // colour bytes of cells 0..12, from the first 128 bytes
    __m512i colourHigh; // of cells 13..15, from bytes 64..191
    __m512i levelsLow;  // wetness, gloss and level of cells 0..11
    __m512i levelsHigh; // of cells 12..15
    __m512i putColour[3];
    __m512i putLevels[3];
    __mmask64 colourBytes[3];
    __mmask64 levelBytes[3];
};

// A cell's colour lies at byte 0 and its gloss and level at bytes 8 and 9;
// the dword at byte 6 holds the wetness below them.
constexpr u32 kLevelsAt = 6;

WIDE_TARGET void LoadCellBytes(CellBytes* c)
{
    alignas(64) u8 colourLow[64], colourHigh[64], levelsLow[64], levelsHigh[64];
    for (u32 i = 0; i < 16; ++i) {
        for (u32 k = 0; k < 4; ++k) {
            colourLow[4 * i + k] = u8((10 * i + k) & 127);
            colourHigh[4 * i + k] = u8((10 * i + k - 64) & 127);
            levelsLow[4 * i + k] = u8((10 * i + kLevelsAt + k) & 127);
            levelsHigh[4 * i + k] = u8((10 * i + kLevelsAt + k - 64) & 127);
        }
    }
    c->colourLow = _mm512_load_si512(colourLow);
    c->colourHigh = _mm512_load_si512(colourHigh);
    c->levelsLow = _mm512_load_si512(levelsLow);
    c->levelsHigh = _mm512_load_si512(levelsHigh);
    for (u32 z = 0; z < 3; ++z) {
        alignas(64) u8 putColour[64] = {}, putLevels[64] = {};
        u64 colourBytes = 0, levelBytes = 0;
        for (u32 p = 0; p < 64 && 64 * z + p < 160; ++p) {
            u32 cell = (64 * z + p) / 10;
            u32 k = (64 * z + p) % 10;
            if (k < 4) {
                putColour[p] = u8(4 * cell + k);
                colourBytes |= u64(1) << p;
            } else if (k >= 8) {
                putLevels[p] = u8(4 * cell + k - kLevelsAt);
                levelBytes |= u64(1) << p;
            }
        }
        c->putColour[z] = _mm512_load_si512(putColour);
        c->putLevels[z] = _mm512_load_si512(putLevels);
        c->colourBytes[z] = colourBytes;
        c->levelBytes[z] = levelBytes;
    }
}

// gamma_blend::MoveLevelToward in each lane.
WIDE_TARGET inline __m512i MoveToward(__m512i level, __m512i target, __m512i alpha)
{
    return _mm512_add_epi32(level, _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(target, level), alpha), 16));
}

// (target × α + level × weight) / divisor in each lane, cut to a byte as
// the per-cell form's cast does.
WIDE_TARGET inline __m512i MixLevel(__m512i level, __m512i target, const Weights& k)
{
    __m512i n = _mm512_add_epi32(_mm512_mullo_epi32(target, k.alpha), _mm512_mullo_epi32(level, k.weight));
    return _mm512_and_si512(Divide(n, k.r), _mm512_set1_epi32(0xFF));
}

// The first pass over sixteen cells at byte offset `at` of the row: a
// clear source leaves a cell as it was, any other gives it the source's
// colour, gloss and level; the cells that need a blend are queued.
WIDE_TARGET inline void SettleSixteenCells(u8* bytes, i32 at, __m512i s, __m512i sourceLevels, const CellBytes& c,
    Queue* q, i32& count)
{
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    const __m512i wordMask = _mm512_set1_epi32(0xFFFF);
    const __m512i zero = _mm512_setzero_si512();
    __m512i a = _mm512_srli_epi32(s, 24);
    __mmask16 clear = _mm512_cmpeq_epi32_mask(a, zero);
    if (clear == 0xFFFF)
        return;
    u8* block = bytes + at;
    __m512i z0 = _mm512_loadu_si512(block);
    __m512i z1 = _mm512_loadu_si512(block + 64);
    __m512i z2 = _mm512_maskz_loadu_epi8(0xFFFFFFFFull, block + 128);
    __m512i d = _mm512_mask_blend_epi32(0xE000, _mm512_permutex2var_epi8(z0, c.colourLow, z1),
        _mm512_permutex2var_epi8(z1, c.colourHigh, z2));
    __m512i e = _mm512_mask_blend_epi32(0xF000, _mm512_permutex2var_epi8(z0, c.levelsLow, z1),
        _mm512_permutex2var_epi8(z1, c.levelsHigh, z2));
    __mmask16 settled = clear | _mm512_cmpeq_epi32_mask(a, byteMask)
        | _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(d, 24), zero);
    __m512i colour = _mm512_mask_blend_epi32(clear, s, d);
    __m512i newE = _mm512_mask_blend_epi32(clear, _mm512_ternarylogic_epi32(e, wordMask, sourceLevels, 0xEA), e);
    z0 = _mm512_mask_permutexvar_epi8(z0, c.colourBytes[0], c.putColour[0], colour);
    z0 = _mm512_mask_permutexvar_epi8(z0, c.levelBytes[0], c.putLevels[0], newE);
    z1 = _mm512_mask_permutexvar_epi8(z1, c.colourBytes[1], c.putColour[1], colour);
    z1 = _mm512_mask_permutexvar_epi8(z1, c.levelBytes[1], c.putLevels[1], newE);
    z2 = _mm512_mask_permutexvar_epi8(z2, c.colourBytes[2], c.putColour[2], colour);
    z2 = _mm512_mask_permutexvar_epi8(z2, c.levelBytes[2], c.putLevels[2], newE);
    _mm512_storeu_si512(block, z0);
    _mm512_storeu_si512(block + 64, z1);
    _mm512_mask_storeu_epi8(block + 128, 0xFFFFFFFFull, z2);
    __mmask16 mixed = __mmask16(~settled);
    if (mixed) {
        const __m512i offsets = _mm512_set_epi32(150, 140, 130, 120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0);
        q->Push(d, s, e, _mm512_add_epi32(_mm512_set1_epi32(at), offsets), mixed, count);
    }
}

// The second pass over cells: the queued deposits, scattered back as the
// colour at the cell's byte 0 and the dword at its byte 6.
WIDE_TARGET void DepositQueue(u8* bytes, Queue* q, i32 count, __m512i sourceLevels, const WideTables& w)
{
    Queue::Pad(q, count);
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    const __m512i wordMask = _mm512_set1_epi32(0xFFFF);
    const __m512i targetGloss = _mm512_and_si512(sourceLevels, byteMask);
    const __m512i targetLevel = _mm512_srli_epi32(sourceLevels, 8);
    for (i32 j = 0; j < count; j += 16) {
        __m512i d = _mm512_load_si512(q->dst + j);
        __m512i s = _mm512_load_si512(q->src + j);
        __m512i e = _mm512_load_si512(q->extra + j);
        __m512i a = _mm512_srli_epi32(s, 24);
        __m512i b = _mm512_srli_epi32(d, 24);
        Weights k;
        __m512i colour = MixSixteen<true>(d, s, a, b, 0xFFFF, _mm512_cmpneq_epi32_mask(b, byteMask), w, &k);
        __m512i gloss = _mm512_and_si512(_mm512_srli_epi32(e, 16), byteMask);
        __m512i level = _mm512_srli_epi32(e, 24);
        __m512i mixedGloss = k.divided ? MixLevel(gloss, targetGloss, k) : MoveToward(gloss, targetGloss, k.alpha);
        __m512i mixedLevel = k.divided ? MixLevel(level, targetLevel, k) : MoveToward(level, targetLevel, k.alpha);
        __m512i newE = _mm512_or_si512(_mm512_and_si512(e, wordMask),
            _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(mixedGloss, byteMask), 16),
                _mm512_slli_epi32(mixedLevel, 24)));
        __mmask16 lanes = Queue::LanesFrom(j, count);
        __m512i at = _mm512_load_si512(q->at + j);
        _mm512_mask_i32scatter_epi32(bytes, lanes, at, colour, 1);
        _mm512_mask_i32scatter_epi32(bytes + kLevelsAt, lanes, at, newE, 1);
    }
}

WIDE_TARGET i32 IntoCellsRowOf(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level, const GammaTables* t)
{
    WideTables w;
    LoadTables(&w, t);
    CellBytes c;
    LoadCellBytes(&c);
    __m512i sourceLevels = _mm512_set1_epi32(i32(u32(gloss) | (u32(level) << 8)));
    __m512i sourceHigh = _mm512_slli_epi32(sourceLevels, 16);
    const __m512i alphaMask = _mm512_set1_epi32(i32(kPixelAlphaMask));
    u8* bytes = reinterpret_cast<u8*>(cells);
    Queue q;
    const i32 blocks = n / 16 * 16;
    for (i32 start = 0; start < blocks; start += kChunk) {
        const i32 end = blocks - start < kChunk ? blocks : start + kChunk;
        i32 count = 0;
        for (i32 i = start; i < end; i += 16) {
            // As for pixels in place: only cells under source blocks that
            // are not clear are fetched ahead.
            PrefetchAhead(src + i, kChunk * sizeof(CPixel));
            if (i + kChunk / 2 + 16 <= blocks
                && _mm512_test_epi32_mask(_mm512_loadu_si512(src + i + kChunk / 2), alphaMask) != 0) {
                for (size_t line = 0; line < 160; line += 64)
                    PrefetchAhead(bytes + 10 * size_t(i) + line, kChunk / 2 * sizeof(CPaintCell));
            }
            SettleSixteenCells(bytes, 10 * i, _mm512_loadu_si512(src + i), sourceHigh, c, &q, count);
        }
        DepositQueue(bytes, &q, count, sourceLevels, w);
    }
    return blocks;
}

} // namespace

i32 OverRow(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t, bool opaqueDst)
{
    if (n < 16)
        return 0;
    return opaqueDst ? OverRowOf<true>(out, dst, src, n, t) : OverRowOf<false>(out, dst, src, n, t);
}

i32 IntoCellsRow(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level, const GammaTables* t)
{
    if (n < 16)
        return 0;
    return IntoCellsRowOf(cells, src, n, gloss, level, t);
}

namespace {

WIDE_TARGET void DivideRowOf(const u32* numerators, const u32* divisors, u32* quotients, i32 n)
{
    for (i32 i = 0; i < n; i += 16) {
        __mmask16 lanes = n - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - i)) - 1);
        __m512i g = _mm512_mask_loadu_epi32(_mm512_set1_epi32(1), lanes, divisors + i);
        __m512i q = Divide(_mm512_maskz_loadu_epi32(lanes, numerators + i), ReciprocalsOf(g));
        _mm512_mask_storeu_epi32(quotients + i, lanes, q);
    }
}

} // namespace

void DivideRow(const u32* numerators, const u32* divisors, u32* quotients, i32 n)
{
    DivideRowOf(numerators, divisors, quotients, n);
}

} // namespace gamma_blend_wide
