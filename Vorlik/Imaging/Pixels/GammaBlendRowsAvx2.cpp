#include "Vorlik/Imaging/Pixels/GammaBlendRowsAvx2.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

// Only the functions marked here use AVX2; the rest of the program is built
// for the baseline processor, and Available() decides at run time.
#define NARROW_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace gamma_blend_avx2 {

bool Available()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
            && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return available;
}

namespace {

// Lanes that need the blend arithmetic are few in a block (clear and
// opaque source pixels, and clear destinations, need none), so the rows
// are done in two passes over chunks of kChunk pixels: the first writes
// every pixel that needs no arithmetic and packs the others, with their
// positions, into short queues; the second blends the queues eight at a
// time, every lane busy, and puts the results back.
constexpr i32 kChunk = 256;

// For each mask of eight lanes, the indices of its set lanes in order, a
// nibble each from the lowest: the permutation that packs them to the
// front of a register.
struct PackTable {
    u32 order[256];
    constexpr PackTable() : order()
    {
        for (u32 mask = 0; mask < 256; ++mask) {
            u32 packed = 0;
            u32 k = 0;
            for (u32 lane = 0; lane < 8; ++lane) {
                if (mask & (1u << lane))
                    packed |= lane << (4 * k++);
            }
            order[mask] = packed;
        }
    }
};

constexpr PackTable kPack;

// For each mask of eight lanes, the rank of each lane among the set lanes
// below it, a nibble each: the permutation that spreads the front of a
// register back into the set lanes.
struct SpreadTable {
    u32 rank[256];
    constexpr SpreadTable() : rank()
    {
        for (u32 mask = 0; mask < 256; ++mask) {
            u32 packed = 0;
            u32 k = 0;
            for (u32 lane = 0; lane < 8; ++lane) {
                packed |= k << (4 * lane);
                if (mask & (1u << lane))
                    ++k;
            }
            rank[mask] = packed & 0x77777777u;
        }
    }
};

constexpr SpreadTable kSpread;

NARROW_TARGET inline __m256i PackOrder(u32 mask)
{
    const __m256i shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    __m256i packed = _mm256_set1_epi32(i32(kPack.order[mask]));
    return _mm256_and_si256(_mm256_srlv_epi32(packed, shifts), _mm256_set1_epi32(7));
}

NARROW_TARGET inline __m256i SpreadOrder(u32 mask)
{
    const __m256i shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    __m256i packed = _mm256_set1_epi32(i32(kSpread.rank[mask]));
    return _mm256_and_si256(_mm256_srlv_epi32(packed, shifts), _mm256_set1_epi32(7));
}

// All ones in the lanes set in mask.
NARROW_TARGET inline __m256i LanesOf(u32 mask)
{
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(i32(mask)), bits), bits);
}

NARROW_TARGET inline __m256i Pack(__m256i v, __m256i order)
{
    return _mm256_permutevar8x32_epi32(v, order);
}

NARROW_TARGET inline u32 LaneMask(__m256i lanes)
{
    return u32(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
}

NARROW_TARGET inline __m256i Select(__m256i no, __m256i yes, __m256i lanes)
{
    return _mm256_blendv_epi8(no, yes, lanes);
}

// The linear values of blue, green and red of eight pixels, one 32-bit lane
// a pixel. A dword read at toLinear[i] holds toLinear[i] in its low half
// and stays inside the tables (fromLinear follows toLinear).
NARROW_TARGET inline void ToLinear(__m256i pixels, const GammaTables* t, __m256i linear[3])
{
    const int* base = reinterpret_cast<const int*>(t->toLinear);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i wordMask = _mm256_set1_epi32(0xFFFF);
    for (int c = 0; c < 3; ++c) {
        __m256i index = _mm256_and_si256(_mm256_srli_epi32(pixels, 8 * c), byteMask);
        linear[c] = _mm256_and_si256(_mm256_i32gather_epi32(base, index, 2), wordMask);
    }
}

// A dword read at fromLinear + l - 3 holds fromLinear[l] in its top byte
// and stays inside the tables (toLinear lies before fromLinear).
NARROW_TARGET inline __m256i FromLinear(__m256i l, const GammaTables* t)
{
    const int* base = reinterpret_cast<const int*>(reinterpret_cast<const char*>(t) + sizeof(t->toLinear) - 3);
    return _mm256_srli_epi32(_mm256_i32gather_epi32(base, l, 1), 24);
}

// floor(n / g) for n below 2^28, g from 1 to 65536 and a quotient below
// 4096. The float reciprocal of g, n as a float and their product are each
// correctly rounded, so the estimate is within 2^-22 of the quotient
// relatively and 2^-10 absolutely: truncated it gives q - 1, q or q + 1,
// and the exact remainder n - q × g says which.
struct Reciprocal {
    __m256i divisor;
    __m256 estimate;
};

NARROW_TARGET inline Reciprocal ReciprocalsOf(__m256i g)
{
    return { g, _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(g)) };
}

NARROW_TARGET inline __m256i Divide(__m256i n, const Reciprocal& r)
{
    __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), r.estimate));
    __m256i rest = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, r.divisor));
    // A compare gives -1 where true: adding it takes one off, subtracting adds one.
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), rest));
    return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(rest, _mm256_sub_epi32(r.divisor, _mm256_set1_epi32(1))));
}

// The weights of a block of lanes that all need arithmetic, which the
// paint cells reuse for their gloss and level. Every lane mixes as
// (x × α + y × weight) / divisor: over an opaque destination that is
// ld + ((ls - ld) × α >> 16) written as (ls × α + ld × (65536 - α)) / 65536,
// the same floor, so one division serves both kinds of lane. A block with
// no partly transparent destination skips the division.
struct Weights {
    bool divided;
    __m256i alpha;
    __m256i weight;
    Reciprocal r;
};

// The mixed colour of eight lanes from destination d and source s with
// alphas a and b: over an opaque destination outside `partialDst`, divided
// by the combined coverage in it. The destination weight is
// β × (65536 - α) >> 16 for pixels and β × (65535 - α) >> 16 for paint
// cells.
template<bool CellWeight>
NARROW_TARGET __attribute__((always_inline)) inline __m256i MixEight(__m256i d, __m256i s, __m256i a, __m256i b,
    __m256i partialDst, const GammaTables* t, Weights* k)
{
    const __m256i full = _mm256_set1_epi32(65535);
    const __m256i whole = _mm256_set1_epi32(65536);
    k->alpha = _mm256_or_si256(a, _mm256_slli_epi32(a, 8));
    __m256i ls[3], ld[3], l[3];
    ToLinear(s, t, ls);
    ToLinear(d, t, ld);
    __m256i alphaOut = _mm256_set1_epi32(i32(kPixelAlphaMask));
    k->divided = !_mm256_testz_si256(partialDst, partialDst);
    if (!k->divided) {
        for (int c = 0; c < 3; ++c) {
            __m256i delta = _mm256_mullo_epi32(_mm256_sub_epi32(ls[c], ld[c]), k->alpha);
            l[c] = _mm256_add_epi32(ld[c], _mm256_srai_epi32(delta, 16));
        }
    } else {
        __m256i beta = _mm256_or_si256(b, _mm256_slli_epi32(b, 8));
        __m256i gamma = _mm256_sub_epi32(full,
            _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(full, beta), _mm256_sub_epi32(full, k->alpha)), 16));
        __m256i opaqueWeight = _mm256_sub_epi32(whole, k->alpha);
        __m256i rest = CellWeight ? _mm256_sub_epi32(full, k->alpha) : opaqueWeight;
        k->weight = Select(opaqueWeight, _mm256_srli_epi32(_mm256_mullo_epi32(beta, rest), 16), partialDst);
        k->r = ReciprocalsOf(Select(whole, gamma, partialDst));
        const __m256i top = _mm256_set1_epi32(4095);
        for (int c = 0; c < 3; ++c) {
            __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(ls[c], k->alpha), _mm256_mullo_epi32(ld[c], k->weight));
            l[c] = _mm256_min_epu32(Divide(n, k->r), top);
        }
        alphaOut = Select(alphaOut, _mm256_slli_epi32(_mm256_srli_epi32(gamma, 8), 24), partialDst);
    }
    __m256i result = _mm256_or_si256(alphaOut, FromLinear(l[0], t));
    result = _mm256_or_si256(result, _mm256_slli_epi32(FromLinear(l[1], t), 8));
    return _mm256_or_si256(result, _mm256_slli_epi32(FromLinear(l[2], t), 16));
}

// A hint to fetch the line `ahead` bytes past p, which may lie past the
// end of the row (a prefetch never faults), so the address is formed as an
// integer.
inline void PrefetchAhead(const void* p, size_t ahead)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + ahead), _MM_HINT_T0);
}

// The queues of one chunk: destination, source (and for paint cells the
// dword at byte 6 of the cell, wetness then gloss and level) and position
// of each lane that needs arithmetic, with room for a block past the end.
struct Queue {
    alignas(32) u32 dst[kChunk + 8];
    alignas(32) u32 src[kChunk + 8];
    alignas(32) u32 extra[kChunk + 8];
    alignas(32) i32 at[kChunk + 8];

    NARROW_TARGET void Push(__m256i d, __m256i s, __m256i e, __m256i positions, u32 mask, i32& count)
    {
        __m256i order = PackOrder(mask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + count), Pack(d, order));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(src + count), Pack(s, order));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(extra + count), Pack(e, order));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + count), Pack(positions, order));
        count += __builtin_popcount(mask);
    }

    NARROW_TARGET void Push(__m256i d, __m256i s, u32 mask, i32& count)
    {
        __m256i order = PackOrder(mask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + count), Pack(d, order));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(src + count), Pack(s, order));
        count += __builtin_popcount(mask);
    }

    // Lanes past the end of the queue get a destination and source that
    // need the arithmetic, so the last block computes nothing undefined.
    static void Pad(Queue* q, i32 count)
    {
        for (i32 k = 0; k < 8; ++k) {
            q->dst[count + k] = 0x80808080u;
            q->src[count + k] = 0x80808080u;
            q->extra[count + k] = 0;
        }
    }
};

// The blocks of a chunk that have queued lanes, and which lanes, so that
// the blends can be spread back into them in order.
struct QueuedBlocks {
    i32 at[kChunk / 8];
    u8 lanes[kChunk / 8];
};

// The second pass over pixels: the queued lanes blended (the results
// written over the queue's sources) and spread back into their blocks.
template<bool OpaqueDst>
NARROW_TARGET void BlendQueue(
    CPixel* out, Queue* q, i32 count, const QueuedBlocks* blocks, i32 blockCount, const GammaTables* t)
{
    Queue::Pad(q, count);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    for (i32 j = 0; j < count; j += 8) {
        __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(q->dst + j));
        __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(q->src + j));
        __m256i a = _mm256_srli_epi32(s, 24);
        __m256i b = _mm256_srli_epi32(d, 24);
        __m256i partialDst = OpaqueDst ? _mm256_setzero_si256()
                                       : _mm256_xor_si256(_mm256_cmpeq_epi32(b, byteMask), _mm256_set1_epi32(-1));
        Weights k;
        _mm256_store_si256(reinterpret_cast<__m256i*>(q->src + j), MixEight<false>(d, s, a, b, partialDst, t, &k));
    }
    const u32* results = q->src;
    for (i32 k = 0; k < blockCount; ++k) {
        u32 lanes = blocks->lanes[k];
        __m256i spread = Pack(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(results)), SpreadOrder(lanes));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + blocks->at[k]), LanesOf(lanes), spread);
        results += __builtin_popcount(lanes);
    }
}

template<bool OpaqueDst>
NARROW_TARGET i32 OverRowOf(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t)
{
    // A block of clear source pixels blended in place leaves its pixels as
    // they are, so it is neither written nor its destination read: a layer
    // mostly empty costs little more than reading it.
    const bool inPlace = out == dst;
    const __m256i alphaMask = _mm256_set1_epi32(i32(kPixelAlphaMask));
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i zero = _mm256_setzero_si256();
    Queue q;
    QueuedBlocks queued;
    const i32 blocks = n / 8 * 8;
    for (i32 start = 0; start < blocks; start += kChunk) {
        const i32 end = blocks - start < kChunk ? blocks : start + kChunk;
        i32 count = 0;
        i32 blockCount = 0;
        for (i32 i = start; i < end; i += 8) {
            // The next chunk is fetched while this one is blended, which
            // the memory would otherwise sit out; in place, only the
            // destinations of source blocks that are not clear (their
            // sources, fetched half a chunk ago, say which).
            PrefetchAhead(src + i, kChunk * sizeof(CPixel));
            if (!inPlace)
                PrefetchAhead(dst + i, kChunk * sizeof(CPixel));
            else if (i + kChunk / 2 + 8 <= blocks
                && !_mm256_testz_si256(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + kChunk / 2)), alphaMask))
                PrefetchAhead(dst + i, kChunk / 2 * sizeof(CPixel));
            __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            if (inPlace && _mm256_testz_si256(s, alphaMask))
                continue;
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
            __m256i a = _mm256_srli_epi32(s, 24);
            __m256i clear = _mm256_cmpeq_epi32(a, zero);
            __m256i settled = _mm256_or_si256(clear, _mm256_cmpeq_epi32(a, byteMask));
            if constexpr (!OpaqueDst)
                settled = _mm256_or_si256(settled, _mm256_cmpeq_epi32(_mm256_srli_epi32(d, 24), zero));
            // Queued lanes get the source for now; the second pass puts
            // their blends over it.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Select(s, d, clear));
            u32 mixed = ~LaneMask(settled) & 0xFF;
            if (mixed) {
                q.Push(d, s, mixed, count);
                queued.at[blockCount] = i;
                queued.lanes[blockCount++] = u8(mixed);
            }
        }
        BlendQueue<OpaqueDst>(out, &q, count, &queued, blockCount, t);
    }
    return blocks;
}

// gamma_blend::MoveLevelToward in each lane.
NARROW_TARGET inline __m256i MoveToward(__m256i level, __m256i target, __m256i alpha)
{
    return _mm256_add_epi32(
        level, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(target, level), alpha), 16));
}

// (target × α + level × weight) / divisor in each lane, cut to a byte as
// the per-cell form's cast does.
NARROW_TARGET inline __m256i MixLevel(__m256i level, __m256i target, const Weights& k)
{
    __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(target, k.alpha), _mm256_mullo_epi32(level, k.weight));
    return _mm256_and_si256(Divide(n, k.r), _mm256_set1_epi32(0xFF));
}

// A cell's colour lies at byte 0 and its gloss and level at bytes 8 and 9;
// the dword at byte 6 (wetness, gloss, level) is read and written whole so
// that a block's last cell is not read past.
constexpr size_t kLevelsAt = 6;

NARROW_TARGET inline void WriteCell(u8* cell, u32 colour, u32 wetLevels)
{
    memcpy(cell, &colour, 4);
    memcpy(cell + kLevelsAt, &wetLevels, 4);
}

// The second pass over cells: the queued lanes deposited and written back.
NARROW_TARGET void DepositQueue(u8* bytes, Queue* q, i32 count, __m256i sourceLevels, const GammaTables* t)
{
    Queue::Pad(q, count);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i wordMask = _mm256_set1_epi32(0xFFFF);
    alignas(32) u32 colours[8];
    alignas(32) u32 wetLevels[8];
    for (i32 j = 0; j < count; j += 8) {
        __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(q->dst + j));
        __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(q->src + j));
        __m256i e = _mm256_load_si256(reinterpret_cast<const __m256i*>(q->extra + j));
        __m256i a = _mm256_srli_epi32(s, 24);
        __m256i b = _mm256_srli_epi32(d, 24);
        __m256i partialDst = _mm256_xor_si256(_mm256_cmpeq_epi32(b, byteMask), _mm256_set1_epi32(-1));
        Weights k;
        __m256i colour = MixEight<true>(d, s, a, b, partialDst, t, &k);
        __m256i gloss = _mm256_and_si256(_mm256_srli_epi32(e, 16), byteMask);
        __m256i level = _mm256_srli_epi32(e, 24);
        __m256i targetGloss = _mm256_and_si256(sourceLevels, byteMask);
        __m256i targetLevel = _mm256_srli_epi32(sourceLevels, 8);
        __m256i mixedGloss = k.divided ? MixLevel(gloss, targetGloss, k) : MoveToward(gloss, targetGloss, k.alpha);
        __m256i mixedLevel = k.divided ? MixLevel(level, targetLevel, k) : MoveToward(level, targetLevel, k.alpha);
        __m256i levels = _mm256_or_si256(_mm256_and_si256(mixedGloss, byteMask),
            _mm256_slli_epi32(_mm256_and_si256(mixedLevel, byteMask), 8));
        _mm256_store_si256(reinterpret_cast<__m256i*>(colours), colour);
        _mm256_store_si256(reinterpret_cast<__m256i*>(wetLevels),
            _mm256_or_si256(_mm256_and_si256(e, wordMask), _mm256_slli_epi32(levels, 16)));
        i32 lanes = count - j < 8 ? count - j : 8;
        for (i32 m = 0; m < lanes; ++m)
            WriteCell(bytes + 10 * size_t(q->at[j + m]), colours[m], wetLevels[m]);
    }
}

NARROW_TARGET i32 IntoCellsRowOf(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level,
    const GammaTables* t)
{
    u8* bytes = reinterpret_cast<u8*>(cells);
    const __m256i alphaMask = _mm256_set1_epi32(i32(kPixelAlphaMask));
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i wordMask = _mm256_set1_epi32(0xFFFF);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i offsets = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(10));
    const __m256i sourceLevels = _mm256_set1_epi32(i32(u32(gloss) | (u32(level) << 8)));
    const __m256i sourceWetLevels = _mm256_slli_epi32(sourceLevels, 16);
    Queue q;
    alignas(32) u32 colours[8];
    alignas(32) u32 wetLevels[8];
    const i32 blocks = n / 8 * 8;
    for (i32 start = 0; start < blocks; start += kChunk) {
        const i32 end = blocks - start < kChunk ? blocks : start + kChunk;
        i32 count = 0;
        for (i32 i = start; i < end; i += 8) {
            u8* block = bytes + 10 * size_t(i);
            // As for pixels in place: only cells under source blocks that
            // are not clear are fetched ahead.
            PrefetchAhead(src + i, kChunk * sizeof(CPixel));
            if (i + kChunk / 2 + 8 <= blocks
                && !_mm256_testz_si256(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + kChunk / 2)), alphaMask)) {
                PrefetchAhead(block, kChunk / 2 * sizeof(CPaintCell));
                PrefetchAhead(block + 64, kChunk / 2 * sizeof(CPaintCell));
            }
            __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            if (_mm256_testz_si256(s, alphaMask))
                continue;
            __m256i d = _mm256_i32gather_epi32(reinterpret_cast<const int*>(block), offsets, 1);
            __m256i e = _mm256_i32gather_epi32(reinterpret_cast<const int*>(block + kLevelsAt), offsets, 1);
            __m256i a = _mm256_srli_epi32(s, 24);
            __m256i clear = _mm256_cmpeq_epi32(a, zero);
            __m256i settled = _mm256_or_si256(clear, _mm256_cmpeq_epi32(a, byteMask));
            settled = _mm256_or_si256(settled, _mm256_cmpeq_epi32(_mm256_srli_epi32(d, 24), zero));
            // Every cell of the block is written: a clear source leaves it
            // as it was, any other takes the source for now and the queued
            // ones get their deposits over it in the second pass.
            __m256i newWet = Select(_mm256_or_si256(_mm256_and_si256(e, wordMask), sourceWetLevels), e, clear);
            _mm256_store_si256(reinterpret_cast<__m256i*>(colours), Select(s, d, clear));
            _mm256_store_si256(reinterpret_cast<__m256i*>(wetLevels), newWet);
            for (i32 m = 0; m < 8; ++m)
                WriteCell(block + 10 * m, colours[m], wetLevels[m]);
            u32 mixed = ~LaneMask(settled) & 0xFF;
            if (mixed)
                q.Push(d, s, e, _mm256_add_epi32(_mm256_set1_epi32(i), lanes), mixed, count);
        }
        DepositQueue(bytes, &q, count, sourceLevels, t);
    }
    return blocks;
}

NARROW_TARGET void DivideRowOf(const u32* numerators, const u32* divisors, u32* quotients, i32 n)
{
    alignas(32) u32 nums[8], divs[8], quots[8];
    for (i32 i = 0; i < n; i += 8) {
        i32 lanes = n - i < 8 ? n - i : 8;
        for (i32 k = 0; k < 8; ++k) {
            nums[k] = k < lanes ? numerators[i + k] : 0;
            divs[k] = k < lanes ? divisors[i + k] : 1;
        }
        __m256i g = _mm256_load_si256(reinterpret_cast<const __m256i*>(divs));
        __m256i q = Divide(_mm256_load_si256(reinterpret_cast<const __m256i*>(nums)), ReciprocalsOf(g));
        _mm256_store_si256(reinterpret_cast<__m256i*>(quots), q);
        for (i32 k = 0; k < lanes; ++k)
            quotients[i + k] = quots[k];
    }
}

} // namespace

i32 OverRow(CPixel* out, const CPixel* dst, const CPixel* src, i32 n, const GammaTables* t, bool opaqueDst)
{
    if (n < 8)
        return 0;
    return opaqueDst ? OverRowOf<true>(out, dst, src, n, t) : OverRowOf<false>(out, dst, src, n, t);
}

i32 IntoCellsRow(CPaintCell* cells, const CPixel* src, i32 n, u8 gloss, u8 level, const GammaTables* t)
{
    if (n < 8)
        return 0;
    return IntoCellsRowOf(cells, src, n, gloss, level, t);
}

void DivideRow(const u32* numerators, const u32* divisors, u32* quotients, i32 n)
{
    DivideRowOf(numerators, divisors, quotients, n);
}

} // namespace gamma_blend_avx2
